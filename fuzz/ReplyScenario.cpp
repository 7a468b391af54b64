/*
 * Drives one library call from the 17-byte head of a fuzzing input and converts the bytes after it
 * to and from reply chunks. RunScenario opens a handle, uses the head's first byte to pick a call
 * and its operands to set ranges and counts, and closes the handle at the end. The exchange
 * function has to be installed beforehand, because replies are pulled while the library call runs:
 * each exchange can take one chunk through TakeReply, which moves the caller's cursor forward.
 * AppendReply builds chunks in the layout that TakeReply reads.
 */
#include "ReplyScenario.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "qz_bytes.h"
#include "qz_vostrel.h"
#include "qzutils.h"

namespace fuzzing {
namespace {

// Caller buffers of exactly the sizes Vostrel_types.h and qz_vostrel.h give,
// each its own allocation, so that a write past one is caught.
class Buffers {
public:
    // The array is zero-filled and stays valid until this object is destroyed. Growth of the
    // vector moves only the owning pointers, so addresses handed out earlier still hold. The
    // object must therefore outlive the library call that writes through them.
    char* Get(size_t size) {
        owned.emplace_back(new char[size]());
        return owned.back().get();
    }

private:
    std::vector<std::unique_ptr<char[]>> owned;
};

// The caller keeps count within 0..63. With 0 the vector is empty and the library is still called.
void ReadGoods(DeviceHandle h, uint16_t first, uint16_t count) {
    Buffers b;
    std::vector<GoodsRecord> records(count);
    for (auto& r : records) {
        r.intcode = b.Get(6);
        r.name = b.Get(85);
        r.barcode = b.Get(15);
    }
    qz_vostrel_read_goods(h, records.data(), first, count);
}

// All records share the same three strings. Their numbers run from 1 to count whatever first is,
// so first = 500 with count = 2 still passes numbers 1 and 2.
void WriteGoods(DeviceHandle h, uint16_t first, uint16_t count) {
    std::vector<GoodsRecord> records(count);
    char intcode[] = "12345";
    char name[] = "Goods";
    char barcode[] = "4600000000008";
    for (uint16_t k = 0; k < count; ++k) {
        records[k].number = int16_t(k + 1);
        records[k].intcode = intcode;
        records[k].name = name;
        records[k].barcode = barcode;
        records[k].dept = 1;
        records[k].price = 12.5;
    }
    qz_vostrel_write_goods(h, records.data(), first, count);
}

void ReadTaxes(DeviceHandle h) {
    uint32_t count = 0;
    // A failed count falls back to 5, so the table read below still runs on the remaining replies.
    if (qz_vostrel_get_tax_count(h, &count) != 0) count = 5;
    // A caller sizes its array to the count; beyond a sane count it gives up.
    if (count > 256) return;
    Buffers b;
    // A count of 0 still gets one element, so data() points at a real record.
    std::vector<_VostrelTax> taxes(std::max<uint32_t>(count, 1));
    for (auto& t : taxes) t.name = b.Get(20);
    qz_vostrel_read_taxes(h, taxes.data());
}

// Takes 0..10, which RunScenario derives from calls 7..17: call 12 arrives as 5 and reads the
// departments. Text fields get their own buffers before the call because the records hold only
// pointers.
void ReadSettings(DeviceHandle h, int which) {
    Buffers b;
    switch (which) {
    case 0: {
        LimitsRecord limits{};
        qz_vostrel_read_limits(h, &limits);
        break;
    }
    case 1: {
        uint16_t word = 0;
        qz_vostrel_read_usercfg(h, &word);
        break;
    }
    case 2: {
        NetworkRecord network{};
        qz_vostrel_read_network(h, &network);
        break;
    }
    case 3: {
        _VostrelPosition positions[8];
        for (auto& p : positions) p.name = b.Get(16);
        qz_vostrel_read_positions(h, positions);
        break;
    }
    case 4: {
        InfoRecord info{};
        info.serial = b.Get(13);
        qz_vostrel_read_info(h, &info);
        break;
    }
    case 5: {
        _VostrelDept depts[16];
        for (auto& d : depts) d.name = b.Get(13);
        qz_vostrel_read_depts(h, depts);
        break;
    }
    case 6: {
        _VostrelUser users[16];
        for (auto& u : users) {
            u.barcode = b.Get(14);
            u.name = b.Get(15);
        }
        qz_vostrel_read_users(h, users);
        break;
    }
    case 7: {
        OrgInfoRecord org{};
        org.inn = b.Get(13);
        org.name = b.Get(111);
        org.address = b.Get(111);
        qz_vostrel_read_orginfo(h, &org);
        break;
    }
    case 8: {
        // Header and footer are read over the same connection, so the footer's replies follow the
        // header's in the input.
        qz_vostrel_read_header(h, b.Get(256));
        qz_vostrel_read_footer(h, b.Get(256));
        break;
    }
    case 9: {
        _VostrelOFD ofd{};
        ofd.address = b.Get(64);
        ofd.site = b.Get(64);
        ofd.inn = b.Get(13);
        qz_vostrel_read_ofd(h, &ofd);
        break;
    }
    case 10: {
        _VostrelFiscal records[16];
        for (auto& r : records) {
            r.kktReg = b.Get(21);
            r.orgInn = b.Get(13);
            r.fdReg = b.Get(17);
        }
        qz_vostrel_read_fiscal(h, records);
        break;
    }
    }
}

}  // namespace

// Must match the case labels in RunScenario, 0..23. Changing it also changes which call a stored
// input makes: byte 30 selects call 6 now, but would select call 5 with a count of 25. The
// header's extern declaration gives this const external linkage.
const int kScenarioCount = 24;

// Reads kScenarioHead bytes without a length check, so the caller must make sure they are there.
void RunScenario(const uint8_t* head) {
    const int call = head[0] % kScenarioCount;
    const uint32_t a = qz::get_u32(head + 1), b = qz::get_u32(head + 5);
    const uint32_t c = qz::get_u32(head + 9), d = qz::get_u32(head + 13);
    DeviceHandle h = qz_vostrel_open("127.0.0.1", 1);
    switch (call) {
    case 0: qz_vostrel_get_version_sw(h); break;
    case 1: ReadGoods(h, uint16_t(a), uint16_t(b % 64)); break;
    case 2: {
        uint8_t block[256] = {};
        qz_vostrel_sys_1(h, block, uint16_t(a), uint16_t(b % 3));
        break;
    }
    case 3: {
        const uint16_t count = uint16_t(b % 17);
        // The extra byte keeps the vector non-empty when count is 0; 16 blocks make 4097 bytes.
        std::vector<uint8_t> blocks(size_t(count) * 256 + 1);
        qz_vostrel_sys_2(h, blocks.data(), uint16_t(a), count);
        break;
    }
    case 4: {
        int value = 0;
        qz_vostrel_get_sync(h, &value);
        break;
    }
    case 5: {
        std::vector<uint8_t> log(1000);
        qz_vostrel_get_keylog(h, log.data());
        break;
    }
    case 6: ReadTaxes(h); break;
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
    case 16:
    case 17: ReadSettings(h, call - 7); break;
    case 18: {
        OperationArray* list = nullptr;
        // The list is released only after a result of 0, the one case in which the pointer is
        // used.
        if (qz_vostrel_get_operation_list(h, c, d, &list) == 0) qz_vostrel_free_operation_list(list);
        break;
    }
    case 19: {
        OperationRecord* record = nullptr;
        if (qz_vostrel_get_operation(h, c, &record) == 0) qz_vostrel_free_operation(record);
        break;
    }
    case 20: {
        SummaryArray* list = nullptr;
        if (qz_vostrel_get_summary_list(h, &list) == 0) qz_vostrel_free_summary_list(list);
        break;
    }
    case 21: {
        std::vector<_VostrelSummary> slots(64);
        qz_vostrel_read_summary(h, slots.data());
        break;
    }
    case 22: {
        int64_t money = 0;
        qz_vostrel_fremu_query(h);
        qz_vostrel_fremu_get_money(h, &money);
        break;
    }
    case 23:
        WriteGoods(h, uint16_t(a), uint16_t(b % 16));
        qz_vostrel_check_mdr(h);
        break;
    }
    qz_vostrel_close(h);
}

uint32_t TakeReply(const uint8_t*& data, size_t& left, uint8_t* reply, uint32_t size) {
    // A tail too short for a chunk's three-byte prefix is dropped, which ends the input for later
    // exchanges too.
    if (left < 3) {
        left = 0;
        return 0;
    }
    const uint8_t flags = data[0];
    size_t length = size_t(data[1]) | (size_t(data[2]) << 8);
    data += 3;
    left -= 3;
    // A chunk that claims more than remains is cut: 300 claimed with 20 left gives 20.
    length = std::min(length, left);
    const uint32_t n = uint32_t(std::min<size_t>(length, size));
    if (n) std::memcpy(reply, data, n);
    // Skips the whole chunk even when the reply buffer took less, so the next read starts at a
    // chunk's prefix.
    data += length;
    left -= length;
    // Only the copy in reply is patched, and only if the 10-byte frame header fits. For n = 42 the
    // length becomes 32 and the CRC covers the 32 bytes from offset 10.
    if (n >= 10) {
        if (flags & kFixLength) qz::put_u32(reply + 2, n - 10);
        if (flags & kFixCrc) qz::put_u32(reply + 6, qz_crc32(reply + 10, int32_t(n - 10)));
    }
    return n;
}

void AppendReply(std::vector<uint8_t>& input, const uint8_t* reply, uint32_t n) {
    // The chunk's length field has 16 bits, so a longer reply is cut to 65535 bytes.
    n = std::min<uint32_t>(n, 0xFFFF);
    input.push_back(kFixLength | kFixCrc);
    input.push_back(uint8_t(n));
    input.push_back(uint8_t(n >> 8));
    input.insert(input.end(), reply, reply + n);
}

}  // namespace fuzzing
