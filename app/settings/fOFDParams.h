#pragma once
// "Настройки ОФД": how the terminal reaches its fiscal data operator (server
// address and port, the two timers, the receipt-check site and the operator's
// INN). The main window reads the record and hands it over; every device
// action of the dialog is one connection of its own.
#include <QString>

#include <cstdint>

#include "Vostrel_types.h"
#include "platform/CalcEdit.h"
#include "settings/fSettingsWindow.h"

class QLineEdit;
class QPushButton;

extern const char* const SOfdAddrEmpty;  // "Адрес ОФД не может быть пустым"
extern const char* const SOfdSiteEmpty;  // "Адрес сайта проверки чеков не может быть пустым"
extern const char* const SOfdBadPort;       // "Номер порта ОФД некорректный"
extern const char* const SOfdInnEmpty;      // "ИНН ОФД не может быть пустым"
extern const char* const SOfdBadInnLength;  // "Некорректная длина ИНН ОФД"
extern const char* const SOfdBadInn;        // "Некорректное значение ИНН ОФД"
extern const char* const SOfdBadTimer;      // "Некорректное значение таймера"

constexpr int OfdTextMaxLength = 63;
constexpr int OfdInnMaxLength = 12;

// What the dialog's controls hold.
struct OfdValues {
    QString address;
    double port = 0;
    double timerC = 0;
    double timerQ = 0;
    QString site;
    QString inn;
};

// The rule of an entered timer, judged by the whole number that will be
// written: above 3 and not above 32767.
bool IsValidOfdTimer(double value);
// The first failure of the pre-write check, in its fixed order; empty when
// the values pass. The timers are not part of it.
QString OfdCheckMessage(const OfdValues& values);
// A whole-number setting typed as a decimal: the fraction dropped toward zero.
uint16_t WholeSetting(double value);
// Fills a record whose three text buffers hold RecordStringBufferSize zeroed
// bytes: texts trimmed, as ANSI, with their terminators; numbers whole.
void ComposeOfd(const OfdValues& values, _VostrelOFD& record);

class TFmOFDParams : public TSettingsWindow {
    Q_OBJECT
public:
    explicit TFmOFDParams(QWidget* owner);

    void SetData(const _VostrelOFD& record);

    QLineEdit* uiAddr = nullptr;
    platform::CalcEdit* uiPort = nullptr;
    platform::CalcEdit* uiTimerC = nullptr;
    platform::CalcEdit* uiTimerQ = nullptr;
    QLineEdit* uiSite = nullptr;
    QLineEdit* uiOFDInn = nullptr;
    QPushButton* uiLoad = nullptr;
    QPushButton* uiSave = nullptr;
    QPushButton* uiClose = nullptr;

public slots:
    void uiLoadClick();
    void uiSaveClick();
    // The entry check of both timers: a refused value gives way to the last
    // one the edit held.
    void uiTimerPropertiesValidate(double value, QString& errorText, bool& error);

private:
    OfdValues Values() const;
    void FillControls(const _VostrelOFD& record);
    void LoadFromDevice();
    bool CheckValues();
    void SaveToDevice();
};
