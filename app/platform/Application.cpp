#include "platform/Application.h"

#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <QWidget>

#include <exception>

#include "platform/Dialogs.h"

namespace platform {
namespace {

void ShowExceptionMessage(const QString& message) {
    QWidget* parent = QApplication::activeModalWidget();
    if (!parent) parent = QApplication::activeWindow();
    Dialogs().ShowMessage(parent, message);
}

}  // namespace

QString CurrentExceptionMessage() {
    try {
        throw;
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QString();
    }
}

void ShowCurrentException() {
    try {
        const QString message = CurrentExceptionMessage();
        QCoreApplication* app = QCoreApplication::instance();
        if (app && QThread::currentThread() != app->thread()) {
            // Windows belong to the GUI thread: the message waits for it there.
            QMetaObject::invokeMethod(
                app, [message] { ShowExceptionMessage(message); }, Qt::QueuedConnection);
            return;
        }
        ShowExceptionMessage(message);
    } catch (...) {
        // Nothing is left to show a failure of the display itself with.
    }
}

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ShowCurrentException();
        // The event counts as handled: nothing else runs for it.
        return true;
    }
}

int RunProgram(const std::function<void()>& body) {
    try {
        body();
    } catch (...) {
        ShowCurrentException();
    }
    return 0;
}

}  // namespace platform
