// Clicks on the goods grid's header as a user makes them: a caption click
// sorts and nothing else: the selection, the current record and what
// "Удалить" removes stay.
#include <QContextMenuEvent>

#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "GridTestSupport.h"

namespace {

using apptest::Goods;

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// Every column sorts them in an order of its own, and no order is another's reverse.
QVector<GoodsRow> Five() {
    return {Goods("3", "Молоко", 1, 50.0), Goods("1", "Хлеб", 2, 120.0), Goods("5", "Чай", 1, 30.0),
            Goods("2", "Соль", 2, 75.0), Goods("4", "Сок", 1, 12.5)};
}

class GridHeaderClicks : public apptest::GoodsGrid {
protected:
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
    static void RightClick(QWidget* target, QPoint at) {
        QTest::mousePress(target, Qt::RightButton, Qt::NoModifier, at);
        QContextMenuEvent request(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
        QApplication::sendEvent(target, &request);
        QTest::mouseRelease(target, Qt::RightButton, Qt::NoModifier, at);
    }
    QPoint CellPoint(const QModelIndex& index) const { return view()->visualRect(index).center(); }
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

}  // namespace
