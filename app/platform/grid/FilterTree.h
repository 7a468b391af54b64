#pragma once
// The data rules of a grid's filter, free of widgets: column conditions, the
// filter tree (groups joined by AND, OR, NOT AND, NOT OR over conditions of
// column, operator and values), its compilation into a row predicate, its
// text for the filter bar, and the filter file (.flt) it is saved to.
// The column filters of the drop-downs are conditions of the same tree.
#include <QByteArray>
#include <QCollator>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>

namespace platform {

enum class GridFilterOp {
    Equals,
    NotEquals,
    Less,
    LessEqual,
    Greater,
    GreaterEqual,
    Like,
    NotLike,
    Blank,
    NotBlank,
    BeginsWith,
    NotBeginsWith,
    EndsWith,
    NotEndsWith,
    Contains,
    NotContains,
    // The filter builder's own operators.
    Between,
    NotBetween,
    In,
    NotIn,
    Yesterday,
    Today,
    Tomorrow,
    LastWeek,
    LastMonth,
    LastYear,
    ThisWeek,
    ThisMonth,
    ThisYear,
    NextWeek,
    NextMonth,
    NextYear,
};

struct GridCondition {
    GridFilterOp op = GridFilterOp::Equals;
    QString value;
};

// One or two conditions on a column, joined by "and" or "or".
struct GridColumnFilter {
    QVector<GridCondition> conditions;
    bool orJoin = false;
};

// Tells whether a cell passes a condition. cell is the cell's shown text;
// sortValue its value for ordering (numbers compare as numbers).
bool GridConditionMatches(const GridCondition& condition, const QString& cell, const QVariant& sortValue);
bool GridFilterMatches(const GridColumnFilter& filter, const QString& cell, const QVariant& sortValue);

// A number typed in the program's locale or with a "." or "," as its decimal point.
bool ParseGridNumber(const QString& text, double& out);

// Negative, zero or positive as text a orders before, with or after b: the
// Russian alphabet's order whatever the letters' case ("ё" as "е", told apart
// only between otherwise equal words); texts equal but for case keep one
// fixed order, capitals first.
int CompareGridTexts(const QString& a, const QString& b);
// The collation CompareGridTexts starts from (its sort keys order texts alike, ties aside).
const QCollator& GridTextCollator();

// ---- the filter tree ------------------------------------------------------------

// What a column holds, as far as its filter is concerned.
enum class GridColumnType { Text, Number, Date };

// How many values an operator takes: 0, 1, 2 (between) or -1 (in: a list of one or more).
int GridFilterOpArity(GridFilterOp op);
// The operators the filter builder offers for a column of this type, in list order.
QVector<GridFilterOp> GridBuilderOps(GridColumnType type);
// The operator's word in filter files ("equals", "notbetween", "lastweek", ...).
QString GridFilterOpKeyword(GridFilterOp op);

enum class GridFilterGroup { And, Or, NotAnd, NotOr };

// A group (with its children) or a condition. The root of a filter is a group.
struct GridFilterNode {
    bool isGroup = false;
    GridFilterGroup group = GridFilterGroup::And;
    QVector<GridFilterNode> children;
    int column = -1;
    GridFilterOp op = GridFilterOp::Equals;
    QStringList values;

    static GridFilterNode Group(GridFilterGroup kind, QVector<GridFilterNode> children = {});
    static GridFilterNode Condition(int column, GridFilterOp op, QStringList values = {});
    // True when no condition lies anywhere below.
    bool IsEmpty() const;
    bool operator==(const GridFilterNode& other) const;
    bool operator!=(const GridFilterNode& other) const { return !(*this == other); }
};

// What a predicate reads of a row: a cell's shown text (empty when it has no
// value) and its value for ordering.
class GridFilterRow {
public:
    virtual ~GridFilterRow() = default;
    virtual QString Text(int column) const = 0;
    virtual QVariant Value(int column) const = 0;
};

using GridRowPredicate = std::function<bool(const GridFilterRow&)>;

// Why a filter could not be built: the condition's column and the value that
// does not convert to the column's type.
struct GridFilterFault {
    int column = -1;
    QString value;
};

// Compiles a filter into a row predicate. Empty groups impose nothing. Fails
// (leaving `out` alone) when a value does not convert to its column's type or
// an operator gets the wrong number of values. Date operators count from `today`;
// weeks start on Monday.
bool CompileGridFilter(const GridFilterNode& root, const std::function<GridColumnType(int)>& typeOf, const QDate& today,
                       GridRowPredicate& out, GridFilterFault* fault = nullptr);

// The filter as one line of text, e.g. «Наименование начинается с 'Хл' и (Отдел равно 1 или Отдел равно 2)».
QString GridFilterText(const GridFilterNode& root, const std::function<QString(int)>& columnName,
                       const std::function<GridColumnType(int)>& typeOf);

// The values of an "in" condition as one line of text: separated by commas; a
// value with a comma, a quote or blanks at its ends is put in double quotes,
// a quote inside them doubled.
QStringList SplitGridValueList(const QString& text);
QString JoinGridValueList(const QStringList& values);

// ---- column filters inside the tree ---------------------------------------------------

// The column's filter is its entry in the root's AND group: one condition on the
// column, or a group of conditions on the column alone.
void SetTreeColumnFilter(GridFilterNode& root, int column, const GridColumnFilter& filter);
void ClearTreeColumnFilter(GridFilterNode& root, int column);
GridColumnFilter TreeColumnFilter(const GridFilterNode& root, int column);
// True when any condition of the tree is on the column.
bool TreeMentionsColumn(const GridFilterNode& root, int column);

// ---- filter files ----------------------------------------------------------------

enum class GridFilterFileError {
    None,
    NotAFilter,     // not a filter file at all (another file, another program's filter)
    NewerVersion,   // a filter file of a version this program does not read
    Damaged,        // a filter file whose text is broken
    UnknownColumn,  // a column this grid does not have
    Io,             // the file could not be read or written
};

struct GridFilterFileResult {
    GridFilterFileError error = GridFilterFileError::None;
    int line = 0;    // the line at fault (1-based), 0 when none
    QString detail;  // the unknown column, the system's reason
    bool ok() const { return error == GridFilterFileError::None; }
};

// The filter file's text; columns are named by their captions.
QByteArray WriteGridFilter(const GridFilterNode& root, const std::function<QString(int)>& columnName);
// Reads a filter file's text; columnOf gives a caption's column (-1: none).
// On failure `out` is left alone.
GridFilterFileResult ReadGridFilter(const QByteArray& text, const std::function<int(const QString&)>& columnOf,
                                    GridFilterNode& out);
// The whole file is written or, on failure, the old one stays.
GridFilterFileResult SaveGridFilterFile(const QString& path, const QByteArray& text);
GridFilterFileResult LoadGridFilterFile(const QString& path, QByteArray& text);

}  // namespace platform
