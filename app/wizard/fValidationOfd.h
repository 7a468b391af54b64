#pragma once
// Page 8 of the check wizard, "Настройки ОФД": the fiscal data operator's
// server, port, timers, receipt-check site and INN.
#include <QByteArray>
#include <QString>

#include <cstdint>

#include "platform/CalcEdit.h"
#include "wizard/fValidation.h"

class QLineEdit;
class QPushButton;

struct OfdPageValues {
    QByteArray address;  // trimmed 8-bit texts
    QByteArray site;
    QByteArray inn;
    uint16_t port = 0;
    uint16_t timerC = 0;
    uint16_t timerQ = 0;
};

// The page's checks in their order over the texts and the editors' numbers
// (each truncated toward zero). The first failure's message, or an empty
// text with values filled.
QString CheckOfdValues(const QString& address, double port, double timerQ, double timerC, const QString& site,
                       const QString& inn, OfdPageValues& values);

class TValidationOfdPage : public TValidationPage {
    Q_OBJECT
public:
    explicit TValidationOfdPage(TFmValidation* wizard);
    void EnterPage() override { uiOfdPageEnterPage(); }

    void uiOfdPageEnterPage();
    void uiOfdSaveBtnClick();

    QLineEdit* uiOfdAddr = nullptr;
    platform::CalcEdit* uiOfdPort = nullptr;
    platform::CalcEdit* uiTimerQ = nullptr;
    platform::CalcEdit* uiTimerC = nullptr;
    QLineEdit* uiSite = nullptr;
    QLineEdit* uiOFDInn = nullptr;
    QPushButton* uiOfdSaveBtn = nullptr;
};
