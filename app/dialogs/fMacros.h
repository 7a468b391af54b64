#pragma once
// "Макросы": types a script of terminal keys on the current device through
// the remote key input, one command per line.
#include <QDialog>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

class QPlainTextEdit;
class QPushButton;

// The bracketed key names of a script and the key codes sent for them, in
// the order a name is compared (case-sensitive).
struct KeyName {
    const char* name;
    int code;
};
extern const KeyName KeyNameTable[12];
// The code of a bracketed name, -1 when the table has no such name.
int KeyCodeOf(const QString& name);

// Shown when a pause is not a whole number; %s is the text.
extern const char* const SInvalidInteger;

// What one line of a script does.
struct MacroLine {
    enum Kind {
        Digits,    // keys: the line's digits and dots, each sent on its own; a failure ends the line
        Key,       // keys[0]: a named key; a failure ends the run
        Pause,     // pauseMs
        Nothing,   // an unknown name, or a line without digits
        BadPause,  // a pause whose time is not a whole number (text); ends the run
    };
    Kind kind = Nothing;
    QVector<int> keys;
    int pauseMs = 0;
    QString text;
};
MacroLine ParseMacroLine(const QString& line);

// The device side of a run, replaceable in tests.
struct MacroIo {
    std::function<int(int key)> sendKey;  // the library's result code
    std::function<void(int ms)> wait;
    std::function<void(int line)> lineStarted;  // may be empty
};
struct MacroOutcome {
    int lastCode = 0;  // result of the last send made, 0 when none failed last
    bool badPause = false;
    QString badText;  // the pause text that is not a number
};
// Runs the lines top to bottom: 10 ms after every key sent, a named key's
// failure or a bad pause ends the run, a digit's failure ends its line.
MacroOutcome RunMacro(const QStringList& lines, const MacroIo& io);

constexpr int KeyWaitMs = 10;

class TFmMacros : public QDialog {
    Q_OBJECT
public:
    explicit TFmMacros(QWidget* owner);

    QPlainTextEdit* uiCmdMemo = nullptr;
    QPushButton* uiBtnSend = nullptr;
    QPlainTextEdit* uiLogMemo = nullptr;

public slots:
    void uiBtnSendClick();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void SelectLine(int line);
};
