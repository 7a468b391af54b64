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
    QByteArray digits = scientific.left(e).mid(negative ? 1 : 0);
    digits.replace(".", "");
    const int exponent = scientific.mid(e + 1).toInt();
    while (digits.size() > 1 && digits.endsWith('0')) digits.chop(1);
    if (digits == "0") return QStringLiteral("0");

    QByteArray whole;
    QByteArray fraction;
    if (exponent >= 0) {
        const int wholeDigits = exponent + 1;
        whole = digits.left(wholeDigits);
        if (whole.size() < wholeDigits) whole.append(QByteArray(wholeDigits - whole.size(), '0'));
        fraction = digits.mid(wholeDigits);
    } else {
        whole = "0";
        fraction = QByteArray(-exponent - 1, '0') + digits;
    }
    QString text = negative ? locale.negativeSign() : QString();
    text += QString::fromLatin1(whole);
    if (!fraction.isEmpty()) text += locale.decimalPoint() + QString::fromLatin1(fraction);
    return text;
}
