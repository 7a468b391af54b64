// Registration records: 16 records of 64 bytes in their own region, written
// with the dedicated command on firmware that requires it.
#include <cstring>

#include "NoThrow.h"
#include "Qz_vostrel_settings.h"
#include "RegionGuard.h"
#include "Utils.h"

namespace vostrel {
namespace {

// Converts between the caller's array of 16 registration structures and their packed 64-byte
// images in the terminal. Reading fetches all the images into a stack buffer and then decodes them
// slot by slot; writing encodes and checks every slot first and then hands the whole buffer over
// in one call. Both directions use the same offsets, so a layout change made in these constants
// keeps them in step.
constexpr uint16_t FISCAL_COUNT = 16;
constexpr uint16_t FISCAL_SIZE = 64;
constexpr uint8_t FISCAL_EMPTY = 0xFF;
constexpr uint16_t FISCAL_COMMAND_BUILD = 30;  // plain block writes are refused from here

constexpr size_t REC_DATE = 1;  // day, month, year, hour, minute
// Each text field is followed by one byte that the writer leaves zero: 6 + 20 = 26 before 27, 27 +
// 12 = 39 before 40, 40 + 16 = 56 before 57. A larger maximum would run into the next field.
constexpr size_t REC_KKT_REG = 6;
constexpr size_t REC_KKT_REG_MAX = 20;
constexpr size_t REC_ORG_INN = 27;
constexpr size_t REC_ORG_INN_MAX = 12;
constexpr size_t REC_FD_REG = 40;
constexpr size_t REC_FD_REG_MAX = 16;
constexpr size_t REC_TAX_CODES = 57;
constexpr size_t REC_WORK_MODE = 58;
constexpr size_t REC_CLOSED = 59;

}  // namespace
}  // namespace vostrel

using namespace vostrel;

int32_t qz_vostrel_read_fiscal(DeviceHandle h, _VostrelFiscal* records) try {
    if (!h || !records) return 0;
    Device* device = device_of(h);
    const Region& region = device->region(REGION_FISCAL);
    if (region.count == 0) return ERR_NO_REGION;
    uint8_t images[FISCAL_COUNT * FISCAL_SIZE] = {};
    // A failed read returns before any of the caller's records is touched.
    if (int rc = device->read_records(images, region.first, FISCAL_COUNT, 0, FISCAL_SIZE, region.count)) return rc;
    for (uint16_t k = 0; k < FISCAL_COUNT; ++k) {
        const uint8_t* image = images + k * FISCAL_SIZE;
        _VostrelFiscal& record = records[k];
        // Only 0xFF marks an empty slot; its type is reported as it stands.
        record.opcode = image[0];
        // For an empty slot just the opcode is set; the other fields keep what the caller had in
        // them.
        if (image[0] == FISCAL_EMPTY) continue;
        record.day = image[REC_DATE];
        record.month = image[REC_DATE + 1];
        record.year = image[REC_DATE + 2];
        record.hour = image[REC_DATE + 3];
        record.minute = image[REC_DATE + 4];
        // The text members are buffers owned by the caller; a null one skips its field.
        if (record.kktReg) copy_field_text(record.kktReg, image + REC_KKT_REG, REC_KKT_REG_MAX);
        if (record.orgInn) copy_field_text(record.orgInn, image + REC_ORG_INN, REC_ORG_INN_MAX);
        if (record.fdReg) copy_field_text(record.fdReg, image + REC_FD_REG, REC_FD_REG_MAX);
        record.taxCodes = image[REC_TAX_CODES];
        record.workMode = image[REC_WORK_MODE];
        record.closed = image[REC_CLOSED];
    }
    return 0;
}
QZ_NO_THROW(vostrel::ERR_NO_MEMORY)

int32_t qz_vostrel_write_fiscal(DeviceHandle h, const _VostrelFiscal* records) try {
    if (!h || !records) return 0;
    uint8_t images[FISCAL_COUNT * FISCAL_SIZE] = {};
    for (uint16_t k = 0; k < FISCAL_COUNT; ++k) {
        const _VostrelFiscal& record = records[k];
        // Must come before the copies below, which take their length from the text alone. One bad
        // record ends the call with nothing sent, even when earlier ones were already encoded.
        if (!text_fits(record.kktReg, REC_KKT_REG_MAX) || !text_fits(record.orgInn, REC_ORG_INN_MAX) ||
            !text_fits(record.fdReg, REC_FD_REG_MAX))
            return ERR_RANGE;
        uint8_t* image = images + k * FISCAL_SIZE;
        image[0] = record.opcode;
        image[REC_DATE] = record.day;
        image[REC_DATE + 1] = record.month;
        image[REC_DATE + 2] = record.year;
        image[REC_DATE + 3] = record.hour;
        image[REC_DATE + 4] = record.minute;
        std::memcpy(image + REC_KKT_REG, record.kktReg, std::strlen(record.kktReg));
        std::memcpy(image + REC_ORG_INN, record.orgInn, std::strlen(record.orgInn));
        std::memcpy(image + REC_FD_REG, record.fdReg, std::strlen(record.fdReg));
        image[REC_TAX_CODES] = record.taxCodes;
        image[REC_WORK_MODE] = record.workMode;
        image[REC_CLOSED] = record.closed;
        // Computed last, over the finished image, while its own byte is still zero.
        image[FISCAL_SIZE - 1] = xor_checksum(image, FISCAL_SIZE);
    }
    Device* device = device_of(h);
    const Region& region = device->region(REGION_FISCAL);
    if (region.count == 0) return ERR_NO_REGION;
    // Build 29 passes false for the command flag, build 30 passes true.
    return write_region_records(*device, REGION_FISCAL, images, region.first, device->build >= FISCAL_COMMAND_BUILD,
                                FISCAL_COUNT, 0, FISCAL_SIZE, region.count);
}
QZ_NO_THROW(vostrel::ERR_NO_MEMORY)
