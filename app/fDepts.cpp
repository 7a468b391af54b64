/*
 * Edits the terminal's departments through local copies held in FDepts and FTaxes. Loading reads
 * departments and taxes in one device action and refills the controls from the copies. Applying
 * moves the editors' values into the selected copy only, so edits that were not applied are not
 * saved. Saving reads the device's records again, lays the copies over them and writes the result
 * back.
 */
#include "fDepts.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/Codepage.h"
#include "platform/Layouts.h"
#include "qz_vostrel.h"
#include "uGoodsTable.h"
#include "uVostrelWrappers.h"

const char* const SDeptNameEmpty = "Имя не может быть пустым";

namespace {

QString Tr(const char* text) { return QString::fromUtf8(text); }

// A record's text: the library ends none, the zero-filled buffer does.
QByteArray RecordText(const char* text) {
    if (!text) return QByteArray();
    return QByteArray(text, static_cast<int>(qstrnlen(text, RecordStringBufferSize)));
}

// Taxation systems by bit number of taxCode.
const char* const TaxCodeNames[] = {"Общая",
                                    "Упрощенный доход",
                                    "Упрощ. доход-расход",
                                    "Единый налог на вменен. доход",
                                    "Единый с/х налог",
                                    "Патентная система"};
// Derived from the array, so a name added there reaches both the combo box and TaxCodePosition.
constexpr int TaxCodeNameCount = static_cast<int>(sizeof TaxCodeNames / sizeof TaxCodeNames[0]);

}  // namespace

QVector<DeptEntry> CollectDepts(const _VostrelDept* records, int count) {
    QVector<DeptEntry> out;
    for (int k = 0; k < count; ++k) {
        const _VostrelDept& r = records[k];
        // Number 0 marks an empty slot. Skipping it means that a row is not a slot: records
        // numbered 1, 0, 3 become rows 0 and 1, which is why MergeDepts goes by number and not by
        // position.
        if (r.number == 0) continue;
        // The name is copied because the record list in LoadFromDevice frees its buffers when that
        // method returns.
        out.append(DeptEntry{r.number, RecordText(r.name), r.taxId, r.taxCode});
    }
    return out;
}

QVector<TaxEntry> CollectTaxes(const _VostrelTax* taxes, int count) {
    QVector<TaxEntry> out;
    for (int k = 0; k < count; ++k) {
        const _VostrelTax& t = taxes[k];
        if (t.number == 0) continue;
        out.append(TaxEntry{t.number, RecordText(t.name), t.rate, t.inclusive});
    }
    return out;
}

// Bits are tried from low to high and the last hit stays, so 6 (bits 1 and 2) gives 2. A 64 gives
// bit 6, which is past the six names, hence -1.
int TaxCodePosition(uint8_t taxCode) {
    int bit = 0;
    for (int k = 0; k < 8; ++k)
        if (taxCode & (1u << k)) bit = k;
    return bit < TaxCodeNameCount ? bit : -1;
}

QString FormatTaxRate(uint16_t rate) {
    // Dividing by a double keeps the hundredths: 1850 becomes 18.50, where integer division would
    // give 18.
    return QLocale().toString(rate / 100.0, 'f', 2) + QLatin1Char('%');
}

void MergeDepts(const QVector<DeptEntry>& entries, _VostrelDept* records) {
    for (const DeptEntry& e : entries) {
        // Guards the index below: 0 would point before the first record and 17 past the last.
        if (e.number == 0 || e.number > DeptRecordCount) continue;
        _VostrelDept& r = records[e.number - 1];
        // The number is written as well, so a slot that now reads as empty is filled again.
        r.number = e.number;
        r.taxId = e.taxId;
        r.taxCode = e.taxCode;
        // Cleared in full first, so a shorter name leaves no tail of the old one behind it.
        std::memset(r.name, 0, RecordStringBufferSize);
        // A name too long for the terminal stays too long, so the library refuses it.
        const int n = std::min(static_cast<int>(e.name.size()), RecordStringBufferSize - 1);
        std::memcpy(r.name, e.name.constData(), static_cast<size_t>(n));
    }
}

// ---- window -------------------------------------------------------------------

