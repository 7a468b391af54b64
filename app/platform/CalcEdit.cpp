#include "platform/CalcEdit.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QValidator>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "core/uNumberText.h"
#include "platform/Dialogs.h"
#include "platform/LinePaste.h"

namespace platform {
namespace {

QChar DecimalSeparator(const QLocale& locale) {
    return locale.decimalPoint() == QLatin1String(",") ? QLatin1Char(',') : QLatin1Char('.');
}

QString WithoutSuffix(const QString& text, const QString& suffix) {
    QString t = text.trimmed();
    if (!suffix.isEmpty() && t.endsWith(suffix)) t.chop(suffix.size());
    return t;
}

// Digits a value is shown with: the precision, and never fewer than its whole part has.
int ShownDigits(double value, int precision) {
    if (!std::isfinite(value)) return precision;
    const int whole = static_cast<int>(QString::number(std::trunc(std::fabs(value)), 'f', 0).size());
    return std::max(precision, whole);
}

// Anything that may still become a number passes: a field left as "-" or
// empty holds 0, and the edit must be able to finish it.
class NumberValidator : public QValidator {
public:
    // suffix: the edit's own, which outlives the validator's use.
    NumberValidator(const QString* suffix, QObject* parent) : QValidator(parent), FSuffix(suffix) {}
    State validate(QString& input, int&) const override {
        return ReadNumberText(WithoutSuffix(input, *FSuffix)).state == NumberReading::NotANumber ? Invalid : Acceptable;
    }

private:
    const QString* FSuffix;
};

// A paste into a number field. One the field refuses rings the bell; so does
// one that leaves a number not yet finished ("5 10" is two numbers, not one
// being typed), which is taken back.
void PasteNumber(QLineEdit* edit, const QString& suffix, const QString& pasted) {
    const QString text = edit->text();
    const int cursor = edit->cursorPosition();
    const QString selected = edit->selectedText();
    edit->insert(pasted);
    if (edit->text() == text && edit->cursorPosition() == cursor && edit->selectedText() == selected) {
        if (!pasted.isEmpty()) Dialogs().Bell();
        return;
    }
    if (ReadNumberText(WithoutSuffix(edit->text(), suffix)).state != NumberReading::Unfinished) return;
    edit->undo();
    Dialogs().Bell();
}

// A key typed into a number field: "." and "," (the keypad's decimal key
// among them) put in the locale's decimal separator, and a character the field
// refuses rings the bell rather than vanish without a sign.
void TypeNumberKey(QLineEdit* edit, QKeyEvent* event, const std::function<void(QKeyEvent*)>& type) {
    const bool character = !event->text().isEmpty() && event->text().at(0).isPrint() &&
                           !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    const QString text = edit->text();
    const int cursor = edit->cursorPosition();
    const QString selected = edit->selectedText();
    if (character && (event->text() == QLatin1String(".") || event->text() == QLatin1String(","))) {
        QKeyEvent separator(event->type(), event->key(), event->modifiers(), DecimalSeparator(edit->locale()),
                            event->isAutoRepeat(), event->count());
        type(&separator);
        event->setAccepted(separator.isAccepted());
    } else {
        type(event);
    }
    if (character && edit->text() == text && edit->cursorPosition() == cursor && edit->selectedText() == selected)
        Dialogs().Bell();
}

}  // namespace

// ---- calculator edit --------------------------------------------------------------

CalcEdit::CalcEdit(QWidget* parent) : QLineEdit(parent) {
    setValidator(new NumberValidator(&FSuffix, this));
    SetValue(0.0);
    connect(this, &QLineEdit::textEdited, this, [this] { FTyped = true; });
    connect(this, &QLineEdit::editingFinished, this, [this] { PostEditValue(); });
    RoutePastes(this,
                [this](const QString& pasted) { KeepTypedUnlessChanged([&] { PasteNumber(this, FSuffix, pasted); }); });
}

void CalcEdit::SetPrecision(int digits) {
    FPrecision = std::clamp(digits, 1, 15);
    SetValue(FValue);
}

void CalcEdit::SetDisplayFormat(int decimals, const QString& suffix) {
    FDecimals = decimals;
    FSuffix = suffix;
    SetValue(FValue);
}

void CalcEdit::SetKeptDecimals(int decimals) { FKeptDecimals = decimals; }

QString CalcEdit::FormatValue(double value) const {
    QLocale plain = locale();
    plain.setNumberOptions(plain.numberOptions() | QLocale::OmitGroupSeparator);
    if (FDecimals >= 0) return plain.toString(value, 'f', FDecimals) + FSuffix;
    return PlainNumberText(value, ShownDigits(value, FPrecision), plain) + FSuffix;
}

void CalcEdit::SetValue(double value) {
    FValue = value;
    FEntered = false;
    FTyped = false;
    setText(FormatValue(value));
}

double CalcEdit::TypedValue() const {
    const NumberReading r = ReadNumberText(WithoutSuffix(text(), FSuffix));
    if (r.state == NumberReading::Partial) return 0.0;
    if (r.state != NumberReading::Number) return std::numeric_limits<double>::quiet_NaN();
    if (FKeptDecimals >= 0) return QLocale::c().toDouble(CutDecimals(r.plain, FKeptDecimals));
    // The value keeps the digits the edit shows of it.
    return QLocale::c().toDouble(PlainNumberText(r.value, ShownDigits(r.value, FPrecision), QLocale::c()));
}

bool CalcEdit::PostEditValue() {
    if (!FTyped || FPosting) return true;
    FPosting = true;
    const double value = TypedValue();
    QString errorText;
    bool error = false;
    emit Validate(value, errorText, error);
    // Text that is no number, or one not finished ("1 2"), is never taken.
    if (std::isnan(value)) error = true;
    if (error) {
        // The message box takes the focus; the guard keeps that from posting again.
        if (!errorText.isEmpty())
            Dialogs().ShowMessage(this, errorText);
        else if (std::isnan(value))
            Dialogs().Bell();
        const bool entered = FEntered;
        SetValue(FValue);
        FEntered = entered;
    } else {
        SetValue(value);
        FEntered = true;
    }
    FPosting = false;
    return !error;
}

void CalcEdit::keyPressEvent(QKeyEvent* event) {
    TypeNumberKey(this, event, [this](QKeyEvent* e) { QLineEdit::keyPressEvent(e); });
}

void CalcEdit::KeepTypedUnlessChanged(const std::function<void()>& edit) {
    // A paste taken back leaves the text as it was: still the value, not typed.
    const bool typed = FTyped;
    const QString before = text();
    edit();
    if (text() == before) FTyped = typed;
}

// ---- spin edit ----------------------------------------------------------------------

SpinEdit::SpinEdit(QWidget* parent) : QSpinBox(parent) {}

QValidator::State SpinEdit::validate(QString& input, int&) const {
    const NumberReading r = ReadNumberText(input);
    if (r.state == NumberReading::NotANumber) return QValidator::Invalid;
    if (r.state != NumberReading::Number) return QValidator::Intermediate;
    const double whole = std::trunc(r.value);
    if (whole >= minimum() && whole <= maximum()) return QValidator::Acceptable;
    // As the plain spin box: a number more digits cannot bring into the range is refused.
    if ((whole >= 0 && whole > maximum()) || (whole < 0 && whole < minimum())) return QValidator::Invalid;
    return QValidator::Intermediate;
}

int SpinEdit::valueFromText(const QString& text) const {
    const NumberReading r = ReadNumberText(text);
    if (r.state != NumberReading::Number) return value();
    return static_cast<int>(std::clamp(std::trunc(r.value), double(minimum()), double(maximum())));
}

void SpinEdit::keyPressEvent(QKeyEvent* event) {
    // The spin box hands its keys to its line edit past any event filter, so
    // a paste is taken here.
    if (event->matches(QKeySequence::Paste)) {
        PasteNumber(lineEdit(), QString(), QGuiApplication::clipboard()->text());
        return;
    }
    TypeNumberKey(lineEdit(), event, [this](QKeyEvent* e) { QSpinBox::keyPressEvent(e); });
}

}  // namespace platform
