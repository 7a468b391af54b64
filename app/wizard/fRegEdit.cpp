/*
 * Lets the user edit one registration record in a dialog. SetRecord copies a record into the
 * controls and keeps the factory number and the date bounds; it has to run before a save, since
 * the checks use them. Saving runs CheckValues, then BuildRecord, which rebuilds FRecord from the
 * controls, and closes with result 1, after which GetRecord hands the record out. Until a save
 * succeeds, FRecord holds nothing of the record shown.
 */
#include "wizard/fRegEdit.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cstring>

#include "core/Codepage.h"
#include "core/uLines.h"
#include "core/uTr.h"
#include "device/uVostrelWrappers.h"
#include "platform/Dialogs.h"

namespace {

// The index of a caption is its bit in taxCodes, so the order must not change: entry 5 stands for
// the value 32.
const char* const TaxCaptions[6] = {"Общая",
                                    "Упрощенная Доход",
                                    "Упрощенная Доход минус Расход",
                                    "Единый налог на вмененный доход",
                                    "Единый сельскохозяйственный налог",
                                    "Патентная система"};
// The same rule holds for workMode: a caption's index is the bit it shows.
const char* const ModeCaptions[6] = {
    "Шифрование", "Автономный режим",     "Автоматический режим", "Применение в сфере услуг",
    "Режим БСО",  "Применение в интернет"};

}  // namespace

// ---- window -------------------------------------------------------------------

