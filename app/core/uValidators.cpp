/*
 * Stateless yes-or-no checks on entered values; only the firmware gate gives more, an optional
 * message on refusal. The text checks compare bytes directly, so the locale plays no part.
 */
#include "core/uValidators.h"

#ifdef _WIN32
#include <winsock2.h>
#else
#include <arpa/inet.h>
#endif

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Empty text passes here, so callers must check the length themselves.
bool AllDigits(const QByteArray& text) {
    for (char c : text)
        if (!IsDigit(c)) return false;
    return true;
}

}  // namespace

bool IsValidIp(const QByteArray& text) { return inet_addr(text.constData()) != INADDR_NONE; }

bool IsValidFactoryNumber(const QByteArray& text) { return !text.isEmpty() && text.size() <= 12 && AllDigits(text); }

bool IsValidDeptCount(int n) { return n >= 1 && n <= 16; }

bool IsValidDefaultDept(int value, int count) { return value >= 1 && value <= count; }

bool IsValidLimit(double maximum, double value) {
    // Written so that NaN fails both comparisons.
    return value > 0 && value <= maximum;
}

bool IsValidInn(const QByteArray& text) { return (text.size() == 10 || text.size() == 12) && AllDigits(text); }

bool IsLengthInRange(const QByteArray& text, int min, int max) { return text.size() >= min && text.size() <= max; }

bool IsValidEan13(const QByteArray& text) {
    if (text.size() != 13) return false;
    int sum = 0;
    for (int i = 0; i < 12; ++i) {
        if (!IsDigit(text.at(i))) return false;
        // Weights alternate 1 and 3 from the left: 123456789012 sums to 92, so the check digit is
        // 10 - 2 = 8. The outer % 10 below turns 10 into 0 when the sum ends in 0.
        sum += (text.at(i) - '0') * (i % 2 == 0 ? 1 : 3);
    }
    const char check = text.at(12);
    return IsDigit(check) && check - '0' == (10 - sum % 10) % 10;
}

bool IsValidTaxId(int id) { return id >= 1 && id <= 6; }

// A power of two shares no bit with the number below it: 8 & 7 is 0, but 6 & 5 is 4. Zero would
// pass that test, hence code > 0.
bool IsValidTaxCode(int code) { return code > 0 && code <= 32 && (code & (code - 1)) == 0; }

// ---- firmware gate ---------------------------------------------------------

const char* const SBadFirmwareVersion = "Некорректная версия ПО: %u.%u.%u";

// The type sits in the top 4 bits, the model in the next 12 and the build in the low 16:
// 0x2033001A is 2.51.26, the lowest version accepted. A higher type does not make up for a lower
// model.
bool FirmwareVersionGate(PackedVersion version, QString* message) {
    const unsigned type = version >> 28;
    const unsigned model = (version >> 16) & 0xFFF;
    const unsigned build = version & 0xFFFF;
    if (type >= 2 && model >= 51 && build >= 26) return true;
    if (message)
        *message = QString::fromUtf8(SBadFirmwareVersion)
                       .replace(QStringLiteral("%u.%u.%u"), QStringLiteral("%1.%2.%3").arg(type).arg(model).arg(build));
    return false;
}
