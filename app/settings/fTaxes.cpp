/*
 * Edits a tax table in memory and exchanges it with the terminal. Loading turns the used records
 * into FTaxes, whose order is also the order of the list rows; choosing a row fills the editors,
 * and Apply checks them and stores them in that entry. Saving sends FTaxes, not the editors, so a
 * change that was not applied is left out. The save reads the table again and places each entry by
 * its number, as row and record index can differ.
 */
#include "settings/fTaxes.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

#include "core/Codepage.h"
#include "core/uGoodsTable.h"
#include "core/uNumberText.h"
#include "core/uTr.h"
#include "device/uVostrelWrappers.h"
#include "platform/Layouts.h"

const char* const STaxNameEmpty = "Имя не может быть пустым";
const char* const STaxBadRate = "Значение ставки некорректное";

// Empty records are dropped, so an entry's position does not tell its record: numbers 1, 0, 3 give
// two entries, and the second still carries 3, which MergeTaxes needs to find its slot.
QVector<TaxesEntry> TaxesFromRecords(const _VostrelTax* records, int count) {
    QVector<TaxesEntry> out;
    for (int k = 0; k < count; ++k) {
        const _VostrelTax& r = records[k];
        if (r.number == 0) continue;
        // QByteArray copies the characters, so the entries stay valid after the record list is
        // freed; a null name becomes an empty one.
        out.append({r.number, QByteArray(r.name ? r.name : ""), r.rate, r.inclusive});
    }
    return out;
}

QString TaxCheckMessage(const QString& name, double percent) {
    if (TrimControl(name).isEmpty()) return QString::fromUtf8(STaxNameEmpty);
    // Written as a negated range so that NaN fails too; 0 passes and 100 does not.
    if (!(percent >= 0 && percent < 100)) return QString::fromUtf8(STaxBadRate);
    return QString();
}

uint16_t TaxRateUnits(double percent) {
    // From the digits, not from percent * 100: 18.15 * 100 lies just below 1815.
    const std::optional<qint64> units = TruncatedCount(percent, 2);
    if (!units || *units < 0) return 0;
    // Without the cap a large value would wrap in 16 bits: 700 percent is 70000 units, which would
    // be stored as 4464.
    return *units > 65535 ? 65535 : static_cast<uint16_t>(*units);
}

double TaxRatePercent(uint16_t rate) { return rate / 100.0; }

void MergeTaxes(const QVector<TaxesEntry>& entries, _VostrelTax* records) {
    for (const TaxesEntry& e : entries) {
        // Number 3 goes to records[2]; a number outside 1..5 would index outside the five records,
        // so its entry is skipped.
        if (e.number < 1 || e.number > TaxRecordCount) continue;
        _VostrelTax& r = records[e.number - 1];
        r.number = e.number;
        r.rate = e.rate;
        r.inclusive = e.inclusive;
        PutRecordText(r.name, e.name);
    }
}

int ReadTaxTable(DeviceHandle handle, std::unique_ptr<VostrelTaxList>& taxes) {
    return ReadTaxList(handle, taxes, TaxRecordCount);
}

TFmTaxes::TFmTaxes(QWidget* owner) : TSettingsWindow(owner) {
    setWindowTitle(Tr("Налоги"));

    uiTaxList = new QListWidget;
    uiName = new QLineEdit;
    uiValue = new platform::CalcEdit;
    uiValue->SetDisplayFormat(2, QStringLiteral("%"));
    // The rate is kept to hundredths, further digits cut: the field shows that rate, not one rounded up.
    uiValue->SetKeptDecimals(2);
    uiInclusive = new QCheckBox(Tr("включенный"));
    uiApply = new QPushButton(Tr("Применить"));
    uiLoad = new QPushButton(Tr("Загрузить"));
    uiSave = new QPushButton(Tr("Выгрузить"));
    for (QPushButton* b : {uiApply, uiLoad, uiSave}) b->setAutoDefault(false);

    auto* editors = new QWidget;
    auto* form = new QFormLayout;
    form->addRow(Tr("Название:"), uiName);
    form->addRow(Tr("Ставка:"), uiValue);
    form->addRow(QString(), uiInclusive);
    auto* editorsLayout = new QVBoxLayout(editors);
    editorsLayout->addLayout(form);
    editorsLayout->addStretch(1);
    editorsLayout->addLayout(platform::ButtonRow({}, {uiApply}));

    QSplitter* splitter = platform::LayOutListAndEditors(this, uiTaxList, editors, uiLoad, uiSave);

    // The row change covers the keyboard; the click also refills the editors when the current row
    // is clicked again, which discards edits not yet applied.
    connect(uiTaxList, &QListWidget::itemClicked, this, &TFmTaxes::uiTaxListClick);
    connect(uiTaxList, &QListWidget::currentRowChanged, this, &TFmTaxes::uiTaxListClick);
    connect(uiApply, &QPushButton::clicked, this, &TFmTaxes::uiApplyClick);
    connect(uiLoad, &QPushButton::clicked, this, &TFmTaxes::uiLoadClick);
    connect(uiSave, &QPushButton::clicked, this, &TFmTaxes::uiSaveClick);
    resize(440, 260);
    splitter->setSizes({150, 290});
    FormCreate();
}

