#include "wizard/fValidation.h"

#include "core/uTr.h"

TFmValidation::TFmValidation(QWidget* owner) : QWizard(owner) {
    setWindowTitle(Tr("Проверка"));
    setWizardStyle(QWizard::ClassicStyle);
    setButtonText(QWizard::BackButton, Tr("< Назад"));
    setButtonText(QWizard::NextButton, Tr("Вперед >"));
    setButtonText(QWizard::FinishButton, Tr("Завершить"));
    setButtonText(QWizard::CancelButton, Tr("Отмена"));
    resize(594, 399);

    uiWelcomePage = new TValidationWelcomePage(this);
    uiSystemPage = new TValidationSystemPage(this);
    uiCommonPage = new TValidationCommonPage(this);
    uiCompanyPage = NewCompanyPage(this);
    uiUsersPage = NewUsersPage(this);
    uiDeptsPage = NewDeptsPage(this);
    uiTextPage = NewTextPage(this);
    uiOfdPage = NewOfdPage(this);
    uiRegisterPage = NewRegisterPage(this);
    for (TValidationPage* page :
         {static_cast<TValidationPage*>(uiWelcomePage), static_cast<TValidationPage*>(uiSystemPage),
          static_cast<TValidationPage*>(uiCommonPage), uiCompanyPage, uiUsersPage, uiDeptsPage, uiTextPage, uiOfdPage,
          uiRegisterPage})
        addPage(page);

    connect(this, &QWizard::currentIdChanged, this, &TFmValidation::ShowButtonsOf);
    // The welcome page's check runs now, so its outcome shows when the window opens.
    restart();
}

TFmValidation::~TFmValidation() = default;

TValidationPage* TFmValidation::CurrentPage() const { return qobject_cast<TValidationPage*>(currentPage()); }

void TFmValidation::ShowButtonsOf(int id) {
    // Forward only: Back shows (disabled) on the welcome page alone.
    QList<QWizard::WizardButton> layout{QWizard::Stretch};
    if (id <= 0) layout.append(QWizard::BackButton);
    layout << QWizard::NextButton << QWizard::FinishButton << QWizard::CancelButton;
    setButtonLayout(layout);
}
