// Demo goods catalogue, written as the terminal keeps it: 128-byte records in
// the goods region of the standard map, names in Windows-1251.
#include <algorithm>
#include <cstring>
#include <string>

#include "demo/Demo.h"
#include "demo/DemoText.h"
#include "qz_bytes.h"

namespace termsim {
namespace {

// Follows directly after the journal region, whose 2882 blocks start at block 79: 79 + 2882 =
// 2961.
constexpr uint32_t kGoodsFirstBlock = 2961;  // goods region of the standard map
constexpr uint32_t kRecordSize = 128;

// Digits packed two to a byte, right-aligned in 7 bytes, 0xFF in front.
void packBarcode(const std::string& digits, uint8_t* field) {
    // Nibbles that no digit overwrites stay 0xF, so the unused front of a short code remains
    // recognisable as filler.
    std::memset(field, 0xFF, 7);
    // At most 14 digits fit; a longer string would wrap this unsigned subtraction. 13 digits start
    // at nibble 1, so the first byte of 460... is 0xF4; 8 digits start at nibble 6, leaving three
    // bytes of 0xFF.
    size_t pos = 7 * 2 - digits.size();  // nibble where the digits start
    for (char d : digits) {
        uint8_t& b = field[pos / 2];
        const uint8_t v = uint8_t(d - '0');
        // An even position is the high nibble and an odd one the low nibble; the mask keeps the
        // neighbour that is already in the byte.
        b = (pos % 2) ? uint8_t((b & 0xF0) | v) : uint8_t((v << 4) | (b & 0x0F));
        ++pos;
    }
}

// Appends the EAN check digit (EAN-13 for 12 digits, EAN-8 for 7).
std::string withCheckDigit(const std::string& body) {
    int sum = 0;
    for (size_t k = 0; k < body.size(); ++k) {
        // Weights count from the right, so one formula serves both lengths. 460123456789 sums to
        // 117 and gets check digit 3; 4607001 sums to 28 and gets 2.
        const int weight = ((body.size() - k) % 2) ? 3 : 1;  // 3 on the rightmost digit
        sum += (body[k] - '0') * weight;
    }
    // The outer remainder turns 10 into 0 when the sum is already a multiple of ten.
    return body + char('0' + (10 - sum % 10) % 10);
}

// One table row. The slot comes from the row's position and not from number: number 12 sits in
// slot 13, because an erased slot precedes it.
struct DemoItem {
    uint16_t number;  // 0: zero record; 0xFFFF: erased slot
    uint8_t dept;
    const char* intcode;
    const char* barcode;  // digits without the check digit; "": seven 0xFF, null: seven zeros
    const char* name;     // UTF-8 here, Windows-1251 in memory
    uint64_t price;       // 1/10000 units
};

// Index in the table = slot index in the region.
const DemoItem kItems[] = {
    {0, 0, "", "", "", 0},  // slot 0: an upload leaves it empty
    {1, 1, "1001", "460123456789", "Хлеб ржано-пшеничный нарезка 400 г", 545000},
    {2, 1, "1002", "460700112233", "Батон нарезной в/с 350 г", 389900},
    {3, 1, "1003", "4607001", "Сушки ванильные 200 г", 729000},
    {4, 2, "2001", "460102030405", "Молоко пастеризованное 3,2% 930 мл", 899000},
    {5, 2, "2002", "460102030406", "Кефир 2,5% 900 г", 849900},
    {6, 2, "2003", "460102030407", "Сметана 20% 300 г", 1099000},
    {7, 2, "2004", "460102030408", "Творог 9% 200 г", 1249000},
    {8, 2, "2005", "460102030409", "Сыр полутвёрдый 50% весовой, кг", 68900000},
    {9, 2, "2006", "460102030410", "Масло сливочное 82,5% 180 г", 2299000},
    {10, 3, "3001", "469001122334", "Колбаса вареная высший сорт, кг", 59900000},
    {11, 3, "3002", "469001122335", "Сосиски молочные 450 г", 2890000},
    {0xFFFF, 0, "", "", "", 0},  // erased slot
    {12, 3, "3003", nullptr, "Фарш говяжий охлажденный, кг", 54000000},
    {13, 3, "3004", "469001122337", "Филе куриное охлажденное, кг", 39990000},
    {14, 4, "4001", "460555000111", "Яблоки сезонные, кг", 1899000},
    {15, 4, "4002", nullptr, "Бананы, кг", 1590000},
    {16, 4, "4003", "", "Картофель молодой, кг", 599000},
    {17, 4, "4004", "", "Лук репчатый, кг", 449000},
    {18, 4, "4005", "", "Морковь мытая, кг", 529000},
    {19, 4, "4006", "", "Огурцы среднеплодные, кг", 1990000},
    {20, 4, "4007", "", "Помидоры сливовидные, кг", 2790000},
    {21, 1, "1004", "4607002", "Печенье сахарное 112 г", 489000},
    {22, 1, "1005", "460123450011", "Пряники мятные 350 г", 1190000},
    {23, 5, "5001", "460456789001", "Чай черный байховый 100 пакетиков", 2499000},
    {24, 5, "5002", "460456789002", "Кофе растворимый сублимированный 95 г", 4990000},
    {25, 5, "5003", "460456789003", "Сахар-песок 1 кг", 899000},
    {26, 5, "5004", "460456789004", "Соль поваренная йодированная 1 кг", 249000},
    {27, 5, "5005", "460456789005", "Гречка ядрица 900 г", 1190000},
    {28, 5, "5006", "460456789006", "Рис круглозерный 800 г", 999000},
    {29, 5, "5007", "460456789007", "Макароны перья 450 г", 799000},
    {30, 5, "5008", "460456789008", "Масло подсолнечное рафинированное 1 л", 1399000},
    {0, 0, "", "", "", 0},  // a zero record in the middle
    {31, 5, "5009", "460456789009", "Майонез классический 67% 400 г", 1149000},
    {32, 5, "5010", "460456789010", "Кетчуп томатный 350 г", 1290000},
    {33, 5, "5011", "460456789011", "Горошек зеленый консервированный 400 г", 1090000},
    {34, 6, "6001", "460987654321", "Вода минеральная газированная 1,5 л", 699000},
    {35, 6, "6002", "460987654322", "Сок яблочный осветленный 1 л", 1290000},
    {36, 6, "6003", "460987654323", "Лимонад эстрагоновый 0,5 л", 659000},
    {37, 6, "6004", "460987654324", "Квас хлебный 1,5 л", 899000},
    {38, 7, "7001", "460311122233", "Мыло туалетное 90 г", 459000},
    {39, 7, "7002", "460311122234", "Зубная паста отбеливающая 100 мл", 1890000},
    {40, 7, "7003", "460311122235", "Шампунь для всех типов волос 400 мл", 3590000},
    {41, 7, "7004", "460311122236", "Стиральный порошок для машин 3 кг", 6990000},
    {42, 7, "7005", "460311122237", "Бумага туалетная двухслойная, 4 рулона", 1590000},
    {43, 8, "8001", nullptr, "Пакет-майка ПНД 30x55 см", 50000},
    {44, 8, "8002", "", "Спички хозяйственные, 10 коробков", 350000},
    {45, 8, "8003", "", "Батарейка АА щелочная", 123450},  // 12,345
    {46, 8, "8004", "460222333444", "Лампа светодиодная E27 10 Вт", 1499000},
    {0xFFFF, 0, "", "", "", 0},
    {47, 8, "80050", "460222333445", "Тетрадь школьная 18 листов в клетку", 150000},
    {48, 8, "8006", "460222333446", "Ручка шариковая синяя, корпус прозрачный, № 0,7 мм (упаковка 4 шт.)", 990000},
    {49, 2, "2007", "460102030411", "Йогурт питьевой клубника-банан 2,5% 270 г", 799000},
    {50, 1, "", "4607003", "Ватрушка с творогом", 420000},
};

}  // namespace

// Writes one 128-byte record per table row: number at 0, department at 2, internal code at 3,
// barcode at 9, name at 16, price at 101 and a checksum in the last byte. Bytes that no field
// covers stay zero.
void demoGoods(Simulator& sim) {
    uint32_t slot = 0;
    for (const DemoItem& item : kItems) {
        uint8_t rec[kRecordSize];
        std::memset(rec, 0, sizeof rec);
        const uint32_t offset = kGoodsFirstBlock * kBlockSize + slot * kRecordSize;
        // Advanced before the erased-slot branch, so that its continue still uses up a slot.
        ++slot;
        if (item.number == 0xFFFF) {
            // An erased slot is 0xFF throughout, with no fields and no checksum.
            sim.fill(offset, kRecordSize, 0xFF);
            continue;
        }
        // A zero record skips the fields and the checksum; the XOR of 127 zero bytes is zero as
        // well, so its last byte agrees anyway.
        if (item.number != 0) {
            qz::put_u16(rec, item.number);
            rec[2] = item.dept;
            // Pads a shorter code with NULs up to the barcode field; a code of six characters
            // would fill the field without a terminator.
            std::strncpy(reinterpret_cast<char*>(rec + 3), item.intcode, 6);
            if (!item.barcode) {
                // Left zero, as a record written without a barcode carries it.
            } else if (*item.barcode) {
                // The check digit has to be appended first, since it is packed as the last digit:
                // 12 table digits become 13 in the field.
                packBarcode(withCheckDigit(item.barcode), rec + 9);
            } else {
                // An empty string marks the barcode as absent with 0xFF bytes, unlike a null
                // pointer, which leaves zeros.
                std::memset(rec + 9, 0xFF, 7);
            }
            // Converted before the cut, because in Windows-1251 a character is one byte and the
            // 84-byte limit cannot split one, as it could in UTF-8.
            const std::string name = toCp1251(item.name);
            // Bytes 16 to 99. A shorter name is followed by the zeros of the cleared buffer; one
            // of exactly 84 bytes is followed by the zero at byte 100.
            std::memcpy(rec + 16, name.data(), std::min<size_t>(name.size(), 84));
            qz::put_u64(rec + 101, item.price);
            uint8_t x = 0;
            // Covers bytes 0 to 126, so it must run after all fields are set. With the checksum
            // stored, the XOR over the whole record is zero.
            for (uint32_t k = 0; k + 1 < kRecordSize; ++k) x ^= rec[k];
            rec[kRecordSize - 1] = x;
        }
        sim.write(offset, rec, kRecordSize);
    }
}

}  // namespace termsim
