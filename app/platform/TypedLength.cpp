#include "platform/TypedLength.h"

#include <QLineEdit>
#include <QValidator>

#include <algorithm>

namespace platform {
namespace {

class TypedLengthLimit : public QValidator {
public:
    TypedLengthLimit(int limit, QLineEdit* edit) : QValidator(edit), limit(limit), allowed(limit) {
        connect(edit, &QLineEdit::textChanged, this, [this](const QString& text) {
            allowed = std::max(this->limit, std::min(allowed, static_cast<int>(text.size())));
        });
    }
    State validate(QString& input, int&) const override { return input.size() <= allowed ? Acceptable : Invalid; }
    void Allow(int length) { allowed = std::max(limit, length); }

private:
    int limit;
    int allowed;
};

}  // namespace

void LimitTypedLength(QLineEdit* edit, int limit) { edit->setValidator(new TypedLengthLimit(limit, edit)); }

void SetLimitedText(QLineEdit* edit, const QString& text) {
    if (auto* v = const_cast<TypedLengthLimit*>(dynamic_cast<const TypedLengthLimit*>(edit->validator())))
        v->Allow(static_cast<int>(text.size()));
    edit->setText(text);
    edit->setCursorPosition(0);
}

}  // namespace platform
