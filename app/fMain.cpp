/*
 * Runs the utility's main window, where goods are edited in a grid, kept in CSV files and
 * exchanged with a terminal. Rows live in dsMemTable; dsDataSource filters and sorts them for
 * uiView, so a grid position must be mapped back to a table row before the table is touched. A
 * transfer moves rows through FGoodsBuffer as fixed-size records whose text pointers own memory,
 * so that buffer has to be emptied record by record. An upload validates, packs and then runs a
 * progress window; a download runs the window and then unpacks. Several settings commands read the
 * terminal first and open their window only when that read succeeded.
 */
#include "fMain.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSortFilterProxyModel>
#include <QStatusBar>
#include <QVBoxLayout>

#include <cstring>
#include <exception>
#include <memory>

#include "Vostrel_types.h"
#include "actions/uDeviceAction.h"
#include "core/Codepage.h"
#include "core/uGoodsCsv.h"
#include "core/uParams.h"
#include "core/uTr.h"
#include "core/uWholeFile.h"
#include "device/uScanDevices.h"
#include "device/uTransferThread.h"
#include "device/uVostrelWrappers.h"
#include "dialogs/fAbout.h"
#include "dialogs/fMacros.h"
#include "dialogs/fProgress.h"
#include "journals/fShiftLog.h"
#include "platform/Dialogs.h"
#include "platform/grid/GridView.h"
#include "settings/fConnectParams.h"
#include "settings/fDepts.h"
#include "settings/fLimits.h"
#include "settings/fNetConfig.h"
#include "settings/fOFDParams.h"
#include "settings/fPositions.h"
#include "settings/fTaxes.h"
#include "settings/fText.h"
#include "settings/fUsers.h"
#include "wizard/fValidation.h"

const char* const VersionFormat = "Vostrel Utility v%u.%u.%u";

namespace {

const char* const SCsvFilter = "Файлы CSV (*.csv)|*.csv|Все файлы (*.*)|*.*";

using platform::Dialogs;

// The status panel's texts after a transfer: stopped by the user, failed with
// its code, done.
struct TransferTexts {
    const char* aborted;
    // Carries a %1 marker, which TransferOutcome fills with the result code; the other two texts
    // are shown as they stand.
    const char* failed;
    const char* done;
};
const TransferTexts SReadTexts = {"Загрузка данных прервана пользователем", "Ошибка %1 при загрузке данных",
                                  "Загрузка данных завершена"};
const TransferTexts SWriteTexts = {"Выгрузка данных прервана пользователем", "Ошибка %1 при выгрузке данных",
                                   "Выгрузка данных завершена"};

// QString::arg replaces every occurrence of the lowest-numbered marker, so the first argument
// fills %1 and the second fills both places of %2.
const char* const SRowsLeftOut =
    "Не выгружено строк: %1. Терминал хранит не более %2 товаров, поэтому строки таблицы после %2-й не "
    "выгружены и на терминале их нет.";

// The abort flag is tested first, so a transfer the user stopped is reported as stopped even when
// FResult is nonzero as well. A result of 0 without an abort counts as done.
QString TransferOutcome(const TFmProgress& progress, const TransferTexts& texts) {
    if (progress.FAbort) return Tr(texts.aborted);
    if (progress.FResult != 0) return Tr(texts.failed).arg(progress.FResult);
    return Tr(texts.done);
}

// A settings window over the records its launcher has read.
template <typename Form, typename... Data>
void ShowSettings(QWidget* parent, const Data&... data) {
    // The form lives on the stack and exec() blocks until it closes, so records passed by
    // reference from the caller's locals outlive the window.
    Form form(parent);
    form.SetData(data...);
    form.exec();
}

// The VALID bit each visible column answers for.
int ColumnBit(int field) {
    switch (field) {
    case FieldIntcode: return ValidIntcodeBit;
    case FieldName: return ValidNameBit;
    case FieldBarcode: return ValidBarcodeBit;
    case FieldDept: return ValidDeptBit;
    case FieldPrice: return ValidPriceBit;
    // Columns without a bit get 0, which the grid's error rule takes as "nothing to mark".
    default: return 0;
    }
}

}  // namespace

// The arguments are unsigned to match the %u markers; the result is "Vostrel Utility v3.0.34".
QString FormatVersion() { return QString::asprintf(VersionFormat, 3u, 0u, 34u); }

