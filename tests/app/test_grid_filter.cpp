// The goods grid's filter pieces on screen: the filter bar under a filtered
// grid, the filter builder with its Russian texts, nested groups and filter
// files, and the filter drop-down on a full catalogue.
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "GridTestSupport.h"
#include "WindowTestSupport.h"
#include "platform/grid/FilterBuilder.h"
#include "platform/grid/GridFilterPopup.h"
#include "platform/grid/GridView.h"

using platform::GridColumnFilter;
using platform::GridFilterBuilder;
using platform::GridFilterGroup;
using platform::GridFilterNode;
using platform::GridFilterOp;

namespace {

// Decodes the literal's bytes as UTF-8 whatever the system's locale, so the Russian texts compare
// as real characters. Plain ASCII values go through QStringLiteral or QLatin1Char instead.
QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// Sets just the four fields given here. The others keep what a default-constructed GoodsRow holds.
GoodsRow Goods(const QString& intcode, const QString& name, int dept, double price) {
    GoodsRow r;
    r.intcode = intcode;
    r.name = name;
    r.dept = dept;
    r.price = price;
    return r;
}

// Records what the file dialogs were asked.
struct RecordingDialogs : apptest::FakeDialogs {
    // One entry for each call, opening and saving alike, in the order of the calls.
    QVector<platform::FileDialogOptions> asked;
    // Shows no window: it answers with the preset fileName, and an empty one plays the user's
    // cancel. The options are kept so that a test can check what the user would have been offered.
    QString OpenFileName(QWidget*, const platform::FileDialogOptions& options) override {
        asked.append(options);
        return fileName;
    }
    QString SaveFileName(QWidget*, const platform::FileDialogOptions& options) override {
        asked.append(options);
        return fileName;
    }
};

class GridFilterWidgets : public apptest::AppFixture {
protected:
    std::unique_ptr<TFmMain> w;
    // Points into the main window and is not owned: it holds only until TearDown resets w.
    platform::GridFilterModel* filter = nullptr;
    void SetUp() override {
        AppFixture::SetUp();
        WriteLoopbackConfig();
        w = NewMain();  // sets the Russian texts while it is created
        // dsDataSource is what the grid shows, with hidden rows left out, while dsMemTable below
        // it holds all of them. The tests therefore add rows to dsMemTable and count them on
        // dsDataSource.
        filter = qobject_cast<platform::GridFilterModel*>(w->dsDataSource);
        ASSERT_NE(filter, nullptr);
    }
    void TearDown() override {
        // The window goes before the base fixture tears down what it was built on. From here on
        // filter dangles.
        w.reset();
        AppFixture::TearDown();
    }
    // The counts in the tests rest on these rows: departments 1, 2, 1, 3 and prices 30, 75.5, 10,
    // 31. Two rows share a name, and the row with code 2 has none, which serves both the "пусто"
    // condition and the failed check. The codes are out of order on purpose of telling rows apart
    // by code, not by position.
    void AddGoods() {
        w->dsMemTable->AppendRow(Goods(U("3"), U("Хлеб"), 1, 30.0));
        w->dsMemTable->AppendRow(Goods(U("1"), U("Молоко"), 2, 75.5));
        w->dsMemTable->AppendRow(Goods(U("2"), U(""), 1, 10.0));
        w->dsMemTable->AppendRow(Goods(U("4"), U("Хлеб"), 3, 31.0));
    }
    // Makes count rows with distinct codes and names. Departments run from 1 to 16 and start over:
    // k = 15 gives 16, k = 16 gives 1. SetRows hands the rows over in one call, where AddGoods
    // appends them singly.
    void Catalogue(int count) {
        QVector<GoodsRow> rows;
        for (int k = 1; k <= count; ++k)
            rows.append(Goods(QString::number(k), U("Товар %1").arg(k), 1 + k % 16, 10.0 + k));
        w->dsMemTable->SetRows(rows);
    }
    // The fixed size makes the number of visible rows predictable, and processing the events lets
    // the layout settle before a test reads any geometry.
    void Show() {
        w->resize(760, 420);
        w->show();
        QApplication::processEvents();
    }
    // The builder has the window as its Qt parent and the unique_ptr as its owner. That works
    // because the pointer, a local of the test body, is destroyed before TearDown deletes the
    // window, and a deleted QObject takes itself off its parent's list.
    std::unique_ptr<GridFilterBuilder> Builder() {
        return std::make_unique<GridFilterBuilder>(filter, w->uiView->FilterBuilderColumns(), w.get());
    }
};

// findText matches the whole text and its case by default, so "равно" does not land on "не равно".
// A failed ASSERT leaves only this helper: the calling test is marked as failed but runs on.
void Choose(QComboBox* box, const char* text) {
    const int index = box->findText(U(text));
    ASSERT_GE(index, 0) << text;
    box->setCurrentIndex(index);
}

// A condition row set up as a user would.
void SetCondition(GridFilterBuilder& b, QTreeWidgetItem* item, const char* column, const char* op, const char* value) {
    platform::GridConditionEditor* editor = b.ConditionEditor(item);
    ASSERT_NE(editor, nullptr);
    // The column comes first because the operators on offer depend on its type: "содержит", for
    // one, is missing for a price.
    Choose(editor->uiColumn, column);
    Choose(editor->uiOperator, op);
    editor->uiValue1->setEditText(U(value));
}

// Drops the accelerator marks, so "Добавить &условие" compares as "Добавить условие" and a test
// need not know which letter is marked.
QString Plain(const QString& buttonText) { return QString(buttonText).remove(QLatin1Char('&')); }

// ---- filter bar ---------------------------------------------------------------------

TEST_F(GridFilterWidgets, FilterBarShowsTheFilterSwitchesItAndOpensTheBuilder) {
    AddGoods();
    Show();
    platform::GridFilterBar* bar = w->uiView->FilterBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->isVisible()) << "no filter, no bar";

