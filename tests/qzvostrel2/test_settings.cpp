// System block accessors: limits, user configuration word, network, job
// positions, device information, and a map without the settings region.
#include <functional>

#include "qz_bytes.h"
#include "test_settings_common.h"

using namespace settings_test;
using termsim::Fault;

namespace {

// Fills the whole system block with known non-zero bytes before connecting, so that a test can
// tell a byte that was cleared or overwritten from one that was kept.
class SystemBlock : public SettingsSim {
protected:
    void SetUp() override {
        SettingsSim::SetUp();
        original = pattern(0x30);
        // The base SetUp has to run first because it prepares the simulator. openBuild comes last
        // and also clears the request log, so tests start with no recorded frames.
        put(kSystem, 0, original);
        openBuild(30);
    }
    Bytes original;
};

// Reads eight bytes from offset at. The access is unchecked, so at + 8 must not exceed the size of
// b.
uint64_t le64(const Bytes& b, size_t at) { return qz::get_u64(&b[at]); }

// In the record the count comes before the default, in the block after it. Distinct values, 12 and
// 3, make a swap visible.
TEST_F(SystemBlock, LimitsReadTakesDeptCountFromByte33AndDefaultFromByte32) {
    Bytes b = original;
    b[32] = 3;   // default department
    b[33] = 12;  // number of departments
    // Stored after the connection was opened, so the accessor must fetch the block from the
    // terminal on each call and cannot serve a copy kept from open.
    put(kSystem, 0, b);
    LimitsRecord limits{};
    ASSERT_EQ(qz_vostrel_read_limits(h, &limits), 0);
    EXPECT_EQ(limits.deptCount, 12);
    EXPECT_EQ(limits.defaultDept, 3);
    EXPECT_EQ(limits.maxPrice, le64(b, 44));
    EXPECT_EQ(limits.maxDeposit, le64(b, 60));
    EXPECT_EQ(limits.maxQuantity, le64(b, 68));
    // Lowest byte first: the pattern has 0x45, 0x4B, 0x53 and 0x59 here, giving 0x59534B45. The
    // top byte is cast before the shift so that a value of 0x80 or more would not run into the
    // sign bit of int.
    EXPECT_EQ(limits.flags, uint32_t(b[76] | b[77] << 8 | b[78] << 16 | uint32_t(b[79]) << 24));
}

// Each patch changes only its own bytes of the block and keeps every other
// byte as the terminal had it (bytes 52..59 of the limits included).
struct PatchCase {
    const char* name;
    std::function<int(DeviceHandle)> write;
    // Lists every byte the call may change. Anything not listed must come back as it was.
    std::vector<std::pair<size_t, uint8_t>> expected;  // offset, new value
};

TEST_F(SystemBlock, PatchKeepsEveryOtherByte) {
    // Bytes 52..59 lie between two limit fields that are written, so a patch copying one
    // continuous range would destroy them. They get their own values to make that easy to see.
    const Bytes middle = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
    put(kSystem, 52, middle);
    const Bytes before = block(kSystem);

    // Static, so that the capture-less lambdas in the table below can refer to it. The same holds
    // for the two records that follow.
    static const LimitsRecord limits = {
        12, 3, 0x0102030405060708ull, 0x1112131415161718ull, 0x2122232425262728ull, 0x00000003u};
    static const uint16_t word = 0x0107;
    static const NetworkRecord net = {{127, 0, 0, 9}, {255, 255, 255, 0}, {127, 0, 0, 1}, {127, 0, 0, 53}};
    std::vector<std::pair<size_t, uint8_t>> limitBytes = {{32, 3}, {33, 12}};
    // The numbers are stored lowest byte first: maxPrice 0x0102030405060708 puts 0x08 at offset 44
    // and 0x01 at offset 51. All bytes of the three values differ, so a wrong order or a mixed-up
    // field cannot pass.
    for (int k = 0; k < 8; ++k) {
        limitBytes.push_back({44 + k, uint8_t(0x08 - k)});
        limitBytes.push_back({60 + k, uint8_t(0x18 - k)});
        limitBytes.push_back({68 + k, uint8_t(0x28 - k)});
    }
    // The flags are a 4-byte field, so the value 3 must also write zeros to 77..79, over pattern
    // bytes that are not zero.
    limitBytes.push_back({76, 3});
    for (int k = 77; k < 80; ++k) limitBytes.push_back({size_t(k), 0});
    std::vector<std::pair<size_t, uint8_t>> netBytes;
    // The record is four 4-byte arrays without padding, so its memory image equals the 16 bytes
    // stored at offset 16.
    const uint8_t* raw = reinterpret_cast<const uint8_t*>(&net);
    for (size_t k = 0; k < 16; ++k) netBytes.push_back({16 + k, raw[k]});

    const PatchCase cases[] = {
        {"limits", [](DeviceHandle d) { return qz_vostrel_write_limits(d, &limits); }, limitBytes},
        {"usercfg", [](DeviceHandle d) { return qz_vostrel_write_usercfg(d, &word); }, {{80, 0x07}, {81, 0x01}}},
        {"network", [](DeviceHandle d) { return qz_vostrel_write_network(d, &net); }, netBytes},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Restores the block so that each case starts from the same bytes and does not inherit the
        // previous patch.
        put(kSystem, 0, before);
        sim.clearRequests();
        ASSERT_EQ(c.write(h), 0);
        Bytes want = before;
        for (auto [at, v] : c.expected) want[at] = v;
        EXPECT_EQ(block(kSystem), want);
        EXPECT_EQ(bytes(kSystem, 52, 8), middle);
        EXPECT_EQ(sim.countRequests(0xC3), 1u);
    }
}

TEST_F(SystemBlock, UserConfigAndNetworkReadBack) {
    const uint16_t word = 0x0205;
    ASSERT_EQ(qz_vostrel_write_usercfg(h, &word), 0);
    uint16_t got = 0;
    ASSERT_EQ(qz_vostrel_read_usercfg(h, &got), 0);
    EXPECT_EQ(got, 0x0205);
    // The raw bytes are checked besides the value read back, since a byte order swapped in both
    // directions would still return 0x0205.
    EXPECT_EQ(bytes(kSystem, 80, 2), (Bytes{0x05, 0x02}));

    // Placed in the terminal directly, so the read is tested apart from write_network. The four
    // fields follow in the order address, mask, gateway, dns.
    put(kSystem, 16, {10, 0, 0, 7, 255, 255, 0, 0, 10, 0, 0, 1, 8, 8, 4, 4});
    NetworkRecord net{};
    ASSERT_EQ(qz_vostrel_read_network(h, &net), 0);
    EXPECT_EQ(Bytes(net.address, net.address + 4), (Bytes{10, 0, 0, 7}));
    EXPECT_EQ(Bytes(net.mask, net.mask + 4), (Bytes{255, 255, 0, 0}));
    EXPECT_EQ(Bytes(net.gateway, net.gateway + 4), (Bytes{10, 0, 0, 1}));
    EXPECT_EQ(Bytes(net.dns, net.dns + 4), (Bytes{8, 8, 4, 4}));
}

// A patch reads the block, changes its bytes and writes it back. If the read fails there is no
// valid content for the other bytes, so the write must not follow.
TEST_F(SystemBlock, FailedReadBeforePatchWritesNothing) {
    sim.injectFault(Fault::BadCrc);
    const uint16_t word = 1;
    EXPECT_EQ(qz_vostrel_write_usercfg(h, &word), ERR_CRC);
    EXPECT_EQ(writeFrames(), 0u);
    EXPECT_EQ(block(kSystem), original);
}

// --- job positions -------------------------------------------------------------

TEST_F(SystemBlock, PositionOf15CharactersIsStoredWithZeroAndReadWithoutTerminator) {
    // The last character is written as \x31 because a plain 1 after \xf0 would be taken as a
    // further hex digit of that escape.
    const std::string fifteen = "\xc3\xeb\xe0\xe2\xed\xfb\xe9 \xea\xe0\xf1\xf1\xe8\xf0\x31";  // "Главный кассир1"
    ASSERT_EQ(fifteen.size(), 15u);
    // Eight entries of 16 bytes fill offsets 128..255. The names cover the longest that fits, an
    // empty one and one-character ones. The vector must outlive the call because the records only
    // point into it.
    std::vector<std::string> names = {fifteen, "", "A", "B", "C", "D", "E", "F"};
    _VostrelPosition in[8];
    for (int k = 0; k < 8; ++k) in[k].name = const_cast<char*>(names[k].c_str());
    ASSERT_EQ(qz_vostrel_write_positions(h, in), 0);

    Bytes entry0(fifteen.begin(), fifteen.end());
    entry0.push_back(0);
    EXPECT_EQ(bytes(kSystem, 128, 16), entry0);
    EXPECT_EQ(bytes(kSystem, 144, 16), Bytes(16, 0));  // old pattern cleared
    EXPECT_EQ(bytes(kSystem, 160, 16), (Bytes{'A', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(bytes(kSystem, 0, 128), Bytes(original.begin(), original.begin() + 128));

    Buffer buf[8];
    _VostrelPosition out[8];
    for (int k = 0; k < 8; ++k) out[k].name = buf[k].get();
    ASSERT_EQ(qz_vostrel_read_positions(h, out), 0);
    // The marker straight after the text shows that no zero is written. A caller who needs a C
    // string has to clear the buffer beforehand, also for an empty name, where nothing is written.
    EXPECT_EQ(buf[0].upTo(16), fifteen + "x");
    EXPECT_EQ(buf[1].upTo(1), "x");
    EXPECT_EQ(buf[2].upTo(2), "Ax");
}

// A full entry without a zero can be in the terminal although the writer refuses such names.
// Reading is capped at 15 bytes and the sixteenth is dropped.
TEST_F(SystemBlock, PositionWithoutNulReadsFifteenBytes) {
    put(kSystem, 128, Bytes(16, 'Q'));
    Buffer buf[8];
    _VostrelPosition out[8];
    for (int k = 0; k < 8; ++k) out[k].name = buf[k].get();
    ASSERT_EQ(qz_vostrel_read_positions(h, out), 0);
    EXPECT_EQ(buf[0].upTo(16), std::string(15, 'Q') + "x");
}

TEST_F(SystemBlock, BadPositionNameIsRefusedBeforeAnyExchange) {
    const std::string sixteen(16, 'N');
    std::vector<std::string> names(8, "ok");
    _VostrelPosition in[8];
    for (int k = 0; k < 8; ++k) in[k].name = const_cast<char*>(names[k].c_str());
    // Sixteen characters leave no room for the closing zero in a 16-byte entry. The bad name is
    // sixth, after five valid ones, so all names have to be checked before the first frame is
    // sent.
    in[5].name = const_cast<char*>(sixteen.c_str());
    EXPECT_EQ(qz_vostrel_write_positions(h, in), ERR_RANGE);
    in[5].name = nullptr;
    EXPECT_EQ(qz_vostrel_write_positions(h, in), ERR_RANGE);
    EXPECT_TRUE(noRequests());
    EXPECT_EQ(block(kSystem), original);
}

// --- device information ------------------------------------------------------------

TEST_F(SystemBlock, InfoGivesSerialWithTerminatorAndTheVersion) {
    // The serial fills offsets 4..15 and a non-zero pattern byte follows at 16, so the terminator
    // the caller receives must be added by the library.
    putText(kSystem, 4, "KKT000123456");  // 12 characters, no NUL in the block
    Buffer serial(32);
    InfoRecord info{serial.get(), 0, 0, 0};
    ASSERT_EQ(qz_vostrel_read_info(h, &info), 0);
    // The explicit length keeps the zero and the marker in the comparison: twelve characters, one
    // zero, and the next byte untouched. Unlike position names, the serial is terminated.
    EXPECT_EQ(std::string(serial.get(), 14), std::string("KKT000123456\0x", 14));
    EXPECT_EQ(info.type, 2);
    EXPECT_EQ(info.model, 52);
    EXPECT_EQ(info.build, 30);
}

TEST_F(SystemBlock, InfoAfterFailedReadKeepsSerialButFillsVersion) {
    // The version fields do not depend on this read, so they are filled even when it fails. A
    // caller must go by the return code before using the serial, which is left unwritten.
    sim.injectFault(Fault::BadMagic);
    Buffer serial(32);
    InfoRecord info{serial.get(), 0, 0, 0};
    EXPECT_EQ(qz_vostrel_read_info(h, &info), ERR_MAGIC);
    EXPECT_EQ(info.type, 2);
    EXPECT_EQ(info.model, 52);
    EXPECT_EQ(info.build, 30);
    EXPECT_EQ(serial.upTo(32), std::string(32, 'x'));
}

// --- a map without the settings region ------------------------------------------------

TEST_F(SettingsSim, MissingSettingsRegionRefusesEveryTableWithoutIo) {
    // Must precede openBuild, because the connection takes its regions from the map at open. Entry
    // 1 has its block count at 10 + 8 = 18, and those two bytes become 0.
    dropRegion(kSettingsEntry);
    openBuild(30);
    ASSERT_EQ(device()->region(vostrel::REGION_SETTINGS).count, 0);

    Buffer b[8];
    LimitsRecord limits{};
    uint16_t word = 0;
    NetworkRecord net{};
    _VostrelPosition pos[8];
    for (int k = 0; k < 8; ++k) pos[k].name = b[k].get();
    // The short valid text is shared by the input records, so that ERR_NO_REGION cannot be
    // confused with a refusal of the arguments.
    char ok[] = "ok";
    _VostrelPosition posIn[8];
    for (auto& p : posIn) p.name = ok;
    InfoRecord info{b[0].get(), 0, 0, 0};
    _VostrelDept depts[16];
    for (auto& d : depts) d = {1, ok, 1, 1};
    _VostrelTax taxes[5];
    for (auto& t : taxes) t = {1, ok, 2000, 1};
    _VostrelUser users[16];
    for (auto& u : users) u = {1, 1, 1, ok, 0, ok, 0};
    OrgInfoRecord org{ok, ok, ok};
    char text[257] = {};
    _VostrelOFD ofd{ok, 7777, 60, 30, ok, ok};

    const std::pair<const char*, std::function<int()>> calls[] = {
        {"read_limits", [&] { return qz_vostrel_read_limits(h, &limits); }},
        {"write_limits", [&] { return qz_vostrel_write_limits(h, &limits); }},
        {"read_usercfg", [&] { return qz_vostrel_read_usercfg(h, &word); }},
        {"write_usercfg", [&] { return qz_vostrel_write_usercfg(h, &word); }},
        {"read_network", [&] { return qz_vostrel_read_network(h, &net); }},
        {"write_network", [&] { return qz_vostrel_write_network(h, &net); }},
        {"read_positions", [&] { return qz_vostrel_read_positions(h, pos); }},
        {"write_positions", [&] { return qz_vostrel_write_positions(h, posIn); }},
        {"read_info", [&] { return qz_vostrel_read_info(h, &info); }},
        {"read_depts", [&] { return qz_vostrel_read_depts(h, depts); }},
        {"write_depts", [&] { return qz_vostrel_write_depts(h, depts); }},
        {"write_taxes", [&] { return qz_vostrel_write_taxes(h, taxes); }},
        {"read_users", [&] { return qz_vostrel_read_users(h, users); }},
        {"write_users", [&] { return qz_vostrel_write_users(h, users); }},
        {"read_orginfo", [&] { return qz_vostrel_read_orginfo(h, &org); }},
        {"write_orginfo", [&] { return qz_vostrel_write_orginfo(h, &org); }},
        {"read_header", [&] { return qz_vostrel_read_header(h, text); }},
        {"write_header", [&] { return qz_vostrel_write_header(h, text); }},
        {"read_footer", [&] { return qz_vostrel_read_footer(h, text); }},
        {"write_footer", [&] { return qz_vostrel_write_footer(h, text); }},
        {"read_ofd", [&] { return qz_vostrel_read_ofd(h, &ofd); }},
        {"write_ofd", [&] { return qz_vostrel_write_ofd(h, &ofd); }},
    };
    // The log is not cleared between calls, so the first call that sends a frame fails here under
    // its own name.
    for (const auto& [name, call] : calls) {
        SCOPED_TRACE(name);
        EXPECT_EQ(call(), ERR_NO_REGION);
        EXPECT_TRUE(noRequests());
    }
    // The tax table is asked from the terminal before the region matters;
    // nothing touches the memory.
    EXPECT_EQ(qz_vostrel_read_taxes(h, taxes), ERR_NO_REGION);
    // Counted over the whole test, since the log was last cleared in openBuild.
    EXPECT_EQ(sim.countRequests(0xC2), 0u);
    EXPECT_EQ(writeFrames(), 0u);
}

TEST_F(SettingsSim, NullHandleOrRecordDoesNothing) {
    openBuild(30);
    // Null arguments answer 0, the same as success, so the return code alone does not tell a
    // caller that nothing was done. The calls mix a null handle with a null record and a valid
    // handle with a null record.
    EXPECT_EQ(qz_vostrel_read_limits(nullptr, nullptr), 0);
    EXPECT_EQ(qz_vostrel_write_limits(h, nullptr), 0);
    EXPECT_EQ(qz_vostrel_read_positions(h, nullptr), 0);
    EXPECT_EQ(qz_vostrel_read_depts(h, nullptr), 0);
    EXPECT_EQ(qz_vostrel_get_tax_count(h, nullptr), 0);
    EXPECT_EQ(qz_vostrel_write_users(nullptr, nullptr), 0);
    EXPECT_EQ(qz_vostrel_write_ofd(h, nullptr), 0);
    EXPECT_EQ(qz_vostrel_write_fiscal(h, nullptr), 0);
    EXPECT_TRUE(noRequests());
}

}  // namespace
