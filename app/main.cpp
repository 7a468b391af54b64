// The program's entry: the application, Qt's own texts in Russian, the main
// window as the only window created at start, and the message loop. An
// exception that escapes a command is shown and ends only that command; one
// that leaves the message loop is shown the same way and the program ends.
#include "fMain.h"
#include "platform/AppFont.h"
#include "platform/Application.h"
#include "platform/Translations.h"

int main(int argc, char* argv[]) {
    platform::Application app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("VostrelUtility2"));
    platform::InstallRussianTranslator(app);
    platform::InstallApplicationFont();

    return platform::RunProgram([&app] {
        TFmMain FmMain;
        FmMain.show();
        app.exec();
    });
}