    ASSERT_TRUE(filter->SetColumnFilter(FieldDept, GridColumnFilter{{{GridFilterOp::Equals, U("1")}}, false}));
    // The closing flag joins the conditions of one column: true gives the "или" in the bar's text,
    // while different columns are joined by "и". With a single condition, as for the department
    // above, there is nothing to join.
    ASSERT_TRUE(filter->SetColumnFilter(
        FieldName, GridColumnFilter{{{GridFilterOp::BeginsWith, U("Хл")}, {GridFilterOp::Blank, QString()}}, true}));
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->uiText->text(), U("Отдел равно 1 и (Наименование начинается с 'Хл' или Наименование пусто)"));
    EXPECT_EQ(bar->uiCustomize->text(), U("Настройка..."));
    EXPECT_TRUE(bar->uiEnabled->isChecked());
    // Department 1 leaves the rows with codes 3 and 2. The first passes by its name "Хлеб", the
    // second by its blank name, so both stay.
    EXPECT_EQ(w->dsDataSource->rowCount(), 2);

    // Switched off, the filter stays but hides nothing; an upload takes the rows as shown.
    bar->uiEnabled->click();
    EXPECT_FALSE(filter->FilterEnabled());
    EXPECT_EQ(w->dsDataSource->rowCount(), 4);
    EXPECT_TRUE(filter->HiddenSourceRows().isEmpty());
    EXPECT_TRUE(bar->isVisible());
    bar->uiEnabled->click();
    EXPECT_EQ(w->dsDataSource->rowCount(), 2);
    // A filter chosen while it is off switches it on again.
    bar->uiEnabled->click();
    ASSERT_TRUE(filter->SetColumnFilter(FieldPrice, GridColumnFilter{{{GridFilterOp::Less, U("20")}}, false}));
    EXPECT_TRUE(bar->uiEnabled->isChecked());
    // The two earlier column filters still hold, and of their rows, priced 30 and 10, only the
    // second is below 20.
    EXPECT_EQ(w->dsDataSource->rowCount(), 1);
    // Brings back the two-row state that the checks at the end of the test count on.
    filter->ClearColumnFilter(FieldPrice);

    // "Настройка..." opens the builder over the grid's filter.
    const int windows = apptest::RunWithModal([bar] { bar->uiCustomize->click(); },
                                              [this](QWidget* modal) {
                                                  auto* builder = qobject_cast<GridFilterBuilder*>(modal);
                                                  ASSERT_NE(builder, nullptr);
                                                  EXPECT_EQ(builder->windowTitle(), U("Конструктор фильтров"));
                                                  EXPECT_EQ(builder->Tree(), filter->Filter());
                                              });
    // The checks in the callback run only if a window opens, so without this count a button that
    // does nothing would pass unnoticed.
    EXPECT_EQ(windows, 1);

    // A failed check whose faulty row (no name) the filter shows leaves the filter on.
    EXPECT_FALSE(w->ValidateAll());
    EXPECT_TRUE(bar->isVisible());
    EXPECT_TRUE(bar->uiEnabled->isChecked());
    EXPECT_EQ(w->dsDataSource->rowCount(), 2);
}

