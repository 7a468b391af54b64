#include "platform/grid/GridRecordKeeper.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QSortFilterProxyModel>
#include <QStyleHints>

#include <utility>

#include "platform/grid/GridGrouping.h"

namespace platform {

bool GridRecordKeeper::SameRecord(const QModelIndex& a, const QModelIndex& b) {
    return a.isValid() && b.isValid() && a.model() == b.model() && a.row() == b.row() && a.parent() == b.parent();
}

void GridRecordKeeper::Press() { FGesture = true; }

void GridRecordKeeper::ClickOver() {
    if (!FGesture) return;
    FGesture = false;
    // What the gesture left goes first, so the rows take their places in one go.
    Leave();
    FHost.HoldRows(false);
}

void GridRecordKeeper::MoveTo(const QModelIndex& record) {
    FCurrent = record;
    // A press waits for its click or double-click to end.
    if (!FGesture) Leave();
}

void GridRecordKeeper::Edit(const QModelIndex& record) {
    if (FGesture) FHost.HoldRows(true);
    FCurrent = record;
    Keep(record);
}

void GridRecordKeeper::Keep(const QModelIndex& record) {
    if (SameRecord(record, FKept)) return;
    FKept = record;
    FHost.KeepRecord(record);
}

void GridRecordKeeper::Filled(const QModelIndex& record) {
    if (SameRecord(record, FNew)) FNew = QPersistentModelIndex();
}

void GridRecordKeeper::Appended(const QModelIndex& record) {
    DropNew();
    FNew = record;
    // The user goes on to it: it stays in sight as an edited record does.
    Keep(record);
}

void GridRecordKeeper::DropNewRow() { DropNew(); }

void GridRecordKeeper::FilterChanged() {
    if (!FKept.isValid()) return;
    FKept = QPersistentModelIndex();
    FHost.KeepRecord(QModelIndex());
}

void GridRecordKeeper::Regrouped() {
    if (FKept.isValid()) FHost.KeepRecord(FKept);
}

void GridRecordKeeper::Reset() {
    FHost.HoldRows(false);
    if (FKept.isValid()) FHost.KeepRecord(QModelIndex());
    FKept = FNew = FCurrent = QPersistentModelIndex();
}

void GridRecordKeeper::Leave() {
    if (FKept.isValid() && !SameRecord(FCurrent, FKept)) {
        FKept = QPersistentModelIndex();
        FHost.KeepRecord(QModelIndex());
    }
    if (FNew.isValid() && !SameRecord(FCurrent, FNew)) DropNew();
}

void GridRecordKeeper::DropNew() {
    const QPersistentModelIndex row = FNew;
    FNew = QPersistentModelIndex();
    if (!row.isValid()) return;
    // Kept in sight still when the user had not left it: it goes with its row.
    if (SameRecord(row, FKept)) FKept = QPersistentModelIndex();
    FHost.DropRow(row);
}

GridRowHold::~GridRowHold() { Release(); }

void GridRowHold::Hold(QSortFilterProxyModel* sorter, GridGroupModel* groups) {
    if (FHolding) return;
    FHolding = true;
    FSorter = sorter;
    FGroups = groups;
    // The sort proxy sorts and filters a changed row again only while it is dynamic.
    if (FSorter) {
        FSorterDynamic = FSorter->dynamicSortFilter();
        FSorter->setDynamicSortFilter(false);
    }
    if (FGroups) FGroups->HoldRows(true);
}

bool GridRowHold::Release() {
    if (!FHolding) return false;
    FHolding = false;
    const QPointer<QSortFilterProxyModel> sorter = std::exchange(FSorter, nullptr);
    GridGroupModel* const groups = std::exchange(FGroups, nullptr);
    if (sorter) sorter->setDynamicSortFilter(FSorterDynamic);
    if (groups) groups->HoldRows(false);
    return true;
}

GridClickWatch::GridClickWatch(QObject* parent, std::function<void()> over) : QObject(parent), FOver(std::move(over)) {
    FTimer.setSingleShot(true);
    connect(&FTimer, &QTimer::timeout, this, &GridClickWatch::Finish);
}

void GridClickWatch::Start() {
    FDown = true;
    FTimer.stop();
    if (FActive) return;
    FActive = true;
    QCoreApplication::instance()->installEventFilter(this);
}

bool GridClickWatch::eventFilter(QObject*, QEvent* event) {
    // Each event may pass here more than once (its window, then the widget): every step is idempotent.
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        FDown = true;
        FTimer.stop();
        break;
    case QEvent::MouseButtonRelease:
        FDown = false;
        FTimer.start(QGuiApplication::styleHints()->mouseDoubleClickInterval());
        break;
    case QEvent::KeyPress:
        // The key itself still meets the rows as the user sees them.
        if (!FDown) FTimer.start(0);
        break;
    default: break;
    }
    return false;
}

void GridClickWatch::Finish() {
    if (!FActive) return;
    FActive = false;
    FDown = false;
    FTimer.stop();
    QCoreApplication::instance()->removeEventFilter(this);
    FOver();
}

}  // namespace platform
