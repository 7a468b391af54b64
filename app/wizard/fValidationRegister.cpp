/*
 * Reads the terminal's registration records into a memory data set, shows them in a grid without
 * cell editing and writes one corrected record back. Data goes from the raw _VostrelFiscal array
 * through FillRows into memReg, and through RegViewModel to the grid; a correction goes the other
 * way, from RowRecord to the editor and through PutFiscalEntry into a new array. FRegActive is
 * true only between a successful read on entry and the exit, and a correction needs it. Next opens
 * only after the written records have been read back.
 */
#include "wizard/fValidationRegister.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

#include "actions/uDeviceAction.h"
#include "core/Codepage.h"
#include "core/uMemData.h"
#include "core/uTr.h"
#include "device/uVostrelWrappers.h"
#include "platform/grid/GridView.h"

namespace {

// FillRows puts this moment where a record's bytes give no date, and RowRecord uses it where the
// cell is unset.
QDateTime ZeroUtcDateTime() { return QDateTime(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC); }

// The closed flag shows as a check box: ticked for 1, clear for 0.
class RegViewModel : public QIdentityProxyModel {
public:
    RegViewModel(int closedColumn, QObject* parent) : QIdentityProxyModel(parent), FClosed(closedColumn) {}
    QVariant data(const QModelIndex& index, int role) const override {
        if (index.column() == FClosed) {
            // The number itself is needed here whatever role the view asks for, hence RawRole.
            const QVariant value = QIdentityProxyModel::data(index, MemDataSet::RawRole);
            // Without this the 0 or 1 would be painted beside the check box.
            if (role == Qt::DisplayRole) return QVariant();
            // A row with no CLOSED value, as an empty record has, falls through to the source
            // model instead of getting a clear box.
            if (role == Qt::CheckStateRole && value.isValid())
                return value.toLongLong() == 1 ? Qt::Checked : Qt::Unchecked;
        }
        return QIdentityProxyModel::data(index, role);
    }

private:
    int FClosed;
};

// Each shown column gets a share of the grid's width in proportion to what it
// must show, its caption or its widest value.
void FitColumnsToContents(platform::GridView* grid) {
    const QAbstractItemView* view = grid;  // its size hints are public there
    // Weights are proportions, not pixels: a caption 120 wide over values 80 wide gives 120, and a
    // hidden column gives 0.
    QVector<int> weights;
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        weights.append(grid->isColumnHidden(c)
                           ? 0
                           : qMax(grid->horizontalHeader()->sectionSizeHint(c), view->sizeHintForColumn(c)));
    grid->SetColumnWeights(weights);
}

}  // namespace

// Both limits are in local time and serve the editor; records read from the terminal are shown
// whatever their date.
QDateTime RegistrationMinDate() { return QDateTime(QDate(2016, 9, 1), QTime(0, 0)); }
QDateTime RegistrationMaxDate() { return QDateTime(QDate(2021, 9, 1), QTime(0, 0)); }

QString RecordTypeText(int opcode) {
    if (opcode == RegistrationRecordType) return Tr("Регистрация");
    if (opcode == EmptyRecordType) return Tr("<Пусто>");
    return Tr("Неизв.");
}