TFmMain::TFmMain(QWidget* owner) : QMainWindow(owner) {
    // A first title only: FormCreate replaces it through ShowDeviceCaption before the constructor
    // ends.
    setWindowTitle(QStringLiteral("Vostrel Utility 2"));
    resize(617, 480);
    FormCreate();
}

TFmMain::~TFmMain() {
    // The grid's cell rules call back into this window, so the grid goes while
    // the window is still whole, not with the base class's children.
    delete uiView;
    uiView = nullptr;
    FormDestroy();
}

// The order matters. Device settings are loaded before the caption shows them, dsMemTable exists
// before CreateGrid makes it the filter's source, CacheColumns needs the filter that CreateGrid
// builds, and BuildConnectMenu fills the menu that CreateMenu adds.
void TFmMain::FormCreate() {
    LoadDeviceParams();

    dsMemTable = new GoodsTableModel(this);
    dsMemTable->Clear();
    connect(dsMemTable, &GoodsTableModel::EntryRefused, this,
            [this](const QString& message) { Dialogs().ShowMessage(this, message); });

    LocalizeGrid();

    // Room for 2000 whole records. AddZeroRecord takes the first place in an upload, which leaves
    // 1999 for goods.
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
    EmptyGoodsBuffer();  // records a stopped upload left behind own their texts
    qz_buf_close(FGoodsBuffer);
    FGoodsBuffer = nullptr;
    qz_buf_close(FDumpBuffer);
    FDumpBuffer = nullptr;
    FAddresses.clear();
}

// Builds the chain dsMemTable, filter, uiView. Sorting and filtering change just the two upper
// layers, so the row numbers of the table stay put while the grid is rearranged.
void TFmMain::CreateGrid() {
    auto* client = new QWidget(this);
    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    uiInfoPanel = new QLabel(client);
    uiInfoPanel->setFixedHeight(41);
    uiInfoPanel->setAlignment(Qt::AlignCenter);
    layout->addWidget(uiInfoPanel);

    auto* filter = new platform::GridFilterModel(this);
    // The filter knows the number columns before the table has a row.
    filter->SetColumnType(FieldDept, platform::GridColumnType::Number);
    filter->SetColumnType(FieldPrice, platform::GridColumnType::Number);
    // The same object as filter, held under its base type; DisplayRows casts it back when it needs
    // the hidden rows.
    dsDataSource = filter;
    dsDataSource->setSourceModel(dsMemTable);
    // Sorting compares the values the model gives for GoodsSortRole instead of the displayed text,
    // which is Qt's default.
    dsDataSource->setSortRole(GoodsSortRole);

    uiView = new platform::GridView(client);
    uiView->setModel(dsDataSource);
    uiView->SetFeatures(platform::GridView::Grouping | platform::GridView::Footers);
    // Prices hold four decimals and show two: their sums and averages count
    // them as held and round once, to the two shown.
    platform::GridSummaryFormat price;
    price.precision = 4;
    price.decimals = 2;
    uiView->SetSummaryFormat(FieldPrice, price);
    uiView->SetInternalColumn(FieldValid);
    uiView->SetCodeColumn(FieldIntcode);
    uiView->SetCodeColumn(FieldBarcode);
    uiView->SetColumnWeights({60, 250, 110, 55, 90, 0});
    // The index arrives in the grid's own numbering and is mapped twice, by DataIndex to the
    // filter and by mapToSource to the table, because the fault masks are stored by table row.
    // Columns without a bit are answered before any mapping.
    uiView->SetCellErrorRule([this](const QModelIndex& index) {
        const int bit = ColumnBit(index.column());
        if (bit == 0) return false;
        const int record = dsDataSource->mapToSource(uiView->DataIndex(index)).row();
        return !IsCellValid(record, bit);
    });
    uiView->SetAppendRow([this] { return dsMemTable->AppendRow(); });
    layout->addWidget(uiView);
    setCentralWidget(client);

    uiTableMenu = new QMenu(this);
    pmAppend = uiTableMenu->addAction(Tr("Добавить"), this, &TFmMain::pmAppendClick);
    pmDelete = uiTableMenu->addAction(Tr("Удалить"), this, &TFmMain::pmDeleteClick);
    pmDeleteAll = uiTableMenu->addAction(Tr("Удалить все"), this, &TFmMain::pmDeleteAllClick);
    uiTableMenu->addSeparator();
    pmValidate = uiTableMenu->addAction(Tr("Проверить"), this, &TFmMain::pmValidateClick);
    // With this policy Qt emits customContextMenuRequested instead of handling the menu itself.
    // For a scrolling view the position is relative to the viewport, so the viewport must do the
    // mapping to the screen.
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
    // Stays empty here; BuildConnectMenu fills it, and refills it whenever the saved devices may
    // have changed.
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
}

