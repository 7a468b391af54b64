/*
 * Loads Qt's Russian texts from the first directory that yields them and installs them
 * application-wide.
 */
#include "platform/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QStringList>
#include <QTranslator>

namespace platform {

bool InstallRussianTranslator(QCoreApplication& app) {
    auto* translator = new QTranslator(&app);
    const QStringList places = {QLibraryInfo::path(QLibraryInfo::TranslationsPath),
                                QCoreApplication::applicationDirPath() + QStringLiteral("/translations"),
                                QStringLiteral("/usr/share/qt6/translations")};
    // Order decides: Qt's own directory wins over the program's.
    for (const QString& place : places) {
        if (translator->load(QStringLiteral("qtbase_ru"), place)) {
            QCoreApplication::installTranslator(translator);
            return true;
        }
    }
    // Otherwise the unused translator would live as long as app.
    delete translator;
    return false;
}

}  // namespace platform