TFmRegEdit::TFmRegEdit(QWidget* owner) : QDialog(owner) {
    setWindowTitle(Tr("Регистрационная запись"));

    uiDate = new QDateEdit;
    uiDate->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    uiDate->setCalendarPopup(true);
    // A date edit pulls earlier dates up to its minimum, so the lower bound is set before the
    // starting date.
    uiDate->setMinimumDate(ZeroDateTime().date());
    uiDate->setDate(ZeroDateTime().date());
    uiTime = new QTimeEdit(QTime(0, 0));
    uiTime->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    uiRegKKT = new QLineEdit;
    uiRegKKT->setMaxLength(20);
    uiOrgInn = new QLineEdit;
    uiOrgInn->setMaxLength(12);
    uiFDReg = new QLineEdit;
    uiFDReg->setMaxLength(16);
    uiClosed = new QCheckBox(Tr("Закрыто"));

    auto* fields = new QFormLayout;
    fields->addRow(Tr("Дата:"), uiDate);
    fields->addRow(Tr("Время:"), uiTime);
    fields->addRow(Tr("Рег. номер ККМ:"), uiRegKKT);
    fields->addRow(Tr("ИНН:"), uiOrgInn);
    fields->addRow(Tr("Рег. номер ФН:"), uiFDReg);
    fields->addRow(QString(), uiClosed);

    auto* taxGroup = new QGroupBox(Tr("Код налогообложения"));
    auto* taxLayout = new QVBoxLayout(taxGroup);
    auto* modeGroup = new QGroupBox(Tr("Режим работы"));
    auto* modeLayout = new QVBoxLayout(modeGroup);
    for (int k = 0; k < 6; ++k) {
        uiR43_T[k] = new QCheckBox(Tr(TaxCaptions[k]));
        uiR43_T[k]->setObjectName(QStringLiteral("uiR43_T%1").arg(k));
        taxLayout->addWidget(uiR43_T[k]);
        uiR43_M[k] = new QCheckBox(Tr(ModeCaptions[k]));
        uiR43_M[k]->setObjectName(QStringLiteral("uiR43_M%1").arg(k));
        modeLayout->addWidget(uiR43_M[k]);
    }
    auto* groups = new QHBoxLayout;
    groups->addWidget(taxGroup);
    groups->addWidget(modeGroup);

    uiSaveBtn = new QPushButton(Tr("Записать"));
    uiSaveBtn->setDefault(true);
    uiCloseBtn = new QPushButton(Tr("Закрыть"));
    connect(uiSaveBtn, &QPushButton::clicked, this, &TFmRegEdit::uiSaveBtnClick);
    // Leaves without checking or building, so FRecord stays as it was.
    connect(uiCloseBtn, &QPushButton::clicked, this, [this] { done(8); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(uiSaveBtn);
    buttons->addWidget(uiCloseBtn);

    // The controls above were made without a parent; joining their layouts to the window's own
    // layout gives them one, and with it an owner that deletes them.
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(groups);
    layout->addLayout(buttons);
}

TFmRegEdit::~TFmRegEdit() = default;

void TFmRegEdit::SetRecord(const FiscalEntry& r, const QByteArray& factoryNumber, const QDateTime& minDate,
                           const QDateTime& maxDate) {
    FMinDate = minDate;
    FMaxDate = maxDate;
    FFactoryNumber = factoryNumber;
    uiDate->setDate(FiscalDate(r));
    uiTime->setTime(FiscalTime(r));
    uiRegKKT->setText(platform::FromAnsi(TrimAnsi(r.kktReg)));
    uiOrgInn->setText(platform::FromAnsi(TrimAnsi(r.orgInn)));
    uiFDReg->setText(platform::FromAnsi(TrimAnsi(r.fdReg)));
    uiClosed->setChecked(r.closed != 0);
    // Bits 0 to 5 each drive one box: taxCodes 5, binary 101, ticks boxes 0 and 2. Bits 6 and 7
    // have no box.
    for (int k = 0; k < 6; ++k) {
        uiR43_T[k]->setChecked((r.taxCodes >> k) & 1);
        uiR43_M[k]->setChecked((r.workMode >> k) & 1);
    }
}

void TFmRegEdit::SetRecord(const _VostrelFiscal& record, const QByteArray& factoryNumber, const QDateTime& minDate,
                           const QDateTime& maxDate) {
    SetRecord(FiscalEntryFromRecord(record), factoryNumber, minDate, maxDate);
}

bool TFmRegEdit::CheckValues() {
    // The moment checked includes the seconds; BuildRecord stores the hour and the minute.
    const QDateTime moment(uiDate->date(), uiTime->time());
    const QString message =
        CheckRegistration(platform::ToAnsi(uiRegKKT->text()), platform::ToAnsi(uiOrgInn->text()),
                          platform::ToAnsi(uiFDReg->text()), FFactoryNumber, moment, FMinDate, FMaxDate);
    // An empty message means that the values passed; otherwise the window stays open with the
    // input untouched.
    if (message.isEmpty()) return true;
    platform::Dialogs().ShowMessage(this, message);
    return false;
}

void TFmRegEdit::BuildRecord() {
    FRecord.opcode = RegistrationRecordType;
    const QDate date = uiDate->date();
    FRecord.day = static_cast<uint8_t>(date.day());
    FRecord.month = static_cast<uint8_t>(date.month());
    // One byte holds the year counted from 2000: 2024 is stored as 24.
    FRecord.year = static_cast<uint8_t>((date.year() - 2000) & 0xFF);
    const QTime time = uiTime->time();
    FRecord.hour = static_cast<uint8_t>(time.hour());
    FRecord.minute = static_cast<uint8_t>(time.minute());
    FRecord.kktReg = platform::ToAnsi(uiRegKKT->text());
    FRecord.orgInn = platform::ToAnsi(uiOrgInn->text());
    FRecord.fdReg = platform::ToAnsi(uiFDReg->text());
    // The number is padded with spaces to 16 characters, so 10 characters get 6 spaces; SetRecord
    // trims the field before showing it.
    if (FRecord.fdReg.size() < 16) FRecord.fdReg.append(QByteArray(16 - FRecord.fdReg.size(), ' '));
    // Both sets start from zero, so an unticked box leaves its bit clear: boxes 0 and 2 alone give
    // 1 | 4 = 5.
    FRecord.taxCodes = 0;
    FRecord.workMode = 0;
    for (int k = 0; k < 6; ++k) {
        if (uiR43_T[k]->isChecked()) FRecord.taxCodes |= static_cast<uint8_t>(1u << k);
        if (uiR43_M[k]->isChecked()) FRecord.workMode |= static_cast<uint8_t>(1u << k);
    }
    FRecord.closed = uiClosed->isChecked() ? 1 : 0;
}

void TFmRegEdit::uiSaveBtnClick() {
    // FRecord is touched only after the checks pass, so a refused save keeps the previous result.
    if (!CheckValues()) return;
    BuildRecord();
    done(1);
}