// Finds columns by field name and stores -1 for a missing one. PackGoodsRow then leaves that field
// of the record zero, and a missing VALID column makes IsCellValid accept every cell.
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

// The grid layer's texts in Russian, process-wide, set before any grid is shown.
void TFmMain::LocalizeGrid() { platform::SetRussianGridTexts(); }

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
    // Clearing deletes the actions the menu owns, and their connections go with them, so no lambda
    // below is left holding a pointer to a dead item.
    cmConnect->clear();
    for (const QString& entry : FAddresses) {
        // A literal "&" must not turn into an accelerator.
        QString caption = entry;
        caption.replace(QLatin1Char('&'), QLatin1String("&&"));
        QAction* item = cmConnect->addAction(caption);
        // The untouched entry travels with the action, because the caption may differ from it:
        // "A&B" is captioned "A&&B". OnConnect reads this data, not the caption.
        item->setData(entry);
        connect(item, &QAction::triggered, this, [this, item] { OnConnect(item); });
    }
}

void TFmMain::OnConnect(QAction* item) {
    const QString entry = item->data().toString();
    // The address is the part before the first blank: "kassa1 Front desk" gives "kassa1". An entry
    // without a blank is taken whole.
    const int blank = entry.indexOf(QLatin1Char(' '));
    const QString previous = DeviceAddress;
    // SaveDeviceParams takes no argument, so the new address has to be in place before the call;
    // the previous one is kept to undo the change if saving throws.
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
    // The ping comes after the choice was saved and captioned. A device that does not answer
    // brings a message, but it stays the current one.
    if (PingHost(DeviceAddress))
        uiInfoPanel->setText(Tr("Устройство ") + entry + Tr(" подключено"));
    else
        Dialogs().ShowMessage(this, Tr(SPingFailed));
}

// ---- goods table -----------------------------------------------------------

QVector<int> TFmMain::DisplayRows() const {
    // The result holds dsMemTable row numbers, ready for Row(). With five rows, 1 and 3 hidden by
    // the filter and the others shown as 4, 0, 2, it is 4, 0, 2, 1, 3.
    QVector<int> rows;
    rows.reserve(dsMemTable->rowCount());
    // Grouped rows in the order of their groups, collapsed groups included.
    for (int i : uiView->DisplayDataRows()) rows.append(dsDataSource->mapToSource(dsDataSource->index(i, 0)).row());
    // Rows a column filter hides still belong to the table: an upload erases the
    // terminal's goods first and a save replaces the file, so they follow the shown ones.
    if (auto* filter = qobject_cast<platform::GridFilterModel*>(dsDataSource)) rows += filter->HiddenSourceRows();
    return rows;
}

// Goes through the whole table instead of stopping at the first fault, stores each row's mask
// where IsCellValid reads it for the colouring, and returns true when no mask has a bit set. An
// empty table passes.
bool TFmMain::ValidateAll() {
    uiView->SettleRows();
    QVector<int> faulty;
    for (int r = 0; r < dsMemTable->rowCount(); ++r) {
        const int mask = ValidateGoodsRow(dsMemTable->Row(r));
        dsMemTable->SetValid(r, mask);
        if (mask != 0) faulty.append(r);
    }
    dsMemTable->RefreshAll();
    // A new row or a faulty one that the filter hides could be neither seen nor edited.
    uiView->ShowRecords(faulty);
    return faulty.isEmpty();
}

bool TFmMain::IsValidBarcode(const QString& text) { return IsValidBarcodeText(text); }

bool TFmMain::IsCellValid(int record, int bit) const {
    // An index that maps to no table row arrives as record -1 and counts as valid, so nothing is
    // marked for it.
    if (FColValid < 0 || record < 0 || record >= dsMemTable->rowCount()) return true;
    // A mask of 0 means no known fault. With the name and price bits set, those two cells are
    // marked while the bar code of the same row is not.
    const int valid = dsMemTable->Row(record).valid;
    return valid == 0 || (valid & bit) == 0;
}

