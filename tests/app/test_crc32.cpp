// The cashier password hash: the program's own CRC-32 must agree with the
// library's qz_crc32 on every byte value and on the 8-bit password texts.
#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

#include <cstring>

#include "core/Codepage.h"
#include "core/uCrc32.h"
#include "qzutils.h"
#include "settings/fUsers.h"

namespace {

uint32_t LibraryCrc(const QByteArray& bytes) {
    return qz_crc32(reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<int32_t>(bytes.size()));
}

TEST(Crc32, KnownValues) {
    const struct {
        const char* text;
        uint32_t crc;
    } cases[] = {
        {"123456789", 0xCBF43926u},
        {"abc", 0x352441C2u},
        {"a", 0xE8B7BE43u},
        {"", 0u},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CalcCrc32(c.text, static_cast<uint32_t>(std::strlen(c.text))), c.crc) << c.text;
}

TEST(Crc32, LengthZeroGivesZeroWithoutReading) {
    EXPECT_EQ(CalcCrc32(nullptr, 0), 0u);
    EXPECT_EQ(CalcCrc32("xyz", 0), 0u);
}

TEST(Crc32, AgreesWithTheLibraryOnEveryByteValue) {
    QByteArray all;
    for (int b = 0; b < 256; ++b) {
        const QByteArray one(1, static_cast<char>(b));
        EXPECT_EQ(CalcCrc32(one.constData(), 1), LibraryCrc(one)) << b;
        all.append(one);
    }
    EXPECT_EQ(CalcCrc32(all.constData(), static_cast<uint32_t>(all.size())), LibraryCrc(all));
}

TEST(Crc32, PasswordHashIsTheCrcOfTheAnsiTextBlanksIncluded) {
    const char* passwords[] = {"1234", " 1234", "1234 ", " \t ", "пароль", "Пароль Ёж", "a b"};
    for (const char* p : passwords) {
        const QString text = QString::fromUtf8(p);
        const QByteArray ansi = platform::ToAnsi(text);
        EXPECT_EQ(PasswordHash(text), LibraryCrc(ansi)) << p;
    }
    // Blanks count: a padded password is another password.
    EXPECT_NE(PasswordHash(" 1234"), PasswordHash("1234"));
    EXPECT_EQ(PasswordHash(QString()), 0u);
    // Cyrillic letters hash as their single Windows-1251 bytes.
    EXPECT_EQ(PasswordHash(QString::fromUtf8("Я")), LibraryCrc(QByteArray(1, '\xDF')));
}

}  // namespace
