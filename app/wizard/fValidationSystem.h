#pragma once
// The check wizard's second page: the terminal's memory map.
#include "wizard/fValidationPage.h"

// Page 2: writes the standard memory map.
class TValidationSystemPage : public TValidationPage {
    Q_OBJECT
public:
    explicit TValidationSystemPage(TFmValidation* wizard);
    void EnterPage() override { uiSystemPageEnterPage(); }
    void uiSystemPageEnterPage();
};
