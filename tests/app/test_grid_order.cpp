// The order of texts in the goods grid: a header click, the groups, the
// filter drop-down and the custom filter's value list all follow the Russian
// alphabet whatever the letters' case; numbers keep their value order.
#include <QComboBox>

#include <gtest/gtest.h>

#include "GridTestSupport.h"

namespace {

using apptest::Goods;

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// The names in Russian alphabetical order, any case: "ё" sorts as "е" does,
// told apart only where the words are otherwise the same, and names equal
// but for case keep one fixed order (capital first).
const char* const SortedNames[] = {"абрикосы", "Ананас", "банан", "еда", "ёжик", "ель", "Хлеб", "хлеб", "Яблоки"};

// The same goods in a shuffled table order, with prices whose texts sort otherwise.
QVector<GoodsRow> Shuffled() {
    return {Goods("1", "Яблоки", 2, 100.0), Goods("2", "ёжик", 1, 9.99),     Goods("3", "хлеб", 2, 75.5),
            Goods("4", "Ананас", 1, 10.0),  Goods("5", "ель", 2, 1000.0),    Goods("6", "банан", 1, 5.0),
            Goods("7", "Хлеб", 1, 20.0),    Goods("8", "абрикосы", 2, 30.0), Goods("9", "еда", 1, 0.5)};
}

QStringList Names(std::initializer_list<const char*> names) {
    QStringList out;
    for (const char* n : names) out << U(n);
    return out;
}

class GridOrder : public apptest::GoodsGrid {
protected:
    // A column's texts in the order the grid shows its data rows.
    QStringList ShownColumn(int column) const {
        QStringList out;
        for (int r = 0; r < view()->model()->rowCount(); ++r) {
            const QModelIndex data = view()->DataIndex(view()->model()->index(r, column));
            if (data.isValid()) out << data.data().toString();
        }
        return out;
    }
    // The values of the group rows, top to bottom.
    QStringList GroupValues() const {
        QStringList out;
        for (int r = 0; r < view()->model()->rowCount(); ++r)
            if (view()->GroupModel()->Kind(r) == platform::GridGroupModel::GroupRow)
                out << view()->model()->index(r, 0).data(platform::GridGroupModel::GroupValueRole).toString();
        return out;
    }
};

TEST_F(GridOrder, HeaderClickSortsNamesInTheRussianAlphabetAnyCase) {
    Open(Shuffled());
    const QStringList sorted(std::begin(SortedNames), std::end(SortedNames));
    ClickHeader(FieldName);
    EXPECT_EQ(ShownColumn(FieldName).join(" | ").toStdString(), sorted.join(" | ").toStdString());
    // Prices by value, not as texts.
    Open(Shuffled());
    ClickHeader(FieldPrice);
    QStringList prices;
    for (double p : {0.5, 5.0, 9.99, 10.0, 20.0, 30.0, 75.5, 100.0, 1000.0}) prices << QLocale().toString(p, 'f', 2);
    EXPECT_EQ(ShownColumn(FieldPrice), prices);
}

TEST_F(GridOrder, GroupsAndRowsInsideThemFollowTheRussianAlphabet) {
    Open(Shuffled());
    // Grouped by name: the groups in alphabetical order.
    view()->AddGroupColumn(FieldName);
    EXPECT_EQ(GroupValues().join(" | ").toStdString(),
              QStringList(std::begin(SortedNames), std::end(SortedNames)).join(" | ").toStdString());
    // Grouped by department and sorted by name: the names in order inside each group.
    view()->SetGroupColumns({FieldDept});
    ClickHeader(FieldName);
    EXPECT_EQ(GroupValues(), (QStringList{"1", "2"}));
    EXPECT_EQ(ShownColumn(FieldName).join(" | ").toStdString(),
              Names({"Ананас", "банан", "еда", "ёжик", "Хлеб", "абрикосы", "ель", "хлеб", "Яблоки"})
                  .join(" | ")
                  .toStdString());
}

TEST_F(GridOrder, DropDownAndCustomFilterListTheNamesInTheRussianAlphabet) {
    Open(Shuffled());
    const QStringList sorted(std::begin(SortedNames), std::end(SortedNames));
    platform::GridFilterPopup* popup = OpenDropDown(FieldName);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->ShownEntries().mid(platform::GridFilterListModel::FixedCount).join(" | ").toStdString(),
              sorted.join(" | ").toStdString());

    QTest::keyClick(popup->uiSearch, Qt::Key_Escape);

    // The custom filter lists the same values.
    QStringList listed;
    WithCustomFilter(FieldName, [&](platform::GridCustomFilterDialog& dialog) {
        for (int i = 0; i < dialog.uiValue1->count(); ++i) listed << dialog.uiValue1->itemText(i);
    });
    EXPECT_EQ(listed.join(" | ").toStdString(), sorted.join(" | ").toStdString());
}

}  // namespace
