#pragma once
// Page 4 of the check wizard, "Реквизиты компании": the organisation's INN,
// name and address, re-read and written back after the checks.
#include <QByteArray>
#include <QString>

#include "wizard/fValidation.h"

class QLineEdit;
class QPushButton;

// The company page's checks in their order: the first failure's message, or
// an empty text. inn is the trimmed 8-bit text, name and address the joined lines.
QString CheckCompanyValues(const QByteArray& inn, const QByteArray& name, const QByteArray& address);

class TValidationCompanyPage : public TValidationPage {
    Q_OBJECT
public:
    explicit TValidationCompanyPage(TFmValidation* wizard);
    void EnterPage() override { uiCompanyPageEnterPage(); }

    void uiCompanyPageEnterPage();
    void uiCompanySaveBtnClick();
    void uiClearNameBtnClick();
    void uiClearAddrBtnClick();

    QLineEdit* uiOrgInn = nullptr;
    QLineEdit* uiOrgName[5] = {};
    QLineEdit* uiOrgAddr[5] = {};
    QPushButton* uiClearNameBtn = nullptr;
    QPushButton* uiClearAddrBtn = nullptr;
    QPushButton* uiCompanySaveBtn = nullptr;
};
