// Fiscal-register emulation: the frames each export sends, and the terminal's
// answer passed through.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Device.h"
#include "SimFixture.h"
#include "qz_vostrel.h"

using namespace vostrel;
using termsim::Fault;

namespace {

using Bytes = std::vector<uint8_t>;

using Fremu = OpenSimFixture;

// Runs each emulation export against the simulator and compares the one frame it sends, and the
// value it returns, with expected ones. The expected payloads are put together here byte by byte
// from little-endian 64-bit numbers, so they don't depend on the library's own packing. A table of
// calls feeds one parameterised test, and the separate tests below it cover refusals before
// sending, unusual answers and failed replies. The checks count frames from an empty log on a
// device that is already open.
Bytes le64(int64_t v) {
    Bytes b(8);
    for (int k = 0; k < 8; ++k) b[k] = uint8_t(uint64_t(v) >> (8 * k));
    return b;
}

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The first value in args selects the operation and the others are its parameters. Numbers too
// wide for a byte and texts travel in payload, which stays empty for the simple operations.
struct FrameCase {
    const char* name;
    std::function<int32_t(DeviceHandle)> call;
    std::vector<uint32_t> args;
    Bytes payload;
};

class FremuFrames : public Fremu, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(FremuFrames, SendsOneFrameAndReturnsTheAnswer) {
    const FrameCase& c = GetParam();
    sim.setFremuAnswer(0xFFFFFFEBu);  // -21: the terminal's value, not ERR_NO_REPLY
    EXPECT_EQ(c.call(h), -21);
    const auto log = sim.requests();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].command, CMD_FREMU);
    EXPECT_EQ(log[0].args, c.args);
    EXPECT_EQ(log[0].payload, c.payload);
}

// The record only borrows both pointers, so the strings must outlive it. num2 is negative to cover
// the sign, and num3 has eight different bytes, so a wrong byte order would show.
FremuItemRecord itemRecord(const char* code, const char* name) {
    FremuItemRecord r{};
    r.tag = 0x5A;
    r.intcode = const_cast<char*>(code);
    r.name = const_cast<char*>(name);
    r.num1 = 1;
    r.num2 = -2;
    r.num3 = 0x0102030405060708LL;
    return r;
}

const std::string kName84(84, 'N');

// The line has a fixed size: tag 1 + code 6 + name 85 + three numbers of 8 = 116 bytes. The zero
// fill leaves the terminators at bytes 6 and 91.
Bytes itemLine() {
    Bytes line(116, 0);
    line[0] = 0x5A;
    for (int k = 0; k < 5; ++k) line[1 + k] = uint8_t('1' + k);
    for (int k = 0; k < 84; ++k) line[7 + k] = 'N';
    const Bytes nums = cat({le64(1), le64(-2), le64(0x0102030405060708LL)});
    std::copy(nums.begin(), nums.end(), line.begin() + 92);
    return line;
}

// Small parameters are cut to their low byte: 0x1234 is sent as 0x34, -1 as 0xFF and 0x1FF as 255.
// The same holds for the first number of print, where 0x105 becomes a leading 0x05 in the payload,
// followed by the text and its zero.
const FrameCase kFrameCases[] = {
    {"Enter", [](DeviceHandle d) { return qz_vostrel_fremu_enter(d); }, {1}, {}},
    {"Exit", [](DeviceHandle d) { return qz_vostrel_fremu_exit(d); }, {2}, {}},
    {"OpenShift", [](DeviceHandle d) { return qz_vostrel_fremu_open_shift(d, 0x1234); }, {3, 0x34}, {}},
    {"CloseShift", [](DeviceHandle d) { return qz_vostrel_fremu_close_shift(d, -1); }, {4, 0xFF}, {}},
    {"OpenDoc", [](DeviceHandle d) { return qz_vostrel_fremu_open_doc(d, 0x1FF, 2); }, {5, 255, 2}, {}},
    {"AddItem",
     [](DeviceHandle d) {
         const FremuItemRecord r = itemRecord("12345", kName84.c_str());
         return qz_vostrel_fremu_add_item(d, &r);
     },
     {6},
     itemLine()},
    {"CancelDoc", [](DeviceHandle d) { return qz_vostrel_fremu_cancel_doc(d); }, {7}, {}},
    {"ReportX", [](DeviceHandle d) { return qz_vostrel_fremu_report_x(d); }, {8}, {}},
    {"CloseDoc",
     [](DeviceHandle d) { return qz_vostrel_fremu_close_doc(d, 1, 2, 3); },
     {9},
     cat({le64(1), le64(2), le64(3)})},
    {"CloseDocNegative",
     [](DeviceHandle d) { return qz_vostrel_fremu_close_doc(d, -1, 0, 0); },
     {9},
     cat({Bytes(8, 0xFF), Bytes(16, 0)})},
    {"PrintEmpty", [](DeviceHandle d) { return qz_vostrel_fremu_print(d, 7, ""); }, {11}, {0x07, 0x00}},
    {"PrintText",
     [](DeviceHandle d) { return qz_vostrel_fremu_print(d, 0x105, "\xD7\xE5\xEA"); },  // "Чек"
     {11},
     {0x05, 0xD7, 0xE5, 0xEA, 0x00}},
    {"Query", [](DeviceHandle d) { return qz_vostrel_fremu_query(d); }, {0xAC}, {}},
};

