#pragma once
// The application's exception display. An exception that escapes a command
// (an event handler, a slot, a timer, anything run by a window's message loop,
// a modal window's too) is caught where the application hands the event over,
// shown through the message seam and ends only that command; the program goes
// on. The message is what() of a std::exception, and empty for anything else.
#include <QApplication>
#include <QString>

#include <functional>

namespace platform {

// The text the display shows for the exception being handled. Call only
// inside a catch block.
QString CurrentExceptionMessage();

// Shows the exception being handled through the message seam, over the
// active window. Call only inside a catch block; never throws.
void ShowCurrentException();

class Application : public QApplication {
public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// Runs the program's body (its main window and message loop); an exception
// that leaves it is shown the same way. The program's exit code: always 0.
int RunProgram(const std::function<void()>& body);

}  // namespace platform