TValidationRegisterPage::TValidationRegisterPage(TFmValidation* wizard)
    : TValidationPage(wizard, Tr("Регистрационная информация"), SubtitleRed(), false) {
    QWidget* body = Body();
    // The order here is the column order of the grid. The code finds fields by name through
    // FieldIndex, so a field's position can change, but a renamed one must be changed at each use.
    QVector<MemField> fields{
        {QStringLiteral("ID"), MemFieldKind::Integer, QString(), 0, {}, {}},
        {QStringLiteral("OPCODE"), MemFieldKind::Integer, Tr("Тип записи"), 0, {}, {}},
        {QStringLiteral("REC_TYPE"),
         MemFieldKind::String,
         Tr("Тип записи"),
         0,
         {},
         [](const MemDataSet& set, int row) -> QVariant {
             // Derived from OPCODE, so FillRows sets only the number and the text follows it. A
             // row without an OPCODE gets no text.
             const QVariant opcode = set.Value(row, QStringLiteral("OPCODE"));
             return opcode.isValid() ? platform::ToAnsi(RecordTypeText(opcode.toInt())) : QVariant();
         }},
        {QStringLiteral("DATE_TIME"), MemFieldKind::DateTime, Tr("Дата"), 0, {}, {}},
        {QStringLiteral("KKTREG"), MemFieldKind::String, Tr("Рег. номер ККТ"), 0, {}, {}},
        {QStringLiteral("ORGINN"), MemFieldKind::String, Tr("ИНН организации"), 0, {}, {}},
        {QStringLiteral("FDREG"), MemFieldKind::String, Tr("Рег. номер ФН"), 0, {}, {}},
        {QStringLiteral("TAXCODES"), MemFieldKind::Integer, QString(), 0, {}, {}},
        {QStringLiteral("WORKMODE"), MemFieldKind::Integer, QString(), 0, {}, {}},
        {QStringLiteral("CLOSED"), MemFieldKind::Integer, Tr("Закрыто"), 0, {}, {}},
    };
    memReg = new MemDataSet(fields, this);
    auto* view = new RegViewModel(memReg->FieldIndex(QStringLiteral("CLOSED")), this);
    view->setSourceModel(memReg);

    uiRegisterView = new platform::GridView(body);
    uiRegisterView->setModel(view);
    // Hidden, but still held in memReg: RowRecord needs these values to hand the editor a complete
    // record.
    for (const char* hidden : {"ID", "OPCODE", "TAXCODES", "WORKMODE"})
        uiRegisterView->SetInternalColumn(memReg->FieldIndex(QString::fromLatin1(hidden)));
    for (const char* code : {"KKTREG", "ORGINN", "FDREG"})
        uiRegisterView->SetCodeColumn(memReg->FieldIndex(QString::fromLatin1(code)));
    uiRegisterView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    uiRegisterView->setSelectionBehavior(QAbstractItemView::SelectRows);
    uiRegisterView->setSelectionMode(QAbstractItemView::SingleSelection);
    uiRegisterView->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    uiRegisterView->horizontalHeader()->setContextMenuPolicy(Qt::NoContextMenu);
    uiRegisterView->verticalHeader()->hide();
    // The six shown columns share the page's width; nothing scrolls sideways.
    uiRegisterView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FitColumnsToContents(uiRegisterView);

    uiCorrectBtn = new QPushButton(Tr("Корректировать запись"), body);
    connect(uiCorrectBtn, &QPushButton::clicked, this, &TValidationRegisterPage::uiCorrectBtnClick);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(uiCorrectBtn);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(12, 8, 12, 4);
    layout->addWidget(uiRegisterView, 1);
    layout->addLayout(bottom);
}

void TValidationRegisterPage::FillRows(const _VostrelFiscal* records) {
    // Paired with EnableControls below; the continue in the loop skips only the rest of one
    // record, so the pair holds.
    memReg->DisableControls();
    memReg->Clear();
    for (int i = 0; i < FiscalRecordCount; ++i) {
        const _VostrelFiscal& r = records[i];
        const int row = memReg->Append();
        memReg->SetValue(row, QStringLiteral("ID"), i + 1);
        memReg->SetValue(row, QStringLiteral("OPCODE"), r.opcode);
        // The remaining fields stay unset, which leaves their cells blank and makes RowRecord fall
        // back to its defaults.
        if (r.opcode == EmptyRecordType) continue;
        const std::optional<QDateTime> moment = PackedDateTime(r.year, r.month, r.day, r.hour, r.minute);
        memReg->SetValue(row, QStringLiteral("DATE_TIME"), moment ? *moment : ZeroUtcDateTime());
        memReg->SetValue(row, QStringLiteral("KKTREG"), RecordText(r.kktReg));
        memReg->SetValue(row, QStringLiteral("ORGINN"), RecordText(r.orgInn));
        memReg->SetValue(row, QStringLiteral("FDREG"), RecordText(r.fdReg));
        memReg->SetValue(row, QStringLiteral("TAXCODES"), r.taxCodes);
        memReg->SetValue(row, QStringLiteral("WORKMODE"), r.workMode);
        memReg->SetValue(row, QStringLiteral("CLOSED"), r.closed);
    }
    memReg->EnableControls();
    // Measured again now that the rows are in; the constructor could fit only the captions.
    FitColumnsToContents(uiRegisterView);
    // Makes the first record current, so the correction button has a row to work on at once.
    uiRegisterView->setCurrentIndex(uiRegisterView->model()->index(0, memReg->FieldIndex(QStringLiteral("REC_TYPE"))));
}

void TValidationRegisterPage::uiRegisterPageEnterPage() {
    DeviceAction device(this);
    if (!Connected(device)) return;
    VostrelFiscalList records(FiscalRecordCount);
    // On failure FRegActive stays false, and uiCorrectBtnClick then returns before it touches the
    // data set.
    if (!Loaded(qz_vostrel_read_fiscal(device.Handle(), records.Items))) return;
    FRegActive = true;
    FillRows(records.Items);
}

