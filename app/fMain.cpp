#include "fMain.h"

#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSortFilterProxyModel>
#include <QStatusBar>
#include <QVBoxLayout>

#include <exception>

#include "platform/Dialogs.h"
#include "platform/GridView.h"
#include "uGoodsCsv.h"
#include "uParams.h"
#include "uScanDevices.h"
#include "Vostrel_types.h"

const char* const VersionFormat = "Vostrel Utility v%u.%u.%u";
const char* const SPingFailed = "Ошибка подключения!";

namespace {

const char* const SCsvFilter = "Файлы CSV (*.csv)|*.csv|Все файлы (*.*)|*.*";

using platform::Dialogs;

QString Tr(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// The VALID bit each visible column answers for.
int ColumnBit(int field) {
    switch (field) {
    case FieldIntcode: return ValidIntcodeBit;
    case FieldName: return ValidNameBit;
    case FieldBarcode: return ValidBarcodeBit;
    case FieldDept: return ValidDeptBit;
    case FieldPrice: return ValidPriceBit;
    default: return 0;
    }
}

}  // namespace

QString FormatVersion() {
    return QString::asprintf(VersionFormat, 3u, 0u, 34u);
}

TFmMain::TFmMain(QWidget* owner) : QMainWindow(owner) {
    setWindowTitle(QStringLiteral("Vostrel Utility 2"));
    resize(617, 480);
    FormCreate();
}

TFmMain::~TFmMain() {
    FormDestroy();
}

template <typename Fn>
void TFmMain::Guarded(Fn&& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        Dialogs().ShowMessage(this, QString::fromUtf8(e.what()));
    }
}

void TFmMain::FormCreate() {
    LoadDeviceParams();

    dsMemTable = new GoodsTableModel(this);
    dsMemTable->Clear();
    connect(dsMemTable, &GoodsTableModel::EntryRefused, this,
            [this](const QString& message) { Dialogs().ShowMessage(this, message); });

    LocalizeGrid();

    FGoodsBuffer = qz_buf_open(Bounded, static_cast<uint32_t>(MaxGoodsRecords * sizeof(GoodsRecord)));
    FDumpBuffer = qz_buf_open(Bounded, DumpBufferSize);

    CreateGrid();
    CreateMenu();
    CacheColumns();
    ShowDeviceCaption();
    FAddresses.clear();
    BuildConnectMenu();
}

void TFmMain::FormDestroy() {
    // Records a stopped upload left behind are the transfers' to release.
    qz_buf_close(FGoodsBuffer);
    FGoodsBuffer = nullptr;
    qz_buf_close(FDumpBuffer);
    FDumpBuffer = nullptr;
    FAddresses.clear();
}

void TFmMain::CreateGrid() {
    auto* client = new QWidget(this);
    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    uiInfoPanel = new QLabel(client);
    uiInfoPanel->setFixedHeight(41);
    uiInfoPanel->setAlignment(Qt::AlignCenter);
    layout->addWidget(uiInfoPanel);

    dsDataSource = new QSortFilterProxyModel(this);
    dsDataSource->setSourceModel(dsMemTable);
    dsDataSource->setSortRole(GoodsSortRole);

    uiView = new platform::GridView(client);
    uiView->setModel(dsDataSource);
    uiView->SetInternalColumn(FieldValid);
    uiView->SetColumnWeights({60, 250, 110, 55, 90, 0});
    uiView->SetCellErrorRule([this](const QModelIndex& index) {
        const int bit = ColumnBit(index.column());
        if (bit == 0) return false;
        const int record = dsDataSource->mapToSource(index).row();
        return !IsCellValid(record, bit);
    });
    connect(uiView, &platform::GridView::AppendRowRequested, this, &TFmMain::pmAppendClick);
    layout->addWidget(uiView);
    setCentralWidget(client);

    uiTableMenu = new QMenu(this);
    pmAppend = uiTableMenu->addAction(Tr("Добавить"), this, &TFmMain::pmAppendClick);
    pmDelete = uiTableMenu->addAction(Tr("Удалить"), this, &TFmMain::pmDeleteClick);
    pmDeleteAll = uiTableMenu->addAction(Tr("Удалить все"), this, &TFmMain::pmDeleteAllClick);
    uiTableMenu->addSeparator();
    pmValidate = uiTableMenu->addAction(Tr("Проверить"), this, &TFmMain::pmValidateClick);
    uiView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(uiView, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { uiTableMenu->popup(uiView->viewport()->mapToGlobal(pos)); });

    uiStatusPanel = new QLabel(this);
    uiStatusPanel->setFixedWidth(100);
    statusBar()->addWidget(uiStatusPanel);
    statusBar()->setSizeGripEnabled(true);
}

