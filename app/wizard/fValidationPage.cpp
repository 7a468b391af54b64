/*
 * Common base of the wizard's pages: a white header with title and coloured subtitle, a body for
 * the derived page's controls, and the shared handling of device results. A derived page does its
 * work in EnterPage and passes each result code to Connected, Loaded or Written. These return
 * false after putting the message in the subtitle and disabling Next, so the caller only has to
 * return. A finished write takes the opposite path: Next is enabled, the write button is hidden
 * and the focus moves on.
 */
#include "wizard/fValidationPage.h"

#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "actions/uDeviceAction.h"
#include "core/uTr.h"
#include "core/uValidators.h"
#include "wizard/fValidation.h"

const char* const SWriteError = "Ошибка записи %d";
const char* const SReadError = "Ошибка чтения %d";
const char* const SDeviceAccessError = "Ошибка обращения к аппарату %d:%d";

namespace {

QFont TahomaBold(int pixels) {
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(pixels);
    font.setBold(true);
    return font;
}

}  // namespace

void SetTextColor(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    // WindowText is the palette role that a QLabel draws its text with.
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
}

// ---- TValidationPage ---------------------------------------------------------

TValidationPage::TValidationPage(TFmValidation* wizard_, const QString& title, const QColor& color, bool nextEnabled_)
    : QWizardPage(wizard_), wizard(wizard_), subtitleColor(color), nextEnabled(nextEnabled_) {
    auto* header = new QWidget(this);
    // A child widget doesn't paint its own background by default, so without this the white
    // palette colour would have no effect.
    header->setAutoFillBackground(true);
    QPalette headerPalette = header->palette();
    headerPalette.setColor(QPalette::Window, Qt::white);
    header->setPalette(headerPalette);

    titleLabel = new QLabel(title, header);
    titleLabel->setFont(TahomaBold(16));
    titleLabel->setTextFormat(Qt::PlainText);
    SetTextColor(titleLabel, Qt::black);
    subtitleLabel = new QLabel(header);
    subtitleLabel->setFont(TahomaBold(13));
    subtitleLabel->setTextFormat(Qt::PlainText);
    subtitleLabel->setWordWrap(true);
    // Room for two lines is reserved from the start, so the body doesn't jump when a message
    // appears in an empty subtitle.
    subtitleLabel->setMinimumHeight(2 * subtitleLabel->fontMetrics().lineSpacing());
    subtitleLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    SetTextColor(subtitleLabel, color);

    auto* headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(12, 8, 12, 6);
    headerLayout->setSpacing(4);
    headerLayout->addWidget(titleLabel);
    headerLayout->addWidget(subtitleLabel);

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);

    // Created here so that Body and WriteButton already have a parent widget to offer when the
    // derived constructor runs.
    body = new QWidget(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(header);
    layout->addWidget(line);
    layout->addWidget(body, 1);
}

QString TValidationPage::Title() const { return titleLabel->text(); }
QString TValidationPage::Subtitle() const { return subtitleLabel->text(); }
void TValidationPage::SetSubtitle(const QString& text) { subtitleLabel->setText(text); }

void TValidationPage::SetSubtitleColor(const QColor& color) {
    subtitleColor = color;
    SetTextColor(subtitleLabel, color);
}

void TValidationPage::EnableNext(bool enabled) {
    if (nextEnabled == enabled) return;
    nextEnabled = enabled;
    // QWizard reacts to this signal by asking the page again whether it is complete and updating
    // its buttons.
    emit completeChanged();
}

void TValidationPage::FocusNext() {
    // Next is tried first and Finish second. If neither can be used, the focus stays where it is.
    for (const QWizard::WizardButton which : {QWizard::NextButton, QWizard::FinishButton}) {
        QAbstractButton* button = wizard->button(which);
        if (!button->isHidden() && button->isEnabled()) {
            button->setFocus();
            return;
        }
    }
}

QPushButton* TValidationPage::WriteButton() {
    // Created on first use and then reused. Pages that never ask for it keep a null pointer, which
    // WriteButtonShown and WriteDone check for.
    if (!writeButton) writeButton = new QPushButton(Tr("Записать в аппарат"), body);
    return writeButton;
}

// isHidden tells whether the button itself was hidden, so the answer doesn't depend on the page
// being on screen, as isVisible would.
bool TValidationPage::WriteButtonShown() const { return writeButton && !writeButton->isHidden(); }

bool TValidationPage::Connected(const DeviceAction& device) {
    if (device.ConnectCode() != 0) {
        SetSubtitle(FormatCode(SConnectError, device.ConnectCode()));
        EnableNext(false);
        return false;
    }
    // The version query needs a working connection, so the gate comes after the connect code has
    // been checked.
    return PassesFirmwareGate(device);
}

bool TValidationPage::PassesFirmwareGate(const DeviceAction& device) {
    QString message;
    if (FirmwareVersionGate(qz_vostrel_get_version_sw(device.Handle()), &message)) return true;
    SetSubtitle(message);
    EnableNext(false);
    return false;
}

bool TValidationPage::Loaded(int code) {
    if (code == 0) return true;
    SetSubtitle(FormatCode(SReadError, code));
    EnableNext(false);
    return false;
}

bool TValidationPage::WriteOk(int code) {
    if (code == 0) return true;
    SetSubtitle(FormatCode(SWriteError, code));
    EnableNext(false);
    return false;
}

void TValidationPage::WriteDone() {
    // Next must be enabled before FocusNext, which skips disabled buttons. Hiding the write button
    // also comes first, because Qt moves the focus away from a widget being hidden and would
    // otherwise have the last word.
    EnableNext(true);
    if (writeButton) writeButton->hide();
    FocusNext();
}

bool TValidationPage::Written(int code) {
    if (!WriteOk(code)) return false;
    WriteDone();
    return true;
}

void TValidationPage::initializePage() {
    // The wizard runs a page's work again each time it comes to the page; a
    // check or write of the terminal runs once per wizard.
    if (entered) return;
    // Set before the call, so an EnterPage that fails also counts as the one run.
    entered = true;
    EnterPage();
}

// QWizard calls this on Next and Finish but not on Back. ExitPage has no result, so it can't keep
// the user on the page.
bool TValidationPage::validatePage() {
    ExitPage();
    return true;
}