void TValidationRegisterPage::uiRegisterPageExitPage() {
    if (!FRegActive) return;
    memReg->Clear();
    FRegActive = false;
}

// The reverse of FillRows: takes the row's fields back into the byte-sized form of a terminal
// record.
FiscalEntry TValidationRegisterPage::RowRecord(int row) const {
    FiscalEntry e;
    auto integer = [&](const char* field) {
        // An unset field converts to 0; the mask keeps the low byte.
        return static_cast<uint8_t>(memReg->Value(row, QString::fromLatin1(field)).toLongLong() & 0xFF);
    };
    e.opcode = integer("OPCODE");
    const QVariant stamp = memReg->Value(row, QStringLiteral("DATE_TIME"));
    const QDateTime moment = stamp.isValid() ? stamp.toDateTime() : ZeroUtcDateTime();
    e.day = static_cast<uint8_t>(moment.date().day());
    e.month = static_cast<uint8_t>(moment.date().month());
    // The terminal's year counts from 2000: 2021 gives 21. The 1899 moment gives -101, which the
    // mask turns into 155.
    e.year = static_cast<uint8_t>((moment.date().year() - 2000) & 0xFF);
    e.hour = static_cast<uint8_t>(moment.time().hour());
    e.minute = static_cast<uint8_t>(moment.time().minute());
    e.kktReg = memReg->Value(row, QStringLiteral("KKTREG")).toByteArray();
    e.orgInn = memReg->Value(row, QStringLiteral("ORGINN")).toByteArray();
    e.fdReg = memReg->Value(row, QStringLiteral("FDREG")).toByteArray();
    e.taxCodes = integer("TAXCODES");
    e.workMode = integer("WORKMODE");
    e.closed = integer("CLOSED");
    return e;
}

void TValidationRegisterPage::uiCorrectBtnClick() {
    SetSubtitle(QString());
    const QModelIndex current = uiRegisterView->currentIndex();
    if (!FRegActive || !current.isValid()) return;
    // The row is remembered by its ID, the record's place counted from 1, and looked up again in
    // the loop below.
    const QVariant id = memReg->Value(current.row(), QStringLiteral("ID"));
    if (!id.isValid()) return;

    bool corrected = false;
    FiscalEntry record;
    for (int row = 0; row < memReg->rowCount(); ++row) {
        if (memReg->Value(row, QStringLiteral("ID")) != id) continue;
        record = RowRecord(row);
        TFmRegEdit editor(Wizard());
        editor.SetRecord(record, Wizard()->FactoryNumber(), RegistrationMinDate(), RegistrationMaxDate());
        // 1 is QDialog::Accepted; with any other result nothing is written and the terminal is not
        // opened.
        if (FRunEditor(editor) == 1) {
            editor.GetRecord(record);
            corrected = true;
        }
        break;
    }
    if (!corrected) return;

    // Created only after the editor has closed, so no DeviceAction of this handler exists while
    // the user is typing.
    DeviceAction device(this);
    if (!Connected(device)) return;
    VostrelFiscalList records(FiscalRecordCount);
    // Whichever row was corrected, it goes to the first place: correcting row 5 gives the new
    // record at index 0 and empty ones at 1 to 15.
    PutFiscalEntry(record, records.Items[0]);
    for (int i = 1; i < FiscalRecordCount; ++i) {
        FiscalEntry empty;
        empty.opcode = EmptyRecordType;
        PutFiscalEntry(empty, records.Items[i]);
    }
    // WriteOk rather than Written, since Next must wait for the read below. If the write fails,
    // the button stays usable for another try.
    if (!WriteOk(qz_vostrel_write_fiscal(device.Handle(), records.Items))) return;

    // Disabled before processEvents, which would otherwise deliver a waiting click and start a
    // second correction inside this one.
    uiCorrectBtn->setEnabled(false);
    SetSubtitle(Tr("Ждите завершения операции..."));
    // Lets the message be painted before the sleep blocks the window's thread.
    QApplication::processEvents();
    // The terminal takes the new records in the meantime; the window waits
    // without reacting.
    if (FSettleMs > 0) QThread::msleep(static_cast<unsigned long>(FSettleMs));
    SetSubtitle(QString());

    // The same array is filled again, so the grid shows what the terminal now holds rather than
    // what was sent.
    if (!Loaded(qz_vostrel_read_fiscal(device.Handle(), records.Items))) return;
    FillRows(records.Items);
    EnableNext(true);
    uiCorrectBtn->hide();
    FocusNext();
}

TValidationPage* NewRegisterPage(TFmValidation* wizard) { return new TValidationRegisterPage(wizard); }