void TFmMain::pmAppendClick() {
    const QModelIndex added = uiView->AppendRow();
    // The index from AppendRow is not one of the view's displayed positions, so ViewIndex converts
    // it before it becomes the current cell; the internal code is the column chosen for it.
    const QModelIndex shown = uiView->ViewIndex(added.siblingAtColumn(FieldIntcode));
    uiView->setCurrentIndex(shown);
    uiView->scrollTo(shown);
}

void TFmMain::pmDeleteClick() {
    // Selected rows are filter rows; they are turned into table rows here, before the question is
    // asked.
    QVector<int> rows;
    for (int dataRow : uiView->SelectedDataRows())
        rows.append(dsDataSource->mapToSource(dsDataSource->index(dataRow, 0)).row());
    if (rows.isEmpty()) return;
    if (Dialogs().Ask(this, Tr("Подтвердите удаление"), Tr("Удалить из таблицы"),
                      QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel) != QMessageBox::Yes)
        return;
    // The whole list goes in one call. Removing rows one at a time from here would shift the
    // numbers of those still waiting in the list.
    uiView->RemoveRecords(rows);
}

void TFmMain::pmDeleteAllClick() {
    if (Dialogs().Ask(this, Tr("Подтвердите удаление всех записей из таблицы"), Tr("Удалить все записи"),
                      QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel) != QMessageBox::Yes)
        return;
    // Clears the table model itself, so rows hidden by the filter go too. FFileName is kept, and a
    // later save goes to the same file.
    dsMemTable->Clear();
}

void TFmMain::pmValidateClick() {
    if (!ValidateAll()) Dialogs().ShowMessage(this, Tr("Есть ошибки"));
}

// ---- goods CSV file --------------------------------------------------------

void TFmMain::SaveToCsv(const QString& fileName) {
    // Saving does not validate, so a table with faulty rows can be saved and corrected later.
    // Hidden rows are written too, after the shown ones.
    uiView->SettleRows();
    QVector<GoodsRow> rows;
    for (int r : DisplayRows()) rows.append(dsMemTable->Row(r));
    QString error;
    if (!SaveGoodsCsv(fileName, rows, error)) {
        Dialogs().ShowMessage(this, error);
        return;
    }
    // Reached after a successful write only: when saving under a new name fails, the earlier name
    // stays the target of the next save.
    FFileName = fileName;
    ShowFileCaption();
}

void TFmMain::LoadFromCsv(const QString& fileName) {
    // A missing file ends the load without a message.
    if (!QFileInfo::exists(fileName)) return;
    // The file is read into a local list first, so a failed load leaves both the table and the
    // current file name as they were.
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
    // FFileName is set by a successful load or save. A download from the terminal does not change
    // it, so saving afterwards writes the downloaded goods to the last file used.
    if (FFileName.isEmpty())
        SaveFileAs();
    else
        SaveToCsv(FFileName);
}

void TFmMain::cmSaveFileAsClick() { SaveFileAs(); }

void TFmMain::SaveFileAs() {
    platform::FileDialogOptions options;
    options.defaultSuffix = QStringLiteral("csv");
    options.filter = Tr(SCsvFilter);
    options.fileName = FFileName;
    const QString fileName = Dialogs().SaveFileName(this, options);
    if (!fileName.isEmpty()) SaveToCsv(fileName);
}

// ---- goods transfers and the memory dump -------------------------------------

namespace {

constexpr int GoodsChunk = 10;  // goods records per library call
constexpr int DumpChunk = 4;    // memory blocks per library call
// Counted in characters before the conversion; in a single-byte code page the copy takes at most
// 2048 bytes with its terminator.
constexpr int MaxRecordText = 2047;

const char* const SDumpFilter = "Файлы bin (*.bin)|*.bin|Все файлы (*.*)|*.*";
const char* const SDumpWriteError = "Не удалось записать файл %1";

// A new NUL-terminated ANSI copy of a cell text; the goods buffer's record owns it.
char* CopyRecordText(const QString& text) {
    const QByteArray bytes = platform::ToAnsi(text.left(MaxRecordText));
    char* copy = AllocGoodsString(static_cast<size_t>(bytes.size()) + 1);
    // The last byte is not written here, so the terminator relies on AllocGoodsString handing out
    // zeroed memory.
    std::memcpy(copy, bytes.constData(), static_cast<size_t>(bytes.size()));
    return copy;
}

}  // namespace

