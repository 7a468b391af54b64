// The demo image: every shift summary's journal range reads back as the
// operations the image was written with, the ring wrapping on the way.
#include <gtest/gtest.h>

#include <string>

#include "../../termsim/src/demo/DemoJournal.h"
#include "SimFixture.h"
#include "qz_vostrel.h"

namespace {

class JournalDemo : public SimFixture {};

TEST_F(JournalDemo, SummaryRangesGiveTheWrittenOperations) {
    termsim::loadDemoImage(sim);
    ASSERT_NE(open(), nullptr);
    ASSERT_EQ(qz_vostrel_getlasterror(h), 0);
    // The expected side, with each operation's values and its offset in the ring. It does not pass
    // through the library, so it can serve to check what the library reads.
    const auto shifts = termsim::demoJournalShifts();

    SummaryArray* list = nullptr;
    ASSERT_EQ(qz_vostrel_get_summary_list(h, &list), 0);
    // Fatal, because the loop indexes the list by the number of expected shifts. The operation and
    // line counts below are asserted for the same reason.
    ASSERT_EQ(list->count, shifts.size());
    bool wrapped = false;
    for (size_t s = 0; s < shifts.size(); ++s) {
        const _VostrelSummary& summary = *list->items[s];
        const termsim::DemoJournalShift& shift = shifts[s];
        SCOPED_TRACE("shift " + std::to_string(shift.number));
        ASSERT_EQ(summary.shiftId, shift.number);
        EXPECT_EQ(summary.journalStart, shift.journalStart);
        EXPECT_EQ(summary.journalEnd, shift.journalEnd);
        // Byte 1 of the close date tells the state of the shift: it must be nonzero exactly when
        // the shift is closed.
        EXPECT_EQ(summary.closeDate[1] != 0, shift.closed);
        // A start beyond the end means that the shift's records run over the ring's end and go on
        // at offset 0. Once set, the flag stays set.
        wrapped = wrapped || summary.journalStart > summary.journalEnd;

        OperationArray* ops = nullptr;
        ASSERT_EQ(qz_vostrel_get_operation_list(h, summary.journalStart, summary.journalEnd, &ops), 0);
        ASSERT_EQ(ops->count, shift.operations.size());
        uint32_t sales = 0;
        for (size_t k = 0; k < shift.operations.size(); ++k) {
            const OperationRecord& op = *ops->items[k];
            const termsim::DemoJournalOperation& want = shift.operations[k];
            SCOPED_TRACE("operation " + std::to_string(k));
            EXPECT_EQ(op.kind, want.kind);
            EXPECT_EQ(op.docNumber, want.docNumber);
            EXPECT_EQ(op.globalNumber, want.globalNumber);
            EXPECT_EQ(op.shiftNumber, shift.number);
            EXPECT_EQ(op.cash, want.cash);
            EXPECT_EQ(op.credit, want.credit);
            EXPECT_EQ(op.discPct, want.discPct);
            EXPECT_EQ(op.discount, want.discount);
            ASSERT_EQ(op.itemCount, want.lines.size());
            for (size_t i = 0; i < want.lines.size(); ++i) {
                const ItemRecord& it = op.items[i];
                const termsim::DemoJournalLine& line = want.lines[i];
                EXPECT_EQ(it.kind, line.kind);
                EXPECT_EQ(it.dept, line.dept);
                EXPECT_EQ(it.goodsNumber, line.goods);
                // Building a std::string from a null pointer is undefined, so both pointers are
                // asserted before the comparisons below.
                ASSERT_NE(it.intcode, nullptr);
                ASSERT_NE(it.name, nullptr);
                EXPECT_EQ(std::string(it.intcode), line.code);
                EXPECT_EQ(std::string(it.name), line.name);
                EXPECT_EQ(it.quantity, line.quantity);
                EXPECT_EQ(it.price, line.price);
                EXPECT_EQ(it.total, line.total);
            }
            // Kind 3 is a sale. The other kinds count only towards nDoc, which is compared with
            // the number of all operations.
            if (op.kind == 3) ++sales;

            // The same operation read on its own.
            OperationRecord* single = nullptr;
            // A single read does not go on at offset 0, so each demo operation has to lie whole
            // before the ring's end, even in a shift that wraps.
            ASSERT_EQ(qz_vostrel_get_operation(h, want.offset, &single), 0);
            EXPECT_EQ(single->globalNumber, want.globalNumber);
            EXPECT_EQ(single->itemCount, want.lines.size());
            qz_vostrel_free_operation(single);
        }
        EXPECT_EQ(summary.nSales, sales);
        EXPECT_EQ(summary.nDoc, shift.operations.size());
        qz_vostrel_free_operation_list(ops);
    }
    // Guards the test itself: with no wrapping shift in the image the loop would pass without ever
    // reading a wrapped range.
    EXPECT_TRUE(wrapped) << "the demo ring should wrap inside a shift";
    qz_vostrel_free_summary_list(list);
}

}  // namespace