// The bar sits under the rows, as the header over them: the last row stays in sight.
TEST_F(GridFilterWidgets, FilterBarKeepsTheLastRowInSight) {
    Catalogue(60);
    Show();
    // Measured while there is no filter and so no bar. It is the reference for both the shrunken
    // height and the restored one.
    const int fullHeight = w->uiView->viewport()->height();
    // Every name in the catalogue is filled, so this filter hides no row: the bar appears and row
    // 59, counted from 0, is still the last one.
    ASSERT_TRUE(filter->SetColumnFilter(FieldName, GridColumnFilter{{{GridFilterOp::NotBlank, QString()}}, false}));
    QApplication::processEvents();
    platform::GridFilterBar* bar = w->uiView->FilterBar();
    const QRect rows = w->uiView->viewport()->geometry();
    EXPECT_EQ(w->uiView->viewport()->height(), fullHeight - bar->height());
    // The bar's geometry and the viewport's are both taken in the view's coordinates.
    // QRect::bottom() is the last pixel row inside the rectangle, so a bar that directly follows
    // the rows starts one greater.
    EXPECT_GT(bar->geometry().top(), rows.bottom());
    EXPECT_LE(bar->geometry().bottom(), w->uiView->rect().bottom());

    w->uiView->scrollToBottom();
    QApplication::processEvents();
    // visualRect answers in the viewport's coordinates, which is why the next check uses the
    // viewport's rect() and not its geometry() as above.
    const QRect last = w->uiView->visualRect(w->dsDataSource->index(59, FieldName));
    EXPECT_TRUE(w->uiView->viewport()->rect().contains(last)) << last.top() << ".." << last.bottom();

    filter->ClearColumnFilters();
    QApplication::processEvents();
    EXPECT_EQ(w->uiView->viewport()->height(), fullHeight);
}

// ---- filter builder ---------------------------------------------------------------------