TFmDepts::TFmDepts(QWidget* owner) : TSettingsWindow(owner) {
    setWindowTitle(Tr("Отделы"));

    uiDeptList = new QListWidget;
    uiName = new QLineEdit;
    uiTax = new QComboBox;
    uiTaxValue = new QLabel(QStringLiteral("00.00%"));
    uiTaxcode = new QComboBox;
    uiApply = new QPushButton(Tr("Применить"));
    uiLoad = new QPushButton(Tr("Загрузить"));
    uiSave = new QPushButton(Tr("Выгрузить"));
    // Enter in the name must not press "Загрузить" and drop what was not applied.
    for (QPushButton* button : {uiApply, uiLoad, uiSave}) button->setAutoDefault(false);

    for (const char* name : TaxCodeNames) uiTaxcode->addItem(Tr(name));
    // Adding the first item made it current; no system is shown until a department is selected.
    uiTaxcode->setCurrentIndex(-1);
    uiTaxcode->setEnabled(false);
    // Display only, but as readable as the other editors.
    QPalette pal = uiTaxcode->palette();
    for (QPalette::ColorRole role : {QPalette::ButtonText, QPalette::Text, QPalette::WindowText})
        pal.setColor(QPalette::Disabled, role, pal.color(QPalette::Active, QPalette::WindowText));
    uiTaxcode->setPalette(pal);

    auto* taxRow = new QHBoxLayout;
    taxRow->addWidget(uiTax, 1);
    taxRow->addWidget(uiTaxValue);

    auto* editors = new QWidget;
    auto* form = new QFormLayout;
    form->addRow(Tr("Название:"), uiName);
    form->addRow(Tr("Налог:"), taxRow);
    form->addRow(Tr("СНО:"), uiTaxcode);
    auto* right = new QVBoxLayout(editors);
    right->addLayout(form);
    right->addLayout(platform::ButtonRow({}, {uiApply}));
    right->addStretch(1);

    platform::LayOutListAndEditors(this, uiDeptList, editors, uiLoad, uiSave, {170, 330});
    resize(520, 320);

    connect(uiLoad, &QPushButton::clicked, this, &TFmDepts::uiLoadClick);
    connect(uiSave, &QPushButton::clicked, this, &TFmDepts::uiSaveClick);
    connect(uiApply, &QPushButton::clicked, this, &TFmDepts::uiApplyClick);
    connect(uiDeptList, &QListWidget::currentRowChanged, this, &TFmDepts::uiDeptListClick);
    connect(uiTax, qOverload<int>(&QComboBox::currentIndexChanged), this, &TFmDepts::uiTaxPropertiesChange);
    connect(uiTaxcode, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &TFmDepts::uiTaxPropertiesChange);

    // Comes last because it works on uiName, which has to exist by then.
    FormCreate();
}

TFmDepts::~TFmDepts() = default;

void TFmDepts::FormCreate() { InitControls(); }

// QLineEdit applies the limit to text set by code too, so a longer name from the terminal appears
// cut to 12 characters.
void TFmDepts::InitControls() { uiName->setMaxLength(DeptNameMaxLength); }

void TFmDepts::uiLoadClick() { LoadFromDevice(); }

void TFmDepts::uiDeptListClick() {
    // The row is -1 when nothing is selected; the editors then keep what they show.
    if (uiDeptList->currentRow() >= 0) ShowSelectedDept();
}

void TFmDepts::uiTaxPropertiesChange() {
    // The combo box is filled from FTaxes in the same order, so its index is also the index into
    // FTaxes.
    const int k = uiTax->currentIndex();
    if (k < 0 || k >= FTaxes.size()) return;
    uiTaxValue->setText(FormatTaxRate(FTaxes[k].rate));
}

void TFmDepts::uiApplyClick() {
    if (uiDeptList->currentRow() < 0) return;
    if (CheckValues()) ApplySelectedDept();
}

void TFmDepts::uiSaveClick() { SaveToDevice(); }