// GoogleTest builds test names from these, so each must be unique and use just letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, FremuFrames, ::testing::ValuesIn(kFrameCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Fremu, AddItemChecksLengthsBeforeSending) {
    // One character over the limit in each case: a code holds 5 and a name 84.
    const std::string name85(85, 'N');
    const FremuItemRecord longCode = itemRecord("123456", "x");
    const FremuItemRecord longName = itemRecord("1", name85.c_str());
    EXPECT_EQ(qz_vostrel_fremu_add_item(h, &longCode), ERR_RANGE);
    EXPECT_EQ(qz_vostrel_fremu_add_item(h, &longName), ERR_RANGE);
    EXPECT_TRUE(sim.requests().empty());
    // Missing strings travel as empty ones.
    const FremuItemRecord bare = itemRecord(nullptr, nullptr);
    EXPECT_EQ(qz_vostrel_fremu_add_item(h, &bare), 0);
    // A call with a null argument also returns 0, so the logged frame is what shows that this one
    // was sent.
    ASSERT_EQ(sim.requests().size(), 1u);
    EXPECT_EQ(sim.requests()[0].payload.size(), 116u);
    EXPECT_EQ(sim.requests()[0].payload[1], 0);
}

TEST_F(Fremu, AnswerPassesThroughUnchanged) {
    sim.setFremuAnswer(7);
    EXPECT_EQ(qz_vostrel_fremu_enter(h), 7);
    // As a signed number this is the lowest int32_t, and it must not be turned into an error code.
    sim.setFremuAnswer(0x80000000u);
    EXPECT_EQ(qz_vostrel_fremu_exit(h), INT32_MIN);
}

TEST_F(Fremu, MoneyIsTheUnsignedValueAtOffset16) {
    // The first answer, 1, is not returned here: the call gives 0 and delivers the amount through
    // the pointer. 0x80000001 is 2147483649; sign extension would make it -2147483647.
    sim.setFremuAnswer(1, 0x80000001u);
    int64_t money = -5;
    EXPECT_EQ(qz_vostrel_fremu_get_money(h, &money), 0);
    EXPECT_EQ(money, 0x80000001LL);
    ASSERT_EQ(sim.requests().size(), 1u);
    EXPECT_EQ(sim.requests()[0].args, std::vector<uint32_t>{10});
}

TEST_F(Fremu, MoneyReplyEndingBeforeTheAmountIsNotRead) {
    // A valid status reply of 16 bytes carries no amount.
    sim.injectFault(Fault::Refuse, 1, 0);
    // The start value shows whether the variable was written. The amount begins at offset 16, just
    // past the last byte of a 16-byte reply.
    int64_t money = -5;
    EXPECT_EQ(qz_vostrel_fremu_get_money(h, &money), ERR_DATA_LENGTH);
    EXPECT_EQ(money, -5);
}

TEST_F(Fremu, NothingReceivedIsNoReplyAfterOneTry) {
    sim.injectFault(Fault::DropConnection);
    EXPECT_EQ(qz_vostrel_fremu_report_x(h), ERR_NO_REPLY);
    // A resend after the lost reply would make this 2.
    EXPECT_EQ(sim.countRequests(CMD_FREMU), 1u);
    sim.injectFault(Fault::BadCrc);
    int64_t money = -5;
    EXPECT_EQ(qz_vostrel_fremu_get_money(h, &money), ERR_CRC);
    EXPECT_EQ(money, -5);
}

TEST_F(Fremu, NullArgumentsSendNothing) {
    const FremuItemRecord r = itemRecord("1", "x");
    EXPECT_EQ(qz_vostrel_fremu_enter(nullptr), 0);
    EXPECT_EQ(qz_vostrel_fremu_open_doc(nullptr, 1, 2), 0);
    EXPECT_EQ(qz_vostrel_fremu_close_doc(nullptr, 1, 2, 3), 0);
    EXPECT_EQ(qz_vostrel_fremu_add_item(nullptr, &r), 0);
    EXPECT_EQ(qz_vostrel_fremu_add_item(h, nullptr), 0);
    int64_t money = 0;
    EXPECT_EQ(qz_vostrel_fremu_get_money(nullptr, &money), 0);
    EXPECT_EQ(qz_vostrel_fremu_get_money(h, nullptr), 0);
    EXPECT_EQ(qz_vostrel_fremu_print(h, 1, nullptr), 0);
    EXPECT_EQ(qz_vostrel_fremu_print(nullptr, 1, "x"), 0);
    // Zero is also an ordinary answer, so the empty log is the real proof that nothing was sent.
    EXPECT_TRUE(sim.requests().empty());
}

}  // namespace
