#pragma once
// "Настройка сети": the terminal's own IPv4 address, subnet mask, gateway and
// DNS server. The main window reads the record and hands it over; every
// device action of the window is one connection of its own.
#include <QString>

#include <cstdint>

#include "Vostrel_types.h"
#include "settings/fSettingsWindow.h"

class QLineEdit;
class QPushButton;

extern const char* const SNetBadAddress;  // "Некорректное значение IP адреса"
extern const char* const SNetBadMask;     // "Некорректное значение маски"
extern const char* const SNetBadGateway;  // "Некорректное значение шлюза"
extern const char* const SNetBadDns;      // "Некорректное значение DNS сервера"

// Four bytes in network order as dotted-decimal text.
QString FormatIpv4(const uint8_t bytes[4]);
// The text as 8-bit ANSI, untrimmed, through the platform's inet_addr. False
// for what it does not take, and for 255.255.255.255, which it cannot tell
// from a failure.
bool ParseIpv4(const QString& text, uint8_t bytes[4]);

struct NetworkTexts {
    QString address, mask, gateway, dns;
};
// The first faulty field's message, in field order; empty when all parse.
QString NetworkCheckMessage(const NetworkTexts& texts);
// The record the texts give; call only after the check passed.
NetworkRecord ComposeNetwork(const NetworkTexts& texts);

class TFmNetConfig : public TSettingsWindow {
    Q_OBJECT
public:
    explicit TFmNetConfig(QWidget* owner);

    void SetData(const NetworkRecord& record);

    QLineEdit* uiAddr = nullptr;
    QLineEdit* uiMask = nullptr;
    QLineEdit* uiGate = nullptr;
    QLineEdit* uiDNS = nullptr;
    QPushButton* uiLoad = nullptr;
    QPushButton* uiSave = nullptr;
    QPushButton* uiClose = nullptr;

public slots:
    void uiLoadClick();
    void uiSaveClick();

private:
    NetworkTexts Texts() const;
    void FillControls(const NetworkRecord& record);
    void LoadFromDevice();
    bool CheckValues();
    void SaveToDevice();
};
