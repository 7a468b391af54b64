/*
 * Builds a page of two centred red labels and, on each entry, makes one connection attempt to
 * DeviceAddress and reports the result in the subtitle. Both results are appended to the same
 * address line, so the operator still sees which address was tried. A failure adds the connection
 * code and turns Next off; a success changes only the text.
 */
#include "wizard/fValidationWelcome.h"

#include <QFont>
#include <QLabel>
#include <QVBoxLayout>

#include "actions/uDeviceAction.h"
#include "core/uParams.h"
#include "core/uTr.h"

TValidationWelcomePage::TValidationWelcomePage(TFmValidation* wizard)
    : TValidationPage(wizard, Tr("Проверка настроек ККТ"), SubtitleBlue(), true) {
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(16);
    auto* note = new QLabel(Tr("Данная проверка предназначена исключительно для версий ККМ ЖЛ:"), Body());
    uiCompatVersionLab = new QLabel(Body());
    for (QLabel* label : {note, uiCompatVersionLab}) {
        label->setFont(font);
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        SetTextColor(label, SubtitleRed());
    }
    auto* layout = new QVBoxLayout(Body());
    layout->addStretch(1);
    layout->addWidget(note);
    layout->addWidget(uiCompatVersionLab);
    layout->addStretch(1);
}

void TValidationWelcomePage::uiWelcomePageEnterPage() {
    uiCompatVersionLab->setText(QStringLiteral("2.52.30 - 2.52.34"));
    QString text = Tr("Проверка подключения по адресу ") + DeviceAddress + QStringLiteral("...");
    SetSubtitle(text);
    // No firmware gate here: this page only shows whether the terminal answers.
    DeviceAction device(this);
    // Zero means connected. Any other code goes to FormatCode, so the message carries the reason
    // and not just the failure.
    if (device.ConnectCode() != 0) {
        SetSubtitle(text + QLatin1Char('\n') + FormatCode(SConnectError, device.ConnectCode()));
        EnableNext(false);
    } else {
        SetSubtitle(text + Tr("\nАппарат подключен"));
    }
}
