#pragma once
// Shared pieces of the journal window tests: raw journal and summary records
// as the terminal keeps them, where they lie in the standard memory map, a
// fault on one call of the next action, and a look at a modal window while
// its command runs.
#include <QLocale>

#include <cstring>
#include <vector>

#include "AppTestSupport.h"
#include "WindowTestSupport.h"
#include "core/Codepage.h"
#include "qz_bytes.h"
#include "qz_vostrel.h"

namespace journaltest {

// Regions of the standard memory map.
constexpr uint32_t SummariesBase = 15 * 256;
constexpr uint32_t JournalBase = 79 * 256;
constexpr uint32_t SummarySize = 162;
constexpr uint32_t Record = 32;

using Bytes = std::vector<uint8_t>;

struct RawLine {
    uint8_t kind = 7;
    uint8_t dept = 1;
    uint16_t goods = 0;
    uint32_t quantity = 1000;
    uint32_t price = 0;
    int32_t discPct = 0;
    int32_t discount = 0;
    uint32_t total = 0;
    const char* text = "";  // "code name" in UTF-8; split into 30-byte text records
};

struct RawOperation {
    uint8_t kind = 3;
    int year = 17, month = 8, day = 25, hour = 15, minute = 4;
    uint16_t doc = 0;
    uint16_t global = 0;
    uint16_t shift = 41;
    uint32_t cash = 0;
    uint32_t credit = 0;
    uint8_t user = 1;
    uint8_t osn = 1;
    std::vector<RawLine> lines;
};

// The header record, then per line its item record and its text records.
inline Bytes EncodeOperation(const RawOperation& op) {
    Bytes body;
    for (const RawLine& l : op.lines) {
        uint8_t r[Record] = {};
        r[0] = l.kind;
        r[1] = l.dept;
        qz::put_u16(r + 2, l.goods);
        qz::put_u32(r + 4, l.quantity);
        qz::put_u32(r + 12, l.price);
        qz::put_u32(r + 16, uint32_t(l.discPct));
        qz::put_u32(r + 20, uint32_t(l.discount));
        qz::put_u32(r + 24, l.total);
        body.insert(body.end(), r, r + Record);
        const QByteArray text = platform::ToAnsi(QString::fromUtf8(l.text));
        for (int at = 0; at < text.size(); at += 30) {
            uint8_t t[Record] = {};
            t[0] = 16;
            std::memcpy(t + 1, text.constData() + at, size_t(std::min(30, int(text.size()) - at)));
            body.insert(body.end(), t, t + Record);
        }
    }
    uint8_t h[Record] = {};
    h[0] = op.kind;
    h[1] = uint8_t(body.size() / Record);
    qz::put_u16(h + 2, uint32_t((op.year << 9) | (op.month << 5) | op.day));
    qz::put_u16(h + 4, uint32_t((op.hour << 6) | op.minute));
    qz::put_u16(h + 6, op.doc);
    qz::put_u16(h + 8, op.global);
    qz::put_u16(h + 10, op.shift);
    qz::put_u32(h + 12, op.cash);
    qz::put_u32(h + 16, op.credit);
    h[28] = op.user;
    h[29] = op.osn;
    Bytes out(Record + body.size());
    std::memcpy(out.data(), h, Record);
    if (!body.empty()) std::memcpy(out.data() + Record, body.data(), body.size());
    return out;
}

// Writes the operations from `offset` on; returns the offset past the last.
inline uint32_t WriteJournal(termsim::Simulator& sim, uint32_t offset, const std::vector<RawOperation>& ops) {
    for (const RawOperation& op : ops) {
        const Bytes b = EncodeOperation(op);
        sim.write(JournalBase + offset, b.data(), uint32_t(b.size()));
        offset += uint32_t(b.size());
    }
    return offset;
}

struct RawSummary {
    uint32_t shift = 0;
    uint32_t journalStart = 0;
    uint32_t journalEnd = 0;
    uint32_t open = 0;  // packed date-time
    uint32_t close = 0;
    uint64_t paidCash = 0;
    uint16_t nSales = 0;
    uint32_t sSales = 0;
    uint64_t totalCash = 0;
};

inline uint32_t PackSummaryDateTime(int year, int month, int day, int hour, int minute) {
    return uint32_t(year) << 25 | uint32_t(month) << 21 | uint32_t(day) << 16 | uint32_t(hour) << 6 | uint32_t(minute);
}

inline void WriteSummary(termsim::Simulator& sim, uint32_t slot, const RawSummary& s) {
    uint8_t r[SummarySize] = {};
    qz::put_u32(r + 0, s.journalEnd);
    qz::put_u32(r + 8, s.journalStart);
    qz::put_u32(r + 12, s.shift);
    qz::put_u32(r + 20, s.open);
    qz::put_u32(r + 24, s.close);
    qz::put_u64(r + 28, s.paidCash);
    qz::put_u16(r + 68, s.nSales);
    qz::put_u64(r + 70, s.sSales);
    qz::put_u64(r + 152, s.totalCash);
    sim.write(SummariesBase + slot * 256, r, SummarySize);
}

// Spoils the reply to the n-th request of the next action (0 = its first
// request after the open) with a bad checksum, which the library reports as
// ERR_CRC without sending again. (A refusal would not do for every read: the
// answer to the tax count is itself a status reply.)
inline void FailActionRequest(termsim::Simulator& sim, int n) {
    apptest::SpoilActionCall(sim, n, termsim::Fault::BadCrc);
}

using apptest::ExpectOneWindow;
using apptest::OneFailureMessage;
using apptest::RunWithModal;

// Number texts in the C locale whatever the machine's, restored afterwards.
class JournalFixture : public apptest::AppFixture {
protected:
    QLocale saved;
    void SetUp() override {
        AppFixture::SetUp();
        saved = QLocale();
        QLocale::setDefault(QLocale::c());
    }
    void TearDown() override {
        QLocale::setDefault(saved);
        AppFixture::TearDown();
    }
};

}  // namespace journaltest
