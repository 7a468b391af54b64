/*
 * Keeps the saved connections in a list widget while the dialog lives: the constructor fills it
 * through FormCreate, the handlers edit it, and the destructor writes it back through FormDestroy.
 * An entry is text whose part before the first blank is its key, and the find and replace helpers
 * compare that key alone. A typed address joins the list after a ping and a protocol read, while
 * scan results wait in a second list until they are taken over. ScanHandle marks a running scan
 * and ties the scan button, the timer and the destructor together.
 */
#include "settings/fConnectParams.h"

#include <QAction>
#include <QFont>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <exception>

#include "actions/uDeviceAction.h"
#include "core/Codepage.h"
#include "core/uParams.h"
#include "core/uTr.h"
#include "device/uScanDevices.h"
#include "platform/Dialogs.h"
#include "platform/IpAddressEdit.h"
#include "qz_vostrel.h"

// For "HOST (123)" the blank is at 4, so the key is "HOST". A device whose text after the blank
// has changed therefore still matches its old entry.
QString ConnectionKey(const QString& entry) {
    const int blank = entry.indexOf(QLatin1Char(' '));
    return blank < 0 ? entry : entry.left(blank);
}

int FindConnection(const QStringList& entries, const QString& key) {
    for (int i = 0; i < entries.size(); ++i)
        if (ConnectionKey(entries[i]) == key) return i;
    return -1;
}

// Keeping the position on a replace leaves the order of the other entries alone.
void AddOrReplaceConnection(QStringList& entries, const QString& entry) {
    const int i = FindConnection(entries, ConnectionKey(entry));
    if (i >= 0)
        entries[i] = entry;
    else
        entries.append(entry);
}

TypedDeviceInfo ReadTypedDevice(const QString& address, int port) {
    TypedDeviceInfo info;
    // The library copies the factory number without a terminator.
    char serial[32] = {};
    // The record only points at the local buffer, so the serial must be turned into a string
    // before this function returns.
    InfoRecord record{};
    record.serial = serial;
    const QByteArray host = platform::ToAnsi(address);
    DeviceHandle h = qz_vostrel_open(host.constData(), static_cast<uint16_t>(port));
    // The result of opening is asked from the handle. The read runs only when that is 0, so
    // info.code keeps the first failure.
    info.code = qz_vostrel_getlasterror(h);
    if (info.code == 0) info.code = qz_vostrel_read_info(h, &record);
    qz_vostrel_close(h);
    // The zeroed buffer supplies the missing terminator, and the length is capped at 31 in case
    // all 32 bytes are filled. The blank before the bracket is what lets ConnectionKey get the
    // address back.
    if (info.code == 0)
        info.entry = address + QStringLiteral(" (") +
                     platform::FromAnsi(QByteArray(serial, static_cast<int>(qstrnlen(serial, sizeof serial - 1)))) +
                     QStringLiteral(")");
    return info;
}

namespace {

QPushButton* NewButton(QWidget* parent, const char* text, int left, int top, int width, int height) {
    auto* b = new QPushButton(Tr(text), parent);
    b->setGeometry(left, top, width, height);
    // In a QDialog a push button is auto-default unless told otherwise, and Enter in the address
    // field would press one.
    b->setAutoDefault(false);
    return b;
}

}  // namespace

TFmConnectParams::TFmConnectParams(QWidget* owner) : QDialog(owner) {
    setWindowTitle(Tr("Настройка подключения"));
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    setFixedSize(426, 347);

    uiAddrList = new QListWidget(this);
    uiAddrList->setGeometry(8, 8, 193, 319);
    uiAddrList->setSelectionMode(QAbstractItemView::SingleSelection);
    uiAddrList->setContextMenuPolicy(Qt::CustomContextMenu);

    uiAddrEdit = new platform::IpAddressEdit(this);
    uiAddrEdit->setGeometry(215, 8, 161, 21);

    uiNewAddrBtn = NewButton(this, "Добавить", 215, 39, 75, 21);

    uiWifiAddrList = new QListWidget(this);
    uiWifiAddrList->setGeometry(215, 66, 193, 201);

    uiAddWifiBtn = NewButton(this, "Добавить", 215, 273, 75, 25);
    uiWifiScanBtn = NewButton(this, "Поиск (WiFi)", 319, 273, 89, 25);

    uiProgressBar = new QProgressBar(this);
    uiProgressBar->setGeometry(284, 310, 124, 17);
    uiProgressBar->setTextVisible(false);
    uiProgressBar->hide();

    uiAddrMenu = new QMenu(this);
    pmDeleteAddr = uiAddrMenu->addAction(Tr("Удалить"), this, &TFmConnectParams::pmDeleteAddrClick);
    pmDeleteAll = uiAddrMenu->addAction(Tr("Удалить все"), this, &TFmConnectParams::pmDeleteAllClick);
    connect(uiAddrList, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { uiAddrMenu->popup(uiAddrList->viewport()->mapToGlobal(pos)); });

    Timer1 = new QTimer(this);
    Timer1->setInterval(DiscoveryStep);

    connect(uiNewAddrBtn, &QPushButton::clicked, this, &TFmConnectParams::uiNewAddrBtnClick);
    connect(uiAddWifiBtn, &QPushButton::clicked, this, &TFmConnectParams::uiAddWifiBtnClick);
    connect(uiWifiScanBtn, &QPushButton::clicked, this, &TFmConnectParams::uiWifiScanBtnClick);
    connect(Timer1, &QTimer::timeout, this, &TFmConnectParams::Timer1Timer);

    // Comes last because loading fills uiAddrList, which must exist by then.
    FormCreate();
}

