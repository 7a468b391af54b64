#pragma once
// The main window: the goods table in a grid, the status panel, the main menu
// with every command of the program, the two transfer buffers and the list of
// saved devices behind "Подключить...".
#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

#include "Vostrel_types.h"
#include "core/uGoodsTable.h"
#include "device/uVostrelWrappers.h"
#include "qzutils.h"

class QAction;
class QLabel;
class QMenu;
class QSortFilterProxyModel;
namespace platform {
class GridView;
}

// The program's version text, always formatted with 3, 0 and 34.
extern const char* const VersionFormat;
QString FormatVersion();

// Up to 2000 goods travel; the buffer holds whole records of this build.
constexpr int MaxGoodsRecords = 2000;
constexpr uint32_t DumpBufferSize = 1048576;

class TFmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TFmMain(QWidget* owner = nullptr);
    ~TFmMain() override;

    // Goods table: the whole-table check, the bar code rule and the cell colouring.
    bool ValidateAll();
    static bool IsValidBarcode(const QString& text);
    bool IsCellValid(int record, int bit) const;

    // Goods CSV file.
    void SaveToCsv(const QString& fileName);
    void LoadFromCsv(const QString& fileName);
    void ShowFileCaption();
    void ShowDeviceCaption();

    // The connect menu and the choice of a saved device.
    void BuildConnectMenu();
    void OnConnect(QAction* item);

    // Every table row (model indexes): the shown rows in the grid's display
    // order, then the rows the grid's filter hides, in table order.
    QVector<int> DisplayRows() const;

    // Goods records between the table and the goods buffer, and the memory dump.
    int PackGoods();
    void AddZeroRecord();
    void PackGoodsRow(int row);
    void UnpackGoods();
    void AppendGoodsRow(const GoodsRecord& record, QVector<GoodsRow>& rows);
    // Takes every record out of the goods buffer and frees its texts.
    void EmptyGoodsBuffer();
    void SaveDumpAs();
    void SaveDump(const QString& fileName);

    // Components.
    QLabel* uiInfoPanel = nullptr;
    platform::GridView* uiView = nullptr;
    QLabel* uiStatusPanel = nullptr;
    GoodsTableModel* dsMemTable = nullptr;
    QSortFilterProxyModel* dsDataSource = nullptr;
    QMenu* uiTableMenu = nullptr;
    QMenu* cmConnect = nullptr;
    QMenu* cmGoods = nullptr;
    QMenu* cmExtra = nullptr;
    QMenu* cmLogs = nullptr;
    QMenu* cmService = nullptr;
    QMenu* cmHelp = nullptr;
    QAction* cmOpenFile = nullptr;
    QAction* cmSaveFile = nullptr;
    QAction* cmSaveFileAs = nullptr;
    QAction* cmDownload = nullptr;
    QAction* cmUpload = nullptr;
    QAction* cmUsers = nullptr;
    QAction* cmDepts = nullptr;
    QAction* cmPositions = nullptr;
    QAction* cmTaxes = nullptr;
    QAction* cmTexts = nullptr;
    QAction* cmLimits = nullptr;
    QAction* cmNetwork = nullptr;
    QAction* cmOFD = nullptr;
    QAction* cmParams = nullptr;
    QAction* cmShiftLog = nullptr;
    QAction* cmValidation = nullptr;
    QAction* cmDump = nullptr;
    QAction* cmAbout = nullptr;
    QAction* pmAppend = nullptr;
    QAction* pmDelete = nullptr;
    QAction* pmDeleteAll = nullptr;
    QAction* pmValidate = nullptr;

    QString FFileName;
    BufferHandle FGoodsBuffer = nullptr;
    BufferHandle FDumpBuffer = nullptr;
    int FColIntcode = -1;
    int FColName = -1;
    int FColBarcode = -1;
    int FColDept = -1;
    int FColPrice = -1;
    int FColValid = -1;
    int FRecordCount = 0;
    QStringList FAddresses;

    // Reads of the settings commands, each one connection; false after its message.
    bool ReadLimits(LimitsRecord& limits, _VostrelDept* depts);
    bool ReadPositions(_VostrelPosition* positions);
    // Sized by the terminal's tax count, at least five records.
    bool ReadTaxes(std::unique_ptr<VostrelTaxList>& taxes);
    bool ReadNetwork(NetworkRecord& network);
    bool ReadOfd(_VostrelOFD& ofd);
    bool ReadTexts(struct OrgTexts& texts);

public slots:
    // Номенклатура
    void cmOpenFileClick();
    void cmSaveFileClick();
    void cmSaveFileAsClick();
    void cmDownloadClick();
    void cmUploadClick();
    // Дополнительно
    void cmUsersClick();
    void cmDeptsClick();
    void cmPositionsClick();
    void cmTaxesClick();
    void cmTextsClick();
    void cmLimitsClick();
    void cmNetworkClick();
    void cmOFDClick();
    // Настройки, Журналы, Сервис, Справка
    void cmParamsClick();
    void cmShiftLogClick();
    void cmValidationClick();
    void cmDumpClick();
    void cmAboutClick();
    // The key-macro window; no menu item offers it in this build.
    void cmMacrosClick();
    // Popup menu of the grid
    void pmAppendClick();
    void pmDeleteClick();
    void pmDeleteAllClick();
    void pmValidateClick();

protected:
    // The check wizard, opened by the check-mode gate.
    virtual void RunCheckWizard();
    // The connection settings window; the connect menu is rebuilt afterwards.
    virtual void EditConnectParams();
    void SaveFileAs();
    void LocalizeGrid();

private:
    void FormCreate();
    void FormDestroy();
    void CreateMenu();
    void CreateGrid();
    void CacheColumns();
};
