// The grid layer: its Russian texts, the filter drop-down and custom filter,
// the header menu, and the goods grid's filtering and sorting against what an
// upload and a CSV save take.
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QRadioButton>
#include <QStandardItemModel>

#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "core/Codepage.h"
#include "platform/grid/GridFilterPopup.h"
#include "platform/grid/GridView.h"
#include "test_transfers_support.h"

using platform::GridColumnFilter;
using platform::GridCondition;
using platform::GridFilterOp;
using platform::GridText;

namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

QStringList Captions(const QMenu& menu) {
    QStringList out;
    for (const QAction* a : menu.actions())
        if (!a->isSeparator()) out << (a->menu() ? a->menu()->title() : a->text());
    return out;
}

QAction* FindAction(const QMenu& menu, const QString& text) {
    for (QAction* a : menu.actions())
        if (a->text() == text) return a;
    return nullptr;
}

// Picks an entry of a column's filter drop-down, as a click on it would.
void PickFromDropDown(platform::GridView& grid, int column, const QString& entry) {
    platform::GridFilterPopup* popup = grid.ShowFilterPopup(column);
    ASSERT_NE(popup, nullptr);
    const int row = popup->ShownEntries().indexOf(entry);
    ASSERT_GE(row, 0) << entry.toStdString();
    popup->Activate(row);
}

GoodsRow Goods(const char* intcode, const char* name, int dept, double price) {
    GoodsRow r;
    r.intcode = U(intcode);
    r.name = U(name);
    r.dept = dept;
    r.price = price;
    return r;
}

// ---- filter conditions --------------------------------------------------------

TEST(GridFilter, ConditionsOnTextsAndNumbers) {
    struct Case {
        GridFilterOp op;
        const char* value;
        const char* cell;
        QVariant sortValue;  // a number compares as a number
        bool match;
    };
    const QVariant none;
    const Case cases[] = {
        {GridFilterOp::Equals, "Хлеб", "Хлеб", none, true},
        {GridFilterOp::Equals, "Хлеб", "Хлеба", none, false},
        {GridFilterOp::NotEquals, "Хлеб", "Хлеба", none, true},
        {GridFilterOp::Equals, "12.5", "12,50", QVariant(12.5), true},  // typed in either notation
        {GridFilterOp::Equals, "12,5", "12,50", QVariant(12.5), true},
        {GridFilterOp::Less, "9", "10,00", QVariant(10.0), false},  // not "1" < "9" as texts
        {GridFilterOp::Greater, "9", "10,00", QVariant(10.0), true},
        {GridFilterOp::LessEqual, "10", "10,00", QVariant(10.0), true},
        {GridFilterOp::GreaterEqual, "10.01", "10,00", QVariant(10.0), false},
        {GridFilterOp::Less, "Б", "", none, false},  // an empty cell has no order
        {GridFilterOp::Less, "Б", "Арбуз", none, true},
        {GridFilterOp::Like, "х%б", "Хлеб", none, true},   // any series, any case
        {GridFilterOp::Like, "х_еб", "Хлеб", none, true},  // one character
        {GridFilterOp::Like, "х_б", "Хлеб", none, false},
        {GridFilterOp::Like, "a.c", "abc", none, false},  // "." is no wildcard
        {GridFilterOp::NotLike, "%еб", "Хлеб", none, false},
        {GridFilterOp::Blank, "", "", none, true},
        {GridFilterOp::Blank, "", " ", none, false},
        {GridFilterOp::NotBlank, "", "x", none, true},
        {GridFilterOp::BeginsWith, "хл", "Хлеб", none, true},
        {GridFilterOp::NotBeginsWith, "хл", "Хлеб", none, false},
        {GridFilterOp::EndsWith, "ЕБ", "Хлеб", none, true},
        {GridFilterOp::NotEndsWith, "еб", "Молоко", none, true},
        {GridFilterOp::Contains, "ле", "Хлеб", none, true},
        {GridFilterOp::NotContains, "ле", "Хлеб", none, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.cell) + " / " + c.value + " / op " + std::to_string(int(c.op)));
        EXPECT_EQ(platform::GridConditionMatches({c.op, U(c.value)}, U(c.cell), c.sortValue), c.match);
    }
}

