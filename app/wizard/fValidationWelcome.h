#pragma once
// The check wizard's first page: whether the terminal answers.
#include "wizard/fValidationPage.h"

// Page 1: checks that the terminal answers.
class TValidationWelcomePage : public TValidationPage {
    Q_OBJECT
public:
    explicit TValidationWelcomePage(TFmValidation* wizard);
    void EnterPage() override { uiWelcomePageEnterPage(); }
    void uiWelcomePageEnterPage();

    QLabel* uiCompatVersionLab = nullptr;
};
