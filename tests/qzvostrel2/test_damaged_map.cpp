// A memory map whose regions lie on block 0 or on the registration records,
// or run past the memory's last block (4095) or round past block 65535:
// writes and erases through such a region are refused before any frame, so
// neither the map nor the fiscal data can be destroyed through it, and no
// frame names a block the memory does not have. Writes that miss block 0
// and the fiscal records of a region inside the memory still go through,
// and reads are not limited.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "SimFixture.h"
#include "qz_vostrel.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Map entries of the standard map (Simulator's block 0): entry k at 6 + 8k.
enum Entry : uint32_t { kFiscal = 0, kSettings = 1, kGoods = 4 };
constexpr uint16_t kFiscalFirst = 1;  // 4 blocks

struct Tables {
    char empty[1] = {};
    char name[2] = "A";
    char code[2] = "1";
    GoodsRecord goods[2]{};
    _VostrelFiscal fiscal[16]{};
    _VostrelDept depts[16]{};
    LimitsRecord limits{};
    char header[256] = {};
    OrgInfoRecord org{};

    Tables() {
        for (int k = 0; k < 2; ++k) goods[k] = {int16_t(k + 1), code, name, nullptr, 1, 1.0};
        for (auto& f : fiscal) {
            f.opcode = 0xFF;
            f.kktReg = f.orgInn = f.fdReg = empty;
        }
        for (auto& d : depts) d.name = empty;
        limits.deptCount = 1;
        limits.defaultDept = 1;
        org = {empty, empty, empty};
    }
};

using Call = std::function<int32_t(DeviceHandle, Tables&)>;

const Call kEraseGoods = [](DeviceHandle h, Tables&) { return qz_vostrel_erase_goods(h); };
Call writeGoodsAt(uint16_t first) {
    return [first](DeviceHandle h, Tables& t) { return qz_vostrel_write_goods(h, t.goods, first, 2); };
}
const Call kWriteFiscal = [](DeviceHandle h, Tables& t) { return qz_vostrel_write_fiscal(h, t.fiscal); };
const Call kWriteDepts = [](DeviceHandle h, Tables& t) { return qz_vostrel_write_depts(h, t.depts); };
const Call kWriteLimits = [](DeviceHandle h, Tables& t) { return qz_vostrel_write_limits(h, &t.limits); };
const Call kWriteHeader = [](DeviceHandle h, Tables& t) { return qz_vostrel_write_header(h, t.header); };
const Call kWriteOrgInfo = [](DeviceHandle h, Tables& t) { return qz_vostrel_write_orginfo(h, &t.org); };

struct DamagedMapCase {
    const char* name;
    Entry entry;  // the region moved
    uint16_t first;
    uint16_t count;
    Call call;
    int32_t result;                       // ERR_RANGE: refused before any frame
    uint16_t fiscalFirst = kFiscalFirst;  // where the fiscal region (4 blocks) starts, unless it is the one moved
};

void PrintTo(const DamagedMapCase& c, std::ostream* os) { *os << c.name; }