TEST(GridFilter, TwoConditionsJoinWithAndOrOr) {
    GridColumnFilter f{{{GridFilterOp::BeginsWith, U("а")}, {GridFilterOp::EndsWith, U("з")}}, false};
    EXPECT_TRUE(platform::GridFilterMatches(f, U("Арбуз"), {}));
    EXPECT_FALSE(platform::GridFilterMatches(f, U("Ананас"), {}));
    f.orJoin = true;
    EXPECT_TRUE(platform::GridFilterMatches(f, U("Ананас"), {}));
    EXPECT_FALSE(platform::GridFilterMatches(f, U("Банан"), {}));
    EXPECT_TRUE(platform::GridFilterMatches(GridColumnFilter{}, U("x"), {}));
}

// ---- Russian texts and the grid's menus ------------------------------------------

class GridTexts : public apptest::AppFixture {
protected:
    std::unique_ptr<TFmMain> w;
    void SetUp() override {
        AppFixture::SetUp();
        WriteLoopbackConfig();
        w = NewMain();  // sets the Russian texts while it is created
    }
    void TearDown() override {
        w.reset();
        AppFixture::TearDown();
    }
    void AddGoods() {
        w->dsMemTable->AppendRow(Goods("3", "Хлеб", 1, 30.0));
        w->dsMemTable->AppendRow(Goods("1", "Молоко", 2, 75.5));
        w->dsMemTable->AppendRow(Goods("2", "", 1, 10.0));
        w->dsMemTable->AppendRow(Goods("4", "Хлеб", 3, 31.0));
    }
};

TEST_F(GridTexts, BlankAndIsBlankBothReadPusto) {
    EXPECT_EQ(platform::GetGridText(GridText::FilterBlank), U("пусто"));
    EXPECT_EQ(platform::GetGridText(GridText::OpBlank), U("пусто"));
    EXPECT_EQ(platform::GetGridText(GridText::OpNotBlank), U("не пусто"));
    // The texts seldom on screen are set all the same, letter for letter as the program shows them.
    EXPECT_EQ(platform::GetGridText(GridText::BuilderHint), U("нажмиет кнопку чтобы добавить новое условие"));
    EXPECT_EQ(platform::GetGridText(GridText::SummaryMax), U("Максимальная велична"));
    EXPECT_EQ(platform::GetGridText(GridText::BuilderFileFilter), U("Фильтры (*.flt)|*.flt"));
    EXPECT_EQ(platform::GetGridText(GridText::GroupByBoxCaption),
              U("Перенесите заголовок колонки сюда для группировки по колонке"));
}

TEST_F(GridTexts, EmptyGridShowsNoDataText) {
    ASSERT_EQ(w->dsMemTable->rowCount(), 0);
    EXPECT_EQ(platform::GetGridText(GridText::NoDataToDisplay), U("Нет данных для показа"));
    w->resize(700, 400);
    auto shot = [this] { return w->uiView->viewport()->grab().toImage(); };
    const QImage withText = shot();
    const QString saved = platform::GetGridText(GridText::NoDataToDisplay);
    platform::SetGridText(GridText::NoDataToDisplay, QString());
    const QImage blank = shot();
    platform::SetGridText(GridText::NoDataToDisplay, saved);
    EXPECT_NE(withText, blank) << "the empty grid paints its text";
    AddGoods();
    platform::SetGridText(GridText::NoDataToDisplay, QString());
    const QImage rowsBlank = shot();
    platform::SetGridText(GridText::NoDataToDisplay, saved);
    EXPECT_EQ(shot(), rowsBlank) << "a grid with rows shows no empty text";
}