void TFmMain::EmptyGoodsBuffer() {
    GoodsRecord record;
    // A record in the buffer is plain bytes with pointers inside. Discarding the bytes alone would
    // lose those pointers, so the records are taken out one by one and their texts freed.
    while (qz_buf_get(FGoodsBuffer, reinterpret_cast<uint8_t*>(&record), sizeof record, 1) == sizeof record)
        FreeGoodsStrings(record);
    // The loop ends at the first short read; any rest smaller than a record is dropped so that the
    // next one starts on a record boundary.
    qz_buf_discard(FGoodsBuffer, qz_buf_getused(FGoodsBuffer));
}

// Rebuilds the buffer from nothing and returns its size in bytes, not records. Three rows give
// four records, the zero record included, and FRecordCount ends at 4.
int TFmMain::PackGoods() {
    FRecordCount = 0;
    EmptyGoodsBuffer();
    AddZeroRecord();
    for (int row : DisplayRows()) PackGoodsRow(row);
    return static_cast<int>(qz_buf_getused(FGoodsBuffer));
}

// The record is all zeros: number 0, which UnpackGoods skips, and null text pointers, so there is
// nothing in it to free. Setting the count to 1 gives the first goods row the number 1.
void TFmMain::AddZeroRecord() {
    GoodsRecord zero;
    std::memset(&zero, 0, sizeof zero);
    qz_buf_add(FGoodsBuffer, reinterpret_cast<const uint8_t*>(&zero), sizeof zero);
    FRecordCount = 1;
}

void TFmMain::PackGoodsRow(int row) {
    const GoodsRow& values = dsMemTable->Row(row);
    GoodsRecord record;
    std::memset(&record, 0, sizeof record);
    // The count before this row is its number, so a record's number equals its place in the
    // buffer, with the zero record at 0.
    record.number = static_cast<int16_t>(FRecordCount & 0xFFFF);
    // The codes as the check judged them: a blank around a bar code would be
    // packed as a digit, and one around an internal code stored with it.
    if (FColIntcode != -1 && !values.intcode.isEmpty()) record.intcode = CopyRecordText(TrimControl(values.intcode));
    // The name travels with its blanks, unlike the two codes. An empty text leaves the pointer
    // null from the memset.
    if (FColName != -1 && !values.name.isEmpty()) record.name = CopyRecordText(values.name);
    if (FColBarcode != -1 && !values.barcode.isEmpty()) record.barcode = CopyRecordText(TrimControl(values.barcode));
    // A department left blank stays 0. The record has one byte for it, so the value must lie in 0
    // to 255.
    if (FColDept != -1 && values.dept) record.dept = static_cast<uint8_t>(*values.dept);
    // The price the user sees in the cell, not the four decimals behind it.
    if (FColPrice != -1 && values.price) record.price = UploadPrice(*values.price);
    // A full buffer takes nothing: the row does not travel.
    if (qz_buf_getfree(FGoodsBuffer) < sizeof record ||
        qz_buf_add(FGoodsBuffer, reinterpret_cast<const uint8_t*>(&record), sizeof record) != sizeof record)
        FreeGoodsStrings(record);
    // Counts the row even when the buffer refused it, which lets cmUploadClick work out the
    // difference. With 2005 rows the count ends at 2006 against 2000 records in the buffer, so 6
    // rows are left out.
    ++FRecordCount;
}

void TFmMain::UnpackGoods() {
    // Rows are gathered here and then replace the whole table; nothing is merged with what was
    // there before.
    QVector<GoodsRow> rows;
    GoodsRecord record;
    while (qz_buf_get(FGoodsBuffer, reinterpret_cast<uint8_t*>(&record), sizeof record, 1) == sizeof record) {
        // Records numbered 0 or -1 give no row, but their texts are still freed below.
        if (record.number != 0 && record.number != -1) AppendGoodsRow(record, rows);
        // The texts may go only now, after AppendGoodsRow has converted them. The record was taken
        // out of the buffer, so nothing else would free them.
        FreeGoodsStrings(record);
    }
    dsMemTable->SetRows(std::move(rows));  // one reset of the grid
}

void TFmMain::AppendGoodsRow(const GoodsRecord& record, QVector<GoodsRow>& rows) {
    GoodsRow row;
    row.intcode = platform::FromAnsi(record.intcode);
    row.name = platform::FromAnsi(record.name);
    row.barcode = platform::FromAnsi(record.barcode);
    // The record cannot express a missing department, so 0 comes back as a value and not as a
    // blank cell.
    row.dept = record.dept;
    // The terminal's 1/10000 units, so a price read as 12.3449999... shows 12.345.
    row.price = HeldPrice(record.price);
    rows.append(std::move(row));
}

