// The operation journal's grids filter like the goods grid: the date column
// takes the date operators, amounts compare as numbers, and the footers sum
// the rows the filter leaves.
#include <gtest/gtest.h>

#include "journals/fOperLog.h"
#include "platform/grid/GridView.h"
#include "test_operlog_support.h"

namespace {

using namespace journaltest;
using platform::GridColumnFilter;
using platform::GridFilterGroup;
using platform::GridFilterNode;
using platform::GridFilterOp;

constexpr uint32_t Start = 200000;

std::vector<RawOperation> TwoDays() {
    RawOperation first;  // 25.08.2017 15:04, 90.00 cash
    first.doc = 1;
    first.global = 501;
    first.cash = 9000;
    first.lines = {{7, 1, 5, 1000, 6000, 0, 0, 6000, "1001 Хлеб"}, {7, 2, 6, 1000, 3000, 0, 0, 3000, "1002 Морс"}};
    RawOperation second = first;  // 26.08.2017 10:04, 20.00 cash
    second.day = 26;
    second.hour = 10;
    second.doc = 2;
    second.global = 502;
    second.cash = 2000;
    second.lines = {{7, 1, 5, 1000, 2000, 0, 0, 2000, "1001 Хлеб"}};
    RawOperation undated = first;  // a deposit with no valid date
    undated.kind = 5;
    undated.day = 0;
    undated.doc = 3;
    undated.global = 503;
    undated.cash = 50000;
    undated.lines.clear();
    RawOperation later = undated;  // 01.09.2017 09:00, 1.00 paid in
    later.month = 9;
    later.day = 1;
    later.hour = 9;
    later.minute = 0;
    later.doc = 4;
    later.global = 504;
    later.cash = 100;
    return {first, second, undated, later};
}

class OperLogFilter : public JournalFixture {
protected:
    uint32_t end = 0;
    void SetUp() override {
        JournalFixture::SetUp();
        termsim::loadDemoImage(sim);
        end = WriteJournal(sim, Start, TwoDays());
        WriteLoopbackConfig();
        DeviceAddress = QStringLiteral("127.0.0.1");
        DevicePort = sim.port();
    }
};

TEST_F(OperLogFilter, DatesAndAmountsFilterTheOperationsAndTheirFooter) {
    TFmOperLog w(nullptr);
    w.LoadOperations(Start, end);
    ASSERT_EQ(w.memOper->rowCount(), 4);
    auto* oper = qobject_cast<platform::GridFilterModel*>(w.dsOper);
    ASSERT_NE(oper, nullptr);
    const int when = w.memOper->FieldIndex("DATE_TIME"), cash = w.memOper->FieldIndex("CASH");
    const int sales = w.memOper->FieldIndex("SALES");
    EXPECT_EQ(oper->ColumnType(when), platform::GridColumnType::Date);
    EXPECT_EQ(oper->ColumnType(cash), platform::GridColumnType::Number);
    // The date drop-down lists its values in time order, not as texts.
    EXPECT_EQ(oper->DistinctValues(when).join(" | ").toStdString(),
              "25.08.2017 15:04 | 26.08.2017 10:04 | 01.09.2017 09:00");

    // "Yesterday" counted from 26.08.2017: the first operation only.
    oper->SetTodayFunction([] { return QDate(2017, 8, 26); });
    ASSERT_TRUE(oper->SetFilter(
        GridFilterNode::Group(GridFilterGroup::And, {GridFilterNode::Condition(when, GridFilterOp::Yesterday)})));
    ASSERT_EQ(w.dsOper->rowCount(), 1);
    EXPECT_EQ(w.uiOperFooter->Text(sales), QStringLiteral("90.00"));

    // Amounts compare as the grid shows them, not as the stored 1/10000 counts.
    ASSERT_TRUE(oper->SetFilter(GridFilterNode::Group(
        GridFilterGroup::Or, {GridFilterNode::Condition(when, GridFilterOp::Today),
                              GridFilterNode::Condition(cash, GridFilterOp::Greater, {QStringLiteral("100")})})));
    ASSERT_EQ(w.dsOper->rowCount(), 2);
    EXPECT_EQ(w.dsOper->index(0, cash).data().toString(), QStringLiteral("20.00"));
    EXPECT_EQ(w.dsOper->index(1, cash).data().toString(), QStringLiteral("500.00"));
    EXPECT_EQ(w.uiOperFooter->Text(sales), QStringLiteral("20.00"));

    // The lower grid keeps to the focused operation and takes its own filter on top.
    oper->ClearColumnFilters();
    w.uiOperView->setCurrentIndex(w.dsOper->index(0, w.uiOperView->FirstVisibleColumn()));
    auto* body = qobject_cast<platform::GridFilterModel*>(w.dsBody);
    ASSERT_NE(body, nullptr);
    ASSERT_EQ(w.dsBody->rowCount(), 2);
    const int name = w.memBody->FieldIndex("GOODS_NAME"), total = w.memBody->FieldIndex("TOTAL");
    ASSERT_TRUE(
        body->SetColumnFilter(name, GridColumnFilter{{{GridFilterOp::BeginsWith, QString::fromUtf8("Мо")}}, false}));
    ASSERT_EQ(w.dsBody->rowCount(), 1);
    EXPECT_EQ(w.uiBodyFooter->Text(total), QStringLiteral("30.00"));
    w.uiOperView->setCurrentIndex(w.dsOper->index(1, w.uiOperView->FirstVisibleColumn()));
    EXPECT_EQ(w.dsBody->rowCount(), 0) << "the second operation sold no Морс";
}

}  // namespace
