#pragma once
// The check wizard's third page: the system settings block, rewritten whole.
#include <cstdint>

#include "wizard/fValidationPage.h"

class QCheckBox;
class QLineEdit;
class QSpinBox;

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
    QSpinBox* uiMaxDept = nullptr;
    QSpinBox* uiDefDept = nullptr;
    QLineEdit* uiMaxPrice = nullptr;
    QLineEdit* uiMaxDeposit = nullptr;
    QLineEdit* uiMaxQuant = nullptr;
    QCheckBox* uiAutoIncass = nullptr;
    QPushButton* uiCommonSaveBtn = nullptr;
};

// The value of a calculator edit: its number, 0 when empty or not a number.
double CalcEditValue(const QLineEdit* edit);
