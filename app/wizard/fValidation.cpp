#include "wizard/fValidation.h"

#include <QPointer>
#include <QPushButton>

#include "core/uTr.h"

TFmValidation::TFmValidation(QWidget* owner) : QWizard(owner) {
    setWindowTitle(Tr("Проверка"));
    setWizardStyle(QWizard::ClassicStyle);
    setButtonText(QWizard::BackButton, Tr("< Назад"));
    setButtonText(QWizard::NextButton, Tr("Вперед >"));
    setButtonText(QWizard::FinishButton, Tr("Завершить"));
    setButtonText(QWizard::CancelButton, Tr("Отмена"));
    resize(594, 399);
    // Enter presses Next, or Finish on the last page, while it is shown and
    // enabled: no other button of the wizard's own takes it with the focus.
    // Back shows disabled on the welcome page alone and never takes the focus.
    for (const QWizard::WizardButton which :
         {QWizard::BackButton, QWizard::NextButton, QWizard::FinishButton, QWizard::CancelButton})
        if (auto* push = qobject_cast<QPushButton*>(button(which))) push->setAutoDefault(false);
    button(QWizard::BackButton)->setFocusPolicy(Qt::NoFocus);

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
    // A new layout hides every button on the way, and the focus leaves a
    // hidden one; it comes back to where the page change put it (Next on a
    // page without fields), so Enter goes on.
    const QPointer<QWidget> focus = focusWidget();
    setButtonLayout(layout);
    if (focus && focus->isVisible() && focus->isEnabled()) focus->setFocus();
}
