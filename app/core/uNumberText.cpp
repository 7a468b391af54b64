/*
 * Converts between doubles, whole counts of decimal units and number text. DecimalCount rounds a
 * double to a count and TruncatedCount cuts it toward zero; CountText writes a count with the
 * locale's signs and point, working on digits so that no floating-point error enters.
 * ReadNumberText goes the other way, scanning typed text once while building a plain form with a
 * point and no blanks, which CutDecimals can shorten. The functions share no state.
 */
#include "core/uNumberText.h"

#include <QByteArray>

#include <algorithm>
#include <cmath>

QString PlainNumberText(double value, int precision, const QLocale& locale) {
    if (!std::isfinite(value)) return locale.toString(value);
    precision = std::clamp(precision, 1, 17);
    // d.ddd…e±x with the significant digits already rounded.
    const QByteArray scientific = QByteArray::number(value, 'e', precision - 1);
    const int e = scientific.indexOf('e');
    const bool negative = scientific.startsWith('-');
    // The point is taken out so that digits and exponent alone describe the number: 1234.5 becomes
    // "12345" with exponent 3.
    QByteArray digits = scientific.left(e).mid(negative ? 1 : 0);
    digits.replace(".", "");
    const int exponent = scientific.mid(e + 1).toInt();
    while (digits.size() > 1 && digits.endsWith('0')) digits.chop(1);
    // Tested before the sign is used, so a negative zero also shows as "0".
    if (digits == "0") return QStringLiteral("0");

    QByteArray whole;
    QByteArray fraction;
    if (exponent >= 0) {
        const int wholeDigits = exponent + 1;
        // Exponent 3 asks for four whole digits: "12345" splits into 1234 and 5, while "12" is
        // filled up to 1200.
        whole = digits.left(wholeDigits);
        if (whole.size() < wholeDigits) whole.append(QByteArray(wholeDigits - whole.size(), '0'));
        fraction = digits.mid(wholeDigits);
    } else {
        whole = "0";
        // For 0.0012 the exponent is -3, so two zeros go before "12".
        fraction = QByteArray(-exponent - 1, '0') + digits;
    }
    QString text = negative ? locale.negativeSign() : QString();
    text += QString::fromLatin1(whole);
    if (!fraction.isEmpty()) text += locale.decimalPoint() + QString::fromLatin1(fraction);
    return text;
}

qint64 Power10(int n) {
    // 10^18 is the highest power a qint64 holds, so n must not exceed 18; zero or less gives 1.
    qint64 p = 1;
    while (n-- > 0) p *= 10;
    return p;
}

std::optional<qint64> DecimalCount(double value, int decimals) {
    if (!std::isfinite(value)) return std::nullopt;
    // value = m × 2^e exactly, so m × 10^decimals / 2^-e is the exact scaled
    // value: a value a hair below a half rounds down, however close, where a
    // product in floating point could round it onto the half.
    int exponent = 0;
    const double fraction = std::frexp(std::fabs(value), &exponent);
    // frexp gives a fraction from 0.5 up to 1, so scaling by 2^53 makes it a whole number without
    // losing a bit.
    const auto mantissa = static_cast<qint64>(std::ldexp(fraction, 53));
    const int e = exponent - 53;
    if (e > 1) return std::nullopt;  // beyond 2^54 before any scaling
    // The mantissa is below 2^53 and 10^18 below 2^60, so the product stays under 2^113 and leaves
    // room for the shift by at most one bit below.
    const __int128 scaled = static_cast<__int128>(mantissa) * Power10(std::clamp(decimals, 0, 18));
    __int128 count = 0;
    if (e >= 0) {
        count = scaled << e;
    } else if (e > -120) {  // further down the scaled value is below 2^-7 counts
        const int shift = -e;
        count = scaled >> shift;
        const __int128 rest = scaled - (count << shift);
        const __int128 half = static_cast<__int128>(1) << (shift - 1);
        // 0.125 with two decimals is 12.5 counts and gives 12; 0.375 is 37.5 and gives 38.
        if (rest > half || (rest == half && (count & 1) != 0)) ++count;  // halves to even
    }
    // Up to 2^53 every whole number has an exact double, so a count within this bound can go back
    // to one unchanged.
    if (count > (static_cast<__int128>(1) << 53)) return std::nullopt;
    return static_cast<qint64>(value < 0 ? -count : count);
}