TEST_F(GridFilterWidgets, BuilderShowsItsRussianTexts) {
    auto b = Builder();
    EXPECT_EQ(b->windowTitle(), U("Конструктор фильтров"));
    EXPECT_EQ(b->uiTree->headerItem()->text(0), U("Фильтр"));
    const QStringList buttons = {Plain(b->uiAddCondition->text()), Plain(b->uiAddGroup->text()),
                                 Plain(b->uiRemoveRow->text()),    Plain(b->uiClearAll->text()),
                                 Plain(b->uiOpen->text()),         Plain(b->uiSave->text())};
    EXPECT_EQ(buttons, (QStringList{U("Добавить условие"), U("Добавить группу"), U("Удалить ряд"), U("Удалить все"),
                                    U("Открыть..."), U("Сохранить как...")}));
    EXPECT_EQ(b->uiAddCondition->text(), U("Добавить &условие")) << "the letter after &_ is the accelerator";
    EXPECT_EQ(b->uiOpen->toolTip(), U("Загрузить фильтр из файла"));
    EXPECT_EQ(b->uiSave->toolTip(), U("Сохранить фильтр в файл"));
    EXPECT_EQ(b->uiButtons->button(QDialogButtonBox::Ok)->text(), U("ОК"));
    EXPECT_EQ(b->uiButtons->button(QDialogButtonBox::Cancel)->text(), U("Отмена"));
    EXPECT_EQ(Plain(b->uiButtons->button(QDialogButtonBox::Apply)->text()), U("Применить"));

    platform::GridGroupEditor* root = b->GroupEditor(b->RootItem());
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(root->findChildren<QLabel*>().first()->text() == U("<корень>"));
    QStringList kinds;
    for (int i = 0; i < root->uiKind->count(); ++i) kinds << root->uiKind->itemText(i);
    EXPECT_EQ(kinds, (QStringList{U("И"), U("ИЛИ"), U("НЕ И"), U("НЕ ИЛИ")}));
    EXPECT_EQ(root->uiHint->text(), U("нажмиет кнопку чтобы добавить новое условие"));
    // The new condition goes into the root group, whose hint then turns from an invitation to add
    // one into the lead-in for the conditions that follow.
    b->AddCondition();
    EXPECT_EQ(root->uiHint->text(), U("применяется к следующим условиям:"));

    // A new condition's value editor shows the empty value's text; "between" takes two values.
    platform::GridConditionEditor* condition = b->ConditionEditor(b->uiTree->currentItem());
    EXPECT_EQ(condition->uiValue1->lineEdit()->placeholderText(), U("<пусто>"));
    Choose(condition->uiColumn, "Цена");
    Choose(condition->uiOperator, "между");
    // The builder is never shown in this test, so isVisible() would be false for every widget.
    // isVisibleTo tells whether the field would appear together with its editor.
    EXPECT_TRUE(condition->uiValue2->isVisibleTo(condition));
    EXPECT_EQ(condition->uiAnd->text(), U("и"));
    EXPECT_EQ(condition->uiOperator->findText(U("содержит")), -1) << "a number column offers no text operators";
}

// Carries one builder through its whole life: build, apply, fail on a bad value, remove rows,
// clear. Each step starts from the tree the previous one left, so their order matters.
TEST_F(GridFilterWidgets, BuilderBuildsANestedFilterAndAppliesIt) {
    AddGoods();
    auto b = Builder();
    SetCondition(*b, b->AddCondition(), "Наименование", "начинается с", "Хл");
    // Selecting the root makes the new group its direct child, next to the name condition. The
    // group then becomes the current item, and the department condition added after it lands
    // inside.
    b->uiTree->setCurrentItem(b->RootItem());
    QTreeWidgetItem* group = b->AddGroup();
    Choose(b->GroupEditor(group)->uiKind, "НЕ ИЛИ");
    SetCondition(*b, b->AddCondition(), "Отдел", "равно", "3");
    // With a condition selected, the next one joins its group.
    QTreeWidgetItem* price = b->AddCondition();
    EXPECT_EQ(price->parent(), group);
    SetCondition(*b, price, "Цена", "больше", "50");

    // The tree keeps the values as the typed texts: "3" and "50" are strings here, although both
    // columns hold numbers.
    const GridFilterNode expected = GridFilterNode::Group(
        GridFilterGroup::And,
        {GridFilterNode::Condition(FieldName, GridFilterOp::BeginsWith, {U("Хл")}),
         GridFilterNode::Group(GridFilterGroup::NotOr,
                               {GridFilterNode::Condition(FieldDept, GridFilterOp::Equals, {U("3")}),
                                GridFilterNode::Condition(FieldPrice, GridFilterOp::Greater, {U("50")})})});
    EXPECT_EQ(b->Tree(), expected);
    ASSERT_TRUE(b->ApplyFilter());
    EXPECT_EQ(filter->Filter(), expected);
    // The name condition passes codes 3 and 4. "НЕ ИЛИ" keeps a row for which none of its
    // conditions hold: code 4 is in department 3 and drops out, while code 3, with department 1
    // and price 30, stays.
    ASSERT_EQ(w->dsDataSource->rowCount(), 1);
    EXPECT_EQ(w->dsDataSource->index(0, FieldIntcode).data().toString(), U("3"));

    // A price that is no number: the message, and the grid's filter stays.
    b->ConditionEditor(price)->uiValue1->setEditText(U("много"));
    EXPECT_FALSE(b->ApplyFilter());
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages[0], U("Не могу создать фильтр\nЦена: много"));
    EXPECT_EQ(filter->Filter(), expected);
    EXPECT_EQ(w->dsDataSource->rowCount(), 1);
    b->uiButtons->button(QDialogButtonBox::Ok)->click();
    // 0 is QDialog::Rejected and also the result before the dialog is finished, so it shows that
    // OK has not accepted.
    EXPECT_EQ(b->result(), 0) << "OK stays open on a filter that cannot be built";

    // Removing the row, the rest applies; removing all shows every row.
    b->uiTree->setCurrentItem(price);
    b->RemoveRow();
    EXPECT_EQ(group->childCount(), 1);
    ASSERT_TRUE(b->ApplyFilter());
    // The group is down to "not department 3", which still removes code 4, so the count stays at 1
    // although the filter has changed.
    EXPECT_EQ(w->dsDataSource->rowCount(), 1);
    b->uiTree->setCurrentItem(b->RootItem());
    b->RemoveRow();
    EXPECT_EQ(b->RootItem()->childCount(), 2) << "the root stays";
    b->ClearAll();
    EXPECT_TRUE(b->Tree().IsEmpty());
    // OK applies an empty tree too: that takes the filter off the grid, and all four rows come
    // back.
    b->uiButtons->button(QDialogButtonBox::Ok)->click();
    EXPECT_EQ(b->result(), QDialog::Accepted);
    EXPECT_FALSE(filter->HasFilter());
    EXPECT_EQ(w->dsDataSource->rowCount(), 4);
}