void TFmMain::SaveDumpAs() {
    platform::FileDialogOptions options;
    options.defaultSuffix = QStringLiteral("bin");
    options.filter = Tr(SDumpFilter);
    const QString fileName = Dialogs().SaveFileName(this, options);
    if (!fileName.isEmpty()) SaveDump(fileName);
}

void TFmMain::SaveDump(const QString& fileName) {
    // Sized to exactly what the dump buffer holds and left uninitialized, because the read below
    // fills it.
    QByteArray bytes(static_cast<qsizetype>(qz_buf_getused(FDumpBuffer)), Qt::Uninitialized);
    qz_buf_get(FDumpBuffer, reinterpret_cast<uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size()), 1);
    if (!WriteWholeFile(fileName, bytes))
        Dialogs().ShowMessage(this, Tr(SDumpWriteError).arg(QDir::toNativeSeparators(fileName)));
}

void TFmMain::cmDownloadClick() {
    // Frees what an earlier, stopped upload may have left, which would otherwise be unpacked as if
    // it had been downloaded.
    EmptyGoodsBuffer();
    auto progress = std::make_unique<TFmProgress>(this);
    progress->StartImport(DeviceAddress, static_cast<uint16_t>(DevicePort), FGoodsBuffer, GoodsChunk);
    progress->exec();
    // What arrived before a stop or an error is still unpacked and replaces the table. When
    // nothing arrived, the table stays as it was.
    if (qz_buf_getused(FGoodsBuffer) > 0) UnpackGoods();
    uiInfoPanel->setText(TransferOutcome(*progress, SReadTexts));
}

void TFmMain::cmUploadClick() {
    // Faulty rows stop the upload before anything is packed or sent; ValidateAll has by then
    // marked them and made them visible.
    if (!ValidateAll()) {
        Dialogs().ShowMessage(this, Tr("Есть ошибки!"));
        return;
    }
    PackGoods();
    // The rows the buffer had no room for: the terminal holds 1999 goods.
    const int leftOut = FRecordCount - static_cast<int>(qz_buf_getused(FGoodsBuffer) / sizeof(GoodsRecord));
    // The rows left out were worked out before the export starts, because the export takes records
    // from the buffer and the difference would no longer be true.
    auto progress = std::make_unique<TFmProgress>(this);
    progress->StartExport(DeviceAddress, static_cast<uint16_t>(DevicePort), FGoodsBuffer, GoodsChunk);
    progress->exec();
    uiInfoPanel->setText(TransferOutcome(*progress, SWriteTexts));
    // Told only after a completed upload; after a stop or an error the panel's text is the whole
    // report.
    if (leftOut > 0 && !progress->FAbort && progress->FResult == 0)
        Dialogs().ShowMessage(this, Tr(SRowsLeftOut).arg(leftOut).arg(MaxGoodsRecords - 1));
}

void TFmMain::cmDumpClick() {
    // Dump bytes own no memory, so a plain discard is enough here, unlike for the goods buffer.
    qz_buf_discard(FDumpBuffer, qz_buf_getused(FDumpBuffer));
    auto progress = std::make_unique<TFmProgress>(this);
    progress->StartDump(DeviceAddress, static_cast<uint16_t>(DevicePort), FDumpBuffer, DumpChunk);
    progress->exec();
    // A dump cut short is also offered for saving, with as many bytes as were received.
    if (qz_buf_getused(FDumpBuffer) > 0) SaveDumpAs();
    uiInfoPanel->setText(TransferOutcome(*progress, SReadTexts));
}

// ---- settings windows and other commands ------------------------------------

void TFmMain::cmUsersClick() {
    // The window reads the terminal itself and opens even when that read failed.
    TFmUsers form(this);
    form.LoadFromDevice();
    form.exec();
}
void TFmMain::cmDeptsClick() {
    // The window reads the terminal itself and opens whatever that read gave.
    TFmDepts form(this);
    form.LoadFromDevice();
    form.exec();
}
void TFmMain::cmPositionsClick() {
    VostrelPositionList positions(PositionCount);
    if (ReadPositions(positions.Items)) ShowSettings<TFmPositions>(this, positions.Items);
}

