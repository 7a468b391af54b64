/*
 * Plays a script of key names, digits and pauses on a connected device. The button handler splits
 * the memo's text into lines and hands them to RunMacro, which has ParseMacroLine interpret each
 * line just before it runs and reaches the device only through the MacroIo callbacks. The run
 * takes place inside the click handler, so its waits block the GUI thread. What happened comes
 * back as a MacroOutcome.
 */
#include "dialogs/fMacros.h"

#include <QFont>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QTextBlock>
#include <QThread>

#include "actions/uDeviceAction.h"
#include "core/uTr.h"
#include "platform/Dialogs.h"
#include "qz_vostrel.h"

const KeyName KeyNameTable[12] = {
    {"ВВОД", 264},   {"ОПЛАТА", 268},  {"ВВЕРХ", 265}, {"ВНИЗ", 266}, {"ТОВАР", 258}, {"РЕЖИМ", 260},
    {"СТОРНО", 261}, {"ПРОЦЕНТ", 259}, {"КОЛИЧ", 263}, {"<--", 267},  {"СБРОС", 262}, {"ESC", 257},
};

const char* const SInvalidInteger = "'%s' is not a valid integer value";

namespace {

const char* const PauseName = "ПАУЗА";

}  // namespace

// Case and spaces both count, so a name with a blank just inside the brackets is not found.
int KeyCodeOf(const QString& name) {
    for (const KeyName& k : KeyNameTable)
        if (name == Tr(k.name)) return k.code;
    return -1;
}

MacroLine ParseMacroLine(const QString& line) {
    MacroLine out;
    // The first bracket of each sort counts, and text before the "[" is ignored. A line with both
    // brackets is never typed as digits, while one with a single bracket is: "[12" sends 1 and 2.
    const int open = line.indexOf(QLatin1Char('['));
    const int close = line.indexOf(QLatin1Char(']'));
    if (open >= 0 && close >= 0) {
        // A "]" before the "[" leaves no name.
        const QString name = close > open ? line.mid(open + 1, close - open - 1) : QString();
        const int code = KeyCodeOf(name);
        if (code >= 0) {
            out.kind = MacroLine::Key;
            out.keys.append(code);
        } else if (name == Tr(PauseName)) {
            // The time is whatever follows the bracket: " 500" gives 500 ms, "-5" gives 0, and no
            // text at all is a BadPause because an empty string does not convert.
            out.text = line.mid(close + 1);
            bool ok = false;
            const int ms = out.text.trimmed().toInt(&ok, 10);
            out.kind = ok ? MacroLine::Pause : MacroLine::BadPause;
            // A negative time waits nothing.
            out.pauseMs = ok ? qMax(0, ms) : 0;
        }
        return out;
    }
    // Digits and dots are sent as their character codes: "1.5" gives 49, 46, 53. Other characters
    // are skipped.
    for (const QChar c : line)
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.')) out.keys.append(c.unicode());
    if (!out.keys.isEmpty()) out.kind = MacroLine::Digits;
    return out;
}

MacroOutcome RunMacro(const QStringList& lines, const MacroIo& io) {
    MacroOutcome out;
    for (int i = 0; i < lines.size(); ++i) {
        // Called before the line is parsed, so the line that ends a run is also the last one
        // reported.
        if (io.lineStarted) io.lineStarted(i);
        const MacroLine line = ParseMacroLine(lines[i]);
        switch (line.kind) {
        case MacroLine::Key:
            out.lastCode = io.sendKey(line.keys[0]);
            if (out.lastCode != 0) return out;
            io.wait(KeyWaitMs);
            break;
        case MacroLine::Digits:
            for (int key : line.keys) {
                out.lastCode = io.sendKey(key);
                // Leaves only the loop over the keys. The run goes on with the next line, where
                // another send overwrites lastCode.
                if (out.lastCode != 0) break;
                io.wait(KeyWaitMs);
            }
            break;
        case MacroLine::Pause: io.wait(line.pauseMs); break;
        case MacroLine::BadPause:
            out.badPause = true;
            out.badText = line.text;
            return out;
        case MacroLine::Nothing: break;
        }
    }
    return out;
}

TFmMacros::TFmMacros(QWidget* owner) : QDialog(owner) {
    setWindowTitle(Tr("Макросы"));
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    resize(438, 280);

    uiCmdMemo = new QPlainTextEdit(this);
    uiCmdMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    uiBtnSend = new QPushButton(QStringLiteral("Send"), this);
    uiBtnSend->setAutoDefault(false);
    uiLogMemo = new QPlainTextEdit(this);
    uiLogMemo->setLineWrapMode(QPlainTextEdit::NoWrap);

    connect(uiBtnSend, &QPushButton::clicked, this, &TFmMacros::uiBtnSendClick);
}

void TFmMacros::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // The script memo keeps its top and grows with the window; the log memo
    // and the button keep their distance to the bottom edge.
    const int h = height();
    // At the initial height of 280 the script memo is 129 high and the log starts at 168; at 400
    // they are 249 and 288, so the gap of 27 between them stays.
    uiCmdMemo->setGeometry(16, 12, 333, qMax(20, h - 280 + 129));
    uiBtnSend->setGeometry(355, 116, 75, 25);
    uiLogMemo->setGeometry(16, h - 280 + 168, 185, 89);
}

void TFmMacros::SelectLine(int line) {
    // Block numbers match the line indexes of RunMacro because toPlainText separates blocks with
    // the same line feed the script is split at.
    const QTextBlock block = uiCmdMemo->document()->findBlockByNumber(line);
    if (!block.isValid()) return;
    QTextCursor cursor(block);
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    uiCmdMemo->setTextCursor(cursor);
}

void TFmMacros::uiBtnSendClick() {
    MacroOutcome outcome;
    {
        // The callbacks below hold this object by reference, so they may be used only inside this
        // scope.
        DeviceAction action(this);
        if (!action.Connected()) return;

        uiCmdMemo->setFocus();
        const QString script = uiCmdMemo->toPlainText();
        // Splitting an empty string would give one empty line; an empty list makes the run do
        // nothing.
        const QStringList lines = script.isEmpty() ? QStringList() : script.split(QLatin1Char('\n'));
        MacroIo io;
        io.sendKey = [&action](int key) { return qz_vostrel_send_key(action.Handle(), key); };
        io.wait = [](int ms) { QThread::msleep(static_cast<unsigned long>(ms)); };
        io.lineStarted = [this](int line) { SelectLine(line); };
        outcome = RunMacro(lines, io);
    }  // closed before anything is shown

    // Both messages can appear after one run: a failed digit ends only its line, and a later bad
    // pause leaves lastCode as it was.
    if (outcome.lastCode != 0) uiLogMemo->appendPlainText(QString::number(outcome.lastCode));
    if (outcome.badPause)
        platform::Dialogs().ShowMessage(
            this, QString::fromUtf8(SInvalidInteger).replace(QStringLiteral("%s"), outcome.badText));
}
