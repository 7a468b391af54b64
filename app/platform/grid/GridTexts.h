#pragma once
// Every text the grid layer shows, in one process-wide table: built-in
// English ones until a localisation replaces them (SetGridText), and the
// program's Russian set (SetRussianGridTexts).
#include <QString>
#include <QVector>

#include "platform/grid/FilterTree.h"

namespace platform {

// Every text of the grid layer: its own user interface and the texts a
// localisation may replace, group-by box, filter, custom filter, filter
// builder, header and footer menus. Not all of them are shown by this layer.
enum class GridText {
    GroupByBoxCaption,
    NoDataToDisplay,
    FilterCustomizeButton,
    OpEquals,
    OpNotEquals,
    OpLess,
    OpLessEqual,
    OpGreater,
    OpGreaterEqual,
    OpLike,
    OpNotLike,
    OpBetween,
    OpNotBetween,
    OpIn,
    OpNotIn,
    OpYesterday,
    OpToday,
    OpTomorrow,
    OpLastWeek,
    OpLastMonth,
    OpLastYear,
    OpThisWeek,
    OpThisMonth,
    OpThisYear,
    OpNextWeek,
    OpNextMonth,
    OpNextYear,
    FilterAnd,
    FilterOr,
    FilterNot,
    FilterBlank,
    OpBlank,
    OpNotBlank,
    OpBeginsWith,
    OpNotBeginsWith,
    OpEndsWith,
    OpNotEndsWith,
    OpContains,
    OpNotContains,
    FilterAll,
    FilterCustom,
    FilterBlanks,
    FilterNonBlanks,
    BuilderAnd,
    BuilderOr,
    BuilderNotAnd,
    BuilderNotOr,
    BuilderRoot,
    BuilderAddCondition,
    BuilderAddGroup,
    BuilderRemoveRow,
    BuilderClearAll,
    BuilderHint,
    BuilderGroupHint,
    BuilderRootCaption,
    BuilderEmptyValue,
    BuilderCannotCreate,
    CustomFilterCaption,
    CustomFilterInvalidValue,
    CustomFilterUse,
    CustomFilterSingleChar,
    CustomFilterAnyChars,
    CustomFilterAnd,
    CustomFilterOr,
    CustomFilterShowRows,
    BuilderCaption,
    BuilderDefaultFileName,
    BuilderOpenHint,
    BuilderSaveHint,
    BuilderSaveAs,
    BuilderOpen,
    BuilderApply,
    ButtonOk,
    ButtonCancel,
    BuilderFileFilter,
    AlignCenter,
    AlignLeft,
    Alignment,
    AlignRight,
    SummaryAverage,
    BestFit,
    BestFitAll,
    SummaryCount,
    FieldChooser,
    GroupByBox,
    GroupByThisField,
    SummaryMax,
    SummaryMin,
    SummaryNone,
    HideColumn,
    Footer,
    GroupFooters,
    SortAscending,
    SortDescending,
    SummarySum,
    // Our own entry: the header menu offers a way back to the table's order.
    ClearSorting,
    // Our own messages about filter files ("%1": the line, the column or the reason).
    FilterFileNotAFilter,
    FilterFileNewer,
    FilterFileDamaged,
    FilterFileUnknownColumn,
    FilterFileIo,
    // Our own: why a sum or average shows "###".
    SummaryOutOfRange,
};

// From then on every grid shows the new text.
void SetGridText(GridText id, const QString& text);
QString GetGridText(GridText id);

// The program's own texts for every grid: Russian.
void SetRussianGridTexts();

// ---- column filters ---------------------------------------------------------

// The operators a column filter offers, in the order the custom filter lists them.
QVector<GridFilterOp> GridFilterOps();
QString GridFilterOpText(GridFilterOp op);

}  // namespace platform
