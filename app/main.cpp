// The program's entry: the application, Qt's own texts in Russian, the main
// window as the only window created at start, and the message loop.
#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include "fMain.h"

namespace {

// Qt's dialogs and buttons speak Russian like the rest of the program.
void InstallRussianTranslator(QApplication& app) {
    auto* translator = new QTranslator(&app);
    const QStringList places = {QLibraryInfo::path(QLibraryInfo::TranslationsPath),
                                QCoreApplication::applicationDirPath() + QStringLiteral("/translations"),
                                QStringLiteral("/usr/share/qt6/translations")};
    for (const QString& place : places) {
        if (translator->load(QStringLiteral("qtbase_ru"), place)) {
            app.installTranslator(translator);
            return;
        }
    }
    delete translator;
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("VostrelUtility2"));
    InstallRussianTranslator(app);

    TFmMain FmMain;
    FmMain.show();
    app.exec();
    return 0;
}
