/*
 * Fills the limits window from a LimitsRecord and the department records, and turns its controls
 * back into a record for the terminal. Data comes in through SetData or LoadFromDevice; both end
 * in FillControls, which also keeps the record in FLimits. A save runs in a fixed order: post the
 * text being typed, check the three limits, compose the record, write it. The check has to come
 * first, because ComposeLimits ignores failed conversions. A new department count may also move
 * the default department, and the user is then told.
 */
#include "settings/fLimits.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/Codepage.h"
#include "core/uTr.h"
#include "device/uVostrelWrappers.h"
#include "platform/Dialogs.h"
#include "platform/Layouts.h"
#include "qz_vostrel.h"

const char* const SDefDeptChanged = "Отдел по умолчанию изменен!";
const char* const SMaxPriceRefused = "Некорректное значние макс. цены";
const char* const SMaxDepositRefused = "Некорректное значние макс. внесения";
const char* const SMaxQuantRefused = "Некорректное значние макс. количества";
const char* const SMaxPriceInvalid = "Некорректное значением Макс.цены";
const char* const SMaxDepositInvalid = "Некорректное значением Макс.депозита";
const char* const SMaxQuantInvalid = "Некорректное значением Макс.количества";

TFmLimits::TFmLimits(QWidget* owner) : TSettingsWindow(owner) {
    setWindowTitle(Tr("Ограничения"));

    // These starting values raise no message, since the signals are connected further down. The
    // spin box clamps whatever it is given later to 1..DeptRecordCount.
    uiMaxDept = new platform::SpinEdit;
    uiMaxDept->setRange(1, DeptRecordCount);
    uiMaxDept->setValue(1);
    uiDefDept = new QComboBox;
    uiMaxPrice = new platform::CalcEdit;
    uiMaxDeposit = new platform::CalcEdit;
    uiMaxQuant = new platform::CalcEdit;
    uiAutoIncass = new QCheckBox(Tr("Автоинкассация:"));
    uiEditPrice = new QCheckBox(Tr("Редакт.цены БД:"));
    for (QCheckBox* box : {uiAutoIncass, uiEditPrice}) box->setLayoutDirection(Qt::RightToLeft);
    uiMaxValidPrice = new QLabel(QStringLiteral("..."));
    uiMaxValidDepo = new QLabel(QStringLiteral("..."));
    uiMaxValidQuant = new QLabel(QStringLiteral("..."));
    for (QLabel* label : {uiMaxValidPrice, uiMaxValidDepo, uiMaxValidQuant}) {
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, QColor(128, 0, 128));
        label->setPalette(pal);
    }
    uiLoad = new QPushButton(Tr("Загрузить"));
    uiSave = new QPushButton(Tr("Выгрузить"));
    uiClose = new QPushButton(Tr("Закрыть"));
    // Enter finishes an entry; it must not press "Загрузить" and drop the edits.
    for (QPushButton* button : {uiLoad, uiSave, uiClose}) button->setAutoDefault(false);

    auto* grid = new QGridLayout;
    int row = 0;
    // `bound` may be null, which leaves the third column empty. `row` is captured by reference, so
    // the check boxes added below go on from the same count.
    auto addRow = [&](const char* caption, QWidget* editor, QWidget* bound) {
        grid->addWidget(new QLabel(Tr(caption)), row, 0);
        grid->addWidget(editor, row, 1);
        if (bound) grid->addWidget(bound, row, 2);
        ++row;
    };
    addRow("Количество отделов:", uiMaxDept, nullptr);
    addRow("Отдел по умолчанию:", uiDefDept, nullptr);
    addRow("Максимальная цена:", uiMaxPrice, uiMaxValidPrice);
    addRow("Максим. внесение:", uiMaxDeposit, uiMaxValidDepo);
    addRow("Максим. кол-во:", uiMaxQuant, uiMaxValidQuant);
    // Captions on the left of their boxes, the boxes under the editors' column.
    grid->addWidget(uiAutoIncass, row++, 0, 1, 2, Qt::AlignLeft | Qt::AlignAbsolute);
    grid->addWidget(uiEditPrice, row++, 0, 1, 2, Qt::AlignLeft | Qt::AlignAbsolute);
    grid->setColumnStretch(1, 1);
    grid->setColumnMinimumWidth(1, 180);

    // The editors and labels were created without a parent. Adding the grid to the window's own
    // layout makes the window their parent, and so their owner.
    auto* top = new QVBoxLayout(this);
    top->addLayout(grid);
    top->addStretch(1);
    top->addLayout(platform::ButtonRow({uiLoad, uiSave}, {uiClose}));

    connect(uiLoad, &QPushButton::clicked, this, &TFmLimits::uiLoadClick);
    connect(uiSave, &QPushButton::clicked, this, &TFmLimits::uiSaveClick);
    connect(uiClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(uiMaxDept, qOverload<int>(&QSpinBox::valueChanged), this, &TFmLimits::uiMaxDeptPropertiesChange);
    // The three slots answer through the reference arguments `errorText` and `error`, so they must
    // run as direct calls: a queued slot could not hand its verdict back in time.
    connect(uiMaxPrice, &platform::CalcEdit::Validate, this, &TFmLimits::uiMaxPricePropertiesValidate);
    connect(uiMaxDeposit, &platform::CalcEdit::Validate, this, &TFmLimits::uiMaxDepositPropertiesValidate);
    connect(uiMaxQuant, &platform::CalcEdit::Validate, this, &TFmLimits::uiMaxQuantPropertiesValidate);

    FormCreate();
}

