#pragma once
// The check wizard's third page: the system settings block, rewritten whole.
#include <cstdint>

#include "platform/CalcEdit.h"
#include "wizard/fValidationPage.h"

class QCheckBox;
class QLineEdit;

// Page 3: the system settings block, rewritten whole.
class TValidationCommonPage : public TValidationPage {
    Q_OBJECT
public:
    explicit TValidationCommonPage(TFmValidation* wizard);
    void EnterPage() override { uiCommonPageEnterPage(); }
    void uiCommonPageEnterPage();
    void uiCommonSaveBtnClick();

    // Shows a raw system settings block in the controls.
    void FillControls(const uint8_t* block);

    QLineEdit* uiFactoryNumEdit = nullptr;
    QLineEdit* uiAddr = nullptr;
    QLineEdit* uiMask = nullptr;
    QLineEdit* uiGate = nullptr;
    QLineEdit* uiDNS = nullptr;
    platform::SpinEdit* uiMaxDept = nullptr;
    platform::SpinEdit* uiDefDept = nullptr;
    platform::CalcEdit* uiMaxPrice = nullptr;
    platform::CalcEdit* uiMaxDeposit = nullptr;
    platform::CalcEdit* uiMaxQuant = nullptr;
    QCheckBox* uiAutoIncass = nullptr;
    QPushButton* uiCommonSaveBtn = nullptr;
};

// The value of a calculator edit, with the text still being typed taken over.
double CalcEditValue(platform::CalcEdit* edit);
