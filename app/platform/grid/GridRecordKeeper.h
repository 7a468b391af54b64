#pragma once
// The record the user leaves, in one place. A record the user edits, and a
// new row, stay in sight while the user is on them: the filter keeps showing
// them and the group they move to opens. During a mouse gesture (from a press to the end of its click
// or double-click) no row moves at all: a value stored then leaves its record
// where it stands, and a record the press leaves waits, so every press of the
// gesture lands on the record under the mouse. Once the user has left the
// record (moved to another one by the keys, or clicked another one and the
// gesture is over) it takes its sorted, filtered and grouped place, and a new
// row left with nothing stored in it goes. Rows that change around the user
// (grouping on or off, a filter change, a sort, rows removed) are not the user
// leaving a record.
#include <QObject>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QTimer>

#include <functional>

class QSortFilterProxyModel;

namespace platform {

class GridGroupModel;

class GridRecordKeeper {
public:
    // What the keeper asks of the grid. Records are indexes of the records' model.
    class Host {
    public:
        virtual ~Host() = default;
        // Shows this record whatever the filter says and opens its groups (invalid: none).
        virtual void KeepRecord(const QModelIndex& record) = 0;
        // Rows stop moving when a value changes (true), or take their places
        // again with the current record kept and in sight (false). Asked
        // again, rows held stay held and rows that move stay so.
        virtual void HoldRows(bool hold) = 0;
        // Removes a new row that holds nothing.
        virtual void DropRow(const QModelIndex& record) = 0;
    };

    explicit GridRecordKeeper(Host& host) : FHost(host) {}

    // ---- the triggers
    // A mouse button went down on the grid, or a press elsewhere took the focus from its editor.
    void Press();
    // The click or double-click of the press is over.
    void ClickOver();
    // The user is on this record now: moved there by the keys, a press or a command.
    void MoveTo(const QModelIndex& record);
    // A value is about to be stored into this record (the current one).
    void Edit(const QModelIndex& record);
    // A value was stored into this record: a new row is a record from now on.
    void Filled(const QModelIndex& record);
    // A new row was appended (an empty new row before it has given way:
    // DropNewRow); it stays in sight until the user leaves it.
    void Appended(const QModelIndex& record);
    // The empty new row goes: the user takes it back (Escape with nothing
    // typed), a command reads the table (a check, a save, an upload: it is no
    // record), or another row is about to be appended.
    void DropNewRow();
    // The filter changed: its conditions apply to every row, the edited one too.
    void FilterChanged();
    // Grouping went on or off, or the groups changed: the edited record's group stays open.
    void Regrouped();
    // The records' model was reset or replaced: nothing is kept.
    void Reset();

    // ---- the state
    QModelIndex Kept() const { return FKept; }
    QModelIndex NewRow() const { return FNew; }
    bool IsNewRow(const QModelIndex& record) const { return SameRecord(record, FNew); }
    bool InGesture() const { return FGesture; }

    static bool SameRecord(const QModelIndex& a, const QModelIndex& b);

private:
    // This record stays in sight (KeepRecord) until the user leaves it.
    void Keep(const QModelIndex& record);
    // The user's record is FCurrent: the kept record and the new row the user is not on go.
    void Leave();
    void DropNew();

    Host& FHost;
    QPersistentModelIndex FKept;     // the record the user edited, or the new row
    QPersistentModelIndex FNew;      // a record appended that holds nothing stored yet
    QPersistentModelIndex FCurrent;  // the record the user is on
    bool FGesture = false;           // a press and its click or double-click under way
};

// The rows held still, and what that changed, in one place: the sort proxy's
// dynamic sorting and filtering switched off (its own setting remembered) and
// the group model's hold on. Both get their settings back on release and when
// the hold goes. The sort proxy belongs to the grid's owner, who may delete it
// first (it is passed over then) or keep it after the grid has gone; the group
// model is the grid's own child and outlives the hold.
class GridRowHold {
public:
    GridRowHold() = default;
    ~GridRowHold();
    GridRowHold(const GridRowHold&) = delete;
    GridRowHold& operator=(const GridRowHold&) = delete;

    // Holds the rows of these models (either may be null); a hold under way stays as it is.
    void Hold(QSortFilterProxyModel* sorter, GridGroupModel* groups);
    // Gives back what the hold changed; tells whether rows were held.
    bool Release();

private:
    QPointer<QSortFilterProxyModel> FSorter;  // the grid's owner's: it may go first
    GridGroupModel* FGroups = nullptr;        // the grid's own child: it goes after the hold
    bool FSorterDynamic = true;               // the sort proxy's own setting before the hold
    bool FHolding = false;
};

// Tells when a click or double-click is over: the double-click interval after
// the last release, or as soon as a key is typed after it (no double-click
// comes then). It follows the mouse application-wide, since the press that
// starts a gesture may land anywhere: on the grid, or on a button that takes
// the focus from the grid's editor.
class GridClickWatch : public QObject {
public:
    GridClickWatch(QObject* parent, std::function<void()> over);
    // A press began a gesture (its button is down).
    void Start();
    // The click is over now: a command that reads the rows cannot wait for it.
    void Finish();
    bool Active() const { return FActive; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> FOver;
    QTimer FTimer;
    bool FActive = false;
    bool FDown = false;  // a button of the gesture is down
};

}  // namespace platform
