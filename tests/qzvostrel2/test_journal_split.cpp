// The journal split that builds the exported records directly gives exactly
// what the split through Operation and OperationList gives, on crafted rings,
// on random bytes and on the demo terminal's whole ring.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Device.h"
#include "Operations.h"
#include "qz_vostrel.h"
#include "termsim/Simulator.h"

using namespace vostrel;

namespace {

using Bytes = std::vector<uint8_t>;

// Every field of every record, strings as text (null shown apart from empty).
std::string describe(const OperationArray* a) {
    // A null array, a null items pointer and a null string each get a text of their own, so
    // results that differ only in these do not compare equal.
    if (!a) return "null array";
    std::ostringstream out;
    out << "count " << a->count << (a->items ? "" : " no items") << "\n";
    for (uint16_t k = 0; k < a->count; ++k) {
        const OperationRecord& r = *a->items[k];
        // The byte-wide fields are cast to int because a stream would print a uint8_t as a
        // character.
        out << int(r.kind) << ' ' << int(r.year) << '-' << int(r.month) << '-' << int(r.day) << ' ' << int(r.hour)
            << ':' << int(r.minute) << " doc " << r.docNumber << ' ' << r.globalNumber << ' ' << r.shiftNumber
            << " sums " << r.cash << ' ' << r.credit << ' ' << r.discPct << ' ' << r.discount << " user "
            << int(r.userId) << ' ' << int(r.osn) << " size " << r.size << " lines " << r.itemCount
            << (r.items ? "" : " null") << "\n";
        for (uint16_t j = 0; j < r.itemCount; ++j) {
            const ItemRecord& i = r.items[j];
            out << "  " << int(i.kind) << ' ' << int(i.dept) << ' ' << i.goodsNumber << " ["
                << (i.intcode ? i.intcode : "(null)") << "] [" << (i.name ? i.name : "(null)") << "] " << i.quantity
                << ' ' << i.storno << ' ' << i.price << ' ' << i.discPct << ' ' << i.discount << ' ' << i.total << "\n";
        }
    }
    return out.str();
}

// Takes OperationList as the reference and holds two other ways against it: split_operations over
// the whole buffer and OperationSplitter fed in pieces. The cases therefore carry no expected
// values.
void expectSameSplit(const Bytes& ring) {
    // Exactly sized heap copies, so that a sanitizer sees any overrun.
    std::vector<uint8_t> data(ring);
    OperationList model;
    model.parse(data.data(), data.size());
    OperationArray* expected = model.to_array();
    // Turned into text before the array is released; the later comparisons need only the text.
    const std::string want = describe(expected);
    qz_vostrel_free_operation_list(expected);
    OperationArray* direct = split_operations(data.data(), data.size());
    EXPECT_EQ(describe(direct), want);
    qz_vostrel_free_operation_list(direct);
    // The same records handed over in pieces, as a journal read's frames
    // bring them: an operation cut by a piece's end comes out whole.
    const size_t records = data.size() / 32;
    // Size 1 cuts after every record, 7 moves the cut through the operations, and 32 is a full
    // frame. Only whole records are handed over, so a leftover of up to 31 bytes never reaches the
    // splitter and the result must still match.
    for (size_t piece : {size_t(1), size_t(2), size_t(3), size_t(7), size_t(32)}) {
        OperationSplitter splitter;
        for (size_t k = 0; k < records; k += piece) {
            // The last piece may be shorter: 10 records in pieces of 7 go over as 7 and 3.
            const size_t n = std::min(piece, records - k);
            // The copy lives for one turn only. A splitter that kept a pointer into it, rather
            // than the bytes it still needs, would read freed memory at the next take or in
            // finish.
            std::vector<uint8_t> copy(data.begin() + long(k * 32), data.begin() + long((k + n) * 32));
            splitter.take(copy.data(), n);
        }
        // With no whole record in the ring take is never called, and finish must still match the
        // reference.
        OperationArray* pieces = splitter.finish();
        EXPECT_EQ(describe(pieces), want) << "in pieces of " << piece << " records";
        qz_vostrel_free_operation_list(pieces);
    }
}

// The second byte is n in a header and the department in an item. The rest goes to bytes 2..31;
// kSums fills 2..29 and leaves the last two zero. A std::string carries its length, so zero bytes
// inside it are copied too.
Bytes record(uint8_t kind, uint8_t second = 0, const std::string& rest = {}) {
    Bytes r(32, 0);
    r[0] = kind;
    r[1] = second;
    std::memcpy(r.data() + 2, rest.data(), std::min<size_t>(rest.size(), 30));
    return r;
}

// Characters start at byte 1, one earlier than the rest in record, and byte 31 stays zero.
Bytes text(const std::string& chars) {
    Bytes r(32, 0);
    r[0] = KIND_TEXT;
    std::memcpy(r.data() + 1, chars.data(), std::min<size_t>(chars.size(), 30));
    return r;
}

Bytes join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Header bytes 2..29: date, time, numbers, amounts with top bits set, user, osn.
const std::string kSums(
    "\x21\x2C\x4B\x05\x01\x00\x02\x00\x03\x00\xFF\xFF\xFF\xFF"
    "\x10\x00\x00\x00\xFE\xFF\xFF\xFF\x05\x00\x00\x00\x07\x01",
    28);

struct SplitCase {
    const char* name;
    Bytes ring;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the name, where it would
// otherwise dump the bytes of the case.
void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

// Built from kSums during static initialization, which runs in order of definition, so kSums must
// stay above the array.
const SplitCase kCrafted[] = {
    {"Empty", {}},
    {"ShorterThanARecord", Bytes(31, KIND_SALE)},
    {"HeaderWithoutLines", record(KIND_SHIFT_OPEN, 0, kSums)},
    {"CodeAndNameThenMoreName",
     join({record(KIND_SALE, 4, kSums), record(KIND_GOODS, 1, kSums), text("00012 Milk 3.2% 1 l"), text(" in a bottle"),
           record(KIND_STORNO, 2, kSums)})},
    {"TextEdgeCases", join({record(KIND_RETURN, 9), record(KIND_GOODS), text(" name after a leading blank"),
                            record(KIND_GOODS), text("nocode_and_no_blank"), record(KIND_GOODS),
                            text(std::string(30, 'X')), text(std::string(30, 'Y')), record(KIND_GOODS),
                            text(std::string(29, 'C') + " "), record(KIND_GOODS), text(std::string("ab\0cd ef", 8))})},
    {"TextBeforeAnyLineAndOtherKindsBetween", join({record(KIND_DEPOSIT, 5), text("orphan text"), record(KIND_GOODS),
                                                    record(0x55), text("code name"), record(0xFF), text("more")})},
    {"OperationRunningPastTheData",
     join({record(KIND_SALE, 1), record(KIND_GOODS), record(KIND_SALE, 200), record(KIND_GOODS), text("1 last")})},
    {"StopsAtTheFirstNonHeader", join({record(KIND_PAYOUT, 0), record(JOURNAL_END), record(KIND_SALE, 0)})},
    {"LongestOperation",
     [] {
         Bytes r = record(KIND_SALE, 255, kSums);
         // 85 groups of three records make exactly the 255 that the header announces, the most one
         // byte can hold. A split that miscounts them would not find the deposit that follows.
         for (int k = 0; k < 85; ++k) {
             const Bytes part = join({record(KIND_GOODS, 1, kSums), text(std::to_string(k) + " goods"), text(" more")});
             r.insert(r.end(), part.begin(), part.end());
         }
         const Bytes after = record(KIND_DEPOSIT, 0, kSums);
         r.insert(r.end(), after.begin(), after.end());
         return r;
     }()},
    {"PartialRecordAtTheEnd",
     [] {
         Bytes r = join({record(KIND_SALE_CORRECTION, 1), record(KIND_GOODS)});
         // Two records and 17 bytes make 81 bytes. The leftover starts with a header's kind but is
         // too short to be a record.
         r.resize(r.size() + 17, KIND_SALE);
         return r;
     }()},
};

class JournalSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(JournalSplit, DirectRecordsEqualTheModelSplit) { expectSameSplit(GetParam().ring); }

INSTANTIATE_TEST_SUITE_P(Crafted, JournalSplit, ::testing::ValuesIn(kCrafted),
                         [](const ::testing::TestParamInfo<SplitCase>& info) { return std::string(info.param.name); });

TEST(JournalSplitRandom, DirectRecordsEqualTheModelSplitOnRandomRings) {
    // Kinds drawn mostly from those that matter, lengths and texts at random.
    const uint8_t kinds[] = {KIND_SALE,
                             KIND_RETURN,
                             KIND_SHIFT_OPEN,
                             KIND_RETURN_CORRECTION,
                             KIND_GOODS,
                             KIND_STORNO,
                             KIND_TEXT,
                             KIND_TEXT,
                             KIND_TEXT,
                             JOURNAL_END,
                             0xFF,
                             0x00};
    // With so few letters, blanks and NULs, on which the split into code and name depends, turn up
    // often; a random byte would hit either one only once in 256.
    const char letters[] = {' ', '\0', 'a', 'b', '7'};
    // The seed is fixed, and plain remainders replace the standard distributions, whose results
    // may differ between libraries, so a round number names the same ring on every run.
    std::mt19937 random(20261217);
    for (int round = 0; round < 400; ++round) {
        const size_t records = random() % 40;
        // One ring in four may get up to 31 extra bytes, a partial record at its end.
        Bytes ring(records * 32 + (random() % 4 == 0 ? random() % 32 : 0));
        for (size_t k = 0; k < ring.size(); ++k) ring[k] = uint8_t(random());
        for (size_t k = 0; k < records; ++k) {
            uint8_t* r = ring.data() + k * 32;
            // The elements are one byte wide, so sizeof gives their number, 12. Text has three of
            // the entries and so makes up about a quarter of the records.
            r[0] = kinds[random() % sizeof kinds];
            // Three times in four n is at most 7, so that several operations can follow one
            // another in a ring. Otherwise the byte stays random, and a large n runs past the
            // data.
            if (random() % 4) r[1] = uint8_t(random() % 8);
            if (r[0] == KIND_TEXT && random() % 2) {
                // Rewrites bytes 1..30, the characters. Byte 31 keeps its random value, which is
                // no part of the text.
                for (int j = 1; j < 31; ++j) r[j] = uint8_t(letters[random() % sizeof letters]);
            }
        }
        SCOPED_TRACE(round);
        expectSameSplit(ring);
        if (HasFailure()) break;
    }
}

TEST(JournalSplitDemo, DirectRecordsEqualTheModelSplitOnTheDemoRing) {
    termsim::Simulator sim;
    termsim::loadDemoImage(sim);
    const Bytes map = sim.block(0);
    // The journal region's entry: id 4 among the five entries of block 0.
    for (int k = 0; k < 5; ++k) {
        // The 8-byte entries start at byte 6, with the id, the first block and the number of
        // blocks at bytes 0, 2 and 4 of each.
        const uint8_t* e = map.data() + 6 + 8 * k;
        // The top bit is no part of the id, so it is masked off before the comparison.
        if ((get_u16(e) & 0x7FFF) != 4) continue;
        // Both numbers count blocks, so each is multiplied by 256 to get bytes.
        const Bytes ring = sim.read(get_u16(e + 2) * 256u, get_u16(e + 4) * 256u);
        ASSERT_FALSE(ring.empty());
        expectSameSplit(ring);
        return;
    }
    // Reached only when no entry matched, so that a map without the journal fails instead of
    // passing with nothing compared.
    FAIL() << "no journal region in the demo map";
}

}  // namespace
