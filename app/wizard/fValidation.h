#pragma once
// The check wizard "Проверка": nine pages in order. The page base and its
// protocol are in fValidationPage.h; pages 1 to 3 have a unit each
// (fValidationWelcome, fValidationSystem, fValidationCommon), pages 4 to 9 too.
#include <QByteArray>
#include <QWizard>

#include "wizard/fValidationCommon.h"
#include "wizard/fValidationPage.h"
#include "wizard/fValidationSystem.h"
#include "wizard/fValidationWelcome.h"

// Pages 4 to 9, each made in its own unit.
TValidationPage* NewCompanyPage(TFmValidation* wizard);   // fValidationCompany.cpp
TValidationPage* NewUsersPage(TFmValidation* wizard);     // fValidationUsers.cpp
TValidationPage* NewDeptsPage(TFmValidation* wizard);     // fValidationDepts.cpp
TValidationPage* NewTextPage(TFmValidation* wizard);      // fValidationText.cpp
TValidationPage* NewOfdPage(TFmValidation* wizard);       // fValidationOfd.cpp
TValidationPage* NewRegisterPage(TFmValidation* wizard);  // fValidationRegister.cpp

// ---- the wizard --------------------------------------------------------------

// Nine pages, forward only: Back shows (disabled) on the welcome page alone;
// a page's Next is enabled by the page itself. Created modal over the main
// window; the welcome page's check runs while it is being created.
class TFmValidation : public QWizard {
    Q_OBJECT
public:
    explicit TFmValidation(QWidget* owner = nullptr);
    ~TFmValidation() override;

    TValidationPage* CurrentPage() const;

    // The factory number of the common page's last successful write (8-bit).
    const QByteArray& FactoryNumber() const { return FFactoryNumber; }
    void SetFactoryNumber(const QByteArray& number) { FFactoryNumber = number; }

    TValidationWelcomePage* uiWelcomePage = nullptr;
    TValidationSystemPage* uiSystemPage = nullptr;
    TValidationCommonPage* uiCommonPage = nullptr;
    TValidationPage* uiCompanyPage = nullptr;
    TValidationPage* uiUsersPage = nullptr;
    TValidationPage* uiDeptsPage = nullptr;
    TValidationPage* uiTextPage = nullptr;
    TValidationPage* uiOfdPage = nullptr;
    TValidationPage* uiRegisterPage = nullptr;

private:
    void ShowButtonsOf(int id);

    QByteArray FFactoryNumber;
};
