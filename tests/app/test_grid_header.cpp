// Clicks on the goods grid's header and footers as a user makes them: a
// caption click sorts and nothing else (the selection, the current record and
// what "Удалить" removes stay), the sort order a run of clicks gives, also
// over a proxy sorted before the grid got it, and the right click that opens
// the summary menu of either footer.
#include <QContextMenuEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

#include "GridTestSupport.h"
#include "core/uGoodsTable.h"
#include "platform/grid/GridFilterModel.h"

namespace {

using apptest::Goods;
using platform::GridGroupModel;

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// Every column sorts them in an order of its own, and no order is another's reverse.
QVector<GoodsRow> Five() {
    return {Goods("3", "Молоко", 1, 50.0), Goods("1", "Хлеб", 2, 120.0), Goods("5", "Чай", 1, 30.0),
            Goods("2", "Соль", 2, 75.0), Goods("4", "Сок", 1, 12.5)};
}

QStringList SummaryEntries() {
    QStringList out;
    for (platform::GridSummaryKind kind : platform::GridSummaryKinds()) out << platform::GridSummaryKindText(kind);
    return out;
}

class GridHeaderClicks : public apptest::GoodsGrid {
protected:
    // Records in the order the grid shows them.
    QVector<int> ShownRecords() const {
        QVector<int> out;
        for (int r = 0; r < view()->model()->rowCount(); ++r) {
            const QModelIndex data = view()->DataIndex(view()->model()->index(r, 0));
            if (data.isValid()) out << w->dsDataSource->mapToSource(data).row();
        }
        return out;
    }
    std::set<int> SelectedRecords() const {
        std::set<int> out;
        for (const QModelIndex& index : view()->selectionModel()->selectedIndexes()) {
            const QModelIndex data = view()->DataIndex(index);
            if (data.isValid()) out.insert(w->dsDataSource->mapToSource(data).row());
        }
        return out;
    }
    QPoint CaptionPoint(int column) const {
        return QPoint(Header()->sectionViewportPosition(column) + Header()->sectionSize(column) / 3,
                      Header()->height() / 2);
    }
    // A right click as the window system delivers it: the press, the menu request, the release.
    static void Click(QWidget* target, Qt::MouseButton button, QPoint at) {
        if (button == Qt::RightButton)
            RightClick(target, at);
        else
            QTest::mouseClick(target, button, Qt::NoModifier, at);
    }
    QPoint CellPoint(const QModelIndex& index) const { return view()->visualRect(index).center(); }
    // The first group footer row of the grid.
    int GroupFooterRow() const {
        for (int r = 0; r < view()->model()->rowCount(); ++r)
            if (view()->GroupModel()->Kind(r) == GridGroupModel::GroupFooterRow) return r;
        return -1;
    }
};

// ---- a header click sorts and leaves the selection alone -------------------------------

TEST_F(GridHeaderClicks, HeaderGesturesKeepTheSelectionAndDeleteRemovesOnlyIt) {
    const struct {
        const char* name;
        std::function<void()> gesture;
    } cases[] = {
        {"click on a caption", [this] { ClickHeader(FieldName); }},
        {"click on a caption after another",
         [this] {
             ClickHeader(FieldPrice);
             ClickHeader(FieldIntcode);
         }},
        {"press on a caption and drag across two more",
         [this] {
             QWidget* sections = Header()->viewport();
             QTest::mousePress(sections, Qt::LeftButton, Qt::NoModifier, CaptionPoint(FieldName));
             QTest::mouseMove(sections, CaptionPoint(FieldBarcode));
             QTest::mouseMove(sections, CaptionPoint(FieldDept));
             QTest::mouseRelease(sections, Qt::LeftButton, Qt::NoModifier, CaptionPoint(FieldDept));
         }},
        {"filter button",
         [this] {
             platform::GridFilterPopup* popup = OpenDropDown(FieldName);
             ASSERT_NE(popup, nullptr) << "the filter button opened no drop-down";
             QTest::keyClick(popup->uiSearch, Qt::Key_Escape);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Open(Five());
        dialogs.answer = QMessageBox::Yes;
        ClickCell(1, FieldName);
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, Qt::ControlModifier, CellPoint(Cell(3, FieldName)));
        ASSERT_EQ(SelectedRecords(), (std::set<int>{1, 3}));
        ASSERT_EQ(CurrentRecord(), 3);

        c.gesture();
        EXPECT_EQ(SelectedRecords(), (std::set<int>{1, 3}));
        EXPECT_EQ(CurrentRecord(), 3);

        // The row menu's "Удалить" on a selected row, answered "Да".
        RightClick(view()->viewport(), CellPoint(Cell(3, FieldName)));
        ClickMenuEntry(U("Удалить"));
        const QVector<GoodsRow> all = Five();
        ExpectTable({all[0], all[2], all[4]}, c.name);
    }
}

// ---- the order a run of header clicks gives ---------------------------------------------

TEST_F(GridHeaderClicks, FirstClickOnAColumnSortsAscendingTheNextOneFlips) {
    // The five goods in each column's order.
    const QVector<int> codeUp{1, 3, 0, 4, 2}, nameUp{0, 4, 3, 1, 2}, priceUp{4, 2, 0, 3, 1};
    auto down = [](QVector<int> v) {
        std::reverse(v.begin(), v.end());
        return v;
    };
    struct Step {
        int column;
        QVector<int> shown;
        Qt::SortOrder mark;
    };
    const struct {
        const char* name;
        QVector<Step> clicks;
    } sequences[] = {
        {"name, price twice, code three times, name twice, price",
         {{FieldName, nameUp, Qt::AscendingOrder},
          {FieldPrice, priceUp, Qt::AscendingOrder},
          {FieldPrice, down(priceUp), Qt::DescendingOrder},
          {FieldIntcode, codeUp, Qt::AscendingOrder},
          {FieldIntcode, down(codeUp), Qt::DescendingOrder},
          {FieldIntcode, codeUp, Qt::AscendingOrder},
          {FieldName, nameUp, Qt::AscendingOrder},
          {FieldName, down(nameUp), Qt::DescendingOrder},
          {FieldPrice, priceUp, Qt::AscendingOrder}}},
        {"the first column first, then back to it while it is descending",
         {{FieldIntcode, codeUp, Qt::AscendingOrder},
          {FieldIntcode, down(codeUp), Qt::DescendingOrder},
          {FieldPrice, priceUp, Qt::AscendingOrder},
          {FieldIntcode, codeUp, Qt::AscendingOrder}}},
    };
    for (const auto& s : sequences) {
        SCOPED_TRACE(s.name);
        Open(Five());
        for (int i = 0; i < s.clicks.size(); ++i) {
            const Step& step = s.clicks[i];
            SCOPED_TRACE(testing::Message() << "click " << i + 1 << " on column " << step.column);
            ClickHeader(step.column);
            EXPECT_EQ(ShownRecords(), step.shown);
            EXPECT_TRUE(Header()->isSortIndicatorShown());
            EXPECT_EQ(Header()->sortIndicatorSection(), step.column);
            EXPECT_EQ(Header()->sortIndicatorOrder(), step.mark);
        }
    }
}

// A grid handed a sort/filter proxy its owner sorted beforehand shows that
// sort: the column carries the mark, and the next click on its caption turns
// the order round, as if the user had sorted it; a click on another column
// sorts that one ascending.
TEST_F(GridHeaderClicks, ProxySortedBeforeTheGridGetsItKeepsItsSortForTheNextClick) {
    const QVector<int> nameUp{0, 4, 3, 1, 2}, priceUp{4, 2, 0, 3, 1};
    auto down = [](QVector<int> v) {
        std::reverse(v.begin(), v.end());
        return v;
    };
    const struct {
        const char* what;
        int sortColumn;
        Qt::SortOrder order;
        QVector<int> sorted;  // the records the proxy's sort shows
        int click;
        QVector<int> shown;  // then after a click on this caption
        Qt::SortOrder mark;
    } cases[] = {
        {"name ascending, a click on name", FieldName, Qt::AscendingOrder, nameUp, FieldName, down(nameUp),
         Qt::DescendingOrder},
        {"price descending, a click on price", FieldPrice, Qt::DescendingOrder, down(priceUp), FieldPrice, priceUp,
         Qt::AscendingOrder},
        {"name descending, a click on price", FieldName, Qt::DescendingOrder, down(nameUp), FieldPrice, priceUp,
         Qt::AscendingOrder},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        GoodsTableModel table;
        table.SetRows(Five());
        platform::GridFilterModel proxy;
        proxy.setSourceModel(&table);
        proxy.setSortRole(GoodsSortRole);
        proxy.sort(k.sortColumn, k.order);
        platform::GridView grid;
        grid.setModel(&proxy);
        grid.resize(600, 300);
        grid.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
        QHeaderView* header = grid.horizontalHeader();
        auto shown = [&] {
            QVector<int> out;
            for (int r = 0; r < grid.model()->rowCount(); ++r)
                out << proxy.mapToSource(grid.DataIndex(grid.model()->index(r, 0))).row();
            return out;
        };
        EXPECT_EQ(shown(), k.sorted);
        EXPECT_TRUE(header->isSortIndicatorShown());
        EXPECT_EQ(header->sortIndicatorSection(), k.sortColumn);
        EXPECT_EQ(header->sortIndicatorOrder(), k.order);

        QTest::mouseClick(
            header->viewport(), Qt::LeftButton, Qt::NoModifier,
            QPoint(header->sectionViewportPosition(k.click) + header->sectionSize(k.click) / 3, header->height() / 2));
        EXPECT_EQ(shown(), k.shown);
        EXPECT_TRUE(header->isSortIndicatorShown());
        EXPECT_EQ(header->sortIndicatorSection(), k.click);
        EXPECT_EQ(header->sortIndicatorOrder(), k.mark);
    }
}

// ---- footers open their summary menu on a right click -----------------------------------

TEST_F(GridHeaderClicks, RightClickOnEitherFooterOpensItsSummaryMenu) {
    // The window sets the grid's texts: the menus' entries are read after it opens.
    Open(Five());
    enum Place { GroupFooterCell, MainFooterCell, DataCell };
    const QStringList rowMenu{U("Добавить"), U("Удалить"), U("Удалить все"), U("Проверить")};
    const struct {
        const char* name;
        Place place;
        Qt::MouseButton button;
        QStringList menu;  // entries of the menu that opens, none for no menu
    } cases[] = {
        {"right click on a group footer cell", GroupFooterCell, Qt::RightButton, SummaryEntries()},
        {"left click on a group footer cell", GroupFooterCell, Qt::LeftButton, {}},
        {"right click on the footer", MainFooterCell, Qt::RightButton, SummaryEntries()},
        {"left click on the footer", MainFooterCell, Qt::LeftButton, {}},
        {"right click on a record", DataCell, Qt::RightButton, rowMenu},
    };
    view()->SetFooterVisible(true);
    view()->AddGroupColumn(FieldDept);
    view()->SetGroupFootersVisible(true);
    const int footerRow = GroupFooterRow();
    ASSERT_GE(footerRow, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget* target = c.place == MainFooterCell ? static_cast<QWidget*>(view()->Footer()) : view()->viewport();
        const QPoint at = c.place == MainFooterCell    ? apptest::FooterPoint(view(), FieldPrice)
                          : c.place == GroupFooterCell ? CellPoint(view()->model()->index(footerRow, FieldPrice))
                                                       : CellPoint(Cell(2, FieldName));
        const QStringList opened = apptest::MenuOpenedBy([&] { Click(target, c.button, at); });
        EXPECT_EQ(opened.join(" | ").toStdString(), c.menu.join(" | ").toStdString());
    }
}

TEST_F(GridHeaderClicks, GroupFooterSummaryPickedWithTheRightClickMenu) {
    Open(Five());
    view()->AddGroupColumn(FieldDept);
    view()->SetGroupFootersVisible(true);
    // Department 1's footer comes first: 50 + 30 + 12.50.
    const int footerRow = GroupFooterRow();
    ASSERT_GE(footerRow, 0);
    const QModelIndex cell = view()->model()->index(footerRow, FieldPrice);
    RightClick(view()->viewport(), CellPoint(cell));
    ClickMenuEntry(platform::GridSummaryKindText(platform::GridSummaryKind::Sum));
    EXPECT_EQ(cell.data().toString().toStdString(), QLocale().toString(92.5, 'f', 2).toStdString());
    // The other column's summary stays unset.
    EXPECT_EQ(view()->model()->index(footerRow, FieldDept).data().toString().toStdString(), "");
}

// A caption without room in a window too narrow for it beside its sort mark
// ends in "…", as a cut text in a cell does, instead of losing letters at
// both ends; the others show whole.
TEST_F(GridHeaderClicks, CaptionWithoutRoomEndsInAnEllipsis) {
    Open(apptest::ManyGoods());
    QTest::mouseClick(Header()->viewport(), Qt::LeftButton, Qt::NoModifier, CaptionPoint(FieldName));
    ASSERT_EQ(Header()->sortIndicatorSection(), FieldName);
    apptest::ResizeWindow(w.get(), 300);
    // The room the style gives a caption beside the filter button and, in the sorted column, the sort mark.
    auto room = [&](int column) {
        QStyleOptionHeader option;
        option.initFrom(Header());
        option.orientation = Qt::Horizontal;
        option.state |= QStyle::State_Horizontal;
        option.rect =
            QRect(0, 0, Header()->sectionSize(column) - platform::GridHeader::FilterButtonWidth, Header()->height());
        if (column == FieldName) option.sortIndicator = QStyleOptionHeader::SortDown;
        return Header()->style()->subElementRect(QStyle::SE_HeaderLabel, &option, Header()).width();
    };
    const QStringList painted = apptest::PaintedTexts(Header()->viewport());
    QStringList shown;
    for (int c = 0; c < Header()->count(); ++c)
        if (!Header()->isSectionHidden(c)) shown << Header()->model()->headerData(c, Qt::Horizontal).toString();
    ASSERT_EQ(painted.size(), shown.size());
    bool cut = false;
    for (int i = 0; i < painted.size(); ++i) {
        SCOPED_TRACE(shown[i].toStdString());
        const int column = Header()->logicalIndex(i);
        EXPECT_LE(Header()->fontMetrics().horizontalAdvance(painted[i]), room(column)) << painted[i].toStdString();
        if (painted[i] == shown[i]) continue;
        cut = true;
        EXPECT_TRUE(painted[i].endsWith(QChar(0x2026))) << painted[i].toStdString();
        EXPECT_TRUE(shown[i].startsWith(painted[i].chopped(1))) << painted[i].toStdString();
    }
    EXPECT_TRUE(cut) << "the window is narrow enough to cut the sorted caption";
}

}  // namespace
