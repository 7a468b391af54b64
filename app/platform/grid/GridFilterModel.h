#pragma once
// The sort/filter proxy under a grid: one filter tree over the source rows.
#include <QDate>
#include <QHash>
#include <QSortFilterProxyModel>
#include <QStringList>
#include <QVector>

#include <functional>

#include "platform/grid/FilterTree.h"

namespace platform {

// The sort/filter proxy of a grid with one filter tree: the column filters of
// the drop-downs and the custom filter are conditions of its root AND group,
// the filter builder edits the whole tree. A row is shown when it passes the
// tree. Rows it hides still belong to the table.
class GridFilterModel : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit GridFilterModel(QObject* parent = nullptr);

    // False, and nothing changes, when a value does not convert to its column's type.
    bool SetColumnFilter(int column, const GridColumnFilter& filter, GridFilterFault* fault = nullptr);
    void ClearColumnFilter(int column);
    // Drops the whole filter, builder conditions too, so every row shows.
    void ClearColumnFilters();
    // Whether any condition is on the column.
    bool HasColumnFilter(int column) const { return TreeMentionsColumn(FTree, column); }
    GridColumnFilter ColumnFilter(int column) const { return TreeColumnFilter(FTree, column); }

    // The whole filter; SetFilter fails like SetColumnFilter.
    const GridFilterNode& Filter() const { return FTree; }
    bool SetFilter(const GridFilterNode& root, GridFilterFault* fault = nullptr);
    bool HasFilter() const { return !FTree.IsEmpty(); }
    // A filter switched off is kept but hides nothing; a new filter switches it on.
    bool FilterEnabled() const { return FEnabled; }
    void SetFilterEnabled(bool enabled);
    // The filter as one line of text, with the columns' captions.
    QString FilterText() const;

    // A column's type: set, or else taken from the first value the source gives
    // for ordering (numbers, dates), else text.
    GridColumnType ColumnType(int column) const;
    void SetColumnType(int column, GridColumnType type);
    // The day the date operators count from (default: the clock's).
    void SetTodayFunction(std::function<QDate()> today) { FToday = std::move(today); }

    // The record the user is on after an edit to it, or a new row, stays
    // shown whatever the filter says (a hidden one comes into sight), until
    // the user moves to another record: then the filter applies to it again.
    // The pin is a row of the source; a new filter, the switch and a new
    // source drop it.
    void PinRow(const QModelIndex& sourceIndex);
    void UnpinRow();

    // The column's distinct non-empty shown texts over every row of the source, sorted.
    QStringList DistinctValues(int column) const;
    // Source rows the filters hide, in source order.
    QVector<int> HiddenSourceRows() const;

signals:
    // Any change of the filter, its conditions or its switch.
    void ColumnFiltersChanged();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    // Texts in the grid's alphabetical order (CompareGridTexts); numbers and dates by value.
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    bool Apply(const GridFilterNode& root, GridFilterFault* fault);
    bool Passes(int sourceRow, const QModelIndex& sourceParent) const;

    GridFilterNode FTree;
    GridRowPredicate FPredicate;
    bool FEnabled = true;
    QPersistentModelIndex FPinned;
    QHash<int, GridColumnType> FTypes;
    std::function<QDate()> FToday;
};

}  // namespace platform
