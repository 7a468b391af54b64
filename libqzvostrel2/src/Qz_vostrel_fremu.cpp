// Fiscal-register emulation: one CMD_FREMU exchange per export, made once.
// The terminal's answer (argument 1) is passed through whatever its value.
#include <cstring>
#include <initializer_list>
#include <vector>

#include "Device.h"
#include "NoThrow.h"
#include "qz_vostrel.h"

using namespace vostrel;

namespace {

// Turns each exported call into a request whose first argument is one of these subcommands,
// followed by byte operands or a packed payload. Most exports check their pointers, pack their
// data and leave the exchange to one shared helper; the money query runs its own exchange because
// it needs bytes from the reply beyond the answer argument. A null handle gives 0 without any
// exchange. No state is kept here between calls, so the order of shift and document calls is up to
// the caller.
enum FremuSubcommand : uint32_t {
    FREMU_ENTER = 1,
    FREMU_EXIT = 2,
    FREMU_OPEN_SHIFT = 3,
    FREMU_CLOSE_SHIFT = 4,
    FREMU_OPEN_DOC = 5,
    FREMU_ADD_ITEM = 6,
    FREMU_CANCEL_DOC = 7,
    FREMU_REPORT_X = 8,
    FREMU_CLOSE_DOC = 9,
    FREMU_GET_MONEY = 10,
    FREMU_PRINT = 11,
    FREMU_QUERY = 0xAC,
};

// Item layout: tag at 0, code at 1 to 5, name at 7 to 90, then three 8-byte numbers at 92, 100 and
// 108, which end at 116. Bytes 6 and 91 stay zero, so code and name are zero-terminated even at
// full length.
constexpr size_t ITEM_LINE_SIZE = 116;
constexpr size_t ITEM_CODE_MAX = 5;
constexpr size_t ITEM_NAME_MAX = 84;
constexpr uint32_t MONEY_OFFSET = 16;

// Byte operands travel as whole arguments holding the byte.
uint32_t low_byte(int value) { return uint32_t(value) & 0xFF; }

void put_i64(uint8_t* p, int64_t value) { put_u64(p, uint64_t(value)); }

// Dereferences the handle unchecked, so callers test it first. The result is either the exchange's
// own nonzero code or, after a good exchange, the terminal's answer read as signed: 0xFFFFFFFF
// comes back as -1.
int32_t fremu(DeviceHandle h, std::initializer_list<uint32_t> args, const void* payload = nullptr,
              size_t payloadLen = 0) {
    auto& device = *static_cast<Device*>(h);
    const int rc = device.exchange_checked(build_request(CMD_FREMU, args, payload, payloadLen), TIMEOUT_DEFAULT);
    if (rc != 0) return rc;
    return int32_t(device.reply_arg(1));
}

size_t text_length(const char* text) { return text ? std::strlen(text) : 0; }

}  // namespace

QZ_EXTERN_C_BEGIN

QZ_EXPORT int32_t qz_vostrel_fremu_enter(DeviceHandle h) try { return h ? fremu(h, {FREMU_ENTER}) : 0; }
QZ_NO_THROW(vostrel::ERR_NO_MEMORY)

QZ_EXPORT int32_t qz_vostrel_fremu_exit(DeviceHandle h) try { return h ? fremu(h, {FREMU_EXIT}) : 0; }
QZ_NO_THROW(vostrel::ERR_NO_MEMORY)

QZ_EXPORT int32_t qz_vostrel_fremu_query(DeviceHandle h) try { return h ? fremu(h, {FREMU_QUERY}) : 0; }
QZ_NO_THROW(vostrel::ERR_NO_MEMORY)

QZ_EXPORT int32_t qz_vostrel_fremu_open_shift(DeviceHandle h, int b) try {
    // Just the low byte of the operand is sent: 0x101 goes out as 1, and -1 as 255.
    return h ? fremu(h, {FREMU_OPEN_SHIFT, low_byte(b)}) : 0;
}
QZ_NO_THROW(vostrel::ERR_NO_MEMORY)

QZ_EXPORT int32_t qz_vostrel_fremu_close_shift(DeviceHandle h, int b) try {
    return h ? fremu(h, {FREMU_CLOSE_SHIFT, low_byte(b)}) : 0;
}
QZ_NO_THROW(vostrel::ERR_NO_MEMORY)