TEST_F(GridTexts, FilterDropDownOffersTheSpecialEntriesAndTheValues) {
    AddGoods();
    platform::GridFilterPopup* names = w->uiView->ShowFilterPopup(FieldName);
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(names->ShownEntries(),
              (QStringList{U("(Все)"), U("(Настроить...)"), U("(Пустые)"), U("(Не пустые)"), U("Молоко"), U("Хлеб")}));
    names->close();

    platform::GridFilterPopup* prices = w->uiView->ShowFilterPopup(FieldPrice);
    ASSERT_NE(prices, nullptr);
    // Values in number order, as the grid shows them.
    auto shown = [this](int row) { return w->dsMemTable->index(row, FieldPrice).data().toString(); };
    EXPECT_EQ(prices->ShownEntries().mid(4), (QStringList{shown(2), shown(0), shown(3), shown(1)}));
    prices->close();
}

TEST_F(GridTexts, CustomFilterListsTheOperatorsInRussian) {
    platform::GridCustomFilterDialog dialog(U("Наименование"), platform::GridColumnType::Text, {U("Хлеб")},
                                            GridColumnFilter{});
    EXPECT_EQ(dialog.windowTitle(), U("Пользовательский фильтр"));
    QStringList ops;
    for (int i = 0; i < dialog.uiOperator1->count(); ++i) ops << dialog.uiOperator1->itemText(i);
    EXPECT_EQ(ops, (QStringList{U("равно"), U("не равно"), U("меньше"), U("меньше или равно"), U("больше"),
                                U("больше или равно"), U("как"), U("не как"), U("пусто"), U("не пусто"),
                                U("начинается с"), U("не начинается с"), U("заканчивается на"),
                                U("не заканчивается на"), U("содержит"), U("не содержит")}));
    EXPECT_EQ(dialog.uiAnd->text(), U("И"));
    EXPECT_EQ(dialog.uiOr->text(), U("ИЛИ"));

    // Two conditions joined by "or"; the second row left without an operator drops out.
    dialog.uiOperator1->setCurrentIndex(dialog.uiOperator1->findText(U("начинается с")));
    dialog.uiValue1->setCurrentText(U("Хл"));
    dialog.uiOr->setChecked(true);
    dialog.uiOperator2->setCurrentIndex(dialog.uiOperator2->findText(U("не содержит")));
    dialog.uiValue2->setCurrentText(U("ок"));
    GridColumnFilter f = dialog.Filter();
    ASSERT_EQ(f.conditions.size(), 2);
    EXPECT_EQ(f.conditions[0].op, GridFilterOp::BeginsWith);
    EXPECT_EQ(f.conditions[0].value, U("Хл"));
    EXPECT_EQ(f.conditions[1].op, GridFilterOp::NotContains);
    EXPECT_TRUE(f.orJoin);
    dialog.uiOperator2->setCurrentIndex(0);
    EXPECT_EQ(dialog.Filter().conditions.size(), 1);

    // Opened again, it starts from the column's filter.
    platform::GridCustomFilterDialog again(U("Наименование"), platform::GridColumnType::Text, {}, f);
    EXPECT_EQ(again.uiOperator2->currentText(), U("не содержит"));
    EXPECT_EQ(again.uiValue1->currentText(), U("Хл"));
    EXPECT_TRUE(again.uiOr->isChecked());
}

TEST_F(GridTexts, HeaderMenuOffersSortingGroupingAndTheFieldChooser) {
    AddGoods();
    QMenu menu;
    w->uiView->FillHeaderMenu(menu, FieldName);
    const QStringList captions = Captions(menu);
    for (const char* entry :
         {"Сортировать по возрастанию", "Сортировать по убыванию", "Отменить сортировку", "Окно группировки",
          "Скрыть колонку", "Выбор полей", "Выравнивать", "Ширина авто.", "Ширина авто. (для всех колонок)"})
        EXPECT_TRUE(captions.contains(U(entry))) << entry;
    // The goods grid groups rows: its box starts shown.
    EXPECT_TRUE(FindAction(menu, U("Окно группировки"))->isEnabled());
    EXPECT_TRUE(FindAction(menu, U("Окно группировки"))->isChecked());

    FindAction(menu, U("Сортировать по убыванию"))->trigger();
    EXPECT_EQ(w->dsMemTable->Row(w->DisplayRows().first()).name, U("Хлеб"));

    QMenu* align = nullptr;
    for (QAction* a : menu.actions())
        if (a->menu() && a->menu()->title() == U("Выравнивать")) align = a->menu();
    ASSERT_NE(align, nullptr);
    EXPECT_EQ(Captions(*align), (QStringList{U("слева"), U("справа"), U("по центру")}));
    FindAction(*align, U("справа"))->trigger();
    EXPECT_EQ(w->uiView->ColumnAlignment(FieldName), Qt::AlignRight);
}