void TFmMain::CreateMenu() {
    QMenuBar* bar = menuBar();
    cmConnect = bar->addMenu(Tr("Подключить..."));

    cmGoods = bar->addMenu(Tr("Номенклатура"));
    cmOpenFile = cmGoods->addAction(Tr("Загрузить из файла"), this, &TFmMain::cmOpenFileClick);
    cmSaveFile = cmGoods->addAction(Tr("Сохранить"), this, &TFmMain::cmSaveFileClick);
    cmSaveFileAs = cmGoods->addAction(Tr("Сохранить как..."), this, &TFmMain::cmSaveFileAsClick);
    cmGoods->addSeparator();
    cmDownload = cmGoods->addAction(Tr("Загрузить из ККМ"), this, &TFmMain::cmDownloadClick);
    cmUpload = cmGoods->addAction(Tr("Выгрузить в ККМ"), this, &TFmMain::cmUploadClick);

    cmExtra = bar->addMenu(Tr("Дополнительно"));
    cmUsers = cmExtra->addAction(Tr("Кассиры"), this, &TFmMain::cmUsersClick);
    cmDepts = cmExtra->addAction(Tr("Отделы"), this, &TFmMain::cmDeptsClick);
    cmPositions = cmExtra->addAction(Tr("Должности"), this, &TFmMain::cmPositionsClick);
    cmTaxes = cmExtra->addAction(Tr("Налоги"), this, &TFmMain::cmTaxesClick);
    cmTexts = cmExtra->addAction(Tr("Тексты"), this, &TFmMain::cmTextsClick);
    cmLimits = cmExtra->addAction(Tr("Ограничения"), this, &TFmMain::cmLimitsClick);
    cmNetwork = cmExtra->addAction(Tr("Локальная сеть"), this, &TFmMain::cmNetworkClick);
    cmOFD = cmExtra->addAction(Tr("ОФД"), this, &TFmMain::cmOFDClick);
    // The taxes and network windows exist but are not offered to the user.
    cmTaxes->setVisible(false);
    cmNetwork->setVisible(false);

    cmParams = bar->addAction(Tr("Настройки"), this, &TFmMain::cmParamsClick);

    cmLogs = bar->addMenu(Tr("Журналы"));
    cmShiftLog = cmLogs->addAction(Tr("Смены"), this, &TFmMain::cmShiftLogClick);

    cmService = bar->addMenu(Tr("Сервис"));
    cmValidation = cmService->addAction(Tr("Проверка"), this, &TFmMain::cmValidationClick);
    cmDump = cmService->addAction(Tr("Отл. данные"), this, &TFmMain::cmDumpClick);

    cmHelp = bar->addMenu(Tr("Справка"));
    cmAbout = cmHelp->addAction(Tr("О программе"), this, &TFmMain::cmAboutClick);

    // Commands whose windows are not in the program yet stay greyed out;
    // each is enabled together with its window.
    for (QAction* pending : {cmUsers, cmDepts, cmPositions, cmTaxes, cmTexts, cmLimits, cmNetwork, cmOFD,
                             cmParams, cmShiftLog, cmAbout})
        pending->setEnabled(false);
}

void TFmMain::CacheColumns() {
    auto column = [this](const char* field) {
        for (int c = 0; c < dsDataSource->columnCount(); ++c)
            if (GoodsFieldName(c) == QLatin1String(field)) return c;
        return -1;
    };
    FColIntcode = column("INTCODE");
    FColName = column("NAME");
    FColBarcode = column("BARCODE");
    FColDept = column("DEPT");
    FColPrice = column("PRICE");
    FColValid = column("VALID");
}

