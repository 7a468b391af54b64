#include "platform/TypedLength.h"

#include <QLineEdit>
#include <QValidator>

#include <algorithm>

namespace platform {
namespace {

class TypedLengthLimit : public QValidator {
public:
    TypedLengthLimit(int limit, QLineEdit* edit) : QValidator(edit), limit(limit), allowed(limit), last(edit->text()) {
        connect(edit, &QLineEdit::textChanged, this, [this](const QString& text) {
            allowed = std::max(this->limit, std::min(allowed, static_cast<int>(text.size())));
            last = text;
        });
    }
    State validate(QString& input, int& pos) const override {
        if (input.size() <= allowed) return Acceptable;
        // Only what the user typed or pasted is cut: it is on the edit's undo
        // list by now, while setText() empties the list first, and a text the
        // program sets stays as it is.
        const auto* edit = static_cast<const QLineEdit*>(parent());
        return edit->isUndoAvailable() && CutToLength(input, pos, allowed, last) ? Acceptable : Invalid;
    }
    void Allow(int length) { allowed = std::max(limit, length); }

private:
    int limit;
    int allowed;
    QString last;  // the text before the change being checked
};

}  // namespace

bool CutToLength(QString& text, int& cursor, int limit, const QString& before) {
    if (text.size() <= limit) return true;
    // Typed or pasted text ends at the cursor: its end goes, as far as it is over.
    const int over = static_cast<int>(text.size()) - limit;
    if (over > text.size() - before.size() || cursor < over || cursor > text.size()) return false;
    QString cut = text;
    cut.remove(cursor - over, over);
    if (cut == before) return false;  // nothing of the insertion is left: refused as before
    text = cut;
    cursor -= over;
    return true;
}

void LimitTypedLength(QLineEdit* edit, int limit) { edit->setValidator(new TypedLengthLimit(limit, edit)); }

void SetLimitedText(QLineEdit* edit, const QString& text) {
    if (auto* v = const_cast<TypedLengthLimit*>(dynamic_cast<const TypedLengthLimit*>(edit->validator())))
        v->Allow(static_cast<int>(text.size()));
    edit->setText(text);
    edit->setCursorPosition(0);
}

}  // namespace platform
