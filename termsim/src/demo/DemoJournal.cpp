// Demo journal and shift summaries, written as the terminal keeps them: a ring
// of 32-byte journal records in the journal region and one summary at the
// start of each block of the summaries region, texts in Windows-1251. The
// shifts start near the end of the ring so that it wraps, and their summary
// slots wrap round the end of the summaries region as well.
#include <algorithm>
#include <cstring>

#include "demo/Demo.h"
#include "demo/DemoJournal.h"
#include "demo/DemoText.h"
#include "qz_bytes.h"

namespace termsim {
namespace {

// Regions of the standard memory map.
constexpr uint32_t kSummariesFirstBlock = 15;
// One summary per block, so the region holds 64 shifts before its slots wrap. It ends where the
// journal begins: 15 + 64 = 79.
constexpr uint32_t kSummaryBlocks = 64;
constexpr uint32_t kJournalFirstBlock = 79;
constexpr uint32_t kJournalBlocks = 2882;
// Ring positions below are byte offsets from the start of the journal region, from 0 up to this
// size.
constexpr uint32_t kRingSize = kJournalBlocks * kBlockSize;
constexpr uint32_t kRecord = 32;
// A text record is its kind byte followed by 30 characters; the last of its 32 bytes stays zero.
constexpr uint32_t kTextChars = 30;
constexpr uint32_t kSummarySize = 162;

// Kinds 1 to 6 stand in an operation's header record. Kinds 7, 8 and 16 occur in the records after
// it, and 0x80 marks the unused rest of the ring before a wrap.
constexpr uint8_t kShiftOpen = 1, kShiftClose = 2, kSale = 3, kReturn = 4, kDeposit = 5, kPayout = 6, kGoods = 7,
                  kStorno = 8, kText = 16, kEnd = 0x80;

// Goods as the journal needs them. Prices here are in 1/100, while the goods region keeps them in
// 1/10000.
struct Goods {
    uint16_t number;
    uint8_t dept;
    const char* code;
    const char* name;  // UTF-8
    uint32_t price;    // hundredths
};

const Goods kCatalogue[] = {
    {1, 1, "1001", "Хлеб ржано-пшеничный нарезка 400 г", 5450},
    {2, 1, "1002", "Батон нарезной в/с 350 г", 3899},
    {4, 2, "2001", "Молоко пастеризованное 3,2% 930 мл", 8990},
    {5, 2, "2002", "Кефир 2,5% 900 г", 8499},
    {8, 2, "2005", "Сыр полутвёрдый 50% весовой, кг", 68900},
    {10, 3, "3001", "Колбаса вареная высший сорт, кг", 59900},
    {14, 4, "4001", "Яблоки сезонные, кг", 18990},
    {15, 4, "4002", "Бананы, кг", 15900},
    {23, 5, "5001", "Чай черный байховый 100 пакетиков", 24990},
    {24, 5, "5002", "Кофе растворимый сублимированный 95 г", 49900},
    {27, 5, "5005", "Гречка ядрица 900 г", 11900},
};

// An unknown number yields the first entry, so the returned reference is always valid, but a
// mistyped number in the script would silently become other goods.
const Goods& goods(uint16_t number) {
    for (const Goods& g : kCatalogue)
        if (g.number == number) return g;
    return kCatalogue[0];
}

// One sold or returned position. A quantity of 350 means 0.350, and the price and the department
// come from the catalogue.
struct ScriptLine {
    uint16_t goods;
    uint32_t quantity;  // thousandths
    bool voided;        // followed by a void line of itself
};

// One operation as scripted. Sales and returns get their amount from the lines; card decides
// whether it is recorded as credit or as cash.
struct ScriptOp {
    uint8_t kind;
    uint32_t amount;  // deposits and payouts, hundredths
    bool card;
    int32_t discPct;
    std::vector<ScriptLine> lines;
};

// One shift as scripted. build() adds the opening operation, and the closing one only when closed
// is set, so neither belongs in ops.
struct ScriptShift {
    uint32_t number;
    uint8_t day;  // December 2026
    bool closed;
    uint8_t cashier;
    std::vector<ScriptOp> ops;  // between the shift's open and close
};

// Built on the first call and shared afterwards. Order matters: shifts are laid into the ring and
// the summary slots in this sequence, and only the last one is still open.
const std::vector<ScriptShift>& script() {
    static const std::vector<ScriptShift> shifts = {
        {41,
         10,
         true,
         1,
         {
             {kDeposit, 500000, false, 0, {}},
             {kSale, 0, false, 0, {{1, 1000, false}, {4, 2000, false}}},
             {kSale, 0, true, 0, {{8, 350, false}, {10, 420, false}, {23, 1000, false}}},
             {kSale, 0, false, 20, {{24, 1000, false}, {27, 4000, false}}},
             {kSale, 0, false, 0, {{2, 1000, true}, {5, 1000, false}}},
             {kReturn, 0, false, 0, {{5, 1000, false}}},
             {kPayout, 120000, false, 0, {}},
         }},
        {42,
         11,
         true,
         2,
         {
             {kDeposit, 300000, false, 0, {}},
             {kSale, 0, false, 0, {{14, 1250, false}, {15, 900, false}}},
             {kSale, 0, true, 10, {{8, 627, false}, {24, 2000, false}}},
             {kSale, 0, false, 0, {{1, 2000, false}, {2, 1000, false}, {4, 1000, true}}},
             {kSale, 0, true, 0, {{10, 1000, false}}},
         }},
        {43,
         12,
         true,
         1,
         {
             {kDeposit, 400000, false, 0, {}},
             {kSale, 0, false, 0, {{27, 2000, false}, {23, 1000, false}}},
             {kReturn, 0, true, 0, {{24, 1000, false}}},
             {kSale, 0, false, 0, {{5, 3000, false}, {1, 1000, false}, {14, 780, false}}},
             {kPayout, 50000, false, 0, {}},
         }},
        {44,
         14,
         true,
         2,
         {
             {kDeposit, 250000, false, 0, {}},
             {kSale, 0, true, 5, {{10, 667, false}, {8, 410, false}, {2, 2000, false}}},
             {kSale, 0, false, 0, {{15, 1100, true}, {14, 1000, false}}},
         }},
        {45,
         15,
         false,
         1,
         {
             {kDeposit, 200000, false, 0, {}},
             {kSale, 0, false, 0, {{4, 1000, false}, {23, 2000, false}}},
         }},
    };
    return shifts;
}

// Rounds half up to 1/100, multiplying in 64 bits so that a large price and quantity do not wrap.
// 18990 at quantity 1250 gives 23737500, plus 500, divided by 1000: 23738.
uint32_t lineTotal(uint32_t price, uint32_t quantity) { return uint32_t((uint64_t(price) * quantity + 500) / 1000); }

// Year within the century from bit 9, month in bits 5 to 8, day in bits 0 to 4; 10 December 2026
// becomes 0x358A.
uint16_t packedDate(uint8_t day) { return uint16_t((26 << 9) | (12 << 5) | day); }
// Hours from bit 6 and minutes below: 542 minutes is 9:02, packed as 9 * 64 + 2 = 578.
uint16_t packedTime(uint32_t minutes) { return uint16_t(((minutes / 60) << 6) | (minutes % 60)); }

// The records of one goods or void line: the line, then "code name" in
// 30-character text records, the last one NUL-padded.
void appendLine(std::vector<uint8_t>& records, const DemoJournalLine& line, uint32_t storno) {
    uint8_t r[kRecord] = {};
    r[0] = line.kind;
    r[1] = line.dept;
    qz::put_u16(r + 2, line.goods);
    qz::put_u32(r + 4, line.quantity);
    // Zero for a goods line; a void line carries the cancelled total here.
    qz::put_u32(r + 8, storno);
    qz::put_u32(r + 12, line.price);
    qz::put_u32(r + 24, line.total);
    records.insert(records.end(), r, r + kRecord);
    // The name is already in Windows-1251, so bytes and characters count the same. For goods 1 the
    // text has 39 characters and takes two text records, of 30 and 9.
    const std::string text = line.code + " " + line.name;
    for (size_t at = 0; at < text.size(); at += kTextChars) {
        uint8_t t[kRecord] = {};
        t[0] = kText;
        const size_t n = std::min<size_t>(kTextChars, text.size() - at);
        std::memcpy(t + 1, text.data() + at, n);
        records.insert(records.end(), t, t + kRecord);
    }
}

// Everything build() produces: the description of the shifts and the bytes to write, both from one
// pass, so that they agree.
struct Built {
    std::vector<DemoJournalShift> shifts;
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> ringWrites;     // offset, bytes
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> summaryWrites;  // slot, 162 bytes
};

// Turns the script into ring and summary writes. The ring position, the summary slot and the
// global number run on from shift to shift; the document number, the clock and the totals start
// afresh in each.
Built build() {
    Built out;
    uint32_t pos = kRingSize - 100 * kRecord;
    // Starts at slot 62, so the five shifts take slots 62, 63, 0, 1 and 2.
    uint32_t slot = kSummaryBlocks - 2;
    uint16_t global = 1200;

    for (const ScriptShift& s : script()) {
        DemoJournalShift shift;
        shift.number = s.number;
        shift.slot = slot;
        shift.closed = s.closed;
        // 8:55. The clock advances before an operation is stamped, so a shift opens at 9:02.
        uint32_t minutes = 8 * 60 + 55;
        uint16_t doc = 0;

        std::vector<ScriptOp> ops;
        ops.push_back({kShiftOpen, 0, false, 0, {}});
        ops.insert(ops.end(), s.ops.begin(), s.ops.end());
        if (s.closed) ops.push_back({kShiftClose, 0, false, 0, {}});

        // Sums in 1/100 for the shift's summary. The drawer is unsigned, so a scripted shift must
        // not pay out more cash than it has taken in.
        uint64_t paidCash = 0, paidCard = 0, retCash = 0, retCard = 0, drawer = 0;
        uint32_t nRet = 0, nSales = 0, nDisc = 0, nStorno = 0, nPayout = 0, nDeposit = 0;
        uint64_t sSales = 0, sDisc = 0, sStorno = 0, sPayout = 0, sDeposit = 0;
        uint32_t openTime = 0, closeTime = 0;

        for (const ScriptOp& op : ops) {
            DemoJournalOperation o;
            o.kind = op.kind;
            o.docNumber = ++doc;
            o.globalNumber = global++;
            std::vector<uint8_t> body;
            uint32_t total = 0, voided = 0;
            for (const ScriptLine& l : op.lines) {
                const Goods& g = goods(l.goods);
                DemoJournalLine line;
                line.kind = kGoods;
                line.dept = g.dept;
                line.goods = g.number;
                line.code = g.code;
                line.name = toCp1251(g.name);
                line.quantity = l.quantity;
                line.price = g.price;
                line.total = lineTotal(g.price, l.quantity);
                appendLine(body, line, 0);
                o.lines.push_back(line);
                total += line.total;
                // A voided line stays in the journal and is followed by a copy of kind kStorno
                // with its own text records.
                if (l.voided) {
                    line.kind = kStorno;
                    appendLine(body, line, line.total);
                    o.lines.push_back(line);
                    voided += line.total;
                    ++nStorno;
                    sStorno += line.total;
                }
            }
            // In shift 41 the voided 3899 and the kept 8499 total 12398; less the voided 3899, the
            // sale comes to 8499.
            uint32_t amount = total - voided;
            // These operations have no lines, so their computed amount would be zero.
            if (op.kind == kDeposit || op.kind == kPayout) amount = op.amount;
            if (op.discPct) {
                // The journal keeps a discount as whole currency units: the
                // script's discounted sums make every discount a whole one.
                const uint64_t discount = uint64_t(amount) * uint32_t(op.discPct) / 100;
                o.discPct = op.discPct;
                o.discount = int32_t(discount / 100);
                amount -= uint32_t(discount);
                ++nDisc;
                sDisc += discount;
            }
            if (op.card)
                o.credit = amount;
            else
                o.cash = amount;

            switch (op.kind) {
            case kSale:
                ++nSales;
                // Sales are summed after the discount, cash and card together; only the cash ones
                // reach the drawer.
                sSales += amount;
                (op.card ? paidCard : paidCash) += amount;
                if (!op.card) drawer += amount;
                break;
            case kReturn:
                ++nRet;
                (op.card ? retCard : retCash) += amount;
                // A card refund leaves the cash in the drawer untouched.
                if (!op.card) drawer -= amount;
                break;
            case kDeposit:
                ++nDeposit;
                sDeposit += amount;
                drawer += amount;
                break;
            case kPayout:
                ++nPayout;
                sPayout += amount;
                drawer -= amount;
                break;
            default: break;
            }

            // Seven minutes per operation and three per scripted line; the void copy of a line
            // adds no time.
            minutes += 7 + 3 * uint32_t(op.lines.size());
            if (op.kind == kShiftOpen) openTime = minutes;
            if (op.kind == kShiftClose) closeTime = minutes;

            // Counts the records after the header. It is stored in a single header byte, so an
            // operation may have at most 255 of them.
            const uint32_t n = uint32_t(body.size() / kRecord);
            const uint32_t size = kRecord * (n + 1);
            // An operation that ends exactly at the ring's end still fits and does not wrap here.
            if (pos + size > kRingSize) {
                // No operation crosses the ring's end: mark the rest empty and
                // continue at the start.
                if (pos < kRingSize) out.ringWrites.push_back({pos, std::vector<uint8_t>(1, kEnd)});
                pos = 0;
            }
            // Taken only after the wrap check, so that it points at the opening header and not at
            // an end marker.
            if (op.kind == kShiftOpen) shift.journalStart = pos;
            uint8_t h[kRecord] = {};
            h[0] = op.kind;
            h[1] = uint8_t(n);
            qz::put_u16(h + 2, packedDate(s.day));
            qz::put_u16(h + 4, packedTime(minutes));
            qz::put_u16(h + 6, o.docNumber);
            qz::put_u16(h + 8, o.globalNumber);
            qz::put_u16(h + 10, uint16_t(s.number));
            qz::put_u32(h + 12, o.cash);
            qz::put_u32(h + 16, o.credit);
            qz::put_u32(h + 20, uint32_t(o.discPct));
            qz::put_u32(h + 24, uint32_t(o.discount));
            h[28] = s.cashier;
            h[29] = 1;
            std::vector<uint8_t> bytes(kRecord + body.size());
            std::memcpy(bytes.data(), h, kRecord);
            // The guard keeps memcpy from getting the pointer of an empty vector, which may be
            // null.
            if (!body.empty()) std::memcpy(bytes.data() + kRecord, body.data(), body.size());
            out.ringWrites.push_back({pos, bytes});
            o.offset = pos;
            // The remainder turns a position exactly at the ring's end into 0.
            pos = (pos + size) % kRingSize;
            shift.operations.push_back(o);
        }
        // The position just after the shift's last operation, where writing continues.
        shift.journalEnd = pos;

        // Summary amounts are kept in 1/10000, the journal's in 1/100.
        std::vector<uint8_t> rec(kSummarySize, 0);
        qz::put_u32(rec.data() + 0, shift.journalEnd);
        qz::put_u32(rec.data() + 8, shift.journalStart);
        qz::put_u32(rec.data() + 12, s.number);
        // The date fills the high half and the time the low half: 10 December at 9:02 is
        // 0x358A0242.
        const uint32_t date = uint32_t(packedDate(s.day)) << 16;
        qz::put_u32(rec.data() + 20, date | packedTime(openTime));
        // Zero stands for a shift that has not been closed.
        qz::put_u32(rec.data() + 24, s.closed ? (date | packedTime(closeTime)) : 0);
        qz::put_u64(rec.data() + 28, paidCash * 100);
        qz::put_u64(rec.data() + 36, paidCard * 100);
        qz::put_u64(rec.data() + 44, retCash * 100);
        qz::put_u64(rec.data() + 52, retCard * 100);
        qz::put_u16(rec.data() + 60, nRet);
        // The order is the layout of the record; zero pairs hold the places of entries the demo
        // does not fill.
        const std::pair<uint32_t, uint64_t> pairs[8] = {
            {nSales, sSales},   {nDisc, sDisc},       {0, 0}, {nStorno, sStorno},
            {nPayout, sPayout}, {nDeposit, sDeposit}, {0, 0}, {0, 0}};
        // Each entry takes ten bytes, a two-byte count and an eight-byte amount, so the eight of
        // them cover bytes 68 to 147.
        for (int k = 0; k < 8; ++k) {
            qz::put_u16(rec.data() + 68 + 10 * k, pairs[k].first);
            qz::put_u64(rec.data() + 70 + 10 * k, pairs[k].second * 100);
        }
        qz::put_u16(rec.data() + 148, 0);
        // Counts the opening and closing operations too: shift 41 has seven scripted ones and
        // stores 9.
        qz::put_u16(rec.data() + 150, uint32_t(ops.size()));
        // Shift 41: deposit 500000, cash sales 23430, 78000 and 8499, less the return of 8499 and
        // the payout of 120000, leaves 481430, stored as 48143000.
        qz::put_u64(rec.data() + 152, drawer * 100);
        out.summaryWrites.push_back({slot, rec});

        out.shifts.push_back(shift);
        slot = (slot + 1) % kSummaryBlocks;
    }
    return out;
}

}  // namespace

// Describes the same shifts that demoJournal() writes: build() depends on constants only, so each
// run gives the same result.
std::vector<DemoJournalShift> demoJournalShifts() { return build().shifts; }

// Adds the region bases to the relative offsets and slots. Bytes between the writes keep what the
// image held before, such as the rest of each summary block after its 162 bytes.
void demoJournal(Simulator& sim) {
    const Built built = build();
    for (const auto& w : built.ringWrites)
        sim.write(kJournalFirstBlock * kBlockSize + w.first, w.second.data(), uint32_t(w.second.size()));
    for (const auto& w : built.summaryWrites)
        sim.write((kSummariesFirstBlock + w.first) * kBlockSize, w.second.data(), kSummarySize);
}

}  // namespace termsim