TEST_F(GridFilterWidgets, BuilderSavesAndOpensFilterFiles) {
    RecordingDialogs files;
    // Replaces the fixture's own dialogs, so this test reads its messages from files.messages and
    // not from dialogs.messages.
    platform::SetDialogs(&files);
    AddGoods();
    auto b = Builder();
    // Quotes and a comma inside the value check that the file format escapes them: its values
    // stand in quotes, so a raw quote would end the value early.
    SetCondition(*b, b->AddCondition(), "Наименование", "содержит", "\"хлеб\", или нет");
    b->uiTree->setCurrentItem(b->RootItem());
    b->AddGroup();
    platform::GridConditionEditor* in = b->ConditionEditor(b->AddCondition());
    Choose(in->uiColumn, "Отдел");
    Choose(in->uiOperator, "входит в");
    in->uiList->setText(QStringLiteral("1, 3"));
    const GridFilterNode built = b->Tree();
    // The list is split at its commas and the blanks around the values go: "1, 3" becomes "1" and
    // "3". children[1] is the nested group, after the name condition in children[0].
    ASSERT_EQ(built.children[1].children[0].values, (QStringList{U("1"), U("3")}));

    files.fileName = Path("фильтр.flt");
    b->SaveFilter();
    ASSERT_EQ(files.asked.size(), 1);
    // This is the name the dialog is asked to propose. What gets written is files.fileName, the
    // dialog's answer.
    EXPECT_EQ(files.asked[0].fileName, U("новый_фильтр.flt"));
    EXPECT_EQ(files.asked[0].filter, U("Фильтры (*.flt)|*.flt"));
    EXPECT_EQ(files.asked[0].defaultSuffix, QStringLiteral("flt"));
    // The first line names the format and its version. Reading starts from it: the cases below are
    // refused for lacking the line or for carrying the higher number 7.
    EXPECT_TRUE(apptest::ReadAll(files.fileName).startsWith("VostrelUtility2 filter 1\n"));

    // Opened in a new builder: the same tree, and the grid's filter waits for OK or Apply.
    auto again = Builder();
    again->OpenFilter();
    EXPECT_EQ(again->Tree(), built);
    // Neither builder has applied anything, so saving and opening must both have left the grid
    // alone.
    EXPECT_FALSE(filter->HasFilter());
    EXPECT_TRUE(files.messages.isEmpty()) << files.messages.join(" | ").toStdString();

    // Files that cannot be used: a clear message, and the builder keeps its tree.
    struct Case {
        const char* name;
        QByteArray text;
        const char* message;
    };
    const Case cases[] = {
        {"goods.csv", "INTCODE;NAME;BARCODE;DEPT;PRICE\r\n1;x;;1;2\r\n", "Файл не является файлом фильтра."},
        {"broken.flt", "VostrelUtility2 filter 1\ngroup and\ncondition \"Цена\" about \"5\"\nend\n",
         "Файл фильтра повреждён (строка 3)."},
        {"other.flt", "VostrelUtility2 filter 1\ngroup and\ncondition \"Вес\" blank\nend\n",
         "В таблице нет колонки из файла фильтра: Вес."},
        {"newer.flt", "VostrelUtility2 filter 7\ngroup and\nend\n",
         "Файл фильтра записан более новой версией программы."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so that exactly one message is expected from each file.
        files.messages.clear();
        files.fileName = Path(c.name);
        apptest::WriteAll(files.fileName, c.text);
        again->OpenFilter();
        ASSERT_EQ(files.messages.size(), 1);
        EXPECT_EQ(files.messages[0], files.fileName + QLatin1Char('\n') + U(c.message));
        // The same builder goes through all the cases, so a refused file that changed the tree
        // would also show up in the cases after it.
        EXPECT_EQ(again->Tree(), built);
    }

    // A file that cannot be written: the message names the file.
    files.messages.clear();
    files.fileName = Path("no/such/folder/f.flt");
    again->SaveFilter();
    ASSERT_EQ(files.messages.size(), 1);
    // Only the beginning is compared; the text after the colon is left open.
    EXPECT_TRUE(files.messages[0].startsWith(files.fileName + U("\nОшибка чтения или записи файла фильтра: ")))
        << files.messages[0].toStdString();
    // A cancelled dialog does nothing.
    files.messages.clear();
    files.fileName.clear();
    again->OpenFilter();
    again->SaveFilter();
    EXPECT_TRUE(files.messages.isEmpty());
    EXPECT_EQ(again->Tree(), built);
}

// The custom filter refuses a value its column cannot take, like the builder.
TEST_F(GridFilterWidgets, CustomFilterWithAValueTheColumnCannotTake) {
    AddGoods();
    // A filter on another column is set first, so the two rows counted at the end show that the
    // refusal left it in force.
    ASSERT_TRUE(filter->SetColumnFilter(FieldDept, GridColumnFilter{{{GridFilterOp::Equals, U("1")}}, false}));
    const int windows = apptest::RunWithModal([this] { w->uiView->ShowCustomFilter(FieldPrice); },
                                              [](QWidget* modal) {
                                                  auto* dialog = qobject_cast<platform::GridCustomFilterDialog*>(modal);
                                                  ASSERT_NE(dialog, nullptr);
                                                  Choose(dialog->uiOperator1, "больше");
                                                  dialog->uiValue1->setCurrentText(U("дорого"));
                                                  dialog->accept();
                                              });
    EXPECT_EQ(windows, 1);
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages[0], U("Не могу создать фильтр\nНеверное значение: дорого"));
    EXPECT_FALSE(filter->HasColumnFilter(FieldPrice));
    EXPECT_EQ(w->dsDataSource->rowCount(), 2);
}

