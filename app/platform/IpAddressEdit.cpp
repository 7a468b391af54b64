#include "platform/IpAddressEdit.h"

#include <QKeyEvent>
#include <QStringList>
#include <QValidator>

#include <algorithm>

#include "platform/Dialogs.h"

namespace platform {
namespace {

constexpr int PartCount = 4;
constexpr int PartDigits = 3;
constexpr int PartMax = 255;

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsDot(char16_t c) { return c == u'.' || c == u','; }

// A part as the edit holds it: up to three digits without a leading zero, at
// most 255; empty while it is being typed.
bool ValidPart(const QString& part) {
    if (part.size() > PartDigits) return false;
    for (const QChar c : part)
        if (!IsDigit(c.unicode())) return false;
    if (part.size() > 1 && part.front() == u'0') return false;
    return part.isEmpty() || part.toInt() <= PartMax;
}

// The four parts of a text of the edit's form; false for any other text.
bool SplitParts(const QString& text, QStringList& parts) {
    parts = text.split(u'.');
    return parts.size() == PartCount && std::all_of(parts.cbegin(), parts.cend(), ValidPart);
}

int PartStart(const QStringList& parts, int k) {
    int start = 0;
    for (int i = 0; i < k; ++i) start += static_cast<int>(parts[i].size()) + 1;
    return start;
}

// The part the position lies in; a position beside a dot belongs to the part before it.
int PartAt(const QStringList& parts, int pos) {
    for (int k = 0; k < PartCount - 1; ++k)
        if (pos <= PartStart(parts, k) + parts[k].size()) return k;
    return PartCount - 1;
}

// Nothing typed yet: every part 0 or empty.
bool IsEmptyAddress(const QStringList& parts) {
    return std::all_of(parts.cbegin(), parts.cend(),
                       [](const QString& p) { return p.isEmpty() || p == QLatin1String("0"); });
}

// A part that lost its first digit to a deletion ("105" -> "05") drops its
// leading zeros; positions behind them move along.
void DropLeadingZeros(IpEditState& s) {
    QStringList parts = s.text.split(u'.');
    int start = 0;
    for (QString& part : parts) {
        int zeros = 0;
        while (zeros + 1 < part.size() && part[zeros] == u'0') ++zeros;
        if (zeros > 0) {
            part.remove(0, zeros);
            for (int* pos : {&s.cursor, &s.anchor})
                if (*pos > start) *pos -= std::min(zeros, *pos - start);
        }
        start += static_cast<int>(part.size()) + 1;
    }
    s.text = parts.join(u'.');
}

// The digits in [from, to) go and the dots stay; nothing is left selected.
void RemoveDigits(IpEditState& s, int from, int to) {
    QString kept = s.text.mid(from, to - from);
    kept.removeIf([](QChar c) { return c != u'.'; });
    s.text = s.text.left(from) + kept + s.text.mid(to);
    s.cursor = s.anchor = from;
    DropLeadingZeros(s);
}

// Backspace (back) or Delete without a selection: one digit goes; beside a
// dot the key steps over it and takes the digit on its far side.
bool DeleteOne(IpEditState& s, bool back) {
    const int size = static_cast<int>(s.text.size());
    if (back ? s.cursor == 0 : s.cursor == size) return false;
    int at = back ? s.cursor - 1 : s.cursor;
    if (s.text[at] == u'.') {
        at += back ? -1 : 1;
        const bool digitBeyond = at >= 0 && at < size && s.text[at] != u'.';
        if (!digitBeyond) {
            s.cursor = s.anchor = back ? at + 1 : at;
            return true;
        }
    }
    s.text.remove(at, 1);
    s.cursor = s.anchor = at;
    DropLeadingZeros(s);
    return true;
}

class IpAddressValidator : public QValidator {
public:
    using QValidator::QValidator;
    // Keeps the four parts whatever is pasted or dropped; whole once no part is empty.
    State validate(QString& input, int&) const override {
        QStringList parts;
        if (!SplitParts(input, parts)) return Invalid;
        return std::any_of(parts.cbegin(), parts.cend(), [](const QString& p) { return p.isEmpty(); }) ? Intermediate
                                                                                                       : Acceptable;
    }
};

}  // namespace

bool IpAddressKey(IpEditState& state, char16_t key) {
    IpEditState s = state;
    QStringList parts;
    if (!SplitParts(s.text, parts)) {
        // A text of another form set by the program is typed over from the start.
        s = {QStringLiteral("..."), 0, 0};
        SplitParts(s.text, parts);
    }
    const int size = static_cast<int>(s.text.size());
    s.cursor = std::clamp(s.cursor, 0, size);
    s.anchor = std::clamp(s.anchor, 0, size);
    const int from = std::min(s.cursor, s.anchor);
    const int to = std::max(s.cursor, s.anchor);
    const bool selected = from != to;

    if (IsDot(key)) {
        // On to the next part, selected so that typing replaces it.
        const int next = PartAt(parts, s.cursor) + 1;
        if (next >= PartCount) return false;
        s.anchor = PartStart(parts, next);
        s.cursor = s.anchor + static_cast<int>(parts[next].size());
    } else if (key == IpBackspace || key == IpDelete) {
        if (selected)
            RemoveDigits(s, from, to);
        else if (!DeleteOne(s, key == IpBackspace))
            return false;
    } else if (IsDigit(key)) {
        const QString digit(QChar{key});
        if (!selected && IsEmptyAddress(parts)) {
            parts[0] = digit;
            s.text = parts.join(u'.');
            s.cursor = s.anchor = 1;
            state = s;
            return true;
        }
        if (selected) {
            RemoveDigits(s, from, to);
            SplitParts(s.text, parts);
        }
        const int k = PartAt(parts, s.cursor);
        const int start = PartStart(parts, k);
        QString part = parts[k];
        if (part == QLatin1String("0")) {
            parts[k] = digit;
            s.cursor = start + 1;
        } else if (part.size() == PartDigits) {
            // A fourth digit starts the next part.
            if (s.cursor != start + PartDigits || k + 1 >= PartCount) return false;
            parts[k + 1] = digit;
            s.cursor = PartStart(parts, k + 1) + 1;
        } else {
            part.insert(s.cursor - start, digit);
            if (!ValidPart(part)) return false;
            parts[k] = part;
            ++s.cursor;
        }
        s.text = parts.join(u'.');
        s.anchor = s.cursor;
    } else {
        return false;
    }
    state = s;
    return true;
}

bool IsWholeIpAddress(const QString& text) {
    QStringList parts;
    return SplitParts(text, parts) &&
           std::none_of(parts.cbegin(), parts.cend(), [](const QString& p) { return p.isEmpty(); }) &&
           !IsEmptyAddress(parts);
}

PastedText PastedIpAddress(const QString& pasted) {
    const QString address = pasted.trimmed();
    if (IsWholeIpAddress(address)) return {address, true};
    return {pasted, false};
}

IpAddressEdit::IpAddressEdit(QWidget* parent) : QLineEdit(QStringLiteral("0.0.0.0"), parent) {
    setValidator(new IpAddressValidator(this));
    SetPasteRule(this, PastedIpAddress);
}

void IpAddressEdit::keyPressEvent(QKeyEvent* event) {
    char16_t key = 0;
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const bool character = event->text().size() == 1 && event->text().front().isPrint() && !(mods & ~Qt::ShiftModifier);
    const char16_t c = character ? event->text().front().unicode() : 0;
    if (event->key() == Qt::Key_Backspace && mods == Qt::NoModifier)
        key = IpBackspace;
    else if (event->key() == Qt::Key_Delete && mods == Qt::NoModifier)
        key = IpDelete;
    else if (IsDigit(c) || IsDot(c))
        key = c;
    if (isReadOnly()) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    if (key == 0) {
        // Other keys are the line edit's; a character it leaves out rings the bell.
        const QString before = text();
        QLineEdit::keyPressEvent(event);
        if (character && text() == before) Dialogs().Bell();
        return;
    }
    const int cursor = cursorPosition();
    const int anchor = !hasSelectedText() ? cursor : cursor == selectionStart() ? selectionEnd() : selectionStart();
    IpEditState s{text(), cursor, anchor};
    if (IpAddressKey(s, key)) {
        // Replaced as one edit, so Ctrl+Z takes it back.
        if (s.text != text()) {
            selectAll();
            insert(s.text);
        }
        if (s.anchor == s.cursor)
            setCursorPosition(s.cursor);
        else
            setSelection(s.anchor, s.cursor - s.anchor);
    } else if (character) {
        Dialogs().Bell();
    }
    event->accept();
}

}  // namespace platform