// A click on a header's filter button opens the drop-down and does not sort;
// a click elsewhere on the header sorts.
TEST_F(GridTexts, FilterButtonClickOpensTheDropDownWithoutSorting) {
    AddGoods();
    w->resize(760, 420);
    w->show();
    QApplication::processEvents();
    auto* header = qobject_cast<platform::GridHeader*>(w->uiView->horizontalHeader());
    ASSERT_NE(header, nullptr);
    // The drop-down itself would wait for the user; record the request instead.
    QObject::disconnect(header, &platform::GridHeader::FilterButtonClicked, w->uiView, nullptr);
    QVector<int> opened;
    QObject::connect(header, &platform::GridHeader::FilterButtonClicked, [&opened](int c) { opened << c; });
    auto click = [header](QPoint at) {
        QMouseEvent press(QEvent::MouseButtonPress, at, header->viewport()->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(header->viewport(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, header->viewport()->mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(header->viewport(), &release);
    };
    click(header->FilterButtonRect(FieldName).center());
    EXPECT_EQ(opened, QVector<int>{FieldName});
    EXPECT_FALSE(header->isSortIndicatorShown());

    click(QPoint(header->sectionViewportPosition(FieldName) + 10, header->height() / 2));
    EXPECT_EQ(opened.size(), 1);
    EXPECT_TRUE(header->isSortIndicatorShown());
    EXPECT_EQ(header->sortIndicatorSection(), FieldName);
}

// A grid over a plain model offers no filter drop-down and keeps its header menu.
TEST_F(GridTexts, GridWithoutFilterModelHasNoDropDown) {
    QStandardItemModel model(2, 2);
    platform::GridView grid;
    grid.setModel(&model);
    EXPECT_EQ(grid.FilterModel(), nullptr);
    EXPECT_EQ(grid.ShowFilterPopup(0), nullptr);
    EXPECT_EQ(grid.FilterBar(), nullptr);
    QMenu header;
    grid.FillHeaderMenu(header, 0);
    EXPECT_TRUE(Captions(header).contains(U("Выбор полей")));
}

// ---- filtering and sorting of the goods grid against upload and save -----------------

TEST_F(GridTexts, FilteredRowsStillTravelAfterTheShownOnes) {
    AddGoods();
    auto* filter = qobject_cast<platform::GridFilterModel*>(w->dsDataSource);
    ASSERT_NE(filter, nullptr);
    w->uiView->SortBy(FieldIntcode, Qt::DescendingOrder);

    // The drop-down's value entry: only "Хлеб" rows are shown, sorted.
    PickFromDropDown(*w->uiView, FieldName, U("Хлеб"));
    ASSERT_EQ(w->dsDataSource->rowCount(), 2);
    EXPECT_EQ(w->dsDataSource->index(0, FieldIntcode).data().toString(), U("4"));
    // Shown rows in display order, then the hidden ones in table order.
    EXPECT_EQ(w->DisplayRows(), (QVector<int>{3, 0, 1, 2}));

    // Packing for an upload takes every row.
    const int bytes = w->PackGoods();
    EXPECT_EQ(bytes, 5 * int(sizeof(GoodsRecord)));
    const auto records = transfers_test::takeRecords(w->FGoodsBuffer);
    ASSERT_EQ(records.size(), 5u);
    const char* order[] = {"", "4", "3", "1", "2"};
    for (size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i].number, int(i));
        EXPECT_EQ(records[i].intcode, order[i]);
    }

    // A save writes every row too.
    const QString csv = Path("goods.csv");
    w->SaveToCsv(csv);
    const QStringList lines =
        platform::FromAnsi(apptest::ReadAll(csv)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 5);
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("4;"))) << lines[1].toStdString();
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("1;"))) << lines[3].toStdString();

    // "(Пустые)" and "(Все)".
    PickFromDropDown(*w->uiView, FieldName, U("(Пустые)"));
    ASSERT_EQ(w->dsDataSource->rowCount(), 1);
    EXPECT_EQ(w->dsDataSource->index(0, FieldIntcode).data().toString(), U("2"));
    PickFromDropDown(*w->uiView, FieldName, U("(Не пустые)"));
    EXPECT_EQ(w->dsDataSource->rowCount(), 3);
    PickFromDropDown(*w->uiView, FieldName, U("(Все)"));
    EXPECT_FALSE(filter->HasColumnFilter(FieldName));
    EXPECT_EQ(w->DisplayRows(), (QVector<int>{3, 0, 2, 1}));
}