// The child widgets are deleted later, by the base class destructor, so the list can still be read
// here for saving.
TFmConnectParams::~TFmConnectParams() { FormDestroy(); }

void TFmConnectParams::FormCreate() { LoadAddressList(); }

void TFmConnectParams::FormDestroy() {
    // A wait cut short frees its port for the next scan.
    Timer1->stop();
    if (ScanHandle) {
        qz_udp_close(ScanHandle);
        ScanHandle = nullptr;
    }
    try {
        SaveAddressList();
    } catch (const std::exception& e) {
        // No exception may leave a destructor; the refusal is shown instead.
        platform::Dialogs().ShowMessage(parentWidget(), QString::fromUtf8(e.what()));
    }
}

void TFmConnectParams::LoadAddressList() {
    QStringList entries;
    LoadConnections(entries);
    SetAddresses(entries);
}

void TFmConnectParams::SaveAddressList() { SaveConnections(Addresses()); }

QStringList TFmConnectParams::Addresses() const {
    QStringList out;
    for (int i = 0; i < uiAddrList->count(); ++i) out.append(uiAddrList->item(i)->text());
    return out;
}

QStringList TFmConnectParams::WifiAddresses() const {
    QStringList out;
    for (int i = 0; i < uiWifiAddrList->count(); ++i) out.append(uiWifiAddrList->item(i)->text());
    return out;
}

void TFmConnectParams::SetAddresses(const QStringList& entries) {
    uiAddrList->clear();
    uiAddrList->addItems(entries);
}

void TFmConnectParams::AddOrReplaceAddress(const QString& entry) {
    // Addresses() lists the rows in order, so the index found is also the row in the widget.
    const int i = FindConnection(Addresses(), ConnectionKey(entry));
    if (i >= 0)
        uiAddrList->item(i)->setText(entry);
    else
        uiAddrList->addItem(entry);
}

void TFmConnectParams::uiNewAddrBtnClick() {
    const QString address = uiAddrEdit->text();
    // Only a whole address is tried: one with a part left out, or the empty
    // 0.0.0.0, reaches no terminal either.
    if (!platform::IsWholeIpAddress(address) || !PingHost(address)) {
        platform::Dialogs().ShowMessage(this, Tr(SPingFailed));
        return;
    }
    // A bare address has no blank and so is its own key. A known one is just selected, which
    // spares the protocol connection and avoids a second entry with the same key.
    const int known = FindConnection(Addresses(), address);
    if (known >= 0) {
        uiAddrList->setCurrentRow(known);
        return;
    }
    const TypedDeviceInfo info = ReadTypedDevice(address, DevicePort);
    if (info.code != 0) {
        platform::Dialogs().ShowMessage(this, FormatCode(SConnectError, info.code));
        return;
    }
    uiAddrList->addItem(info.entry);
}

void TFmConnectParams::uiWifiScanBtnClick() {
    // One scan at a time: its endpoint holds the discovery port until the wait ends.
    if (ScanHandle) return;
    uiProgressBar->setRange(0, DiscoveryWait);
    uiProgressBar->setValue(0);
    ScanHandle = StartDeviceScan();
    // Without a handle neither the bar nor the timer starts, and the next click may try again.
    if (!ScanHandle) return;
    uiProgressBar->show();
    ScanTimeLeft = DiscoveryWait;
    Timer1->start(DiscoveryStep);
}

// Each tick takes 200 ms off the 5000 ms wait. Ticks 1 to 24 move the bar, up to 4800, and tick 25
// brings the rest to 0 and collects the results.
void TFmConnectParams::Timer1Timer() {
    if (!ScanHandle) {
        Timer1->stop();
        return;
    }
    ScanTimeLeft -= DiscoveryStep;
    if (ScanTimeLeft > 0) {
        uiProgressBar->setValue(uiProgressBar->value() + DiscoveryStep);
        return;
    }
    // Stopped before the results are collected, so no further tick can arrive for this scan.
    Timer1->stop();
    uiProgressBar->hide();
    QStringList results;
    FinishDeviceScan(ScanHandle, results);
    // Clearing the handle lets uiWifiScanBtnClick start another scan and keeps FormDestroy from
    // closing this one.
    ScanHandle = nullptr;
    uiWifiAddrList->clear();
    uiWifiAddrList->addItems(results);
}

void TFmConnectParams::uiAddWifiBtnClick() {
    // Takes over the whole result list, whatever is selected in it. Entries already saved under
    // the same key are overwritten in their rows.
    for (const QString& entry : WifiAddresses()) AddOrReplaceAddress(entry);
}

void TFmConnectParams::pmDeleteAddrClick() {
    const QList<QListWidgetItem*> selected = uiAddrList->selectedItems();
    if (selected.isEmpty()) return;
    // Deleting a QListWidgetItem also takes it out of its list. Single selection means there is no
    // second item to handle.
    delete selected.first();
}

void TFmConnectParams::pmDeleteAllClick() { uiAddrList->clear(); }