// ---- the custom filter and the builder opened as a user opens them ------------------------------

class GridFilterDialogs : public apptest::GoodsGrid {};

// Keeps the order of the entries, so the comparisons below check the order as well as the content.
QStringList Items(const QComboBox* box) {
    QStringList out;
    for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
    return out;
}

// The custom filter offers the operators of its column's type, as the
// builder does: a number column no text operators. The second condition may
// stay empty; the first has an operator from the start.
TEST_F(GridFilterDialogs, CustomFilterOffersTheOperatorsOfItsColumnsType) {
    Open({apptest::Goods("1", "Хлеб", 1, 30.0), apptest::Goods("2", "Молоко", 2, 75.5)});
    // The text list holds all of these plus the pattern and part-of-text operators. Neither has
    // "между" or "входит в", which other tests here pick in the builder.
    const QStringList numberOps = {U("равно"),  U("не равно"),         U("меньше"), U("меньше или равно"),
                                   U("больше"), U("больше или равно"), U("пусто"),  U("не пусто")};
    const QStringList textOps = {U("равно"),
                                 U("не равно"),
                                 U("меньше"),
                                 U("меньше или равно"),
                                 U("больше"),
                                 U("больше или равно"),
                                 U("как"),
                                 U("не как"),
                                 U("пусто"),
                                 U("не пусто"),
                                 U("начинается с"),
                                 U("не начинается с"),
                                 U("заканчивается на"),
                                 U("не заканчивается на"),
                                 U("содержит"),
                                 U("не содержит")};
    // Holds pointers to the lists, so the check on the hints can recognise the text column by
    // comparing addresses.
    const struct {
        int column;
        const QStringList* ops;
    } cases[] = {{FieldPrice, &numberOps}, {FieldDept, &numberOps}, {FieldName, &textOps}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.column);
        WithCustomFilter(k.column, [&](platform::GridCustomFilterDialog& dialog) {
            EXPECT_EQ(Items(dialog.uiOperator1).join(" | ").toStdString(), k.ops->join(" | ").toStdString());
            EXPECT_EQ(dialog.uiOperator1->currentText(), U("равно"));
            // The second box has one more entry, an empty one at the top. Index 0 therefore means
            // that there is no second condition.
            EXPECT_EQ(Items(dialog.uiOperator2).join(" | ").toStdString(),
                      (QStringList{QString()} + *k.ops).join(" | ").toStdString());
            EXPECT_EQ(dialog.uiOperator2->currentIndex(), 0) << "no second condition";
            // The wildcard hints go with the "как" operators, offered for texts only.
            QStringList hints;
            for (const QLabel* label : dialog.findChildren<QLabel*>())
                if (label->isVisibleTo(&dialog) && (label->text().contains(" _ ") || label->text().contains(" % ")))
                    hints << label->text();
            EXPECT_EQ(hints.size(), k.ops == &textOps ? 2 : 0) << hints.join(" / ").toStdString();
        });
    }
    // A price condition picked there filters the rows.
    WithCustomFilter(FieldPrice, [](platform::GridCustomFilterDialog& dialog) {
        dialog.uiOperator1->setCurrentIndex(dialog.uiOperator1->findText(U("больше")));
        dialog.uiValue1->setCurrentText(QStringLiteral("50"));
        dialog.accept();
    });
    ASSERT_EQ(w->dsDataSource->rowCount(), 1);
    EXPECT_EQ(w->dsDataSource->index(0, FieldName).data().toString(), U("Молоко"));
}

