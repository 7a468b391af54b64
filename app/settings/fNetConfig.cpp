/*
 * Converts between the four-byte addresses of a NetworkRecord and text, and runs the window that
 * edits them. Records from SetData or a device read pass through FormatIpv4 into the fields. On a
 * save NetworkCheckMessage tries the texts in order, and ComposeNetwork then parses the same texts
 * again into the record that is written. The validator limits what can be typed, but ParseIpv4
 * decides what may be sent.
 */
#include "settings/fNetConfig.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <cstring>

#ifdef _WIN32
#include <winsock2.h>
#else
#include <arpa/inet.h>
#endif

#include "core/Codepage.h"
#include "core/uTr.h"
#include "platform/Layouts.h"
#include "qz_vostrel.h"

const char* const SNetBadAddress = "Некорректное значение IP адреса";
const char* const SNetBadMask = "Некорректное значение маски";
const char* const SNetBadGateway = "Некорректное значение шлюза";
const char* const SNetBadDns = "Некорректное значение DNS сервера";

QString FormatIpv4(const uint8_t bytes[4]) {
    return QStringLiteral("%1.%2.%3.%4").arg(bytes[0]).arg(bytes[1]).arg(bytes[2]).arg(bytes[3]);
}

// inet_addr also takes short forms and spreads the last part over the bytes left: "10.1" becomes
// 10.0.0.1. On false `bytes` is left untouched.
bool ParseIpv4(const QString& text, uint8_t bytes[4]) {
    const QByteArray ansi = platform::ToAnsi(text);
    // An embedded NUL would let inet_addr see only a prefix of the text.
    if (ansi.contains('\0')) return false;
    const auto value = inet_addr(ansi.constData());  // network order already
    if (value == INADDR_NONE) return false;
    // In network order the first octet lies first in memory, so a plain copy is right on any host.
    std::memcpy(bytes, &value, 4);
    return true;
}

// Tests parsing alone; whether address, mask and gateway fit together is not judged here.
QString NetworkCheckMessage(const NetworkTexts& texts) {
    const struct {
        const QString& text;
        const char* message;
    } fields[] = {{texts.address, SNetBadAddress},
                  {texts.mask, SNetBadMask},
                  {texts.gateway, SNetBadGateway},
                  {texts.dns, SNetBadDns}};
    uint8_t bytes[4];
    for (const auto& f : fields)
        if (!ParseIpv4(f.text, bytes)) return QString::fromUtf8(f.message);
    return QString();
}

// Parse results are ignored: a text that fails leaves its four bytes at the zeros set by the
// initializer.
NetworkRecord ComposeNetwork(const NetworkTexts& texts) {
    NetworkRecord record{};
    ParseIpv4(texts.address, record.address);
    ParseIpv4(texts.mask, record.mask);
    ParseIpv4(texts.gateway, record.gateway);
    ParseIpv4(texts.dns, record.dns);
    return record;
}

namespace {

// Dotted quads only, each part 0..255; partial input stays editable.
QLineEdit* NewAddressEdit(QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    // The alternatives cover 250-255, 200-249, 100-199 and 0-99. They allow no leading zero, which
    // matters because inet_addr would read "010" as octal 8.
    static const QString part = QStringLiteral("(25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])");
    edit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^%1(\\.%1){0,3}\\.?$").arg(part)), edit));
    edit->setMaxLength(15);
    return edit;
}

}  // namespace

TFmNetConfig::TFmNetConfig(QWidget* owner) : TSettingsWindow(owner) {
    setWindowTitle(Tr("Настройка сети"));

    auto* form = new QFormLayout;
    uiAddr = NewAddressEdit(this);
    uiMask = NewAddressEdit(this);
    uiGate = NewAddressEdit(this);
    uiDNS = NewAddressEdit(this);
    form->addRow(Tr("IP адрес:"), uiAddr);
    form->addRow(Tr("Маска подсети:"), uiMask);
    form->addRow(Tr("Шлюз:"), uiGate);
    form->addRow(Tr("Адрес DNS сервера:"), uiDNS);

    uiLoad = new QPushButton(Tr("Загрузить"), this);
    uiSave = new QPushButton(Tr("Выгрузить"), this);
    uiClose = new QPushButton(Tr("Закрыть"), this);
    // Push buttons in a QDialog are auto-default, so Enter in an address field could otherwise
    // press one, and a load would overwrite the typed text.
    uiLoad->setAutoDefault(false);
    uiSave->setAutoDefault(false);
    uiClose->setAutoDefault(false);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addStretch(1);
    layout->addLayout(platform::ButtonRow({uiLoad, uiSave}, {uiClose}));

    connect(uiLoad, &QPushButton::clicked, this, &TFmNetConfig::uiLoadClick);
    connect(uiSave, &QPushButton::clicked, this, &TFmNetConfig::uiSaveClick);
    connect(uiClose, &QPushButton::clicked, this, [this] { done(1); });
    resize(320, sizeHint().height());
}

void TFmNetConfig::SetData(const NetworkRecord& record) { FillControls(record); }

void TFmNetConfig::FillControls(const NetworkRecord& record) {
    uiAddr->setText(FormatIpv4(record.address));
    uiMask->setText(FormatIpv4(record.mask));
    uiGate->setText(FormatIpv4(record.gateway));
    uiDNS->setText(FormatIpv4(record.dns));
}

// The braces fill NetworkTexts by position, so this order must follow the declaration of its
// fields.
NetworkTexts TFmNetConfig::Texts() const { return {uiAddr->text(), uiMask->text(), uiGate->text(), uiDNS->text()}; }

void TFmNetConfig::uiLoadClick() { LoadFromDevice(); }

void TFmNetConfig::uiSaveClick() {
    if (CheckValues()) SaveToDevice();
}

// Reads into a local record, so the fields keep their text when the read does not succeed.
void TFmNetConfig::LoadFromDevice() {
    NetworkRecord record{};
    if (ReadFromDevice([&](DeviceHandle h) { return qz_vostrel_read_network(h, &record); })) FillControls(record);
}

bool TFmNetConfig::CheckValues() { return CheckPassed(NetworkCheckMessage(Texts())); }

void TFmNetConfig::SaveToDevice() {
    const NetworkRecord record = ComposeNetwork(Texts());
    WriteToDevice([&](DeviceHandle h) { return qz_vostrel_write_network(h, &record); });
}