QZ_EXPORT int32_t qz_vostrel_fremu_open_doc(DeviceHandle h, int a, int b) try {
    return h ? fremu(h, {FREMU_OPEN_DOC, low_byte(a), low_byte(b)}) : 0;
}
QZ_NO_THROW(vostrel::ERR_NO_MEMORY)

QZ_EXPORT int32_t qz_vostrel_fremu_close_doc(DeviceHandle h, int64_t a, int64_t b, int64_t c) try {
    if (!h) return 0;
    uint8_t payload[24];
    // The three amounts fill the 24 bytes at offsets 0, 8 and 16; negative ones keep their
    // two's-complement form.
    put_i64(payload, a);
    put_i64(payload + 8, b);
    put_i64(payload + 16, c);
    return fremu(h, {FREMU_CLOSE_DOC}, payload, sizeof payload);
}
QZ_NO_THROW(vostrel::ERR_NO_MEMORY)

QZ_EXPORT int32_t qz_vostrel_fremu_add_item(DeviceHandle h, const FremuItemRecord* item) try {
    if (!h || !item) return 0;
    // A missing code or name is sent as an empty one.
    const size_t codeLen = text_length(item->intcode);
    const size_t nameLen = text_length(item->name);
    // Text that is too long is refused before anything is sent, not cut; exactly 5 and 84 bytes
    // still fit.
    if (codeLen > ITEM_CODE_MAX || nameLen > ITEM_NAME_MAX) return ERR_RANGE;
    uint8_t line[ITEM_LINE_SIZE] = {};
    line[0] = item->tag;
    // A zero length may stand for a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (codeLen) std::memcpy(line + 1, item->intcode, codeLen);
    if (nameLen) std::memcpy(line + 7, item->name, nameLen);
    put_i64(line + 92, item->num1);
    put_i64(line + 100, item->num2);
    put_i64(line + 108, item->num3);
    return fremu(h, {FREMU_ADD_ITEM}, line, sizeof line);
}
QZ_NO_THROW(vostrel::ERR_NO_MEMORY)

QZ_EXPORT int32_t qz_vostrel_fremu_cancel_doc(DeviceHandle h) try { return h ? fremu(h, {FREMU_CANCEL_DOC}) : 0; }
QZ_NO_THROW(vostrel::ERR_NO_MEMORY)

QZ_EXPORT int32_t qz_vostrel_fremu_report_x(DeviceHandle h) try { return h ? fremu(h, {FREMU_REPORT_X}) : 0; }
QZ_NO_THROW(vostrel::ERR_NO_MEMORY)

QZ_EXPORT int32_t qz_vostrel_fremu_get_money(DeviceHandle h, int64_t* out) try {
    if (!h || !out) return 0;
    auto& device = *static_cast<Device*>(h);
    // Not sent through fremu, which returns just argument 1: the amount is the 32-bit value at
    // reply offset 16, so the reply needs at least 20 bytes. It is widened as unsigned, and out is
    // written on success only.
    const int rc = device.exchange_checked(build_request(CMD_FREMU, {FREMU_GET_MONEY}), TIMEOUT_DEFAULT);
    if (rc != 0) return rc;
    // A valid reply too short to carry the amount (a bare status reply).
    if (device.reply_length() < MONEY_OFFSET + 4) return ERR_DATA_LENGTH;
    *out = int64_t(get_u32(device.replyBuffer.data() + MONEY_OFFSET));
    return 0;
}
QZ_NO_THROW(vostrel::ERR_NO_MEMORY)

QZ_EXPORT int32_t qz_vostrel_fremu_print(DeviceHandle h, int b, const char* text) try {
    if (!h || !text) return 0;
    const size_t length = std::strlen(text);
    // One byte for the operand, the text, and a closing zero from the fill: "OK" makes 4 bytes, an
    // empty text 2.
    std::vector<uint8_t> payload(length + 2, 0);
    payload[0] = uint8_t(low_byte(b));
    std::memcpy(payload.data() + 1, text, length);
    return fremu(h, {FREMU_PRINT}, payload.data(), payload.size());
}
QZ_NO_THROW(vostrel::ERR_NO_MEMORY)

QZ_EXTERN_C_END