// "Between" takes both of its bounds in, a fractional one whole: the builder's
// "Цена между 30 и 75.5" keeps the goods priced 30.00 and 75.50.
TEST_F(GridFilterDialogs, PriceBetweenKeepsBothBounds) {
    // The prices sit closely around both bounds: 29.99 and 75.51 must go, 30.0 and 75.5 must stay.
    // If the upper bound were cut to 75, the goods at 75.5 would be lost while those at 75.0
    // stayed.
    Open({apptest::Goods("1", "a", 1, 29.99), apptest::Goods("2", "b", 1, 30.0), apptest::Goods("3", "c", 1, 50.0),
          apptest::Goods("4", "d", 1, 75.0), apptest::Goods("5", "e", 1, 75.5), apptest::Goods("6", "f", 1, 75.51)});
    // A first filter shows the bar, whose "Настройка..." opens the builder.
    PickFilterValue(FieldPrice, U("(Не пустые)"));
    ASSERT_TRUE(Bar()->isVisible());
    const int windows = apptest::RunWithModal(
        [this] {
            QTest::mouseClick(Bar()->uiCustomize, Qt::LeftButton, Qt::NoModifier, Bar()->uiCustomize->rect().center());
        },
        [](QWidget* modal) {
            auto* builder = qobject_cast<GridFilterBuilder*>(modal);
            ASSERT_NE(builder, nullptr);
            QTreeWidgetItem* item = builder->RootItem()->child(0);
            ASSERT_NE(item, nullptr);
            platform::GridConditionEditor* condition = builder->ConditionEditor(item);
            Choose(condition->uiOperator, "между");
            // keyClicks types into whatever text is already there, so the field is emptied first.
            condition->uiValue1->lineEdit()->clear();
            QTest::keyClicks(condition->uiValue1->lineEdit(), "30");
            condition->uiValue2->lineEdit()->clear();
            QTest::keyClicks(condition->uiValue2->lineEdit(), "75.5");
            QPushButton* ok = builder->uiButtons->button(QDialogButtonBox::Ok);
            QTest::mouseClick(ok, Qt::LeftButton, Qt::NoModifier, ok->rect().center());
        });
    EXPECT_EQ(windows, 1);
    EXPECT_EQ(Bar()->uiText->text(), U("Цена между 30 и 75.5"));
    QStringList kept;
    for (int r = 0; r < w->dsDataSource->rowCount(); ++r)
        kept << w->dsDataSource->index(r, FieldIntcode).data().toString();
    EXPECT_EQ(kept, (QStringList{"2", "3", "4", "5"}));
}