void TFmTaxes::FormCreate() { InitControls(); }

void TFmTaxes::InitControls() { uiName->setMaxLength(TaxNameMaxLength); }

void TFmTaxes::SetData(const _VostrelTax* records) { FillControls(records); }

void TFmTaxes::FillControls(const _VostrelTax* records) {
    FTaxes = TaxesFromRecords(records, TaxRecordCount);
    uiTaxList->clear();
    for (const TaxesEntry& e : FTaxes) uiTaxList->addItem(platform::FromAnsi(e.name));
    uiTaxList->setCurrentRow(-1);
}

void TFmTaxes::uiTaxListClick() {
    // A row can be current without being selected, so both are tested; the row test comes first
    // because currentItem() is null without a current row.
    if (uiTaxList->currentRow() >= 0 && uiTaxList->currentItem()->isSelected()) ShowSelectedTax();
}

void TFmTaxes::ShowSelectedTax() {
    const int row = uiTaxList->currentRow();
    if (row < 0 || row >= FTaxes.size()) return;
    const TaxesEntry& e = FTaxes[row];
    uiName->setText(platform::FromAnsi(e.name));
    uiValue->SetValue(TaxRatePercent(e.rate));
    uiInclusive->setChecked(e.inclusive != 0);
}

bool TFmTaxes::CheckValues() { return CheckPassed(TaxCheckMessage(uiName->text(), uiValue->Value())); }

void TFmTaxes::uiApplyClick() {
    const int row = uiTaxList->currentRow();
    if (row < 0 || row >= FTaxes.size() || !uiTaxList->currentItem()->isSelected()) return;
    // A rate still being typed is taken over first, as leaving the edit would.
    uiValue->PostEditValue();
    if (CheckValues()) ApplySelectedTax();
}

void TFmTaxes::ApplySelectedTax() {
    const int row = uiTaxList->currentRow();
    // The row is not checked here, as uiApplyClick has already done so.
    TaxesEntry& e = FTaxes[row];
    e.name = platform::ToAnsi(TrimControl(uiName->text()));
    e.rate = TaxRateUnits(uiValue->Value());
    e.inclusive = uiInclusive->isChecked() ? 1 : 0;
    uiTaxList->item(row)->setText(platform::FromAnsi(e.name));
}

void TFmTaxes::uiLoadClick() { LoadFromDevice(); }

void TFmTaxes::uiSaveClick() { SaveToDevice(); }

void TFmTaxes::LoadFromDevice() {
    std::unique_ptr<VostrelTaxList> taxes;
    // The table is created inside the read, so Items may be reached only after ReadFromDevice
    // returns true.
    if (ReadFromDevice([&](DeviceHandle h) { return ReadTaxTable(h, taxes); })) FillControls(taxes->Items);
}

void TFmTaxes::SaveToDevice() {
    // One table serves all three steps: the re-read fills it, the merge changes it in place and
    // the write sends it. Records that FTaxes does not name go back as just read.
    std::unique_ptr<VostrelTaxList> taxes;
    MergeIntoDevice([&](DeviceHandle h) { return ReadTaxTable(h, taxes); }, [&] { MergeTaxes(FTaxes, taxes->Items); },
                    [&](DeviceHandle h) { return qz_vostrel_write_taxes(h, taxes->Items); });
}