bool TFmMain::ReadPositions(_VostrelPosition* positions) {
    // The action lives only as long as this read and is gone before the settings window opens. The
    // other Read methods here follow the same pattern.
    DeviceAction action(this);
    if (!action.Connected()) return false;
    return action.Loaded(qz_vostrel_read_positions(action.Handle(), positions));
}
void TFmMain::cmTaxesClick() {
    // Starts null because the size is known only once the terminal is connected; it is
    // dereferenced only after ReadTaxes returned true.
    std::unique_ptr<VostrelTaxList> taxes;
    if (ReadTaxes(taxes)) ShowSettings<TFmTaxes>(this, taxes->Items);
}

bool TFmMain::ReadTaxes(std::unique_ptr<VostrelTaxList>& taxes) {
    DeviceAction action(this);
    if (!action.Connected()) return false;
    return action.Loaded(ReadTaxTable(action.Handle(), taxes));
}
void TFmMain::cmTextsClick() {
    OrgTexts texts;
    if (!ReadTexts(texts)) return;
    // This form takes its texts through FillControls and not SetData, so ShowSettings cannot open
    // it.
    TFmText form(this);
    form.FillControls(texts.inn, texts.name, texts.address, texts.header, texts.footer);
    form.exec();
}

bool TFmMain::ReadTexts(OrgTexts& texts) {
    DeviceAction action(this);
    if (!action.Connected()) return false;
    return action.Loaded(ReadOrgTexts(action.Handle(), texts));
}
void TFmMain::cmLimitsClick() {
    LimitsRecord limits{};
    VostrelDeptList depts(DeptRecordCount);
    if (ReadLimits(limits, depts.Items)) ShowSettings<TFmLimits>(this, limits, depts.Items);
}

bool TFmMain::ReadLimits(LimitsRecord& limits, _VostrelDept* depts) {
    DeviceAction action(this);
    if (!action.Connected()) return false;
    // Both reads share one connection, and the second is tried only if the first succeeded. The
    // window opens when limits and departments have both been read.
    if (!action.Loaded(qz_vostrel_read_limits(action.Handle(), &limits))) return false;
    return action.Loaded(qz_vostrel_read_depts(action.Handle(), depts));
}
void TFmMain::cmNetworkClick() {
    NetworkRecord network{};
    if (ReadNetwork(network)) ShowSettings<TFmNetConfig>(this, network);
}

bool TFmMain::ReadNetwork(NetworkRecord& network) {
    DeviceAction action(this);
    if (!action.Connected()) return false;
    return action.Loaded(qz_vostrel_read_network(action.Handle(), &network));
}
void TFmMain::cmOFDClick() {
    VostrelOFDItem ofd;
    if (ReadOfd(ofd.Item)) ShowSettings<TFmOFDParams>(this, ofd.Item);
}

bool TFmMain::ReadOfd(_VostrelOFD& ofd) {
    DeviceAction action(this);
    if (!action.Connected()) return false;
    return action.Loaded(qz_vostrel_read_ofd(action.Handle(), &ofd));
}
void TFmMain::cmShiftLogClick() {
    // The window reads the summaries itself and opens whatever that read gave.
    TFmShiftLog form(this);
    form.LoadFromDevice();
    form.exec();
}
void TFmMain::cmAboutClick() {
    TFmAboutBox box(this);
    box.SetVersion(FormatVersion());
    box.exec();
}

void TFmMain::cmMacrosClick() {
    TFmMacros form(this);
    form.exec();
}

void TFmMain::cmParamsClick() { EditConnectParams(); }

void TFmMain::EditConnectParams() {
    // The connection settings window saves its list when it closes; the menu
    // then follows the file.
    {
        // The inner block destroys the form before the menu is rebuilt, so whatever it does on
        // closing comes first.
        TFmConnectParams form(this);
        form.exec();
    }
    BuildConnectMenu();
}

void TFmMain::cmValidationClick() {
    // Serves as the text first shown in the input box and then receives the answer. Cancelling
    // ends the command, and so does a different code, without a message.
    QString code = QStringLiteral("0000");
    if (!Dialogs().InputQuery(this, Tr("Режим проверки ККТ"), Tr("Введите код доступа:"), code)) return;
    if (code == LoadCheckModeCode()) RunCheckWizard();
}

void TFmMain::RunCheckWizard() {
    TFmValidation wizard(this);
    wizard.exec();
}
