#pragma once
// "Настройка подключения": the list of saved devices behind the main window's
// "Подключить..." menu. A device is added by its typed address (checked with
// one echo and one protocol connection) or taken over from a UDP discovery
// scan. The list is read from config.ini on creation and written back when
// the window is destroyed.
#include <QDialog>
#include <QString>
#include <QStringList>

#include "qzip.h"

class QListWidget;
class QMenu;
class QAction;
class QProgressBar;
class QPushButton;
class QTimer;
namespace platform {
class IpAddressEdit;
}

// The text before the first blank, or the whole entry when it has none.
QString ConnectionKey(const QString& entry);
// Index of the first entry with the key (case-sensitive), -1 when none.
int FindConnection(const QStringList& entries, const QString& key);
// Replaces the first entry with the same key in place, or appends.
void AddOrReplaceConnection(QStringList& entries, const QString& entry);

// What a typed address gives: its entry "address (serial)" or the failing
// library code. Reads the terminal's factory number over one connection to
// address:port, closed on every path.
struct TypedDeviceInfo {
    int code = 0;  // 0: entry is valid
    QString entry;
};
TypedDeviceInfo ReadTypedDevice(const QString& address, int port);

// The discovery wait and its timer step, in milliseconds.
constexpr int DiscoveryWait = 5000;
constexpr int DiscoveryStep = 200;

class TFmConnectParams : public QDialog {
    Q_OBJECT
public:
    explicit TFmConnectParams(QWidget* owner);
    ~TFmConnectParams() override;

    // Replaces the entry with the same key in place, or appends it.
    void AddOrReplaceAddress(const QString& entry);
    // The entries of the saved list and of the discovery results.
    QStringList Addresses() const;
    QStringList WifiAddresses() const;

    QListWidget* uiAddrList = nullptr;
    platform::IpAddressEdit* uiAddrEdit = nullptr;
    QPushButton* uiNewAddrBtn = nullptr;
    QListWidget* uiWifiAddrList = nullptr;
    QPushButton* uiAddWifiBtn = nullptr;
    QPushButton* uiWifiScanBtn = nullptr;
    QProgressBar* uiProgressBar = nullptr;
    QMenu* uiAddrMenu = nullptr;
    QAction* pmDeleteAddr = nullptr;
    QAction* pmDeleteAll = nullptr;
    QTimer* Timer1 = nullptr;

    // The scan in progress (nullptr when none) and what is left of its wait.
    UdpHandle ScanHandle = nullptr;
    int ScanTimeLeft = 0;

public slots:
    void uiNewAddrBtnClick();
    void uiWifiScanBtnClick();
    void Timer1Timer();
    void uiAddWifiBtnClick();
    void pmDeleteAddrClick();
    void pmDeleteAllClick();

private:
    void FormCreate();
    void FormDestroy();
    void LoadAddressList();
    void SaveAddressList();
    void SetAddresses(const QStringList& entries);
};
