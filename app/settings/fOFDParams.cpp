/*
 * Moves the OFD settings between a _VostrelOFD record and the dialog, with the rules for what may
 * be entered and written. OfdValues is the step in between: Values collects the controls,
 * OfdCheckMessage judges them, and ComposeOfd turns them into a record. The timers are judged
 * apart from the rest, on entry, through the Validate signal of their edits. A save therefore
 * posts the three number edits first, then checks, then writes.
 */
#include "settings/fOFDParams.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>
#include <cstring>

#include "core/Codepage.h"
#include "core/uGoodsTable.h"
#include "core/uTr.h"
#include "device/uVostrelWrappers.h"
#include "platform/Layouts.h"
#include "platform/LinePaste.h"
#include "qz_vostrel.h"

const char* const SOfdAddrEmpty = "Адрес ОФД не может быть пустым";
const char* const SOfdSiteEmpty = "Адрес сайта проверки чеков не может быть пустым";
const char* const SOfdBadPort = "Номер порта ОФД некорректный";
const char* const SOfdInnEmpty = "ИНН ОФД не может быть пустым";
const char* const SOfdBadInnLength = "Некорректная длина ИНН ОФД";
const char* const SOfdBadInn = "Некорректное значение ИНН ОФД";
const char* const SOfdBadTimer = "Некорректное значение таймера";

// Truncating first makes 3.9 count as 3 and fail, while 32767.9 counts as 32767 and passes. NaN
// fails both comparisons and is refused.
bool IsValidOfdTimer(double value) {
    const double whole = std::trunc(value);
    return whole > 3 && whole <= 32767;
}

QString OfdCheckMessage(const OfdValues& values) {
    if (TrimControl(values.address).isEmpty()) return QString::fromUtf8(SOfdAddrEmpty);
    if (TrimControl(values.site).isEmpty()) return QString::fromUtf8(SOfdSiteEmpty);
    // The range is negated as a whole so that NaN is refused too; 1024 and 65535 themselves pass.
    if (!(values.port >= 1024 && values.port <= 65535)) return QString::fromUtf8(SOfdBadPort);
    // The length is counted in ANSI bytes after the same trimming CopyText applies, so the check
    // sees exactly what would be written.
    const QByteArray inn = platform::ToAnsi(TrimControl(values.inn));
    if (inn.isEmpty()) return QString::fromUtf8(SOfdInnEmpty);
    if (inn.size() != 10 && inn.size() != 12) return QString::fromUtf8(SOfdBadInnLength);
    // The terminal packs the number digit by digit: anything else would be stored as other digits.
    for (const char c : inn)
        if (c < '0' || c > '9') return QString::fromUtf8(SOfdBadInn);
    return QString();
}

// Clamps before the cast, because converting a double outside the range of uint16_t is undefined
// behaviour. 80.9 gives 80, -5 gives 0 and 70000 gives 65535.
uint16_t WholeSetting(double value) {
    const double whole = std::trunc(value);
    if (!(whole >= 0)) return 0;  // NaN and negatives
    if (whole > 65535) return 65535;
    return static_cast<uint16_t>(whole);
}

namespace {

// `buffer` must have room for RecordStringBufferSize bytes. A longer text is cut to leave space
// for the terminator, and bytes behind the terminator are not cleared, so the caller supplies a
// zeroed buffer.
void CopyText(const QString& text, char* buffer) {
    const QByteArray ansi = platform::ToAnsi(TrimControl(text));
    const int length = qMin(static_cast<int>(ansi.size()), RecordStringBufferSize - 1);
    std::memcpy(buffer, ansi.constData(), static_cast<size_t>(length));
    buffer[length] = '\0';
}

}  // namespace

// Reports no errors: long texts are cut and numbers clamped silently, so the values should have
// passed OfdCheckMessage before.
void ComposeOfd(const OfdValues& values, _VostrelOFD& record) {
    CopyText(values.address, record.address);
    CopyText(values.site, record.site);
    CopyText(values.inn, record.inn);
    record.port = WholeSetting(values.port);
    record.timerC = WholeSetting(values.timerC);
    record.timerQ = WholeSetting(values.timerQ);
}