TFmLimits::~TFmLimits() = default;

// Each bound is formatted by the edit it belongs to, so it reads the same way as a value shown in
// that edit.
void TFmLimits::FormCreate() {
    uiMaxValidPrice->setText(uiMaxPrice->FormatValue(MaxMoneyValue));
    uiMaxValidDepo->setText(uiMaxDeposit->FormatValue(MaxMoneyValue));
    uiMaxValidQuant->setText(uiMaxQuant->FormatValue(MaxQuantityValue));
}

void TFmLimits::SetData(const LimitsRecord& limits, const _VostrelDept* depts) { FillControls(limits, depts); }

void TFmLimits::FillControls(const LimitsRecord& limits, const _VostrelDept* depts) {
    FLimits = limits;
    FDepts = CollectDepts(depts, DeptRecordCount);
    uiDefDept->clear();
    for (const DeptEntry& e : FDepts) uiDefDept->addItem(platform::FromAnsi(e.name));
    // Qt selects the first item added to an empty combo box. Without this reset the count change
    // below would find the first department selected and could report a change the user never
    // made.
    uiDefDept->setCurrentIndex(-1);
    // The count first: the default-department rule then sees no selection.
    uiMaxDept->setValue(limits.deptCount);
    // defaultDept counts from 1, the combo box from 0: with five departments 3 selects index 2,
    // while 0 or 6 leaves nothing selected.
    uiDefDept->setCurrentIndex(
        limits.defaultDept > 0 && limits.defaultDept <= uiDefDept->count() ? limits.defaultDept - 1 : -1);
    uiMaxPrice->SetValue(LimitValue(limits.maxPrice));
    uiMaxDeposit->SetValue(LimitValue(limits.maxDeposit));
    uiMaxQuant->SetValue(LimitValue(limits.maxQuantity));
    // Bit 0 drives uiAutoIncass and bit 1 uiEditPrice, so flags of 2 tick just the second box.
    uiAutoIncass->setChecked(limits.flags & 1u);
    uiEditPrice->setChecked(limits.flags & 2u);
}

void TFmLimits::uiLoadClick() { LoadFromDevice(); }

void TFmLimits::uiSaveClick() {
    // Text still being typed is taken over first, as leaving the edit would.
    for (platform::CalcEdit* edit : {uiMaxPrice, uiMaxDeposit, uiMaxQuant})
        if (!edit->PostEditValue()) return;
    if (CheckValues()) SaveToDevice();
}

