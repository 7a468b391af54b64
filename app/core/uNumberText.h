#pragma once
// Numbers as the settings windows and the wizard show them in their editors:
// plain decimal notation, never an exponent; and fixed-point amounts (whole
// counts of 10^-decimals) as the grids count and show them.
#include <QLocale>
#include <QString>

#include <optional>

// The value rounded to `precision` significant digits (1 to 17) and written
// out in full: no exponent, no group separators, no trailing zeros after the
// decimal point, and no point for a whole value. The locale gives the decimal
// point and the minus sign.
QString PlainNumberText(double value, int precision, const QLocale& locale = QLocale());

// 10^n for n from 0 to 18.
qint64 Power10(int n);
// The count of 10^-decimals (0 to 18) nearest to a value, halves away from
// zero, worked out from the value's exact binary fraction, so it rounds as the
// value's full decimal expansion does; none for a value no count holds
// exactly (not finite, or beyond 2^53 counts).
std::optional<qint64> DecimalCount(double value, int decimals);
// a / b to the nearest whole number, halves away from zero (b > 0).
template <typename T>
T RoundedQuotient(T a, T b) {
    const T q = a / b;
    const T r = a % b;
    const T rest = r < 0 ? -r : r;
    if (rest >= b - rest) return q + (a < 0 ? -1 : 1);
    return q;
}
// A count of 10^-decimals (0 or more; a count has up to 19 digits) written
// out digit for digit in the locale: the whole part, with the locale's digit
// groups when `grouping`, then the decimal point and exactly `decimals` digits.
QString CountText(qint64 count, int decimals, bool grouping, const QLocale& locale = QLocale());