void TFmDepts::LoadFromDevice() {
    // Declared outside the callback, so the records are still there for FillControls once the
    // device action is over.
    VostrelDeptList depts(DeptRecordCount);
    // Stays null until ReadTaxList succeeds, so a failed read has to return before taxes is used.
    std::unique_ptr<VostrelTaxList> taxes;
    if (!ReadFromDevice([&](DeviceHandle h) {
            if (const int code = qz_vostrel_read_depts(h, depts.Items)) return code;
            return ReadTaxList(h, taxes);
        }))
        return;
    FillControls(depts.Items, taxes->Items, taxes->Count);
    if (uiDeptList->count() > 0) {
        // Without the block, selecting the row would already run uiDeptListClick, and the call
        // below would fill the editors a second time.
        const QSignalBlocker block(uiDeptList);
        uiDeptList->setCurrentRow(0);
    }
    if (uiDeptList->currentRow() >= 0) ShowSelectedDept();
}

void TFmDepts::FillControls(const _VostrelDept* depts, const _VostrelTax* taxes, int taxCount) {
    FDepts = CollectDepts(depts, DeptRecordCount);
    FTaxes = CollectTaxes(taxes, taxCount);
    {
        // Clearing the box and adding its first item both change the current index, which would
        // run uiTaxPropertiesChange on a half-filled list.
        const QSignalBlocker block(uiTax);
        uiTax->clear();
        for (int k = 0; k < FTaxes.size(); ++k) uiTax->addItem(platform::FromAnsi(FTaxes[k].name), k);
        // Undoes the automatic selection of the first item, so no tax appears chosen before a
        // department is shown.
        uiTax->setCurrentIndex(-1);
    }
    // Holds to the end of the method, so the editors do not follow the rows while the list is
    // rebuilt; LoadFromDevice selects a row afterwards.
    const QSignalBlocker block(uiDeptList);
    uiDeptList->clear();
    // Rows follow the order of FDepts, and the other methods use the current row as an index into
    // it.
    for (const DeptEntry& e : FDepts) uiDeptList->addItem(platform::FromAnsi(e.name));
}

// Fills the editors from the selected copy. Setting uiTax emits its change signal, and through it
// uiTaxPropertiesChange updates the rate label.
void TFmDepts::ShowSelectedDept() {
    const int k = uiDeptList->currentRow();
    if (k < 0 || k >= FDepts.size()) return;
    const DeptEntry& e = FDepts[k];
    uiName->setText(platform::FromAnsi(e.name));
    // taxId 0, or a tax beyond the list, selects nothing.
    uiTax->setCurrentIndex(e.taxId > 0 && e.taxId <= uiTax->count() ? e.taxId - 1 : -1);
    uiTaxcode->setCurrentIndex(TaxCodePosition(e.taxCode));
}

bool TFmDepts::CheckValues() {
    // An empty string stands for a passed check. The name is trimmed as in ApplySelectedDept, so
    // the text tested is the text that gets stored.
    return CheckPassed(TrimControl(uiName->text()).isEmpty() ? Tr(SDeptNameEmpty) : QString());
}

// Changes the copy in FDepts and its row, not the device. The taxCode is left as loaded, since its
// combo box is display only.
void TFmDepts::ApplySelectedDept() {
    const int k = uiDeptList->currentRow();
    if (k < 0 || k >= FDepts.size()) return;
    DeptEntry& e = FDepts[k];
    e.name = platform::ToAnsi(TrimControl(uiName->text()));
    // The reverse of ShowSelectedDept: index 2 is stored as 3, and -1, nothing selected, as 0.
    e.taxId = static_cast<uint8_t>(uiTax->currentIndex() + 1);
    // Converted back from the stored bytes, so the row shows the name as it came through the 8-bit
    // conversion.
    uiDeptList->item(k)->setText(platform::FromAnsi(e.name));
}

// All three callbacks share one record list. Starting from a fresh read lets departments missing
// from FDepts keep the terminal's values; with FDepts empty, the merge changes nothing.
void TFmDepts::SaveToDevice() {
    VostrelDeptList depts(DeptRecordCount);
    MergeIntoDevice([&](DeviceHandle h) { return qz_vostrel_read_depts(h, depts.Items); },
                    [&] { MergeDepts(FDepts, depts.Items); },
                    [&](DeviceHandle h) { return qz_vostrel_write_depts(h, depts.Items); });
}
