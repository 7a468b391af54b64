// Demo settings and registration records, written as the terminal keeps them:
// the system block and the settings tables in the settings region (blocks
// 5..14 of the standard map), the 16 registration records in blocks 1..4, and
// the tax table that newer firmware answers through the tax command. Texts in
// Windows-1251.
#include <cstring>
#include <string>
#include <vector>

#include "demo/Demo.h"
#include "demo/DemoText.h"
#include "qz_bytes.h"
#include "qzutils.h"

namespace termsim {
namespace {

// Builds the settings part of the demo memory image: each builder fills a byte buffer in the
// record layout of its region and writes it to the simulator at block number times kBlockSize.
// Fields are placed by fixed offsets, so a text has to fit the gap before the next field. The
// builders share only these block numbers and the small helpers below, and demoSettings runs them
// all. The offsets count from block 5: the users take blocks 7 and 8, so the departments begin at
// 9.
constexpr uint32_t kFiscalBlock = 1;
constexpr uint32_t kSettingsBlock = 5;
constexpr uint32_t kSystem = kSettingsBlock + 0;
constexpr uint32_t kOrgInfo = kSettingsBlock + 1;
constexpr uint32_t kUsers = kSettingsBlock + 2;
constexpr uint32_t kDepts = kSettingsBlock + 4;
constexpr uint32_t kTaxes = kSettingsBlock + 6;
constexpr uint32_t kHeader = kSettingsBlock + 7;
constexpr uint32_t kFooter = kSettingsBlock + 8;
constexpr uint32_t kOfd = kSettingsBlock + 9;

using Block = std::vector<uint8_t>;

// Copies the bytes with no terminator and no bounds check. The text ends in a zero only where the
// caller zeroed the field first and left room for it.
void putText(Block& b, size_t at, const std::string& text) { std::memcpy(b.data() + at, text.data(), text.size()); }
// Digits two to a byte, right-aligned in n bytes behind 0xFF fill.
void packDigits(const std::string& digits, uint8_t* field, size_t n) {
    std::memset(field, 0xFF, n);
    // The first digit's half-byte position. Ten digits in six bytes start at 12 - 10 = 2, so
    // "7700654322" becomes FF 77 00 65 43 22; an empty string leaves the field all 0xFF. More than
    // 2 * n digits would wrap this unsigned subtraction.
    size_t pos = n * 2 - digits.size();
    for (char d : digits) {
        uint8_t& b = field[pos / 2];
        const uint8_t v = uint8_t(d - '0');
        // Even positions go into the high half of the byte, odd ones into the low half, and the
        // other half is kept. An odd count of digits thus keeps an F in front: "123" in two bytes
        // gives F1 23.
        b = (pos % 2) ? uint8_t((b & 0xF0) | v) : uint8_t((v << 4) | (b & 0x0F));
        ++pos;
    }
}

// XOR of all bytes but the last, which is where callers store it; the whole record then XORs to
// zero. Call it after every other field is set, since a later change would break the sum.
uint8_t xorOf(const uint8_t* record, size_t n) {
    uint8_t x = 0;
    for (size_t k = 0; k + 1 < n; ++k) x ^= record[k];
    return x;
}

void store(Simulator& sim, uint32_t block, const Block& data) {
    sim.write(block * kBlockSize, data.data(), uint32_t(data.size()));
}

void systemBlock(Simulator& sim) {
    Block b(kBlockSize, 0xFF);
    qz::put_u32(b.data(), 0x1234);
    // Clears bytes 4..15, so the 11 digits are followed by one zero instead of the 0xFF fill.
    std::memset(b.data() + 4, 0, 12);
    putText(b, 4, "00106703417");  // factory number
    const uint8_t net[16] = {192, 168, 1, 50, 255, 255, 255, 0, 192, 168, 1, 1, 192, 168, 1, 1};
    std::memcpy(b.data() + 16, net, 16);
    b[32] = 1;  // default department
    b[33] = 8;  // departments in use
    const uint8_t fixed[7] = {5, 21, 2, 0, 4, 1, 5};
    std::memcpy(b.data() + 34, fixed, 7);
    qz::put_u16(b.data() + 42, 14);
    // Amounts here are scaled by 10000. The ull suffix matters: 500000 * 10000 is 5 000 000 000,
    // more than 32 bits hold.
    qz::put_u64(b.data() + 44, 100000ull * 10000);  // maximum price 100 000,00
    qz::put_u64(b.data() + 60, 500000ull * 10000);  // maximum cash deposit
    qz::put_u64(b.data() + 68, 9999ull * 10000);    // maximum quantity
    qz::put_u32(b.data() + 76, 0x2);                // price editable in the goods base
    qz::put_u16(b.data() + 80, 0);                  // no cashier started automatically
    qz::put_u16(b.data() + 82, 0);
    const char* positions[8] = {"Администратор", "Старший кассир", "Кассир", "Продавец",
                                "Контролёр",     "Менеджер",       "Стажёр", "Бухгалтер"};
    for (int k = 0; k < 8; ++k) {
        // Eight 16-byte titles fill bytes 128..255. Each is zeroed first so that a short one ends
        // in zeros; the longest, "Старший кассир", takes 14 bytes in Windows-1251.
        std::memset(b.data() + 128 + 16 * k, 0, 16);
        putText(b, 128 + 16 * k, toCp1251(positions[k]));
    }
    store(sim, kSystem, b);
}

void orgInfo(Simulator& sim) {
    Block b(kBlockSize, 0);
    putText(b, 0, "7700123459");
    putText(b, 16, toCp1251("ООО «Ромашка»\nмагазин «У дома»"));
    putText(b, 136, toCp1251("г. Москва,\nул. Примерная, д. 1,\nстр. 1"));
    store(sim, kOrgInfo, b);
}

void cashiers(Simulator& sim) {
    struct User {
        uint8_t role;
        uint8_t position;
        const char* card;
        uint8_t flags;
        const char* name;
        const char* password;
    };
    // Flags: 4 active, 8 hidden (the service account).
    const User users[] = {
        {1, 1, "200000000017", 0x04, "Администратор", "1"},
        {2, 2, "200000000024", 0x04, "Иванова А.С.", "1234"},
        {3, 3, "200000000031", 0x04, "Петров В.Н.", "2222"},
        {3, 3, "200000000048", 0x04, "Сидорова Е.П.", "3333"},
        {3, 4, "200000000055", 0x00, "Кузнецов Д.И.", "4444"},
        {3, 7, "", 0x04, "Смирнова О.В.", "5555"},
        {0, 1, "", 0x08, "Сервис", "0000"},
    };
    // Slots past the last user keep the 0xFF fill, while a used slot is zeroed before its fields
    // go in.
    Block b(2 * kBlockSize, 0xFF);
    for (size_t k = 0; k < sizeof users / sizeof users[0]; ++k) {
        const User& u = users[k];
        uint8_t* slot = b.data() + 32 * k;
        std::memset(slot, 0, 32);
        slot[0] = uint8_t(k + 1);
        slot[1] = u.role;
        // A 12-digit card fills the six bytes exactly; a user without a card gets six 0xFF bytes.
        packDigits(u.card, slot + 2, 6);
        slot[8] = u.flags;
        const std::string name = toCp1251(u.name);
        // The name has bytes 10..24, 15 at most, because the password hash starts at 25.
        std::memcpy(slot + 10, name.data(), name.size());
        // Only the CRC-32 of the password's characters is stored, without the terminating zero:
        // "1" is hashed as one byte.
        const uint32_t hash = qz_crc32(reinterpret_cast<const uint8_t*>(u.password), int32_t(std::strlen(u.password)));
        qz::put_u32(slot + 25, hash);
        slot[29] = u.position;
        slot[31] = xorOf(slot, 32);
    }
    sim.write(kUsers * kBlockSize, b.data(), uint32_t(b.size()));
}

void departments(Simulator& sim) {
    struct Dept {
        const char* name;
        uint8_t tax;
        uint8_t taxCode;
    };
    // Eight entries, matching the count systemBlock puts in byte 33; change the two together. A
    // name has 13 bytes, 1..13, before the tax fields.
    const Dept depts[] = {
        {"Бакалея", 2, 1}, {"Молочные", 2, 1}, {"Хлеб", 2, 1},       {"Овощи", 2, 1},
        {"Мясо", 2, 1},    {"Напитки", 1, 1},  {"Быт. химия", 1, 1}, {"Кондитерские", 1, 1},
    };
    Block b(kBlockSize, 0xFF);
    for (size_t k = 0; k < sizeof depts / sizeof depts[0]; ++k) {
        uint8_t* slot = b.data() + 16 * k;
        std::memset(slot, 0, 16);
        slot[0] = uint8_t(k + 1);
        const std::string name = toCp1251(depts[k].name);
        std::memcpy(slot + 1, name.data(), name.size());
        slot[14] = depts[k].tax;
        slot[15] = depts[k].taxCode;
    }
    store(sim, kDepts, b);
}

// Tax slots: the five of the settings block, and a longer table for the tax command.
void taxes(Simulator& sim) {
    struct Tax {
        const char* name;
        uint16_t rate;
        uint8_t inclusive;
    };
    // Rates are in hundredths of a percent: 2000 is 20%, and 20/120 is 16.67%, kept as 1667. Order
    // matters, as only the first five entries reach the settings block.
    const Tax taxes[] = {
        {"НДС 20%", 2000, 1}, {"НДС 10%", 1000, 1},    {"НДС 0%", 0, 1},
        {"Без НДС", 0, 1},    {"НДС 20/120", 1667, 1}, {"НДС 10/110", 909, 1},
    };
    std::vector<uint8_t> table;
    for (size_t k = 0; k < sizeof taxes / sizeof taxes[0]; ++k) {
        Block slot(24, 0);
        slot[0] = uint8_t(k + 1);
        putText(slot, 1, toCp1251(taxes[k].name));
        // The name may use bytes 1..20; the rate takes 21 and 22, and the inclusive flag closes
        // the 24-byte slot.
        qz::put_u16(slot.data() + 21, taxes[k].rate);
        slot[23] = taxes[k].inclusive;
        table.insert(table.end(), slot.begin(), slot.end());
    }
    Block b(kBlockSize, 0xFF);
    // The table is 6 * 24 = 144 bytes, but only the first 120 are copied, so "НДС 10/110" is found
    // only in the table given to setTaxTable.
    std::memcpy(b.data(), table.data(), 5 * 24);
    store(sim, kTaxes, b);
    sim.setTaxTable(table);
}

void receiptTexts(Simulator& sim) {
    // The zero fill ends the text; its lines are separated by newline characters.
    Block header(kBlockSize, 0);
    putText(header, 0, toCp1251("   ООО «Ромашка»\nПродукты у дома\nДобро пожаловать!"));
    store(sim, kHeader, header);
    Block footer(kBlockSize, 0);
    putText(footer, 0, toCp1251("Спасибо за покупку!\nЖдём вас снова\nтел. 8-800-000-00-00"));
    store(sim, kFooter, footer);
}

void operatorSettings(Simulator& sim) {
    Block b(kBlockSize, 0xFF);  // bytes 140..255 belong to the terminal
    std::memset(b.data(), 0, 140);
    putText(b, 0, "kkt.ofd.example");
    qz::put_u16(b.data() + 64, 7777);
    qz::put_u16(b.data() + 66, 60);   // connection to the operator, seconds
    qz::put_u16(b.data() + 68, 300);  // fiscal storage poll, seconds
    putText(b, 70, "check.ofd.example");
    // The ten digits take the last six bytes of the zeroed part, 134..139, the first of them 0xFF
    // as fill.
    packDigits("7700654322", b.data() + 134, 6);
    store(sim, kOfd, b);
}

void registrations(Simulator& sim) {
    struct Reg {
        uint8_t day, month, year, hour, minute;
        const char* kkt;
        const char* inn;
        const char* fd;
        uint8_t taxCodes, workMode, closed;
    };
    const Reg regs[] = {
        {15, 3, 21, 10, 30, "0004567890012345", "7700123459", "9999078900012345", 0x01, 0x00, 1},
        {2, 9, 22, 9, 5, "0004567890012345", "7700123459", "9999078902004567", 0x03, 0x00, 0},
    };
    // Records are 64 bytes each; those after the two used here stay 0xFF.
    Block b(4 * kBlockSize, 0xFF);
    for (size_t k = 0; k < sizeof regs / sizeof regs[0]; ++k) {
        const Reg& r = regs[k];
        uint8_t* rec = b.data() + 64 * k;
        std::memset(rec, 0, 64);
        rec[0] = 193;
        rec[1] = r.day;
        rec[2] = r.month;
        rec[3] = r.year;
        rec[4] = r.hour;
        rec[5] = r.minute;
        // Lengths come from strlen, so the zeroed record supplies the terminators: 16 characters
        // from byte 6 end at 21, well before the next field at 27.
        std::memcpy(rec + 6, r.kkt, std::strlen(r.kkt));
        std::memcpy(rec + 27, r.inn, std::strlen(r.inn));
        std::memcpy(rec + 40, r.fd, std::strlen(r.fd));
        rec[57] = r.taxCodes;
        rec[58] = r.workMode;
        rec[59] = r.closed;
        rec[63] = xorOf(rec, 64);
    }
    sim.write(kFiscalBlock * kBlockSize, b.data(), uint32_t(b.size()));
}

}  // namespace

// The builders write separate blocks and read nothing back, so their order is free.
void demoSettings(Simulator& sim) {
    systemBlock(sim);
    orgInfo(sim);
    cashiers(sim);
    departments(sim);
    taxes(sim);
    receiptTexts(sim);
    operatorSettings(sim);
    registrations(sim);
}

}  // namespace termsim
