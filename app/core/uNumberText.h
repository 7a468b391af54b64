#pragma once
// Numbers as the settings windows and the wizard show them in their editors:
// plain decimal notation, never an exponent.
#include <QLocale>
#include <QString>

// The value rounded to `precision` significant digits (1 to 17) and written
// out in full: no exponent, no group separators, no trailing zeros after the
// decimal point, and no point for a whole value. The locale gives the decimal
// point and the minus sign.
QString PlainNumberText(double value, int precision, const QLocale& locale = QLocale());