void TFmMain::LocalizeGrid() {
    using platform::GridText;
    platform::SetGridText(GridText::NoDataToDisplay, Tr("Нет данных для показа"));
    platform::SetGridText(GridText::SortAscending, Tr("Сортировать по возрастанию"));
    platform::SetGridText(GridText::SortDescending, Tr("Сортировать по убыванию"));
    platform::SetGridText(GridText::ClearSorting, Tr("Отменить сортировку"));
    platform::SetGridText(GridText::HideColumn, Tr("Скрыть колонку"));
    platform::SetGridText(GridText::FieldChooser, Tr("Выбор полей"));
}

void TFmMain::ShowDeviceCaption() {
    setWindowTitle(FormatVersion() + QStringLiteral(" [ ") + DeviceAddress + QStringLiteral(" : ") +
                   QString::number(DevicePort) + QStringLiteral(" ]"));
}

void TFmMain::ShowFileCaption() {
    setWindowTitle(FormatVersion() + QStringLiteral(" [") + FFileName + QStringLiteral("]"));
}

// ---- saved devices -------------------------------------------------------

void TFmMain::BuildConnectMenu() {
    FAddresses.clear();
    LoadConnections(FAddresses);
    cmConnect->clear();
    for (const QString& entry : FAddresses) {
        // A literal "&" must not turn into an accelerator.
        QString caption = entry;
        caption.replace(QLatin1Char('&'), QLatin1String("&&"));
        QAction* item = cmConnect->addAction(caption);
        item->setData(entry);
        connect(item, &QAction::triggered, this, [this, item] { OnConnect(item); });
    }
}

void TFmMain::OnConnect(QAction* item) {
    const QString entry = item->data().toString();
    const int blank = entry.indexOf(QLatin1Char(' '));
    const QString previous = DeviceAddress;
    DeviceAddress = blank < 0 ? entry : entry.left(blank);
    try {
        SaveDeviceParams();
    } catch (const std::exception& e) {
        // The choice did not stick: the old device stays current.
        DeviceAddress = previous;
        Dialogs().ShowMessage(this, QString::fromUtf8(e.what()));
        return;
    }
    ShowDeviceCaption();
    if (PingHost(DeviceAddress))
        uiInfoPanel->setText(Tr("Устройство ") + entry + Tr(" подключено"));
    else
        Dialogs().ShowMessage(this, Tr(SPingFailed));
}

// ---- goods table -----------------------------------------------------------

QVector<int> TFmMain::DisplayRows() const {
    QVector<int> rows;
    rows.reserve(dsDataSource->rowCount());
    for (int i = 0; i < dsDataSource->rowCount(); ++i)
        rows.append(dsDataSource->mapToSource(dsDataSource->index(i, 0)).row());
    return rows;
}

bool TFmMain::ValidateAll() {
    bool allValid = true;
    for (int r = 0; r < dsMemTable->rowCount(); ++r) {
        const int mask = ValidateGoodsRow(dsMemTable->Row(r));
        dsMemTable->SetValid(r, mask);
        allValid = allValid && mask == 0;
    }
    dsMemTable->RefreshAll();
    return allValid;
}

bool TFmMain::IsValidBarcode(const QString& text) {
    return IsValidBarcodeText(text);
}

bool TFmMain::IsCellValid(int record, int bit) const {
    if (FColValid < 0 || record < 0 || record >= dsMemTable->rowCount()) return true;
    const int valid = dsMemTable->Row(record).valid;
    return valid == 0 || (valid & bit) == 0;
}

void TFmMain::pmAppendClick() {
    const int row = dsMemTable->AppendRow();
    const QModelIndex shown = dsDataSource->mapFromSource(dsMemTable->index(row, FieldIntcode));
    uiView->setCurrentIndex(shown);
    uiView->scrollTo(shown);
}