// ---- the filter drop-down on a full catalogue --------------------------------------------------

TEST_F(GridFilterWidgets, DropDownOnAFullCatalogueScrollsAndNarrows) {
    Catalogue(1999);
    Show();
    // A QPointer turns null if the popup is deleted when it closes, so the later checks test it
    // before calling isVisible().
    QPointer<platform::GridFilterPopup> popup = w->uiView->ShowFilterPopup(FieldName);
    ASSERT_TRUE(popup);
    const QStringList entries = popup->ShownEntries();
    // The four fixed entries plus one for each name, since no two names in the catalogue are
    // alike.
    ASSERT_EQ(entries.size(), 4 + 1999);
    // The values are sorted as texts and not by their numbers, so 10, 100 and 1000 come right
    // after 1.
    EXPECT_EQ(entries.mid(0, 8).join(" | ").toStdString(),
              "(Все) | (Настроить...) | (Пустые) | (Не пустые) | Товар 1 | Товар 10 | Товар 100 | Товар 1000");
    // A list of bounded height that scrolls, on the screen.
    const int rowHeight = popup->uiList->visualRect(popup->uiList->model()->index(0, 0)).height();
    ASSERT_GT(rowHeight, 0);
    // The integer division counts only the rows that fit in full.
    EXPECT_LE(popup->uiList->viewport()->height() / rowHeight, platform::GridFilterPopup::MaxVisibleRows);
    EXPECT_GT(popup->uiList->verticalScrollBar()->maximum(), 0);
    EXPECT_TRUE(w->screen()->availableGeometry().contains(popup->geometry()));

    // Typing narrows the values; the fixed entries stay first.
    QTest::keyClicks(popup->uiSearch, QStringLiteral("199"));
    EXPECT_EQ(popup->ShownEntries().join(" | ").toStdString(),
              "(Все) | (Настроить...) | (Пустые) | (Не пустые) | Товар 1199 | Товар 199 | Товар 1990 | Товар 1991 | "
              "Товар 1992 | Товар 1993 | Товар 1994 | Товар 1995 | Товар 1996 | Товар 1997 | Товар 1998 | Товар 1999");
    // Down moves on from the first value that fits; Enter picks and closes.
    QTest::keyClick(popup->uiSearch, Qt::Key_Down);
    QTest::keyClick(popup->uiSearch, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_FALSE(popup && popup->isVisible());
    // The picked value has to match in full. A search by part, as in the popup, would leave twelve
    // rows.
    ASSERT_EQ(w->dsDataSource->rowCount(), 1);
    EXPECT_EQ(w->dsDataSource->index(0, FieldName).data().toString().toStdString(), "Товар 199");

    // Opened again, it stands on the value the column is filtered by; Escape changes nothing.
    popup = w->uiView->ShowFilterPopup(FieldName);
    EXPECT_EQ(popup->uiList->currentIndex().data().toString().toStdString(), "Товар 199");
    QTest::keyClicks(popup->uiSearch, QStringLiteral("xyz"));
    // Nothing matches "xyz", and the four fixed entries remain even so.
    EXPECT_EQ(popup->ShownEntries().size(), 4);
    QTest::keyClick(popup->uiSearch, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_FALSE(popup && popup->isVisible());
    EXPECT_EQ(w->dsDataSource->rowCount(), 1);
}

}  // namespace