const DamagedMapCase kCases[] = {
    {"GoodsAtBlockZero_Erase", kGoods, 0, 1000, kEraseGoods, ERR_RANGE},
    {"GoodsAtBlockZero_WriteFirstRecords", kGoods, 0, 1000, writeGoodsAt(0), ERR_RANGE},
    {"GoodsAtBlockZero_WriteRecordsElsewhere", kGoods, 0, 1000, writeGoodsAt(200), 0},
    {"GoodsOverFiscal_Erase", kGoods, 3, 100, kEraseGoods, ERR_RANGE},
    {"GoodsOverFiscal_WriteFirstRecords", kGoods, 3, 100, writeGoodsAt(0), ERR_RANGE},
    {"GoodsOverFiscal_WriteRecordsOnItsLastBlock", kGoods, 0, 5, writeGoodsAt(8), ERR_RANGE},
    {"GoodsOverFiscal_WriteRecordsPastIt", kGoods, 3, 100, writeGoodsAt(10), 0},
    {"GoodsRightAfterFiscal_Erase", kGoods, 5, 10, kEraseGoods, 0},
    {"FiscalAtBlockZero_Write", kFiscal, 0, 4, kWriteFiscal, ERR_RANGE},
    {"FiscalOverGoods_WriteItself", kFiscal, 2961, 4, kWriteFiscal, 0},
    {"SettingsOverFiscal_SystemBlock", kSettings, 2, 10, kWriteLimits, ERR_RANGE},
    {"SettingsOverFiscal_DeptsPastIt", kSettings, 2, 10, kWriteDepts, 0},
    {"SettingsOverFiscal_HeaderPastIt", kSettings, 2, 10, kWriteHeader, 0},
    {"SettingsAtBlockZero_SystemBlock", kSettings, 0, 10, kWriteLimits, ERR_RANGE},
    {"SettingsAtBlockZero_OrgInfoOnFiscal", kSettings, 0, 10, kWriteOrgInfo, ERR_RANGE},
    {"SettingsWrappingToBlockZero_Depts", kSettings, 65532, 10, kWriteDepts, ERR_RANGE},
    // Goods 5-20 and fiscal 10-13: records 9 and 10 lie on blocks 9 and 10.
    {"GoodsBeforeFiscal_WriteFromAnOddRecordOntoIt", kGoods, 5, 16, writeGoodsAt(9), ERR_RANGE, 10},
    {"GoodsBeforeFiscal_WriteTheRecordsBeforeIt", kGoods, 5, 16, writeGoodsAt(7), 0, 10},
    // The memory has blocks 0-4095; a region that runs past them is refused
    // whole, as is one that would come round past block 65535.
    {"GoodsPastTheMemory_Erase", kGoods, 4090, 100, kEraseGoods, ERR_RANGE},
    {"GoodsPastTheMemory_WriteFirstRecords", kGoods, 4090, 100, writeGoodsAt(0), ERR_RANGE},
    {"GoodsPastTheMemory_WriteRecordsPastTheLastBlock", kGoods, 4090, 100, writeGoodsAt(20), ERR_RANGE},
    {"GoodsWrappingPast65535_Erase", kGoods, 0xFFF0, 100, kEraseGoods, ERR_RANGE},
    {"GoodsWrappingPast65535_WriteRecordsAfterTheWrap", kGoods, 0xFFF0, 100, writeGoodsAt(40), ERR_RANGE},
    {"GoodsBeyondTheMemory_WriteFirstRecords", kGoods, 5000, 10, writeGoodsAt(0), ERR_RANGE},
    {"GoodsUpToTheLastBlock_Erase", kGoods, 3996, 100, kEraseGoods, 0},
    {"GoodsUpToTheLastBlock_WriteTheLastRecords", kGoods, 3996, 100, writeGoodsAt(198), 0},
    {"FiscalPastTheMemory_WriteItself", kFiscal, 4094, 4, kWriteFiscal, ERR_RANGE},
    {"SettingsPastTheMemory_DeptsInsideIt", kSettings, 4090, 10, kWriteDepts, ERR_RANGE},
    {"SettingsPastTheMemory_Header", kSettings, 4090, 10, kWriteHeader, ERR_RANGE},
    {"SettingsPastTheMemory_SystemBlock", kSettings, 4090, 10, kWriteLimits, ERR_RANGE},
};

class DamagedMapSim : public SimFixture {
protected:
    void moveRegion(Entry entry, uint16_t first, uint16_t count) {
        const uint8_t bytes[4] = {uint8_t(first), uint8_t(first >> 8), uint8_t(count), uint8_t(count >> 8)};
        sim.write(6 + 8 * entry + 2, bytes, sizeof bytes);
    }
};

class DamagedMap : public DamagedMapSim, public ::testing::WithParamInterface<DamagedMapCase> {};

TEST_P(DamagedMap, WritesNeverReachTheMapOrTheFiscalRecords) {
    const DamagedMapCase& c = GetParam();
    if (c.fiscalFirst != kFiscalFirst) moveRegion(kFiscal, c.fiscalFirst, 4);
    moveRegion(c.entry, c.first, c.count);
    ASSERT_NE(open(), nullptr);
    ASSERT_EQ(qz_vostrel_getlasterror(h), 0);
    const Bytes map = sim.block(0);
    const Bytes fiscal = sim.read(c.fiscalFirst * 256, 4 * 256);
    sim.clearRequests();

    Tables tables;
    EXPECT_EQ(c.call(h, tables), c.result);
    if (c.result == ERR_RANGE) {
        EXPECT_TRUE(sim.requests().empty()) << sim.requests().size() << " frames sent";
    } else {
        EXPECT_GT(writeFrames(), 0u);
    }
    EXPECT_EQ(sim.block(0), map);
    if (c.entry != kFiscal) {
        EXPECT_EQ(sim.read(c.fiscalFirst * 256, 4 * 256), fiscal);
    }
}

INSTANTIATE_TEST_SUITE_P(Maps, DamagedMap, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<DamagedMapCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(DamagedMapSim, ReadsThroughTheSameRegionsAreNotLimited) {
    for (const uint16_t first : {0, 4090}) {
        SCOPED_TRACE(first);
        moveRegion(kGoods, first, first == 0 ? 1000 : 100);
        ASSERT_NE(open(), nullptr);
        sim.clearRequests();
        char code[6] = {}, name[85] = {}, barcode[15] = {};
        GoodsRecord records[2]{};
        for (auto& r : records) r = {0, code, name, barcode, 0, 0.0};
        EXPECT_EQ(qz_vostrel_read_goods(h, records, 0, 2), 0);
        ASSERT_EQ(sim.requests().size(), 1u);
        EXPECT_EQ(sim.requests()[0].args, (std::vector<uint32_t>{first, 1}));
    }
}

}  // namespace
