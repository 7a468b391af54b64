#pragma once
// Qt's own texts (dialog buttons, file dialogs) in Russian, like the rest of
// the program: the translator qtbase_ru.qm of the Qt translations package.
class QCoreApplication;

namespace platform {

// False when no qtbase_ru.qm was found; Qt's texts then stay English.
bool InstallRussianTranslator(QCoreApplication& app);

}  // namespace platform