QString CountText(qint64 count, int decimals, bool grouping, const QLocale& locale) {
    QLocale plain = locale;
    plain.setNumberOptions(plain.numberOptions() | QLocale::OmitGroupSeparator);
    const QLocale& whole = grouping ? locale : plain;
    // Negating in unsigned arithmetic also handles the lowest qint64, whose magnitude has no
    // signed form.
    const quint64 magnitude = count < 0 ? 0 - static_cast<quint64>(count) : static_cast<quint64>(count);
    decimals = qMax(0, decimals);
    // Split as digits: a count's 19 or 20 digits may all lie after the point.
    const QByteArray digits = QByteArray::number(magnitude);
    const int wholeDigits = qMax(0, int(digits.size()) - decimals);
    QString text = whole.toString(wholeDigits > 0 ? digits.left(wholeDigits).toULongLong() : 0ULL);
    if (decimals > 0) {
        // The fraction never takes group separators, and the conversion to a number drops its
        // leading zeros, which the loop puts back: count 1005 with two decimals gives "5", then
        // "05", and so 10.05.
        QString fraction = plain.toString(digits.mid(wholeDigits).toULongLong());
        while (fraction.size() < decimals) fraction.prepend(locale.zeroDigit());
        text += locale.decimalPoint() + fraction;
    }
    return count < 0 ? locale.negativeSign() + text : text;
}

namespace {

bool IsDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// The blanks that stand between digit groups; a tab or a line end never does.
bool IsGroupBlank(QChar c) { return c == QLatin1Char(' ') || c == QChar(0x00A0) || c == QChar(0x202F); }

}  // namespace

// A refused text returns r as constructed; plain and value are set only when the whole text reads
// as a number.
NumberReading ReadNumberText(const QString& text) {
    NumberReading r;
    const QString t = text.trimmed();
    int i = 0;
    QString plain;
    if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+') || t[i] == QChar(0x2212))) {
        if (t[i] != QLatin1Char('+')) plain += QLatin1Char('-');
        ++i;
    }
    int digits = 0;
    for (; i < t.size() && IsDigit(t[i]); ++i) {
        plain += t[i];
        ++digits;
    }
    const int leading = digits;
    // Digit groups: a blank and three digits; fewer may still be typed.
    bool grouped = false;
    bool unfinished = false;
    // "1 234,5" is collected as "1234.5". A short group, as in "1 23", does not stop the scan but
    // marks the text unfinished.
    while (leading > 0 && i + 1 < t.size() && IsGroupBlank(t[i]) && IsDigit(t[i + 1])) {
        int group = 0;
        for (++i; i < t.size() && IsDigit(t[i]); ++i, ++group) plain += t[i];
        if (group > 3) return r;
        unfinished = unfinished || group < 3;
        grouped = true;
        digits += group;
    }
    // Grouped text may start with at most three digits, so "1234 567" is refused while "1234567"
    // passes.
    if (grouped && leading > 3) return r;
    if (i < t.size() && (t[i] == QLatin1Char('.') || t[i] == QLatin1Char(','))) {
        plain += QLatin1Char('.');
        for (++i; i < t.size() && IsDigit(t[i]); ++i) {
            plain += t[i];
            ++digits;
        }
    }
    if (i < t.size()) return r;
    // Reached by an empty text, a lone sign or a lone decimal separator: nothing wrong yet, but no
    // number either.
    if (digits == 0) {
        r.state = NumberReading::Partial;
        return r;
    }
    if (unfinished) {
        r.state = NumberReading::Unfinished;
        return r;
    }
    bool ok = false;
    // The C locale fits because plain always carries a point, whichever separator was typed.
    const double value = QLocale::c().toDouble(plain, &ok);
    if (!ok || !std::isfinite(value)) return r;
    r.state = NumberReading::Number;
    r.plain = plain;
    r.value = value;
    return r;
}

QString CutDecimals(const QString& plain, int decimals) {
    const qsizetype point = plain.indexOf(QLatin1Char('.'));
    if (point < 0) return plain;
    // The text is cut, not rounded: "12.345" to two decimals gives "12.34", and to none "12"
    // without the point.
    QString cut = plain.left(decimals > 0 ? point + 1 + decimals : point);
    if (cut.isEmpty() || cut == QLatin1String("-")) cut += QLatin1Char('0');  // ",5" cut to "0"
    return cut;
}

std::optional<qint64> TruncatedCount(double value, int decimals) {
    if (!std::isfinite(value) || decimals < 0 || decimals > 9) return std::nullopt;
    // The shortest text that reads back as the same double is cut instead of a product: 0.29 * 100
    // falls just below 29 and would truncate to 28, while the text "0.29" gives 29.
    const QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    const bool negative = text.startsWith(QLatin1Char('-'));
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    const QString whole = text.mid(negative ? 1 : 0, point < 0 ? -1 : point - (negative ? 1 : 0));
    QString fraction = point < 0 ? QString() : text.mid(point + 1, decimals);
    while (fraction.size() < decimals) fraction += QLatin1Char('0');
    // 18 digits always fit a signed 64-bit count.
    if (whole.size() + decimals > 18) return std::nullopt;
    // With whole and fraction joined, the digits are the count itself: 1.5 to three decimals is
    // "1" and "500", so 1500.
    const qint64 count = (whole + fraction).toLongLong();
    return negative ? -count : count;
}