TFmOFDParams::TFmOFDParams(QWidget* owner) : TSettingsWindow(owner) {
    setWindowTitle(Tr("Настройки ОФД"));

    uiAddr = new QLineEdit(this);
    uiAddr->setMaxLength(OfdTextMaxLength);
    uiPort = new platform::CalcEdit(this);
    uiPort->SetPrecision(5);
    uiTimerC = new platform::CalcEdit(this);
    uiTimerC->SetPrecision(4);
    uiTimerQ = new platform::CalcEdit(this);
    uiTimerQ->SetPrecision(4);
    // Whole numbers: a typed fraction is dropped, never rounded up into the next number.
    for (platform::CalcEdit* edit : {uiPort, uiTimerC, uiTimerQ}) edit->SetKeptDecimals(0);
    uiSite = new QLineEdit(this);
    uiSite->setMaxLength(OfdTextMaxLength);
    uiOFDInn = new QLineEdit(this);
    uiOFDInn->setMaxLength(OfdInnMaxLength);
    // QLineEdit cuts a paste at its maximum length, so one blank in front of a 12-digit INN would
    // cost the last digit.
    platform::PasteWithoutBlanksAround(uiOFDInn);

    auto* form = new QFormLayout;
    form->addRow(Tr("Адрес ОФД:"), uiAddr);
    form->addRow(Tr("Порт:"), uiPort);
    form->addRow(Tr("Таймер соед. с ОФД(сек):"), uiTimerC);
    form->addRow(Tr("Таймер опроса ФН (сек):"), uiTimerQ);
    form->addRow(Tr("Сайт проверки чеков:"), uiSite);
    form->addRow(Tr("ИНН ОФД:"), uiOFDInn);

    uiLoad = new QPushButton(Tr("Загрузить"), this);
    uiSave = new QPushButton(Tr("Выгрузить"), this);
    uiClose = new QPushButton(Tr("Закрыть"), this);
    for (QPushButton* b : {uiLoad, uiSave, uiClose}) b->setAutoDefault(false);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(platform::ButtonRow({uiLoad, uiSave}, {uiClose}));
    layout->setSizeConstraint(QLayout::SetFixedSize);  // a fixed dialog border

    connect(uiLoad, &QPushButton::clicked, this, &TFmOFDParams::uiLoadClick);
    connect(uiSave, &QPushButton::clicked, this, &TFmOFDParams::uiSaveClick);
    connect(uiClose, &QPushButton::clicked, this, [this] { done(1); });
    // One slot serves both timers, since they share a rule. The port has no entry check here and
    // is judged by OfdCheckMessage at save time.
    connect(uiTimerC, &platform::CalcEdit::Validate, this, &TFmOFDParams::uiTimerPropertiesValidate);
    connect(uiTimerQ, &platform::CalcEdit::Validate, this, &TFmOFDParams::uiTimerPropertiesValidate);
    // The layout fixes the dialog at its size hint and the user cannot widen it, so this minimum
    // is what gives the text fields their width.
    uiAddr->setMinimumWidth(260);
}

void TFmOFDParams::SetData(const _VostrelOFD& record) { FillControls(record); }

// Record texts are ANSI and are converted for display; ComposeOfd converts them back on a save.
void TFmOFDParams::FillControls(const _VostrelOFD& record) {
    uiAddr->setText(platform::FromAnsi(record.address));
    uiPort->SetValue(record.port);
    // Values from the terminal are shown as they are, not entry-checked.
    uiTimerC->SetValue(record.timerC);
    uiTimerQ->SetValue(record.timerQ);
    uiSite->setText(platform::FromAnsi(record.site));
    uiOFDInn->setText(platform::FromAnsi(record.inn));
}

// Takes the numbers from Value(), not from the visible text, so a number still being typed counts
// only after PostEditValue.
OfdValues TFmOFDParams::Values() const {
    OfdValues v;
    v.address = uiAddr->text();
    v.port = uiPort->Value();
    v.timerC = uiTimerC->Value();
    v.timerQ = uiTimerQ->Value();
    v.site = uiSite->text();
    v.inn = uiOFDInn->text();
    return v;
}

void TFmOFDParams::uiTimerPropertiesValidate(double value, QString& errorText, bool& error) {
    if (IsValidOfdTimer(value)) return;
    error = true;
    errorText = Tr(SOfdBadTimer);
}

void TFmOFDParams::uiLoadClick() { LoadFromDevice(); }

// An edit that refuses its text ends the save before anything is checked or written.
void TFmOFDParams::uiSaveClick() {
    // Text still being typed is taken over first, as leaving the edit would.
    for (platform::CalcEdit* edit : {uiPort, uiTimerC, uiTimerQ})
        if (!edit->PostEditValue()) return;
    if (CheckValues()) SaveToDevice();
}

// VostrelOFDItem supplies the record with its text buffers and has to outlive the call, as the
// lambda holds it by reference.
void TFmOFDParams::LoadFromDevice() {
    VostrelOFDItem ofd;
    if (ReadFromDevice([&](DeviceHandle h) { return qz_vostrel_read_ofd(h, &ofd.Item); })) FillControls(ofd.Item);
}

bool TFmOFDParams::CheckValues() { return CheckPassed(OfdCheckMessage(Values())); }

// Collects the controls afresh and composes the whole record before the device is contacted, so
// the action itself just sends it.
void TFmOFDParams::SaveToDevice() {
    VostrelOFDItem ofd;
    ComposeOfd(Values(), ofd.Item);
    WriteToDevice([&](DeviceHandle h) { return qz_vostrel_write_ofd(h, &ofd.Item); });
}
