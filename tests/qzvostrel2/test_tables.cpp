// Departments, taxes and cashiers against the simulator: the slot bytes the
// terminal holds after a write, and what a read gives back.
#include "test_settings_common.h"

using namespace settings_test;
using termsim::Fault;

namespace {

// --- departments -------------------------------------------------------------------

class Depts : public SettingsSim {
protected:
    void SetUp() override {
        SettingsSim::SetUp();
        openBuild(30);
        for (int k = 0; k < 16; ++k) {
            names[k] = "Dept" + std::to_string(k + 1);
            // The records only point at the text in names, which therefore has to live as long as
            // they are used. The fourth value runs through 1 to 5 and starts again: record 6 gets
            // 1, and so does record 16.
            in[k] = {uint8_t(k + 1), const_cast<char*>(names[k].c_str()), uint8_t(k % 5 + 1), 1};
        }
    }
    std::string names[16];
    _VostrelDept in[16];
};

TEST_F(Depts, NameOf12CharactersIsStoredWithoutItsNulAndReadsBackWhole) {
    names[0] = "\xcc\xee\xeb\xee\xf7\xed\xfb\xe5 \xef\xf0\xee";  // "Молочные про", 12 bytes
    ASSERT_EQ(names[0].size(), 12u);
    // Assigning a longer text can move a string's characters, so the pointer is taken again after
    // each change of a name.
    in[0].name = const_cast<char*>(names[0].c_str());
    in[0].taxId = 2;
    in[0].taxCode = 4;
    ASSERT_EQ(qz_vostrel_write_depts(h, in), 0);

    // A slot is 16 bytes: the number at 0, the name at 1 to 12, a zero at 13, taxId at 14 and
    // taxCode at 15. Twelve characters fill the name bytes completely.
    Bytes slot = {1};
    slot.insert(slot.end(), names[0].begin(), names[0].end());
    slot.insert(slot.end(), {0, 2, 4});
    EXPECT_EQ(bytes(kDepts, 0, 16), slot);
    EXPECT_EQ(bytes(kDepts, 16, 16), (Bytes{2, 'D', 'e', 'p', 't', '2', 0, 0, 0, 0, 0, 0, 0, 0, 2, 1}));

    Buffer buf[16];
    _VostrelDept out[16];
    for (int k = 0; k < 16; ++k) out[k] = {0, buf[k].get(), 0, 0};
    ASSERT_EQ(qz_vostrel_read_depts(h, out), 0);
    EXPECT_EQ(out[0].number, 1);
    // The read gives twelve characters and adds no terminator, as the x behind them shows.
    EXPECT_EQ(buf[0].upTo(13), names[0] + "x");
    EXPECT_EQ(out[0].taxId, 2);
    EXPECT_EQ(out[0].taxCode, 4);
    EXPECT_EQ(buf[15].upTo(7), "Dept16x");
}

TEST_F(Depts, EmptySlotsAreWrittenAsZerosAndReadAsNumberZero) {
    in[3].number = 0;
    ASSERT_EQ(qz_vostrel_write_depts(h, in), 0);
    // A record with number 0 is still stored with its name and tax bytes. Only the zero in the
    // first byte makes a later read treat the slot as empty.
    EXPECT_EQ(bytes(kDepts, 48, 16), (Bytes{0, 'D', 'e', 'p', 't', '4', 0, 0, 0, 0, 0, 0, 0, 0, 4, 1}));

    put(kDepts, 64, Bytes(16, 0xFF));  // slot 4 erased
    Buffer buf[16];
    _VostrelDept out[16];
    // The marks 9 and 7 differ from what an empty slot gives, so the checks below can tell a
    // number set to 0 from fields that were left alone.
    for (int k = 0; k < 16; ++k) out[k] = {9, buf[k].get(), 7, 7};
    ASSERT_EQ(qz_vostrel_read_depts(h, out), 0);
    EXPECT_EQ(out[2].number, 3);
    // Slot 3 has number 0 and slot 4 is erased with 0xFF. Both come back as number 0, and nothing
    // else in their records is touched.
    for (int k : {3, 4}) {
        SCOPED_TRACE(k);
        EXPECT_EQ(out[k].number, 0);
        EXPECT_EQ(buf[k].upTo(8), "xxxxxxxx");
        EXPECT_EQ(out[k].taxId, 7);
        EXPECT_EQ(out[k].taxCode, 7);
    }
}

TEST_F(Depts, LongNameInNinthSlotRefusesTheWholeTable) {
    const Bytes before = block(kDepts);
    // Thirteen characters are one more than the limit. The eight records before this one are
    // valid, so the empty log below proves that the whole table is checked before anything is
    // sent.
    names[8] = std::string(13, 'L');
    in[8].name = const_cast<char*>(names[8].c_str());
    EXPECT_EQ(qz_vostrel_write_depts(h, in), ERR_RANGE);
    // A null name is refused with the same error as a long one, and is not taken as an empty text.
    in[8].name = nullptr;
    EXPECT_EQ(qz_vostrel_write_depts(h, in), ERR_RANGE);
    EXPECT_TRUE(noRequests());
    EXPECT_EQ(block(kDepts), before);
}

TEST_F(Depts, FailedReadLeavesTheArrayUntouched) {
    // The fault is queued after SetUp has opened the connection, so it hits the read below and not
    // an exchange made on opening.
    sim.injectFault(Fault::BadMagic);
    char keep[] = "keep";
    _VostrelDept out[16];
    for (auto& d : out) d = {9, keep, 7, 7};
    EXPECT_EQ(qz_vostrel_read_depts(h, out), ERR_MAGIC);
    for (const auto& d : out) EXPECT_EQ(d.number, 9);
}

// --- taxes -------------------------------------------------------------------------

Bytes taxSlot(uint8_t number, const std::string& name, uint16_t rate, uint8_t inclusive) {
    // A tax slot is 24 bytes: number, 20 name bytes, the rate low byte first at 21 and 22, and the
    // inclusive flag at 23. A rate of 2000 is stored as 0xD0, 0x07. The name passed in must not be
    // longer than 20 bytes, or it would run into the rate.
    Bytes s(24, 0);
    s[0] = number;
    std::memcpy(s.data() + 1, name.data(), name.size());
    s[21] = uint8_t(rate);
    s[22] = uint8_t(rate >> 8);
    s[23] = inclusive;
    return s;
}

Bytes taxTable(int count) {
    Bytes t;
    for (int k = 0; k < count; ++k) {
        // Number, name and rate all follow from the position: the third record is 3, "Tax3", 300,
        // so a record read from a wrong place is noticed.
        Bytes s = taxSlot(uint8_t(k + 1), "Tax" + std::to_string(k + 1), uint16_t(100 * (k + 1)), 1);
        t.insert(t.end(), s.begin(), s.end());
    }
    return t;
}

class Taxes : public SettingsSim {
protected:
    void SetUp() override {
        SettingsSim::SetUp();
        for (int k = 0; k < 5; ++k) {
            names[k] = "Tax" + std::to_string(k + 1);
            // Rates fall from 2000 to 1996 so that each record has its own, and none of them
            // equals a rate made by taxTable().
            in[k] = {uint8_t(k + 1), const_cast<char*>(names[k].c_str()), uint16_t(2000 - k), 1};
        }
    }
    // n output records with marked buffers, plus guard records after them.
    struct Out {
        // Two records more than asked for are made and marked, so a write past the n-th record
        // lands in memory the test owns and can be seen. bufs is not resized afterwards, which
        // keeps the pointers in recs valid.
        explicit Out(size_t n) : bufs(n + 2), recs(n + 2) {
            for (size_t k = 0; k < recs.size(); ++k) recs[k] = {0xEE, bufs[k].get(), 0xEEEE, 0xEE};
        }
        std::vector<Buffer> bufs;
        std::vector<_VostrelTax> recs;
    };
    std::string names[5];
    _VostrelTax in[5];
};

TEST_F(Taxes, CountIsFiveWithoutExchangeOnBuild27AndAskedOnBuild28) {
    openBuild(27);
    uint32_t count = 0;
    ASSERT_EQ(qz_vostrel_get_tax_count(h, &count), 0);
    EXPECT_EQ(count, 5u);
    EXPECT_TRUE(noRequests());

    // Seven records are used because a table of five could not be told from the fixed count of the
    // older build.
    sim.setTaxTable(taxTable(7));
    openBuild(28);
    ASSERT_EQ(qz_vostrel_get_tax_count(h, &count), 0);
    EXPECT_EQ(count, 7u);
    ASSERT_EQ(sim.requests().size(), 1u);
    EXPECT_EQ(sim.requests()[0].command, 0xD6);
    // The argument 2 makes the tax command ask for the count.
    EXPECT_EQ(sim.requests()[0].args, std::vector<uint32_t>{2});
}

TEST_F(Taxes, CountExchangeFailureIsReturned) {
    openBuild(28);
    sim.injectFault(Fault::BadCrc);
    // 99 is a mark: a failed call must leave the caller's count as it was and not set it to 0 or
    // 5.
    uint32_t count = 99;
    EXPECT_EQ(qz_vostrel_get_tax_count(h, &count), ERR_CRC);
    EXPECT_EQ(count, 99u);
}

TEST_F(Taxes, Build27ReadsAndWritesTheSettingsBlock) {
    openBuild(27);
    names[2] = std::string(19, 'N');  // the longest name: its zero ends the field
    in[2].name = const_cast<char*>(names[2].c_str());
    in[4].number = 0;
    ASSERT_EQ(qz_vostrel_write_taxes(h, in), 0);
    EXPECT_EQ(sim.countRequests(0xC3), 1u);
    EXPECT_EQ(bytes(kTaxes, 0, 24), taxSlot(1, "Tax1", 2000, 1));
    EXPECT_EQ(bytes(kTaxes, 48, 24), taxSlot(3, names[2], 1998, 1));
    // The fifth slot starts at 4 * 24 = 96. Its number is 0, yet the name and the rate 1996 are
    // stored as given.
    EXPECT_EQ(bytes(kTaxes, 96, 24), taxSlot(0, "Tax5", 1996, 1));

    Out out(5);
    ASSERT_EQ(qz_vostrel_read_taxes(h, out.recs.data()), 0);
    EXPECT_EQ(out.recs[2].number, 3);
    // Nineteen characters come back and the next byte is still the filler, so taxes too are read
    // without a terminator.
    EXPECT_EQ(out.bufs[2].upTo(20), names[2] + "x");
    EXPECT_EQ(out.recs[2].rate, 1998);
    EXPECT_EQ(out.recs[2].inclusive, 1);
    EXPECT_EQ(out.recs[4].number, 0);  // empty slot
    // The stored slot holds rate 1996, but a slot with number 0 leaves the caller's rate alone.
    EXPECT_EQ(out.recs[4].rate, 0xEEEE);
    EXPECT_EQ(out.recs[5].number, 0xEE);  // beyond the five slots
}

TEST_F(Taxes, NameOf20CharactersIsRefusedOnEveryBuild) {
    // The name field has 20 bytes, and one is kept for the closing zero, so 19 characters are the
    // most a write takes.
    names[1] = std::string(20, 'T');
    in[1].name = const_cast<char*>(names[1].c_str());
    for (uint16_t build : {27, 28}) {
        SCOPED_TRACE(build);
        openBuild(build);
        const Bytes before = block(kTaxes);
        // Build 28 refuses the name as well, although a valid table would send nothing there: the
        // names are checked whichever way the build handles taxes.
        EXPECT_EQ(qz_vostrel_write_taxes(h, in), ERR_RANGE);
        EXPECT_TRUE(noRequests());
        EXPECT_EQ(block(kTaxes), before);
    }
}

TEST_F(Taxes, Build28WriteSendsNothing) {
    openBuild(28);
    const Bytes before = block(kTaxes);
    // Build 28 reports success without storing anything, so a caller cannot conclude from the 0
    // that the terminal's taxes have changed.
    EXPECT_EQ(qz_vostrel_write_taxes(h, in), 0);
    EXPECT_TRUE(noRequests());
    EXPECT_EQ(block(kTaxes), before);
}

TEST_F(Taxes, Build28ReadsTheTaxCommandTable) {
    Bytes table = taxTable(3);
    // The name takes all 20 bytes of its field. A write would refuse such a name, so it is put
    // into the simulator's table directly.
    const Bytes twenty = taxSlot(4, std::string(20, 'W'), 1000, 0);  // no NUL in the name field
    table.insert(table.end(), twenty.begin(), twenty.end());
    sim.setTaxTable(table);
    openBuild(28);
    uint32_t count = 0;
    ASSERT_EQ(qz_vostrel_get_tax_count(h, &count), 0);
    ASSERT_EQ(count, 4u);
    Out out(4);
    ASSERT_EQ(qz_vostrel_read_taxes(h, out.recs.data()), 0);
    // The read asks for the count itself even though the test has just done so, because the table
    // may have changed in between.
    EXPECT_EQ(sim.countRequests(0xD6), 3u);  // count, count again, table
    EXPECT_EQ(out.recs[0].number, 1);
    EXPECT_EQ(out.bufs[0].upTo(5), "Tax1x");
    EXPECT_EQ(out.recs[2].rate, 300);
    // The twentieth W is dropped and no zero is put in its place: two fillers follow the 19
    // characters.
    EXPECT_EQ(out.bufs[3].upTo(21), std::string(19, 'W') + "xx");
    EXPECT_EQ(out.recs[3].inclusive, 0);
    EXPECT_EQ(out.recs[4].number, 0xEE);
}

// A name field of 20 characters without a zero, as a damaged or foreign
// table may hold: a zero-filled 20-byte buffer still ends in a zero.
TEST_F(Taxes, NameFieldWithoutZeroLeavesA20ByteBufferEnded) {
    const Bytes twenty = taxSlot(1, std::string(20, 'W'), 1000, 0);
    sim.setTaxTable(twenty);
    // The same slot goes to both places a read may use: the settings block for build 27 and the
    // tax command's table for build 28.
    put(kTaxes, 0, twenty);
    for (uint16_t build : {27, 28}) {
        SCOPED_TRACE(build);
        openBuild(build);
        char name[20] = {};
        _VostrelTax taxes[5] = {};
        taxes[0].name = name;
        ASSERT_EQ(qz_vostrel_read_taxes(h, taxes), 0);
        EXPECT_EQ(taxes[0].number, 1);
        // The final zero is the one from the buffer's initialiser, since the library writes 19
        // bytes. strnlen keeps the test inside the 20 bytes if that zero should be overwritten.
        EXPECT_EQ(std::string(name, strnlen(name, sizeof name)), std::string(19, 'W'));
    }
}

// The caller sized its array from the count it was given; a terminal that
// answers more records later must not overrun it.
TEST_F(Taxes, ReadNeverFillsMoreThanTheCountLastGiven) {
    sim.setTaxTable(taxTable(3));
    openBuild(28);
    uint32_t count = 0;
    ASSERT_EQ(qz_vostrel_get_tax_count(h, &count), 0);
    ASSERT_EQ(count, 3u);
    // The table grows from three to eight records after the count was given. The read takes the
    // smaller number, so the first guard record, recs[3], must keep its marks.
    sim.setTaxTable(taxTable(8));
    Out out(3);
    ASSERT_EQ(qz_vostrel_read_taxes(h, out.recs.data()), 0);
    EXPECT_EQ(out.recs[2].number, 3);
    EXPECT_EQ(out.recs[3].number, 0xEE);
    EXPECT_EQ(out.bufs[3].upTo(4), "xxxx");

    // Without a count asked on the connection the array is taken to hold five.
    openBuild(28);
    // Reopening forgot the count of 3. The terminal still offers eight records, but only five are
    // filled and the sixth keeps its mark.
    Out five(5);
    ASSERT_EQ(qz_vostrel_read_taxes(h, five.recs.data()), 0);
    EXPECT_EQ(five.recs[4].number, 5);
    EXPECT_EQ(five.recs[5].number, 0xEE);
}

TEST_F(Taxes, ReplyShorterThanItsCountIsRefused) {
    sim.setTaxTable(taxTable(3));
    openBuild(28);
    uint32_t count = 0;
    ASSERT_EQ(qz_vostrel_get_tax_count(h, &count), 0);
    // Both exchanges of the read get a bare status reply whose argument says 3:
    // the count, then a "table" without any table bytes.
    sim.injectFault(Fault::Refuse, 2, 3);
    Out out(3);
    // Three records need 3 * 24 = 72 data bytes and the reply has none. The length is checked
    // before decoding, so the guards and the records in front of them stay marked.
    EXPECT_EQ(qz_vostrel_read_taxes(h, out.recs.data()), ERR_DATA_LENGTH);
    for (const auto& t : out.recs) EXPECT_EQ(t.number, 0xEE);
}

// --- cashiers ----------------------------------------------------------------------

class Users : public SettingsSim {
protected:
    void SetUp() override {
        SettingsSim::SetUp();
        for (int k = 0; k < 16; ++k) {
            names[k] = "User" + std::to_string(k + 1);
            // An empty card text means that the cashier has no card, which is valid; only a null
            // pointer is refused. The connection is not opened here, so each test can first change
            // the map or choose the build.
            cards[k] = "";
            in[k] = {uint8_t(k + 1), 1, 2, const_cast<char*>(cards[k].c_str()), 0, const_cast<char*>(names[k].c_str()),
                     0xA1B2C3D4u};
        }
    }
    void setCard(int k, const std::string& card) {
        cards[k] = card;
        // The record's pointer is renewed along with the text, since the assignment may have moved
        // the characters.
        in[k].barcode = const_cast<char*>(cards[k].c_str());
    }
    uint8_t xorOf(const Bytes& slot) const {
        uint8_t x = 0;
        // The last byte is left out because it is where the result is stored. Writing the
        // condition as k + 1 < size also keeps an empty slot from wrapping below zero.
        for (size_t k = 0; k + 1 < slot.size(); ++k) x ^= slot[k];
        return x;
    }
    std::string names[16];
    std::string cards[16];
    _VostrelUser in[16];
};

TEST_F(Users, SlotLayoutWithFlagsAndXorByte) {
    openBuild(30);
    names[0] = "\xc8\xe2\xe0\xed\xee\xe2\xe0 \xc0.\xc0.";  // "Иванова А.А."
    in[0] = {1, 3, 2, const_cast<char*>(cards[0].c_str()), 0x0C, const_cast<char*>(names[0].c_str()), 0x11223344u};
    // This follows the assignment of in[0], which still points to the empty card text; in the
    // other order the new pointer would depend on the string not moving.
    setCard(0, "400638133393");
    ASSERT_EQ(qz_vostrel_write_users(h, in), 0);

    const Bytes slot = bytes(kUsers, 0, 32);
    // Bytes 2 to 7 hold the twelve card digits, two to a byte, and bytes 8 and 9 the flags, low
    // byte first. The name starts at byte 10.
    Bytes want = {1, 3, 0x40, 0x06, 0x38, 0x13, 0x33, 0x93, 0x0C, 0x00};
    want.insert(want.end(), names[0].begin(), names[0].end());
    // The name field is filled with zeros up to byte 24. The password hash follows at 25 to 28,
    // low byte first, then one byte from the record, a zero and the XOR byte.
    want.resize(25, 0);
    want.insert(want.end(), {0x44, 0x33, 0x22, 0x11, 2, 0, 0});
    want[31] = xorOf(want);
    EXPECT_EQ(slot, want);
    // Slots 8..15 lie in the second block.
    const Bytes slot9 = bytes(kUsers + 1, 0, 32);
    EXPECT_EQ(slot9[0], 9);
    // A missing card is stored as six bytes of 0xFF.
    EXPECT_EQ(Bytes(slot9.begin() + 2, slot9.begin() + 8), Bytes(6, 0xFF));  // no card
    EXPECT_EQ(slot9[31], xorOf(slot9));
    EXPECT_NE(slot[31], slot9[31]);
    // One frame of both blocks.
    ASSERT_EQ(sim.countRequests(0xC3), 1u);
    EXPECT_EQ(sim.requests().back().args, (std::vector<uint32_t>{kUsers, 2}));
}

struct CardCase {
    const char* written;
    Bytes stored;
    const char* readBack;  // 13 or 9 characters, no terminator
};

TEST_F(Users, CardNumbersPackAndComeBackWithCheckDigit) {
    openBuild(30);
    // In the first case the weights 1 and 3 give 20 + 3*23 = 89, so the check digit is 1, whatever
    // digit was written in its place.
    const CardCase cases[] = {
        // 13 digits keep the first 12; the check digit is recomputed (1, not 9).
        {"4006381333939", {0x40, 0x06, 0x38, 0x13, 0x33, 0x93}, "4006381333931"},
        // 8 digits right-aligned behind two fill bytes; the check digit is
        // computed over the packed pairs: 1+3*2 + 3+3*4 + 5+3*6 + 7+3*0 = 52 -> 8.
        {"12345670", {0xFF, 0xFF, 0x12, 0x34, 0x56, 0x70}, "123456708"},
        // 4+0 + 0+18 + 3+24 + 1+9 + 3+9 + 9+0 = 80: the check digit is 0.
        {"400638133390", {0x40, 0x06, 0x38, 0x13, 0x33, 0x90}, "4006381333900"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        setCard(4, c.written);
        ASSERT_EQ(qz_vostrel_write_users(h, in), 0);
        // Slot 4 starts at 4 * 32 = 128 and its card field two bytes further on, at 130.
        EXPECT_EQ(bytes(kUsers, 4 * 32 + 2, 6), c.stored);

        Buffer buf[16], name[16];
        _VostrelUser out[16];
        for (int k = 0; k < 16; ++k) out[k] = {0, 0, 0, buf[k].get(), 0, name[k].get(), 0};
        ASSERT_EQ(qz_vostrel_read_users(h, out), 0);
        const size_t n = std::strlen(c.readBack);
        // One character more than expected is compared, so a terminator or a further digit behind
        // the number would fail the test.
        EXPECT_EQ(buf[4].upTo(n + 1), std::string(c.readBack) + "x");
        EXPECT_EQ(buf[5].upTo(1), "x");  // no card: nothing written
    }
}

TEST_F(Users, ReadFillsFieldsAndSkipsEmptySlots) {
    openBuild(30);
    in[0].flags = 0x0C;
    in[0].role = 4;
    in[0].position = 6;
    in[2].number = 0;
    ASSERT_EQ(qz_vostrel_write_users(h, in), 0);
    // The second block starts with slot 8, so slot 9 lies at offset 32 in it.
    put(kUsers + 1, 32, Bytes(32, 0xFF));  // slot 9 erased
    put(kUsers, 9, {0x01});                // high flags byte: not the caller's

    Buffer card[16], name[16];
    _VostrelUser out[16];
    // The marks show which fields a read leaves alone in empty slots; only the number is set to 0
    // there.
    for (int k = 0; k < 16; ++k) out[k] = {0xEE, 0xEE, 0xEE, card[k].get(), 0xEE, name[k].get(), 7};
    ASSERT_EQ(qz_vostrel_read_users(h, out), 0);
    EXPECT_EQ(out[0].number, 1);
    EXPECT_EQ(out[0].role, 4);
    EXPECT_EQ(out[0].position, 6);
    EXPECT_EQ(out[0].flags, 0x0C);
    EXPECT_EQ(out[0].passwordHash, 0xA1B2C3D4u);
    EXPECT_EQ(name[0].upTo(6), "User1x");
    for (int k : {2, 9}) {
        SCOPED_TRACE(k);
        EXPECT_EQ(out[k].number, 0);
        EXPECT_EQ(out[k].role, 0xEE);
        EXPECT_EQ(out[k].passwordHash, 7u);
        EXPECT_EQ(name[k].upTo(1), "x");
    }
}

TEST_F(Users, LongNameOrMissingCardRefusesTheTable) {
    openBuild(30);
    const Bytes before = bytes(kUsers, 0, 512);
    names[12] = std::string(15, 'K');
    in[12].name = const_cast<char*>(names[12].c_str());
    EXPECT_EQ(qz_vostrel_write_users(h, in), ERR_RANGE);
    // Cutting the name to 14 characters makes it valid again, so the second refusal can only come
    // from the null card pointer.
    names[12] = std::string(14, 'K');
    in[12].name = const_cast<char*>(names[12].c_str());
    in[3].barcode = nullptr;
    EXPECT_EQ(qz_vostrel_write_users(h, in), ERR_RANGE);
    EXPECT_TRUE(noRequests());
    EXPECT_EQ(bytes(kUsers, 0, 512), before);
}

TEST_F(Users, MapWithoutGoodsRegionStillServesCashiers) {
    // The entry is dropped before opening, so the connection works from a map without goods from
    // the start.
    dropRegion(kGoodsEntry);
    openBuild(30);
    ASSERT_EQ(qz_vostrel_write_users(h, in), 0);
    Buffer card[16], name[16];
    _VostrelUser out[16];
    for (int k = 0; k < 16; ++k) out[k] = {0, 0, 0, card[k].get(), 0, name[k].get(), 0};
    ASSERT_EQ(qz_vostrel_read_users(h, out), 0);
    // The last record is checked because it lies in the second block, which shows that both blocks
    // were written and read.
    EXPECT_EQ(out[15].number, 16);
    EXPECT_EQ(name[15].upTo(7), "User16x");
}

}  // namespace
