/*
 * Keeps the grid's wording in one hash keyed by GridText and names the filter operators from the
 * same hash. Writers and readers both go through Texts(), which builds the English entries on its
 * first call, so the table is complete before anything is read or replaced. The Russian set is a
 * run of ordinary SetGridText calls on top of the English entries, and the last text set for an id
 * wins. An operator's name takes two steps, from the operator to a GridText id and from the id to
 * the text stored at that moment. Texts set before the menus and dialogs are built therefore reach
 * them without further work, since nothing here announces a change.
 */
#include "platform/grid/GridTexts.h"

#include <QHash>

#include "core/uTr.h"

namespace platform {
namespace {

// Being a static inside the function, the table is built on the first call, so code that runs
// during another file's static initialisation finds it filled too. The language guards that first
// construction against several threads, but later reads and writes take no lock and belong on one
// thread. Every GridText value needs an entry here: the compiler does not notice an omission, and
// GetGridText then gives an empty string for that id. If an id were listed twice, the later entry
// would win.
QHash<GridText, QString>& Texts() {
    // The layer's built-in texts, until a localisation replaces them.
    static QHash<GridText, QString> texts = {
        {GridText::GroupByBoxCaption, QStringLiteral("Drag a column header here to group by that column")},
        {GridText::NoDataToDisplay, QStringLiteral("<No data to display>")},
        {GridText::FilterCustomizeButton, QStringLiteral("Customize...")},
        {GridText::OpEquals, QStringLiteral("equals")},
        {GridText::OpNotEquals, QStringLiteral("does not equal")},
        {GridText::OpLess, QStringLiteral("is less than")},
        {GridText::OpLessEqual, QStringLiteral("is less than or equal to")},
        {GridText::OpGreater, QStringLiteral("is greater than")},
        {GridText::OpGreaterEqual, QStringLiteral("is greater than or equal to")},
        {GridText::OpLike, QStringLiteral("like")},
        {GridText::OpNotLike, QStringLiteral("not like")},
        {GridText::OpBetween, QStringLiteral("between")},
        {GridText::OpNotBetween, QStringLiteral("not between")},
        {GridText::OpIn, QStringLiteral("in")},
        {GridText::OpNotIn, QStringLiteral("not in")},
        {GridText::OpYesterday, QStringLiteral("is yesterday")},
        {GridText::OpToday, QStringLiteral("is today")},
        {GridText::OpTomorrow, QStringLiteral("is tomorrow")},
        {GridText::OpLastWeek, QStringLiteral("is last week")},
        {GridText::OpLastMonth, QStringLiteral("is last month")},
        {GridText::OpLastYear, QStringLiteral("is last year")},
        {GridText::OpThisWeek, QStringLiteral("is this week")},
        {GridText::OpThisMonth, QStringLiteral("is this month")},
        {GridText::OpThisYear, QStringLiteral("is this year")},
        {GridText::OpNextWeek, QStringLiteral("is next week")},
        {GridText::OpNextMonth, QStringLiteral("is next month")},
        {GridText::OpNextYear, QStringLiteral("is next year")},
        {GridText::FilterAnd, QStringLiteral("and")},
        {GridText::FilterOr, QStringLiteral("or")},
        {GridText::FilterNot, QStringLiteral("not")},
        {GridText::FilterBlank, QStringLiteral("blank")},
        {GridText::OpBlank, QStringLiteral("is blank")},
        {GridText::OpNotBlank, QStringLiteral("is not blank")},
        {GridText::OpBeginsWith, QStringLiteral("begins with")},
        {GridText::OpNotBeginsWith, QStringLiteral("does not begin with")},
        {GridText::OpEndsWith, QStringLiteral("ends with")},
        {GridText::OpNotEndsWith, QStringLiteral("does not end with")},
        {GridText::OpContains, QStringLiteral("contains")},
        {GridText::OpNotContains, QStringLiteral("does not contain")},
        {GridText::FilterAll, QStringLiteral("(All)")},
        {GridText::FilterCustom, QStringLiteral("(Custom...)")},
        {GridText::FilterBlanks, QStringLiteral("(Blanks)")},
        {GridText::FilterNonBlanks, QStringLiteral("(NonBlanks)")},
        {GridText::BuilderAnd, QStringLiteral("AND")},
        {GridText::BuilderOr, QStringLiteral("OR")},
        {GridText::BuilderNotAnd, QStringLiteral("NOT AND")},
        {GridText::BuilderNotOr, QStringLiteral("NOT OR")},
        {GridText::BuilderRoot, QStringLiteral("Filter")},
        {GridText::BuilderAddCondition, QStringLiteral("&Add Condition")},
        {GridText::BuilderAddGroup, QStringLiteral("Add &Group")},
        {GridText::BuilderRemoveRow, QStringLiteral("&Remove Row")},
        {GridText::BuilderClearAll, QStringLiteral("Clear &All")},
        {GridText::BuilderHint, QStringLiteral("press the button to add a new condition")},
        {GridText::BuilderGroupHint, QStringLiteral("applies to the following conditions")},
        {GridText::BuilderRootCaption, QStringLiteral("<root>")},
        {GridText::BuilderEmptyValue, QStringLiteral("<empty>")},
        {GridText::BuilderCannotCreate, QStringLiteral("Unable to create filter control")},
        {GridText::CustomFilterCaption, QStringLiteral("Custom Filter")},
        {GridText::CustomFilterInvalidValue, QStringLiteral("Invalid value")},
        {GridText::CustomFilterUse, QStringLiteral("Use")},
        {GridText::CustomFilterSingleChar, QStringLiteral("to represent any single character")},
        {GridText::CustomFilterAnyChars, QStringLiteral("to represent any series of characters")},
        {GridText::CustomFilterAnd, QStringLiteral("&And")},
        {GridText::CustomFilterOr, QStringLiteral("&Or")},
        {GridText::CustomFilterShowRows, QStringLiteral("Show rows where:")},
        {GridText::BuilderCaption, QStringLiteral("Filter builder")},
        {GridText::BuilderDefaultFileName, QStringLiteral("untitled.flt")},
        {GridText::BuilderOpenHint, QStringLiteral("Open an existing filter")},
        {GridText::BuilderSaveHint, QStringLiteral("Save the active filter to file")},
        {GridText::BuilderSaveAs, QStringLiteral("&Save As...")},
        {GridText::BuilderOpen, QStringLiteral("&Open...")},
        {GridText::BuilderApply, QStringLiteral("&Apply")},
        {GridText::ButtonOk, QStringLiteral("OK")},
        {GridText::ButtonCancel, QStringLiteral("Cancel")},
        {GridText::BuilderFileFilter, QStringLiteral("Filters (*.flt)|*.flt")},
        {GridText::AlignCenter, QStringLiteral("Center")},
        {GridText::AlignLeft, QStringLiteral("Left")},
        {GridText::Alignment, QStringLiteral("Alignment")},
        {GridText::AlignRight, QStringLiteral("Right")},
        {GridText::SummaryAverage, QStringLiteral("Average")},
        {GridText::BestFit, QStringLiteral("Best Fit")},
        {GridText::BestFitAll, QStringLiteral("Best Fit (all columns)")},
        {GridText::SummaryCount, QStringLiteral("Count")},
        {GridText::FieldChooser, QStringLiteral("Field Chooser")},
        {GridText::GroupByBox, QStringLiteral("Group By Box")},
        {GridText::GroupByThisField, QStringLiteral("Group By This Field")},
        {GridText::SummaryMax, QStringLiteral("Max")},
        {GridText::SummaryMin, QStringLiteral("Min")},
        {GridText::SummaryNone, QStringLiteral("None")},
        {GridText::HideColumn, QStringLiteral("Remove This Column")},
        {GridText::Footer, QStringLiteral("Footer")},
        {GridText::GroupFooters, QStringLiteral("Group Footers")},
        {GridText::SortAscending, QStringLiteral("Sort Ascending")},
        {GridText::SortDescending, QStringLiteral("Sort Descending")},
        {GridText::SummarySum, QStringLiteral("Sum")},
        {GridText::ClearSorting, QStringLiteral("Clear Sorting")},
        {GridText::FilterFileNotAFilter, QStringLiteral("The file is not a filter file.")},
        {GridText::FilterFileNewer, QStringLiteral("The filter file comes from a newer version of the program.")},
        {GridText::FilterFileDamaged, QStringLiteral("The filter file is damaged (line %1).")},
        {GridText::FilterFileUnknownColumn,
         QStringLiteral("The filter file names a column the table does not have: %1.")},
        {GridText::FilterFileIo, QStringLiteral("The filter file cannot be read or written: %1.")},
        {GridText::SummaryOutOfRange, QStringLiteral("out of range")},
    };
    // The reference is what makes a replacement last: through a copy, SetGridText would change a
    // temporary and the next reader would still get the old text. The hash itself lives on between
    // calls because it is static.
    return texts;
}

}  // namespace

// Overwrites the entry, or adds it when the id has none. The text before it is not kept, so there
// is no way back to the built-in one except to set it again, and an empty text is stored as an
// empty text. No signal goes out and nothing is repainted: code that asks for the text on each
// use, as the grid's paintEvent does for NoDataToDisplay, shows the new one the next time it runs,
// while a string copied earlier stays as it was.
void SetGridText(GridText id, const QString& text) { Texts()[id] = text; }

// Looks up with value() rather than operator[], so an id without an entry gives an empty string
// and the lookup does not add an entry to the table. The result is a QString of its own, so it
// stays valid and unchanged when SetGridText later replaces the entry.
QString GetGridText(GridText id) { return Texts().value(id); }

// One row per replaced text, in the order they are set.
void SetRussianGridTexts() {
    // Pairs an id with its text, so the long run of replacements is data for one loop instead of a
    // call for each.
    struct Row {
        GridText id;
        // A plain pointer to a string literal, which lives as long as the program; it becomes a
        // text for the table only when the loop passes it through Tr.
        const char* text;
    };
    // The array is built once and stays unchanged, while the loop below runs on each call. Each id
    // stands here once, so the order of the rows has no effect on the result. An id found neither
    // here nor in the calls after the loop would keep its built-in English text, so a new GridText
    // value needs a Russian text as well as an English one.
    static const Row rows[] = {
        {GridText::GroupByBoxCaption, "Перенесите заголовок колонки сюда для группировки по колонке"},
        {GridText::NoDataToDisplay, "Нет данных для показа"},
        {GridText::FilterCustomizeButton, "Настройка..."},
        {GridText::OpEquals, "равно"},
        {GridText::OpNotEquals, "не равно"},
        {GridText::OpLess, "меньше"},
        {GridText::OpLessEqual, "меньше или равно"},
        {GridText::OpGreater, "больше"},
        {GridText::OpGreaterEqual, "больше или равно"},
        {GridText::OpLike, "как"},
        {GridText::OpNotLike, "не как"},
        {GridText::OpBetween, "между"},
        {GridText::OpNotBetween, "не между"},
        {GridText::OpIn, "входит в"},
        {GridText::OpNotIn, "не входит в"},
        {GridText::OpYesterday, "вчера"},
        {GridText::OpToday, "сегодня"},
        {GridText::OpTomorrow, "завтра"},
        {GridText::OpLastWeek, "прошлая неделя"},
        {GridText::OpLastMonth, "прошлый месяц"},
        {GridText::OpLastYear, "прошлый год"},
        {GridText::OpThisWeek, "текущая неделя"},
        {GridText::OpThisMonth, "текущий месяц"},
        {GridText::OpThisYear, "текущий год"},
        {GridText::OpNextWeek, "следующая неделя"},
        {GridText::OpNextMonth, "следующий месяц"},
        {GridText::OpNextYear, "следующий год"},
        {GridText::FilterAnd, "и"},
        {GridText::FilterOr, "или"},
        {GridText::FilterNot, "не"},
        {GridText::FilterBlank, "пусто"},
        {GridText::OpBlank, "пусто"},
        {GridText::OpNotBlank, "не пусто"},
        {GridText::OpBeginsWith, "начинается с"},
        {GridText::OpNotBeginsWith, "не начинается с"},
        {GridText::OpEndsWith, "заканчивается на"},
        {GridText::OpNotEndsWith, "не заканчивается на"},
        {GridText::OpContains, "содержит"},
        {GridText::OpNotContains, "не содержит"},
        {GridText::FilterAll, "(Все)"},
        {GridText::FilterCustom, "(Настроить...)"},
        {GridText::FilterBlanks, "(Пустые)"},
        {GridText::FilterNonBlanks, "(Не пустые)"},
        {GridText::BuilderAnd, "И"},
        {GridText::BuilderOr, "ИЛИ"},
        {GridText::BuilderNotAnd, "НЕ И"},
        {GridText::BuilderNotOr, "НЕ ИЛИ"},
        {GridText::BuilderRoot, "Фильтр"},
        {GridText::BuilderAddCondition, "Добавить &_условие"},
        {GridText::BuilderAddGroup, "Добавить &_группу"},
        {GridText::BuilderRemoveRow, "Удалить &_ряд"},
        {GridText::BuilderClearAll, "Удалить &_все"},
        {GridText::BuilderHint, "нажмиет кнопку чтобы добавить новое условие"},
        {GridText::BuilderGroupHint, "применяется к следующим условиям:"},
        {GridText::BuilderRootCaption, "<корень>"},
        {GridText::BuilderEmptyValue, "<пусто>"},
        {GridText::BuilderCannotCreate, "Не могу создать фильтр"},
        {GridText::CustomFilterCaption, "Пользовательский фильтр"},
        {GridText::CustomFilterInvalidValue, "Неверное значение"},
        {GridText::CustomFilterUse, "использовать"},
        {GridText::CustomFilterSingleChar, "для представления любого одиночного символа"},
        {GridText::CustomFilterAnyChars, "для представления любой последовательности символов"},
        {GridText::CustomFilterAnd, "И"},
        {GridText::CustomFilterOr, "ИЛИ"},
        {GridText::CustomFilterShowRows, "Показать записи:"},
        {GridText::BuilderCaption, "Конструктор фильтров"},
        {GridText::BuilderDefaultFileName, "новый_фильтр.flt"},
        {GridText::BuilderOpenHint, "Загрузить фильтр из файла"},
        {GridText::BuilderSaveHint, "Сохранить фильтр в файл"},
        {GridText::BuilderSaveAs, "&_Сохранить как..."},
        {GridText::BuilderOpen, "&_Открыть..."},
        {GridText::BuilderApply, "&_Применить"},
        {GridText::ButtonOk, "ОК"},
        {GridText::ButtonCancel, "Отмена"},
        {GridText::BuilderFileFilter, "Фильтры (*.flt)|*.flt"},
        {GridText::AlignCenter, "по центру"},
        {GridText::AlignLeft, "слева"},
        {GridText::Alignment, "Выравнивать"},
        {GridText::AlignRight, "справа"},
        {GridText::SummaryAverage, "Средняя величина"},
        {GridText::BestFit, "Ширина авто."},
        {GridText::BestFitAll, "Ширина авто. (для всех колонок)"},
        {GridText::SummaryCount, "Количество строк"},
        {GridText::FieldChooser, "Выбор полей"},
        {GridText::GroupByBox, "Окно группировки"},
        {GridText::GroupByThisField, "Добавить колонку в группировку"},
        {GridText::SummaryMax, "Максимальная велична"},
        {GridText::SummaryMin, "Минимальная величина"},
        {GridText::SummaryNone, "Не определять"},
        {GridText::HideColumn, "Скрыть колонку"},
        {GridText::Footer, "Результирующая строка"},
        {GridText::GroupFooters, "Результирующая строка для группы"},
        {GridText::SortAscending, "Сортировать по возрастанию"},
        {GridText::SortDescending, "Сортировать по убыванию"},
        {GridText::SummarySum, "Сумма"},
    };
    // Tr runs here, at the time of the call, so the table receives what Tr returns at that moment
    // and does not follow later changes by itself. For example, the entry for OpEquals goes from
    // "equals" to the result of Tr("равно"), and GridFilterOpText(GridFilterOp::Equals) returns
    // that from then on. A second call writes every entry again, including those SetGridText
    // changed in between, so a caller's own replacements belong after this call.
    for (const Row& row : rows) SetGridText(row.id, Tr(row.text));
    // The header menu's way back to the table's order.
    SetGridText(GridText::ClearSorting, Tr("Отменить сортировку"));
    // Why a filter file was not opened or saved.
    SetGridText(GridText::FilterFileNotAFilter, Tr("Файл не является файлом фильтра."));
    SetGridText(GridText::FilterFileNewer, Tr("Файл фильтра записан более новой версией программы."));
    SetGridText(GridText::FilterFileDamaged, Tr("Файл фильтра повреждён (строка %1)."));
    SetGridText(GridText::FilterFileUnknownColumn, Tr("В таблице нет колонки из файла фильтра: %1."));
    SetGridText(GridText::FilterFileIo, Tr("Ошибка чтения или записи файла фильтра: %1."));
    // Why a sum or average shows "###".
    SetGridText(GridText::SummaryOutOfRange, Tr("значение вне допустимого диапазона"));
}

// ---- column filters ---------------------------------------------------------

namespace {

// Ties each filter operator to the id of its text, so the two enums may be ordered and extended
// independently of each other. The switch has no default label, which lets a compiler with switch
// warnings on point out an operator added without a case.
GridText OpText(GridFilterOp op) {
    switch (op) {
    case GridFilterOp::Equals: return GridText::OpEquals;
    case GridFilterOp::NotEquals: return GridText::OpNotEquals;
    case GridFilterOp::Less: return GridText::OpLess;
    case GridFilterOp::LessEqual: return GridText::OpLessEqual;
    case GridFilterOp::Greater: return GridText::OpGreater;
    case GridFilterOp::GreaterEqual: return GridText::OpGreaterEqual;
    case GridFilterOp::Like: return GridText::OpLike;
    case GridFilterOp::NotLike: return GridText::OpNotLike;
    // The operator takes OpBlank ("is blank"), not FilterBlank ("blank"), which is a separate
    // entry. The two can look alike after localisation, since the Russian set starts from "пусто"
    // for both, but replacing one leaves the other alone.
    case GridFilterOp::Blank: return GridText::OpBlank;
    case GridFilterOp::NotBlank: return GridText::OpNotBlank;
    case GridFilterOp::BeginsWith: return GridText::OpBeginsWith;
    case GridFilterOp::NotBeginsWith: return GridText::OpNotBeginsWith;
    case GridFilterOp::EndsWith: return GridText::OpEndsWith;
    case GridFilterOp::NotEndsWith: return GridText::OpNotEndsWith;
    case GridFilterOp::Contains: return GridText::OpContains;
    case GridFilterOp::NotContains: return GridText::OpNotContains;
    // The operators from here to the end of the switch are not in the list GridFilterOps returns.
    // They still have names, so a condition that carries one of them can be shown in words.
    case GridFilterOp::Between: return GridText::OpBetween;
    case GridFilterOp::NotBetween: return GridText::OpNotBetween;
    case GridFilterOp::In: return GridText::OpIn;
    case GridFilterOp::NotIn: return GridText::OpNotIn;
    // The date operators are only named here; which days they cover is not worked out in this
    // function.
    case GridFilterOp::Yesterday: return GridText::OpYesterday;
    case GridFilterOp::Today: return GridText::OpToday;
    case GridFilterOp::Tomorrow: return GridText::OpTomorrow;
    case GridFilterOp::LastWeek: return GridText::OpLastWeek;
    case GridFilterOp::LastMonth: return GridText::OpLastMonth;
    case GridFilterOp::LastYear: return GridText::OpLastYear;
    case GridFilterOp::ThisWeek: return GridText::OpThisWeek;
    case GridFilterOp::ThisMonth: return GridText::OpThisMonth;
    case GridFilterOp::ThisYear: return GridText::OpThisYear;
    case GridFilterOp::NextWeek: return GridText::OpNextWeek;
    case GridFilterOp::NextMonth: return GridText::OpNextMonth;
    case GridFilterOp::NextYear: return GridText::OpNextYear;
    }
    // Reached only by a value without a case above, such as an integer cast to the enum. It gives
    // the function a result on every path, but such a value is worded "equals", so a new operator
    // needs its own case to be named correctly.
    return GridText::OpEquals;
}

}  // namespace

// Builds a new vector on each call, so a caller may change its copy freely. The list holds 16 of
// the 32 operators OpText names; the ranges, the in-lists and the date operators are left out. An
// operator added here also needs a case in OpText and an entry in the text table, or its name
// comes out wrong or empty.
QVector<GridFilterOp> GridFilterOps() {
    // The order carries meaning, as callers get positions as well as values: counting from 0,
    // Equals is at 0, Like at 6 and Blank at 8. Inserting an operator in the middle moves all
    // those after it, so code that keeps a position instead of the operator would then point at
    // another one.
    return {GridFilterOp::Equals,   GridFilterOp::NotEquals,    GridFilterOp::Less,       GridFilterOp::LessEqual,
            GridFilterOp::Greater,  GridFilterOp::GreaterEqual, GridFilterOp::Like,       GridFilterOp::NotLike,
            GridFilterOp::Blank,    GridFilterOp::NotBlank,     GridFilterOp::BeginsWith, GridFilterOp::NotBeginsWith,
            GridFilterOp::EndsWith, GridFilterOp::NotEndsWith,  GridFilterOp::Contains,   GridFilterOp::NotContains};
}

// Asks the table anew on each call, so the name follows the localisation in force: NotLike leads
// to OpNotLike and so to "not like", or to the result of Tr("не как") once the Russian set is in.
// A list filled with these names before a change keeps the old ones until it is filled again.
QString GridFilterOpText(GridFilterOp op) { return GetGridText(OpText(op)); }

}  // namespace platform
