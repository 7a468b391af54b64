// The record the user leaves, as sequences of what the user does: what the
// grid is asked to keep in sight, when rows hold still and when they take
// their places, which empty new row goes. The keeper asks for the hold and
// its end; the grid's hold (GridRowHold) knows whether rows are held, so a
// request that changes nothing is the hold's to ignore.
#include <QGuiApplication>
#include <QScopeGuard>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QStringList>
#include <QStyleHints>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

#include "platform/grid/GridGrouping.h"
#include "platform/grid/GridRecordKeeper.h"

using platform::GridGroupModel;
using platform::GridRecordKeeper;
using platform::GridRowHold;

namespace {

// Writes down what the keeper asks, as "keep 1", "keep -", "hold", "release", "drop 5".
class LogHost : public GridRecordKeeper::Host {
public:
    QStringList log;
    void KeepRecord(const QModelIndex& record) override {
        log << (record.isValid() ? QStringLiteral("keep %1").arg(record.row()) : QStringLiteral("keep -"));
    }
    void HoldRows(bool hold) override { log << (hold ? QStringLiteral("hold") : QStringLiteral("release")); }
    void DropRow(const QModelIndex& record) override { log << QStringLiteral("drop %1").arg(record.row()); }
};

// Runs steps such as "edit 1; press; move 3; over" against records 0..7.
void RunSteps(GridRecordKeeper& keeper, const QStandardItemModel& records, const QString& steps) {
    for (const QString& step : steps.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList words = step.simplified().split(QLatin1Char(' '));
        const QModelIndex record = words.size() > 1 ? records.index(words[1].toInt(), 0) : QModelIndex();
        const QString& what = words[0];
        if (what == "press")
            keeper.Press();
        else if (what == "over")
            keeper.ClickOver();
        else if (what == "move")
            keeper.MoveTo(record);
        else if (what == "edit")
            keeper.Edit(record);
        else if (what == "fill")
            keeper.Filled(record);
        else if (what == "append")
            keeper.Appended(record);
        else if (what == "dropnew")
            keeper.DropNewRow();
        else if (what == "filter")
            keeper.FilterChanged();
        else if (what == "regroup")
            keeper.Regrouped();
        else if (what == "reset")
            keeper.Reset();
        else
            FAIL() << "unknown step " << what.toStdString();
    }
}

TEST(GridRecordKeeper, TriggerSequences) {
    struct Case {
        const char* what;
        const char* steps;
        const char* log;  // what the grid was asked, in order
        int kept;         // the record kept at the end (-1: none)
        int newRow;       // the empty new row at the end (-1: none)
    };
    const Case cases[] = {
        // An edit and the keys.
        {"an edit keeps its record", "move 1; edit 1", "keep 1", 1, -1},
        {"keys within the edited record keep it", "move 1; edit 1; move 1; edit 1", "keep 1", 1, -1},
        {"a key move to another record lets it go at once", "move 1; edit 1; move 2", "keep 1 | keep -", -1, -1},
        {"an edit of another record keeps that one", "move 1; edit 1; move 2; edit 2", "keep 1 | keep - | keep 2", 2,
         -1},
        // A press after an edit stored with the keys.
        {"a press on another record waits for the click to end", "move 1; edit 1; press; move 3", "keep 1", 1, -1},
        {"the end of the click lets the record go, then the rows", "move 1; edit 1; press; move 3; over",
         "keep 1 | keep - | release", -1, -1},
        {"a press on the edited record keeps it", "move 1; edit 1; press; move 1; over", "keep 1 | release", 1, -1},
        {"a press and a key move before the click is over", "move 1; edit 1; press; move 3; move 4; over",
         "keep 1 | keep - | release", -1, -1},
        // A value stored by the press itself (its editor lost the focus to it).
        {"a value stored by a press holds the rows until the click is over", "move 1; press; edit 1; move 3; over",
         "hold | keep 1 | keep - | release", -1, -1},
        {"a double-click is one gesture", "move 1; press; edit 1; move 3; press; move 3; over",
         "hold | keep 1 | keep - | release", -1, -1},
        {"a click on the edited record: rows take their places, the record stays kept",
         "move 1; press; edit 1; move 1; over", "hold | keep 1 | release", 1, -1},
        {"every value stored during the gesture asks the hold", "move 1; press; edit 1; edit 1; over",
         "hold | keep 1 | hold | release", 1, -1},
        {"a click with nothing stored asks for no hold", "move 1; press; move 2; over", "release", -1, -1},
        {"a second gesture with nothing stored asks for no hold",
         "move 1; press; edit 1; move 3; over; press; move 4; over", "hold | keep 1 | keep - | release | release", -1,
         -1},
        {"a value stored with the keys after the click holds nothing", "move 1; press; move 2; over; edit 2",
         "release | keep 2", 2, -1},
        // A new row.
        {"a new row stays in sight while the user is on it", "append 5; move 5", "keep 5", 5, 5},
        {"an empty new row left by the keys goes", "append 5; move 5; move 2", "keep 5 | keep - | drop 5", -1, -1},
        {"an empty new row left by a press waits for the click", "append 5; move 5; press; move 2", "keep 5", 5, 5},
        {"... and goes once the click is over", "append 5; move 5; press; move 2; over",
         "keep 5 | keep - | drop 5 | release", -1, -1},
        {"a new row with a value stored stays", "append 5; move 5; edit 5; fill 5; move 2", "keep 5 | keep -", -1, -1},
        {"a value tried but not stored keeps the row new", "append 5; move 5; edit 5; move 2",
         "keep 5 | keep - | drop 5", -1, -1},
        {"Escape or a command that reads the table drops it", "append 5; move 5; dropnew", "keep 5 | drop 5", -1, -1},
        {"a second append replaces the first empty row", "append 4; move 4; append 5; move 5",
         "keep 4 | drop 4 | keep 5", 5, 5},
        {"moves within the new row keep it", "append 5; move 5; move 5; press; move 5; over", "keep 5 | release", 5, 5},
        // Rows changing around the user are no leaving.
        {"a filter change: the filter's own conditions apply to the edited record", "move 1; edit 1; filter",
         "keep 1 | keep -", -1, -1},
        {"grouping on or off keeps the edited record in sight", "move 1; edit 1; regroup", "keep 1 | keep 1", 1, -1},
        {"a filter change keeps the new row, its conditions apply to it", "append 5; move 5; filter; regroup",
         "keep 5 | keep -", -1, 5},
        {"a reset lets held rows go and forgets all", "move 1; press; edit 1; reset; over",
         "hold | keep 1 | release | keep - | release", -1, -1},
        {"a reset forgets the new row without removing it", "append 5; move 5; reset; move 2",
         "keep 5 | release | keep -", -1, -1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        QStandardItemModel records(8, 3);
        LogHost host;
        GridRecordKeeper keeper(host);
        RunSteps(keeper, records, QString::fromLatin1(k.steps));
        EXPECT_EQ(host.log.join(QStringLiteral(" | ")).toStdString(), k.log);
        EXPECT_EQ(keeper.Kept().isValid() ? keeper.Kept().row() : -1, k.kept);
        EXPECT_EQ(keeper.NewRow().isValid() ? keeper.NewRow().row() : -1, k.newRow);
    }
}

// A record removed from the table is kept no more: its persistent index follows it out.
TEST(GridRecordKeeper, RemovedRecordsAreForgotten) {
    QStandardItemModel records(8, 3);
    LogHost host;
    GridRecordKeeper keeper(host);
    keeper.MoveTo(records.index(1, 0));
    keeper.Edit(records.index(1, 0));
    keeper.Appended(records.index(7, 0));
    records.removeRows(0, 2);
    records.removeRow(5);
    EXPECT_FALSE(keeper.Kept().isValid());
    EXPECT_FALSE(keeper.NewRow().isValid());
    keeper.MoveTo(records.index(2, 0));
    keeper.DropNewRow();
    EXPECT_EQ(host.log.join(QStringLiteral(" | ")).toStdString(), "keep 1 | keep 7");
}

// The hold gives the models back what it changed: the sort proxy its own
// setting, however often the hold was asked for, and the group model its
// groups; a sort proxy gone meanwhile is passed over.
TEST(GridRowHold, GivesTheModelsTheirSettingsBack) {
    QStandardItemModel records(3, 1);
    for (int r = 0; r < 3; ++r) records.setItem(r, 0, new QStandardItem(r == 2 ? "b" : "a"));
    QSortFilterProxyModel sorter;
    sorter.setSourceModel(&records);
    GridGroupModel groups;
    groups.setSourceModel(&sorter);
    groups.SetGroupColumns({0});
    auto groupRows = [&groups] {
        int count = 0;
        for (int r = 0; r < groups.rowCount(); ++r) count += groups.Kind(r) == GridGroupModel::GroupRow;
        return count;
    };
    ASSERT_EQ(groupRows(), 2);

    GridRowHold hold;
    EXPECT_FALSE(hold.Release()) << "nothing held";
    hold.Hold(&sorter, &groups);
    hold.Hold(&sorter, &groups);
    EXPECT_FALSE(sorter.dynamicSortFilter());
    records.item(2)->setText("a");
    EXPECT_EQ(groupRows(), 2) << "the row stays in its group while held";
    EXPECT_TRUE(hold.Release());
    EXPECT_TRUE(sorter.dynamicSortFilter()) << "asked twice, the hold still knows the proxy's own setting";
    EXPECT_EQ(groupRows(), 1);
    EXPECT_FALSE(hold.Release());

    // A proxy that did not sort by itself before the hold does not after it.
    sorter.setDynamicSortFilter(false);
    hold.Hold(&sorter, nullptr);
    hold.Release();
    EXPECT_FALSE(sorter.dynamicSortFilter());
    sorter.setDynamicSortFilter(true);

    // The hold goes while rows are held: the proxy sorts by itself again.
    {
        GridRowHold going;
        going.Hold(&sorter, nullptr);
    }
    EXPECT_TRUE(sorter.dynamicSortFilter());

    // The sort proxy, the grid owner's, goes first.
    auto gone = std::make_unique<QSortFilterProxyModel>();
    hold.Hold(gone.get(), &groups);
    gone.reset();
    EXPECT_TRUE(hold.Release());
}

// A gesture is over the double-click interval after its last release, at
// once when a key comes after the release, and never while a button is down.
TEST(GridClickWatch, TheGestureEndsAfterTheIntervalOrAtAKeyTypedAfterTheRelease) {
    QStyleHints* hints = QGuiApplication::styleHints();
    const int interval = hints->mouseDoubleClickInterval();
    const auto restore = qScopeGuard([hints, interval] { hints->setMouseDoubleClickInterval(interval); });
    QWidget target;
    int overs = 0;
    platform::GridClickWatch watch(nullptr, [&overs] { ++overs; });
    auto settle = [] { QTest::qWait(50); };

    // No key ends a gesture while its button is down; the release starts the interval.
    hints->setMouseDoubleClickInterval(60000);
    watch.Start();
    QTest::keyClick(&target, Qt::Key_A);
    settle();
    EXPECT_EQ(overs, 0) << "a key while the button is down";
    QTest::mouseRelease(&target, Qt::LeftButton);
    settle();
    EXPECT_EQ(overs, 0) << "inside the double-click interval";
    EXPECT_TRUE(watch.Active());
    QTest::keyClick(&target, Qt::Key_A);
    settle();
    EXPECT_EQ(overs, 1) << "a key after the release";
    EXPECT_FALSE(watch.Active());
    QTest::keyClick(&target, Qt::Key_A);
    settle();
    EXPECT_EQ(overs, 1) << "an ended gesture ends once";

    // The interval passes.
    hints->setMouseDoubleClickInterval(1);
    watch.Start();
    QTest::mouseRelease(&target, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&overs] { return overs == 2; }, 5000));
}

}  // namespace
