/*
 * Shows the terminal's position names as an editable one-column list and writes them back as a
 * full set. Row k stands for record k throughout, so the order of the rows is what ties a name to
 * its place in the terminal. A save takes the captions from the list, checks their length and
 * composes all PositionCount records from them.
 */
#include "settings/fPositions.h"

#include <QEvent>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>


#include "core/Codepage.h"
#include "core/uGoodsTable.h"
#include "core/uTr.h"
#include "device/uVostrelWrappers.h"
#include "platform/Layouts.h"
#include "qz_vostrel.h"

const char* const SPositionTooLong = "Длина наименования не должна превышать %d";

// Length is counted in ANSI bytes after trimming, in the same form ComposePositions stores. A name
// of exactly PositionNameMaxLength passes, and so does an empty one.
QString PositionsCheckMessage(const QStringList& captions) {
    for (const QString& caption : captions) {
        if (platform::ToAnsi(TrimControl(caption)).size() > PositionNameMaxLength)
            return QString::fromUtf8(SPositionTooLong)
                .replace(QStringLiteral("%d"), QString::number(PositionNameMaxLength));
    }
    return QString();
}

// `records` must have room for PositionCount entries. Each of them is written: missing captions
// become empty names, and surplus captions are ignored.
void ComposePositions(const QStringList& captions, _VostrelPosition* records) {
    for (int k = 0; k < PositionCount; ++k) {
        PutRecordText(records[k].name, k < captions.size() ? platform::ToAnsi(TrimControl(captions[k])) : QByteArray());
    }
}

TFmPositions::TFmPositions(QWidget* owner) : TSettingsWindow(owner) {
    setWindowTitle(Tr("Должности"));

    uiPositionList = new QTreeWidget(this);
    uiPositionList->setColumnCount(1);
    uiPositionList->setHeaderLabels({Tr("Наименование")});
    uiPositionList->setRootIsDecorated(false);
    uiPositionList->setUniformRowHeights(true);
    // The column width is set by uiPositionListResize; a stretching last section would override
    // it.
    uiPositionList->header()->setStretchLastSection(false);
    uiPositionList->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                    QAbstractItemView::SelectedClicked);
    // The client area follows every resize of the list, scroll bars included.
    uiPositionList->viewport()->installEventFilter(this);

    uiLoad = new QPushButton(Tr("Загрузить"), this);
    uiSave = new QPushButton(Tr("Выгрузить"), this);
    uiLoad->setAutoDefault(false);
    uiSave->setAutoDefault(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(uiPositionList, 1);
    layout->addLayout(platform::ButtonRow({uiLoad, uiSave}));

    connect(uiLoad, &QPushButton::clicked, this, &TFmPositions::uiLoadClick);
    connect(uiSave, &QPushButton::clicked, this, &TFmPositions::uiSaveClick);
    resize(300, 300);
}

// Only reacts to the event and then leaves the verdict to the base class, so the list still
// handles its own resize.
bool TFmPositions::eventFilter(QObject* watched, QEvent* event) {
    if (watched == uiPositionList->viewport() && event->type() == QEvent::Resize) uiPositionListResize();
    return QDialog::eventFilter(watched, event);
}

// Leaves 5 pixels free: a 300-pixel viewport gives a 295-pixel column, and one narrower than 5
// gives 0, not a negative width.
void TFmPositions::uiPositionListResize() {
    uiPositionList->setColumnWidth(0, qMax(0, uiPositionList->viewport()->width() - 5));
}

void TFmPositions::SetData(const _VostrelPosition* records) { FillControls(records); }

void TFmPositions::FillControls(const _VostrelPosition* records) {
    uiPositionList->clear();
    for (int k = 0; k < PositionCount; ++k) {
        // Passing the list as parent appends the item to it and hands over ownership, so clear()
        // above deletes the items of an earlier fill.
        auto* item = new QTreeWidgetItem(uiPositionList, {platform::FromAnsi(records[k].name)});
        // Items are not editable by default; without this flag the edit triggers set in the
        // constructor would do nothing.
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    }
}

QStringList TFmPositions::Captions() const {
    QStringList out;
    for (int k = 0; k < uiPositionList->topLevelItemCount(); ++k) out.append(uiPositionList->topLevelItem(k)->text(0));
    return out;
}

void TFmPositions::uiLoadClick() { LoadFromDevice(); }

void TFmPositions::uiSaveClick() {
    if (CheckValues()) SaveToDevice();
}

// The list is refilled only after a successful read, so a failed one keeps the user's edits.
void TFmPositions::LoadFromDevice() {
    VostrelPositionList positions(PositionCount);
    if (ReadFromDevice([&](DeviceHandle h) { return qz_vostrel_read_positions(h, positions.Items); }))
        FillControls(positions.Items);
}

bool TFmPositions::CheckValues() { return CheckPassed(PositionsCheckMessage(Captions())); }

void TFmPositions::SaveToDevice() {
    VostrelPositionList positions(PositionCount);
    // The captions are read again when the action runs, so the list must not change between
    // CheckValues and this point.
    WriteToDevice([&](DeviceHandle h) {
        ComposePositions(Captions(), positions.Items);
        return qz_vostrel_write_positions(h, positions.Items);
    });
}
