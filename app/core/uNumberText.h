#pragma once
// Numbers as the settings windows and the wizard show them in their editors:
// plain decimal notation, never an exponent; fixed-point amounts (whole
// counts of 10^-decimals) as the grids count and show them; and the one way a
// number the user types is read.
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
// The count of 10^-decimals (0 to 18) nearest to a value, halves to even (as
// the terminal's goods and limits take their counts), worked out from the
// value's exact binary fraction, so it rounds as the value's full decimal
// expansion does; none for a value no count holds exactly (not finite, or
// beyond 2^53 counts).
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

// A number as the user types it. "." and "," both stand for the decimal
// separator, whatever the locale, so no key is lost on a keyboard or locale
// that has the other; before the separator, one to three digits may be
// followed by digit groups, each a blank (space, no-break space or narrow
// no-break space, the grid's own among them) and exactly three digits
// ("1 000 000,50"); a sign may lead; whitespace around the whole is ignored.
// Anything else between the digits (a tab, a line end, "5 10") is no number:
// two cells copied from a sheet never read as one price.
struct NumberReading {
    enum State {
        NotANumber,
        Partial,     // the start of a number and nothing more: "", "-", ","
        Unfinished,  // a digit group still being typed: "1 2" may become "1 234"
        Number,
    };
    State state = NotANumber;
    // A Number in C notation, its digits as typed, without groups: "-1000.70".
    QString plain;
    double value = 0;
};
NumberReading ReadNumberText(const QString& text);
// A number in C notation ("-1000.70") with at most `decimals` decimals, the
// further digits cut toward zero as written, so nothing rounds it: "1023.99"
// at 0 is "1023".
QString CutDecimals(const QString& plain, int decimals);

// The count of 10^-decimals (0 to 9) in a value, further digits cut toward
// zero, taken from the shortest decimal text that reads back as the value (so
// 18.15 gives 1815 for two decimals, though 18.15 * 100 lies below 1815);
// none for a value no 64-bit count holds.
std::optional<qint64> TruncatedCount(double value, int decimals);