TEST_F(GridTexts, UploadUnderAFilterWritesEveryRow) {
    termsim::loadDemoImage(sim);
    AddGoods();
    w->dsMemTable->setData(w->dsMemTable->index(2, FieldName), U("Соль"));  // the table must pass its check
    auto* filter = qobject_cast<platform::GridFilterModel*>(w->dsDataSource);
    filter->SetColumnFilter(FieldDept, GridColumnFilter{{{GridFilterOp::Equals, U("1")}}, false});
    ASSERT_EQ(w->dsDataSource->rowCount(), 2);
    {
        transfers_test::TransferWatchdog guard;
        w->cmUploadClick();
    }
    EXPECT_EQ(w->uiInfoPanel->text(), U("Выгрузка данных завершена"));
    // Shown rows "Хлеб" (3) and "Соль" (2) first, then "Молоко" and the second "Хлеб".
    const char* names[] = {"Хлеб", "Соль", "Молоко", "Хлеб"};
    for (uint32_t slot = 1; slot <= 4; ++slot)
        EXPECT_EQ(platform::FromAnsi(transfers_test::slotName(sim, slot).c_str()), U(names[slot - 1])) << slot;
    EXPECT_EQ(transfers_test::slotNumber(sim, 4), 4);
}

TEST_F(GridTexts, NewAndFaultyRowsAreNotLeftBehindAFilter) {
    AddGoods();
    auto* filter = qobject_cast<platform::GridFilterModel*>(w->dsDataSource);
    const auto onlyMilk = [&] {
        filter->SetColumnFilter(FieldDept, GridColumnFilter{{{GridFilterOp::Equals, U("2")}}, false});
        ASSERT_EQ(w->dsDataSource->rowCount(), 1);
    };
    // The check finds the hidden row without a name and shows it by switching the filter off; the filter stays.
    onlyMilk();
    EXPECT_FALSE(w->ValidateAll());
    EXPECT_TRUE(filter->HasColumnFilter(FieldDept));
    EXPECT_FALSE(filter->FilterEnabled());
    EXPECT_EQ(w->dsDataSource->rowCount(), 4);

    // A passing check keeps the filter.
    w->dsMemTable->setData(w->dsMemTable->index(2, FieldName), U("Соль"));
    onlyMilk();
    EXPECT_TRUE(w->ValidateAll());
    EXPECT_TRUE(filter->HasColumnFilter(FieldDept));

    // A new, empty row would not pass the filter: it is shown and current all the same, the filter on.
    w->pmAppendClick();
    EXPECT_TRUE(filter->FilterEnabled());
    EXPECT_EQ(w->dsDataSource->rowCount(), 2);
    EXPECT_EQ(w->dsDataSource->mapToSource(w->uiView->currentIndex()).row(), 4);
}

}  // namespace