// Runs on every change of the count, FillControls included. A negative position means the
// selection may stay; otherwise the new one is selected first and then announced.
void TFmLimits::uiMaxDeptPropertiesChange() {
    const int position = DefaultDeptAfterCount(uiMaxDept->value(), uiDefDept->currentIndex());
    if (position < 0) return;
    uiDefDept->setCurrentIndex(position);
    platform::Dialogs().ShowMessage(this, Tr(SDefDeptChanged));
}

// The outputs are touched just on refusal; an accepted value leaves `error` as the caller set it.
// The two slots below work the same way.
void TFmLimits::uiMaxPricePropertiesValidate(double value, QString& errorText, bool& error) {
    if (IsValidLimitEntry(value, MaxMoneyValue)) return;
    error = true;
    errorText = Tr(SMaxPriceRefused);
}

void TFmLimits::uiMaxDepositPropertiesValidate(double value, QString& errorText, bool& error) {
    if (IsValidLimitEntry(value, MaxMoneyValue)) return;
    error = true;
    errorText = Tr(SMaxDepositRefused);
}

void TFmLimits::uiMaxQuantPropertiesValidate(double value, QString& errorText, bool& error) {
    if (IsValidLimitEntry(value, MaxQuantityValue)) return;
    error = true;
    errorText = Tr(SMaxQuantRefused);
}

// Both reads share one connection, and a non-zero code from the first skips the second. The data
// lands in locals, so the controls keep their contents unless ReadFromDevice succeeds.
void TFmLimits::LoadFromDevice() {
    LimitsRecord limits{};
    VostrelDeptList depts(DeptRecordCount);
    if (ReadFromDevice([&](DeviceHandle h) {
            if (const int code = qz_vostrel_read_limits(h, &limits)) return code;
            return qz_vostrel_read_depts(h, depts.Items);
        }))
        FillControls(limits, depts.Items);
}

// A trial run of the conversions ComposeLimits makes: the units are thrown away and the first
// refusal stops the save with that field's message.
bool TFmLimits::CheckValues() {
    const struct {
        const platform::CalcEdit* edit;
        uint64_t stored;
        const char* message;
    } checks[] = {{uiMaxPrice, FLimits.maxPrice, SMaxPriceInvalid},
                  {uiMaxDeposit, FLimits.maxDeposit, SMaxDepositInvalid},
                  {uiMaxQuant, FLimits.maxQuantity, SMaxQuantInvalid}};
    for (const auto& c : checks) {
        int64_t units = 0;
        if (!LimitUnitsToWrite(c.edit->Value(), c.edit->Entered(), c.stored, units)) return CheckPassed(Tr(c.message));
    }
    return true;
}

// Relies on CheckValues having passed, as the results of LimitUnitsToWrite are not looked at here.
// The raw values in FLimits go in beside each edit's number and its Entered() state.
LimitsRecord TFmLimits::ComposeLimits() const {
    LimitsRecord r{};
    r.deptCount = static_cast<uint8_t>(uiMaxDept->value());
    // Reverses the shift made in FillControls: index 2 is written as 3, and no selection (-1) as
    // 0.
    r.defaultDept = static_cast<uint8_t>(uiDefDept->currentIndex() + 1);
    int64_t units = 0;
    LimitUnitsToWrite(uiMaxPrice->Value(), uiMaxPrice->Entered(), FLimits.maxPrice, units);
    r.maxPrice = static_cast<uint64_t>(units);
    LimitUnitsToWrite(uiMaxDeposit->Value(), uiMaxDeposit->Entered(), FLimits.maxDeposit, units);
    r.maxDeposit = static_cast<uint64_t>(units);
    LimitUnitsToWrite(uiMaxQuant->Value(), uiMaxQuant->Entered(), FLimits.maxQuantity, units);
    r.maxQuantity = static_cast<uint64_t>(units);
    r.flags = LimitFlags(uiAutoIncass->isChecked(), uiEditPrice->isChecked());
    return r;
}

void TFmLimits::SaveToDevice() {
    const LimitsRecord limits = ComposeLimits();
    WriteToDevice([&](DeviceHandle h) { return qz_vostrel_write_limits(h, &limits); });
}