void TFmMain::pmDeleteClick() {
    QVector<int> rows;
    for (int viewRow : uiView->SelectedViewRows())
        rows.append(dsDataSource->mapToSource(dsDataSource->index(viewRow, 0)).row());
    if (rows.isEmpty()) return;
    if (Dialogs().Ask(this, Tr("Подтвердите удаление"), Tr("Удалить из таблицы"),
                      QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel) != QMessageBox::Yes)
        return;
    dsMemTable->RemoveRowsAt(rows);
}

void TFmMain::pmDeleteAllClick() {
    if (Dialogs().Ask(this, Tr("Подтвердите удаление всех записей из таблицы"), Tr("Удалить все записи"),
                      QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel) != QMessageBox::Yes)
        return;
    dsMemTable->Clear();
}

void TFmMain::pmValidateClick() {
    if (!ValidateAll()) Dialogs().ShowMessage(this, Tr("Есть ошибки"));
}

// ---- goods CSV file --------------------------------------------------------

void TFmMain::SaveToCsv(const QString& fileName) {
    QVector<GoodsRow> rows;
    for (int r : DisplayRows()) rows.append(dsMemTable->Row(r));
    QString error;
    if (!SaveGoodsCsv(fileName, rows, error)) {
        Dialogs().ShowMessage(this, error);
        return;
    }
    FFileName = fileName;
    ShowFileCaption();
}

void TFmMain::LoadFromCsv(const QString& fileName) {
    if (!QFileInfo::exists(fileName)) return;
    QVector<GoodsRow> rows;
    QString error;
    if (!LoadGoodsCsv(fileName, rows, error)) {
        Dialogs().ShowMessage(this, error);
        return;
    }
    dsMemTable->SetRows(std::move(rows));
    FFileName = fileName;
    ShowFileCaption();
}

void TFmMain::cmOpenFileClick() {
    platform::FileDialogOptions options;
    options.defaultSuffix = QStringLiteral("csv");
    options.filter = Tr(SCsvFilter);
    const QString fileName = Dialogs().OpenFileName(this, options);
    if (!fileName.isEmpty()) LoadFromCsv(fileName);
}

void TFmMain::cmSaveFileClick() {
    if (FFileName.isEmpty())
        SaveFileAs();
    else
        SaveToCsv(FFileName);
}

void TFmMain::cmSaveFileAsClick() {
    SaveFileAs();
}

void TFmMain::SaveFileAs() {
    platform::FileDialogOptions options;
    options.defaultSuffix = QStringLiteral("csv");
    options.filter = Tr(SCsvFilter);
    options.fileName = FFileName;
    const QString fileName = Dialogs().SaveFileName(this, options);
    if (!fileName.isEmpty()) SaveToCsv(fileName);
}

// ---- goods transfers and the memory dump -------------------------------------

void TFmMain::cmDownloadClick() {
    // Download of the goods from the terminal: arrives with the transfers.
}

void TFmMain::cmUploadClick() {
    // Upload of the goods to the terminal: arrives with the transfers.
}

void TFmMain::cmDumpClick() {
    // Memory dump to a file: arrives with the transfers.
}

// ---- settings windows and other commands ------------------------------------

void TFmMain::cmUsersClick() {}
void TFmMain::cmDeptsClick() {}
void TFmMain::cmPositionsClick() {}
void TFmMain::cmTaxesClick() {}
void TFmMain::cmTextsClick() {}
void TFmMain::cmLimitsClick() {}
void TFmMain::cmNetworkClick() {}
void TFmMain::cmOFDClick() {}
void TFmMain::cmShiftLogClick() {}
void TFmMain::cmAboutClick() {}

void TFmMain::cmParamsClick() {
    EditConnectParams();
}

void TFmMain::EditConnectParams() {
    // The connection settings window saves its list when it closes; the menu
    // then follows the file.
    BuildConnectMenu();
}

void TFmMain::cmValidationClick() {
    QString code = QStringLiteral("0000");
    if (!Dialogs().InputQuery(this, Tr("Режим проверки ККТ"), Tr("Введите код доступа:"), code)) return;
    if (code == LoadCheckModeCode()) RunCheckWizard();
}

void TFmMain::RunCheckWizard() {
    // The check wizard window plugs in here.
}
