// Goods exports: the goods region holds fixed 128-byte records, two to a block.
#include <cmath>
#include <cstring>
#include <vector>

#include "Device.h"
#include "NoThrow.h"
#include "RegionGuard.h"
#include "Utils.h"
#include "qz_vostrel.h"

namespace vostrel {
namespace {

constexpr uint16_t GOODS_RECORD_SIZE = 128;
constexpr size_t OFF_NUMBER = 0;
constexpr size_t OFF_DEPT = 2;
constexpr size_t OFF_INTCODE = 3;
constexpr size_t INTCODE_MAX = 5;
constexpr size_t OFF_BARCODE = 9;
constexpr size_t BARCODE_BYTES = 7;
constexpr size_t OFF_NAME = 16;
constexpr size_t NAME_MAX = 84;
constexpr size_t OFF_PRICE = 101;

// The terminal keeps prices in 1/10000 units, always whole hundredths: the
// price in hundredths is rounded half to even from the exact product, which
// extended precision holds for any double (53 + 7 bits). False when the count
// does not fit a signed 64-bit value (infinite, NaN or absurdly large).
bool price_to_units(double price, uint64_t& units) {
    const long double x = static_cast<long double>(price) * 100.0L;
    if (!std::isfinite(x)) return false;
    long double whole = std::floor(x);
    const long double diff = x - whole;
    if (diff > 0.5L || (diff == 0.5L && std::fmod(whole, 2.0L) != 0.0L)) whole += 1.0L;
    constexpr long double limit = 92233720368547758.0L;  // INT64_MAX / 100
    if (whole > limit || whole < -limit) return false;
    // Negative prices keep their two's-complement form.
    units = static_cast<uint64_t>(static_cast<int64_t>(whole) * 100);
    return true;
}

// Builds the terminal's image of one record into a zeroed 128-byte area.
int encode_goods(const GoodsRecord& record, uint8_t* image) {
    put_u16(image + OFF_NUMBER, uint16_t(record.number));
    if (record.number == 0) {
        // An empty slot is written as zeros, whatever the other fields hold.
        std::memset(image, 0, GOODS_RECORD_SIZE);
        return 0;
    }
    image[OFF_DEPT] = record.dept;
    if (!record.intcode) return ERR_RANGE;
    const size_t codeLen = strnlen(record.intcode, INTCODE_MAX + 1);
    if (codeLen > INTCODE_MAX) return ERR_RANGE;
    std::memcpy(image + OFF_INTCODE, record.intcode, codeLen + 1);
    // A null barcode leaves the field zero.
    if (record.barcode) digits_to_bcd(record.barcode, image + OFF_BARCODE, BARCODE_BYTES);
    if (!record.name) return ERR_RANGE;
    const size_t nameLen = strnlen(record.name, NAME_MAX + 1);
    if (nameLen > NAME_MAX) return ERR_RANGE;
    std::memcpy(image + OFF_NAME, record.name, nameLen + 1);
    uint64_t units = 0;
    if (!price_to_units(record.price, units)) return ERR_RANGE;
    put_u64(image + OFF_PRICE, units);
    image[GOODS_RECORD_SIZE - 1] = xor_checksum(image, GOODS_RECORD_SIZE);
    return 0;
}

bool all_bytes(const uint8_t* p, size_t n, uint8_t value) {
    for (size_t k = 0; k < n; ++k)
        if (p[k] != value) return false;
    return true;
}

void decode_goods(const uint8_t* image, GoodsRecord& record) {
    record.number = 0;
    const uint16_t number = get_u16(image + OFF_NUMBER);
    if (number == 0 || number == 0xFFFF) return;
    record.number = int16_t(number);
    record.dept = image[OFF_DEPT];
    if (record.intcode) {
        const void* nul = std::memchr(image + OFF_INTCODE, 0, INTCODE_MAX);
        const size_t len = nul ? size_t(static_cast<const uint8_t*>(nul) - (image + OFF_INTCODE)) : INTCODE_MAX;
        std::memcpy(record.intcode, image + OFF_INTCODE, len);
    }
    // Seven fill bytes, and the seven zeros that a record written without a
    // barcode carries, both mean no barcode: the caller's text stays as it was.
    const uint8_t* barcode = image + OFF_BARCODE;
    if (record.barcode && !all_bytes(barcode, BARCODE_BYTES, 0x00))
        bcd_to_digits(barcode, record.barcode, BARCODE_BYTES, true);
    if (record.name) {
        const void* nul = std::memchr(image + OFF_NAME, 0, NAME_MAX);
        const size_t len = nul ? size_t(static_cast<const uint8_t*>(nul) - (image + OFF_NAME)) : NAME_MAX;
        std::memcpy(record.name, image + OFF_NAME, len);
    }
    record.price = double(get_u64(image + OFF_PRICE)) * 0.0001;
}

}  // namespace
}  // namespace vostrel

using vostrel::Device;

int32_t qz_vostrel_erase_goods(DeviceHandle h) try {
    if (!h) return 0;
    auto* device = static_cast<Device*>(h);
    const vostrel::Region& goods = device->region(vostrel::REGION_GOODS);
    if (goods.count == 0) return ERR_NO_REGION;
    return vostrel::erase_region_blocks(*device, vostrel::REGION_GOODS, goods.first, goods.count);
}
QZ_NO_THROW(vostrel::ERR_NO_MEMORY)

int32_t qz_vostrel_write_goods(DeviceHandle h, const GoodsRecord* records, uint16_t first, uint16_t count) try {
    if (!h || !records || count == 0) return 0;
    auto* device = static_cast<Device*>(h);
    // Every record is checked before anything is sent: a bad one refuses the run.
    std::vector<uint8_t> staging(size_t(count) * vostrel::GOODS_RECORD_SIZE, 0);
    for (uint16_t k = 0; k < count; ++k) {
        const int rc = vostrel::encode_goods(records[k], staging.data() + size_t(k) * vostrel::GOODS_RECORD_SIZE);
        if (rc != 0) return rc;
    }
    const vostrel::Region& goods = device->region(vostrel::REGION_GOODS);
    if (goods.count == 0) return ERR_NO_REGION;
    return vostrel::write_region_records(*device, vostrel::REGION_GOODS, staging.data(), goods.first, false, count,
                                         first, vostrel::GOODS_RECORD_SIZE, goods.count);
}
QZ_NO_THROW(vostrel::ERR_NO_MEMORY)

int32_t qz_vostrel_read_goods(DeviceHandle h, GoodsRecord* records, uint16_t first, uint16_t count) try {
    if (!h || !records || count == 0) return 0;
    auto* device = static_cast<Device*>(h);
    const vostrel::Region& goods = device->region(vostrel::REGION_GOODS);
    if (goods.count == 0) return ERR_NO_REGION;
    std::vector<uint8_t> staging(size_t(count) * vostrel::GOODS_RECORD_SIZE, 0);
    const int rc =
        device->read_records(staging.data(), goods.first, count, first, vostrel::GOODS_RECORD_SIZE, goods.count);
    if (rc != 0) return rc;
    for (uint16_t k = 0; k < count; ++k)
        vostrel::decode_goods(staging.data() + size_t(k) * vostrel::GOODS_RECORD_SIZE, records[k]);
    return 0;
}
QZ_NO_THROW(vostrel::ERR_NO_MEMORY)
