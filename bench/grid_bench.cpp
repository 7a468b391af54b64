/*
 * Times grid operations on 2000 generated goods and pairs each with a cheaper piece of work as its
 * floor. One table, filter model and view serve all the measurements, so each step has to put
 * grouping, filter and footer into the state it needs before timing. The order of the steps
 * therefore matters: an edit, a grouping or a filter left behind is what the next measurement
 * starts from. Only the dragging test adds a second view, over the same filter model.
 */
#include "grid_bench.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>

#include <algorithm>
#include <chrono>
#include <functional>

#include "core/uGoodsTable.h"
#include "platform/grid/GridView.h"

namespace {

// Runs before() off the clock and fn() on it, then returns the middle of the sorted times: of 15
// runs the eighth, of 4 runs the third. repeat must be at least 1, or there is no middle element
// to read.
double MedianMs(int repeat, const std::function<void()>& before, const std::function<void()>& fn) {
    std::vector<double> times;
    for (int k = 0; k < repeat; ++k) {
        before();
        const auto start = std::chrono::steady_clock::now();
        fn();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace

std::vector<GridBenchLine> GridBenchLines(int repeat) {
    QVector<GoodsRow> rows;
    for (int k = 0; k < 2000; ++k) {
        GoodsRow r;
        r.intcode = QString::number(k + 1);
        r.name = QStringLiteral("Товар %1").arg(k + 1);
        r.dept = 1 + k % 16;
        r.price = 10.5 + k;
        rows.append(r);
    }
    // Table, filter and view are declared in this order so that each is destroyed before the model
    // it reads from.
    GoodsTableModel table;
    table.SetRows(rows);
    platform::GridFilterModel filter;
    filter.setSourceModel(&table);
    filter.setSortRole(GoodsSortRole);
    platform::GridView view;
    view.setModel(&filter);
    view.SetFeatures(platform::GridView::Grouping | platform::GridView::Footers);
    view.resize(800, 600);
    view.show();
    // Handles the pending show and layout events now, so that the first timed run does not pay for
    // them.
    QApplication::processEvents();

    std::vector<GridBenchLine> lines;
    // Grouping: the groups laid out and the grid painted once.
    const double grouped = MedianMs(
        repeat, [&] { view.SetGroupColumns({}); },
        [&] {
            view.SetGroupColumns({FieldDept});
            // Grabbing paints the viewport at once, which brings any layout or painting put off
            // until then into the measured time.
            view.viewport()->grab();
        });
    const double plain = MedianMs(
        repeat, [&] { view.SetGroupColumns({FieldDept}); },
        [&] {
            view.SetGroupColumns({});
            view.viewport()->grab();
        });
    lines.push_back({"2000 goods grouped by department (16 groups), shown", grouped, plain,
                     "the ungrouped view of the same goods, shown"});

    // An edit of a grouped value: the row changes group, the groups are laid out again.
    int dept = 1;
    // Steps row 0 through the departments 1, 2 ... 16, 1, so every call is a real change of value.
    // dept is shared by the grouped and the plain runs, and the second series carries on where the
    // first stopped.
    auto edit = [&] {
        dept = dept % 16 + 1;
        table.setData(table.index(0, FieldDept), QString::number(dept));
        view.viewport()->grab();
    };
    view.SetGroupColumns({FieldDept});
    const double groupedEdit = MedianMs(
        repeat, [] {}, edit);
    view.SetGroupColumns({});
    const double plainEdit = MedianMs(
        repeat, [] {}, edit);
    lines.push_back({"2000 goods grouped: one department edited, re-grouped and shown", groupedEdit, plainEdit,
                     "the same edit in the ungrouped view"});

    // A column filter that hides every other department, switched on and off.
    const platform::GridColumnFilter odd{{{platform::GridFilterOp::Like, QStringLiteral("%1")}}, false};
    view.SetGroupColumns({FieldDept});
    const double groupedFilter = MedianMs(
        repeat, [&] { filter.ClearColumnFilters(); },
        [&] {
            filter.SetColumnFilter(FieldIntcode, odd);
            view.viewport()->grab();
        });
    view.SetGroupColumns({});
    const double plainFilter = MedianMs(
        repeat, [&] { filter.ClearColumnFilters(); },
        [&] {
            filter.SetColumnFilter(FieldIntcode, odd);
            view.viewport()->grab();
        });
    // Without this the footer and its floor would add up only the 200 rows left by the last run.
    filter.ClearColumnFilters();
    lines.push_back({"2000 goods grouped: a code filter hiding 1800 scattered rows", groupedFilter, plainFilter,
                     "the same filter on the ungrouped view"});

    // The footer sum of prices over every row.
    view.SetFooterVisible(true);
    view.SetSummary(FieldPrice, platform::GridSummaryKind::Sum);
    QString text;
    const double footer = MedianMs(
        repeat, [] {}, [&] { text = view.Footer()->Text(FieldPrice); });
    const double read = MedianMs(
        repeat, [] {},
        [&] {
            double sum = 0;
            // Reads through the filter model, not the table, so the floor includes the cost of
            // mapping each row.
            for (int r = 0; r < filter.rowCount(); ++r)
                sum += filter.index(r, FieldPrice).data(GoodsSortRole).toDouble();
            text = QString::number(sum);
        });
    lines.push_back(
        {"2000 goods: footer sum of prices", footer, read, "reading the 2000 prices through the grid's model"});
    view.SetFooterVisible(false);

    // A border dragged with the mouse, twenty moves of a pixel: in a grid
    // that fits its columns to its width, and in one that leaves them be.
    platform::GridView fitted;
    fitted.setModel(&filter);
    fitted.SetColumnWeights({60, 250, 110, 55, 90, 0});
    fitted.resize(800, 600);
    fitted.show();
    QApplication::processEvents();
    auto drag = [](platform::GridView& grid) {
        QHeaderView* header = grid.horizontalHeader();
        QWidget* sections = header->viewport();
        const int y = header->height() / 2;
        // The last pixel of the name column, where the header takes a press as a resize. It is
        // worked out anew for each drag, since the previous one may have left the column with
        // another width.
        const int border = header->sectionViewportPosition(FieldName) + header->sectionSize(FieldName) - 1;
        auto send = [&](QEvent::Type type, int x, Qt::MouseButtons buttons) {
            const QPointF at(x, y);
            QMouseEvent event(type, at, sections->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
            // sendEvent delivers synchronously, so the header's handling of each move falls inside
            // the timed span.
            QApplication::sendEvent(sections, &event);
        };
        send(QEvent::MouseMove, border, Qt::NoButton);
        send(QEvent::MouseButtonPress, border, Qt::LeftButton);
        // The offsets alternate and grow: +1, -2, +3 ... -20. The pointer thus crosses the
        // starting point on every move, and each move asks for a new width.
        for (int step = 1; step <= 20; ++step)
            send(QEvent::MouseMove, border + (step % 2 ? step : -step), Qt::LeftButton);
        send(QEvent::MouseButtonRelease, border, Qt::NoButton);
    };
    const double fittedDrag = MedianMs(
        repeat, [] {}, [&] { drag(fitted); });
    const double plainDrag = MedianMs(
        repeat, [] {}, [&] { drag(view); });
    lines.push_back({"2000 goods: a border dragged, 20 mouse moves", fittedDrag, plainDrag,
                     "the same drag in a grid that does not fit its columns"});
    return lines;
}
