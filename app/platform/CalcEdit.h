#pragma once
// Number fields: the calculator edit of the settings windows and the wizard,
// and a spin edit for small whole numbers. Both read what the user types by
// one rule (ReadNumberText): "." and "," are the decimal separator whatever the
// locale, the keypad's too; once the user leaves the field it shows the number
// as the locale writes it.
#include <QLineEdit>
#include <QSpinBox>
#include <QString>

#include <functional>

namespace platform {

// A decimal edit that keeps its value as set until the user types, so an
// unchanged value goes back exactly as it came. A typed value is taken when the
// edit is left (or by PostEditValue) and checked by Validate; a refused one
// shows its error text and the edit returns to the value it held.
class CalcEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CalcEdit(QWidget* parent = nullptr);

    // Significant digits the edit shows and keeps of a typed value (1 to 15);
    // the digits before the decimal point are always kept. 15 at first.
    void SetPrecision(int digits);
    // Shows values with exactly `decimals` decimals and a suffix ("#0.00%":
    // 2 and "%"); the value keeps its precision.
    void SetDisplayFormat(int decimals, const QString& suffix);
    // A typed value keeps at most `decimals` decimals, the further digits cut
    // toward zero as typed, so nothing rounds it and the edit shows what it
    // keeps: 0 makes a whole-number field (10000,9 is 10000, never 10001).
    // The precision then rounds no typed value.
    void SetKeptDecimals(int decimals);

    double Value() const { return FValue; }
    // True once the user has entered a value since the last SetValue.
    bool Entered() const { return FEntered; }
    void SetValue(double value);
    // Takes over typed text (when there is any); false when it was refused.
    bool PostEditValue();
    // A value as the edit shows it: plain decimal notation in the edit's
    // locale, no digit groups.
    QString FormatValue(double value) const;

signals:
    void Validate(double value, QString& errorText, bool& error);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The typed text as a value: the number to the edit's precision (or cut to
    // its kept decimals), 0 for a field left without one, NaN for text that is
    // no number yet ("1 2") or none at all.
    double TypedValue() const;
    // Runs an edit of the text; one that leaves the text as it was counts as no typing.
    void KeepTypedUnlessChanged(const std::function<void()>& edit);

    double FValue = 0.0;
    bool FEntered = false;
    bool FTyped = false;  // the user changed the text since it last showed the value
    bool FPosting = false;
    int FPrecision = 15;
    int FDecimals = -1;      // -1: as many as the precision gives
    int FKeptDecimals = -1;  // -1: as many as the precision keeps
    QString FSuffix;
};

// A spin edit of whole numbers that reads a typed fraction by the same rule and
// drops it toward zero: "4.5" and "4,5" are 4, never 45. Text that is no number
// yet ("1 2") leaves the value it had.
class SpinEdit : public QSpinBox {
    Q_OBJECT
public:
    explicit SpinEdit(QWidget* parent = nullptr);

protected:
    QValidator::State validate(QString& input, int& pos) const override;
    int valueFromText(const QString& text) const override;
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace platform
