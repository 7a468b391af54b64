/*
 * Measures two filter operations on a grid of 2000 generated goods: applying a nested filter, and
 * opening the drop-down of the name column. The filter is timed on the model while the grid is
 * still hidden, so no painting is mixed in; the grid is shown only for the drop-down and its
 * painting floor. A filter that is refused, leaves no rows or opens no drop-down ends the program,
 * so a broken operation cannot pass for a fast one.
 */
#include "grid_filter_bench.h"

#include <QApplication>
#include <QPixmap>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>

#include "core/uGoodsTable.h"
#include "platform/grid/GridFilterPopup.h"
#include "platform/grid/GridView.h"

namespace {

using Clock = std::chrono::steady_clock;

// Times whole calls of fn, with no untimed preparation; work that needs a reset between runs has
// its own loop in timeChange. repeat must be at least 1.
double TimeMedian(int repeat, const std::function<void()>& fn) {
    std::vector<double> times;
    for (int k = 0; k < repeat; ++k) {
        const auto start = Clock::now();
        fn();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Prices run from 10.5 to 2009.5 and departments cycle through 1..16, so the department and price
// conditions each reject some rows and keep others.
QVector<GoodsRow> Catalogue() {
    QVector<GoodsRow> rows;
    for (int k = 0; k < 2000; ++k) {
        GoodsRow r;
        r.intcode = QString::number(k + 1);
        r.name = QStringLiteral("Товар номер %1").arg(k + 1);
        r.barcode = k % 3 ? QStringLiteral("4600000000008") : QString();
        r.dept = 1 + k % 16;
        r.price = 10.5 + k;
        rows.append(r);
    }
    return rows;
}

}  // namespace

std::vector<FilterBenchLine> GridFilterBenchLines(int repeat) {
    using platform::GridFilterGroup;
    using platform::GridFilterNode;
    using platform::GridFilterOp;
    std::vector<FilterBenchLine> lines;

    GoodsTableModel table;
    table.SetRows(Catalogue());
    platform::GridFilterModel filter;
    filter.setSourceModel(&table);
    filter.setSortRole(GoodsSortRole);
    filter.SetColumnType(FieldDept, platform::GridColumnType::Number);
    filter.SetColumnType(FieldPrice, platform::GridColumnType::Number);
    platform::GridView grid;
    grid.setModel(&filter);
    grid.resize(900, 600);

    // Name like "%1%", and not (department 3 or a price over 1500): every kind of step.
    const GridFilterNode builder = GridFilterNode::Group(
        GridFilterGroup::And,
        {GridFilterNode::Condition(FieldName, GridFilterOp::Like, {QStringLiteral("%1%")}),
         GridFilterNode::Group(
             GridFilterGroup::NotOr,
             {GridFilterNode::Condition(FieldDept, GridFilterOp::Equals, {QStringLiteral("3")}),
              GridFilterNode::Condition(FieldPrice, GridFilterOp::Greater, {QStringLiteral("1500")})})});
    // A group without conditions rejects nothing, so it serves both as the reset and as the
    // floor's filter.
    const GridFilterNode none = GridFilterNode::Group(GridFilterGroup::And);
    // Each run starts from the unfiltered view; only the change is timed.
    auto timeChange = [&](const GridFilterNode& to) {
        std::vector<double> times;
        for (int k = 0; k < repeat; ++k) {
            filter.SetFilter(none);
            const auto start = Clock::now();
            // Asking for the row count inside the timed span makes sure the filtered result really
            // exists before the clock stops.
            if (!filter.SetFilter(to) || filter.rowCount() <= 0) std::exit(1);
            times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        }
        std::sort(times.begin(), times.end());
        return times[times.size() / 2];
    };
    // Good 1 stays. Good 2 fails the name pattern, good 19 matches it but is in department 3, and
    // good 1492 matches it but costs 1501.5.
    const double filtered = timeChange(builder);
    const double unfiltered = timeChange(none);
    filter.SetFilter(none);
    lines.push_back({"2000 goods: three-condition builder filter applied", filtered, unfiltered,
                     "the unfiltered view filtered again"});

    grid.show();
    QApplication::processEvents();
    // Closing the popup and handling the events that follow are part of the time, so each run
    // starts with no drop-down open.
    const double dropDown = TimeMedian(repeat, [&] {
        platform::GridFilterPopup* popup = grid.ShowFilterPopup(FieldName);
        if (!popup) std::exit(1);
        popup->grab();  // its first paint
        popup->close();
        QApplication::processEvents();
    });
    const double paint = TimeMedian(repeat, [&] { grid.grab(); });
    lines.push_back(
        {"2000 goods: name drop-down opened and painted", dropDown, paint, "painting the unfiltered grid once"});
    grid.hide();
    return lines;
}
