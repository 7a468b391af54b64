// The program's entry: the application, Qt's own texts in Russian, the main
// window as the only window created at start, and the message loop.
#include <QApplication>

#include "fMain.h"
#include "platform/AppFont.h"
#include "platform/Translations.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("VostrelUtility2"));
    platform::InstallRussianTranslator(app);
    platform::InstallApplicationFont();

    TFmMain FmMain;
    FmMain.show();
    app.exec();
    return 0;
}
