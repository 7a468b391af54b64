/*
 * Edits department names and taxes in memory, between a load from the device and a save back to
 * it. Loading fills FDepts and FTaxes and the widgets that mirror them, so a row of the department
 * list is an index into FDepts and a position in the tax box is an index into FTaxes. Selecting a
 * row copies its entry into the editors, and applying copies the name and tax back into FDepts.
 * Saving sends what FDepts holds, so an edit must be applied first to reach the device.
 */
#include "settings/fDepts.h"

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

#include "core/Codepage.h"
#include "core/uGoodsTable.h"
#include "core/uTr.h"
#include "device/uVostrelWrappers.h"
#include "platform/Layouts.h"
#include "qz_vostrel.h"

const char* const SDeptNameEmpty = "Имя не может быть пустым";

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
    // Adding the first item to an empty combo box selects it, so the selection is cleared again
    // until a department is shown.
    uiTaxcode->setCurrentIndex(-1);
    uiTaxcode->setEnabled(false);
    // Display only, but as readable as the other editors.
    QPalette pal = uiTaxcode->palette();
    // Gives the disabled state the text colour of active windows, in place of the greyed one.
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
    // Also fires with row -1 when nothing is current, which uiDeptListClick ignores.
    connect(uiDeptList, &QListWidget::currentRowChanged, this, &TFmDepts::uiDeptListClick);
    // A click on the department already shown shows it again from the list,
    // dropping an edit that was not applied.
    connect(uiDeptList, &QListWidget::itemClicked, this, &TFmDepts::uiDeptListClick);
    connect(uiTax, qOverload<int>(&QComboBox::currentIndexChanged), this, &TFmDepts::uiTaxPropertiesChange);
    connect(uiTaxcode, qOverload<int>(&QComboBox::currentIndexChanged), this, &TFmDepts::uiTaxPropertiesChange);

    FormCreate();
}

TFmDepts::~TFmDepts() = default;

void TFmDepts::FormCreate() { InitControls(); }

// The limit holds for typing and pasting alike, so Apply needs no length check of its own.
void TFmDepts::InitControls() { uiName->setMaxLength(DeptNameMaxLength); }

void TFmDepts::uiLoadClick() { LoadFromDevice(); }

void TFmDepts::uiDeptListClick() {
    if (uiDeptList->currentRow() >= 0) ShowSelectedDept();
}

void TFmDepts::uiTaxPropertiesChange() {
    const int k = uiTax->currentIndex();
    // The index is -1 while no tax is selected, and FTaxes must not be read with it.
    if (k < 0 || k >= FTaxes.size()) return;
    uiTaxValue->setText(FormatTaxRate(FTaxes[k].rate));
}

void TFmDepts::uiApplyClick() {
    if (uiDeptList->currentRow() < 0) return;
    if (CheckValues()) ApplySelectedDept();
}

void TFmDepts::uiSaveClick() { SaveToDevice(); }

void TFmDepts::LoadFromDevice() {
    VostrelDeptList depts(DeptRecordCount);
    std::unique_ptr<VostrelTaxList> taxes;
    // A nonzero code from the department read ends the session step before the taxes are read. On
    // failure the function returns with the lists and editors as they were, and taxes is
    // dereferenced only after success.
    if (!ReadFromDevice([&](DeviceHandle h) {
            if (const int code = qz_vostrel_read_depts(h, depts.Items)) return code;
            return ReadTaxList(h, taxes);
        }))
        return;
    FillControls(depts.Items, taxes->Items, taxes->Count);
    if (uiDeptList->count() > 0) {
        // The signal is held back so that the first department is shown once, by the explicit call
        // below, and not a second time through currentRowChanged.
        const QSignalBlocker block(uiDeptList);
        uiDeptList->setCurrentRow(0);
    }
    if (uiDeptList->currentRow() >= 0) ShowSelectedDept();
}

void TFmDepts::FillControls(const _VostrelDept* depts, const _VostrelTax* taxes, int taxCount) {
    FDepts = CollectDepts(depts, DeptRecordCount);
    FTaxes = CollectTaxes(taxes, taxCount);
    {
        // Clearing and refilling would otherwise run uiTaxPropertiesChange for passing selections,
        // since the first item added becomes current. The index is then set to -1, leaving the
        // choice to ShowSelectedDept.
        const QSignalBlocker block(uiTax);
        uiTax->clear();
        for (int k = 0; k < FTaxes.size(); ++k) uiTax->addItem(platform::FromAnsi(FTaxes[k].name), k);
        uiTax->setCurrentIndex(-1);
    }
    // FDepts is already the new list here, so a row change reported during clearing would show
    // entries that do not belong to the old rows.
    const QSignalBlocker block(uiDeptList);
    uiDeptList->clear();
    for (const DeptEntry& e : FDepts) uiDeptList->addItem(platform::FromAnsi(e.name));
}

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
    // The name is tested after trimming, so one made only of blanks is refused too. An empty
    // message stands for a passed check.
    return CheckPassed(TrimControl(uiName->text()).isEmpty() ? Tr(SDeptNameEmpty) : QString());
}

void TFmDepts::ApplySelectedDept() {
    const int k = uiDeptList->currentRow();
    if (k < 0 || k >= FDepts.size()) return;
    DeptEntry& e = FDepts[k];
    // Trimmed the same way as in CheckValues, so the name stored is the one that was tested.
    e.name = platform::ToAnsi(TrimControl(uiName->text()));
    // Reverses the mapping in ShowSelectedDept: position 2 gives taxId 3, and no selection, -1,
    // gives 0. The tax code is display only and is not written back.
    e.taxId = static_cast<uint8_t>(uiTax->currentIndex() + 1);
    // The text is converted back from the stored bytes, so the list shows the name as the code
    // page kept it.
    uiDeptList->item(k)->setText(platform::FromAnsi(e.name));
}

void TFmDepts::SaveToDevice() {
    // One buffer serves all three steps: the device's current records are read into it, FDepts is
    // merged over them, and the result is written. The lambdas hold it by reference, so it must
    // outlive the call.
    VostrelDeptList depts(DeptRecordCount);
    MergeIntoDevice([&](DeviceHandle h) { return qz_vostrel_read_depts(h, depts.Items); },
                    [&] { MergeDepts(FDepts, depts.Items); },
                    [&](DeviceHandle h) { return qz_vostrel_write_depts(h, depts.Items); });
}
