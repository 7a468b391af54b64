#include "settings/fOFDParams.h"

#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <cmath>
#include <cstring>

#include "core/Codepage.h"
#include "core/uGoodsTable.h"
#include "core/uNumberText.h"
#include "core/uTr.h"
#include "device/uVostrelWrappers.h"
#include "platform/Dialogs.h"
#include "platform/Layouts.h"
#include "qz_vostrel.h"

const char* const SOfdAddrEmpty = "Адрес ОФД не может быть пустым";
const char* const SOfdSiteEmpty = "Адрес сайта проверки чеков не может быть пустым";
const char* const SOfdBadPort = "Номер порта ОФД некорректный";
const char* const SOfdInnEmpty = "ИНН ОФД не может быть пустым";
const char* const SOfdBadInnLength = "Некорректная длина ИНН ОФД";
const char* const SOfdBadInn = "Некорректное значение ИНН ОФД";
const char* const SOfdBadTimer = "Некорректное значение таймера";

bool IsValidOfdTimer(double value) { return value > 3 && value <= 32767; }

QString OfdCheckMessage(const OfdValues& values) {
    if (TrimControl(values.address).isEmpty()) return QString::fromUtf8(SOfdAddrEmpty);
    if (TrimControl(values.site).isEmpty()) return QString::fromUtf8(SOfdSiteEmpty);
    if (values.port < 1024 || values.port > 65535) return QString::fromUtf8(SOfdBadPort);
    const QByteArray inn = platform::ToAnsi(TrimControl(values.inn));
    if (inn.isEmpty()) return QString::fromUtf8(SOfdInnEmpty);
    if (inn.size() != 10 && inn.size() != 12) return QString::fromUtf8(SOfdBadInnLength);
    // The terminal packs the number digit by digit: anything else would be stored as other digits.
    for (const char c : inn)
        if (c < '0' || c > '9') return QString::fromUtf8(SOfdBadInn);
    return QString();
}

uint16_t WholeSetting(double value) {
    const double whole = std::trunc(value);
    if (!(whole >= 0)) return 0;  // NaN and negatives
    if (whole > 65535) return 65535;
    return static_cast<uint16_t>(whole);
}

namespace {

void CopyText(const QString& text, char* buffer) {
    const QByteArray ansi = platform::ToAnsi(TrimControl(text));
    const int length = qMin(static_cast<int>(ansi.size()), RecordStringBufferSize - 1);
    std::memcpy(buffer, ansi.constData(), static_cast<size_t>(length));
    buffer[length] = '\0';
}

// A calculator edit: a number typed freely, shown without a fraction when it
// has none.
class CalcEdit : public QDoubleSpinBox {
public:
    explicit CalcEdit(QWidget* parent) : QDoubleSpinBox(parent) {
        setButtonSymbols(QAbstractSpinBox::NoButtons);
        setDecimals(4);
        setRange(-99999, 99999);
        setValue(0);
        QLocale plain = locale();
        plain.setNumberOptions(QLocale::OmitGroupSeparator);
        setLocale(plain);
    }

protected:
    QString textFromValue(double value) const override { return PlainNumberText(value, 15, locale()); }
};

}  // namespace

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
    uiPort = new CalcEdit(this);
    uiTimerC = new CalcEdit(this);
    uiTimerQ = new CalcEdit(this);
    uiSite = new QLineEdit(this);
    uiSite->setMaxLength(OfdTextMaxLength);
    uiOFDInn = new QLineEdit(this);
    uiOFDInn->setMaxLength(OfdInnMaxLength);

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
    connect(uiTimerC, &QDoubleSpinBox::valueChanged, this, [this] { FTimerCEntered = true; });
    connect(uiTimerQ, &QDoubleSpinBox::valueChanged, this, [this] { FTimerQEntered = true; });
    connect(uiTimerC, &QDoubleSpinBox::editingFinished, this, &TFmOFDParams::uiTimerCPropertiesValidate);
    connect(uiTimerQ, &QDoubleSpinBox::editingFinished, this, &TFmOFDParams::uiTimerQPropertiesValidate);
    uiAddr->setMinimumWidth(260);
}

void TFmOFDParams::SetData(const _VostrelOFD& record) { FillControls(record); }

void TFmOFDParams::FillControls(const _VostrelOFD& record) {
    uiAddr->setText(platform::FromAnsi(record.address));
    uiPort->setValue(record.port);
    {
        // Values from the terminal are shown as they are, not entry-checked.
        const QSignalBlocker blockC(uiTimerC);
        const QSignalBlocker blockQ(uiTimerQ);
        uiTimerC->setValue(record.timerC);
        uiTimerQ->setValue(record.timerQ);
    }
    FTimerCEntered = FTimerQEntered = false;
    FTimerCAccepted = record.timerC;
    FTimerQAccepted = record.timerQ;
    uiSite->setText(platform::FromAnsi(record.site));
    uiOFDInn->setText(platform::FromAnsi(record.inn));
}

OfdValues TFmOFDParams::Values() const {
    OfdValues v;
    v.address = uiAddr->text();
    v.port = uiPort->value();
    v.timerC = uiTimerC->value();
    v.timerQ = uiTimerQ->value();
    v.site = uiSite->text();
    v.inn = uiOFDInn->text();
    return v;
}

void TFmOFDParams::ValidateTimer(QDoubleSpinBox* edit, bool& entered, double& accepted) {
    if (!entered) return;
    entered = false;
    if (IsValidOfdTimer(edit->value())) {
        accepted = edit->value();
        return;
    }
    {
        const QSignalBlocker block(edit);
        edit->setValue(accepted);
    }
    platform::Dialogs().ShowMessage(this, QString::fromUtf8(SOfdBadTimer));
}

void TFmOFDParams::uiTimerCPropertiesValidate() { ValidateTimer(uiTimerC, FTimerCEntered, FTimerCAccepted); }
void TFmOFDParams::uiTimerQPropertiesValidate() { ValidateTimer(uiTimerQ, FTimerQEntered, FTimerQAccepted); }

void TFmOFDParams::uiLoadClick() { LoadFromDevice(); }

void TFmOFDParams::uiSaveClick() {
    if (CheckValues()) SaveToDevice();
}

void TFmOFDParams::LoadFromDevice() {
    VostrelOFDItem ofd;
    if (ReadFromDevice([&](DeviceHandle h) { return qz_vostrel_read_ofd(h, &ofd.Item); })) FillControls(ofd.Item);
}

bool TFmOFDParams::CheckValues() { return CheckPassed(OfdCheckMessage(Values())); }

void TFmOFDParams::SaveToDevice() {
    VostrelOFDItem ofd;
    ComposeOfd(Values(), ofd.Item);
    WriteToDevice([&](DeviceHandle h) { return qz_vostrel_write_ofd(h, &ofd.Item); });
}
