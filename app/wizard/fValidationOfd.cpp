/*
 * Edits the terminal's connection settings for the fiscal data operator. Entry reads the record
 * into the edits. Saving sends the edits through CheckOfdValues, which both checks them and
 * converts them into the 8-bit texts and 16-bit numbers that the record takes. Nothing is sent
 * until every value has passed, and the outcome of the device call goes to the base class, which
 * sets the subtitle and the Next button.
 */
#include "wizard/fValidationOfd.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

#include "actions/uDeviceAction.h"
#include "core/Codepage.h"
#include "core/uLines.h"
#include "core/uTr.h"
#include "core/uValidators.h"
#include "device/uVostrelWrappers.h"
#include "platform/LinePaste.h"
#include "platform/TypedLength.h"
#include "wizard/fValidationCompany.h"

namespace {

// A whole number within [low, high] after dropping the fraction; NaN fails.
bool WholeInRange(double value, int low, int high, uint16_t& out) {
    // The fraction is dropped before the comparison, so 65535.9 passes as port 65535, while 0.9
    // becomes 0 and fails.
    const double whole = std::trunc(value);
    // The test is written as a negated "inside" because every comparison with NaN is false. The
    // form "whole < low || whole > high" would let NaN through to the cast. The callers keep low
    // and high within 0 to 65535, so the cast can't overflow.
    if (!(whole >= low && whole <= high)) return false;
    out = static_cast<uint16_t>(whole);
    return true;
}

// A whole-number edit: a typed fraction is dropped, never rounded up into the next number.
platform::CalcEdit* NewNumberEdit(int digits, QWidget* parent) {
    auto* edit = new platform::CalcEdit(parent);
    edit->SetPrecision(digits);
    edit->SetKeptDecimals(0);
    return edit;
}

}  // namespace

// Stops at the first failure, with the fields before it already set and the later ones untouched.
// Use v only when the returned text is empty.
QString CheckOfdValues(const QString& address, double port, double timerQ, double timerC, const QString& site,
                       const QString& inn, OfdPageValues& v) {
    v.address = TrimAnsi(platform::ToAnsi(address));
    if (v.address.isEmpty()) return Tr("Некорректное значение адреса ОФД");
    if (!WholeInRange(port, 1, 65535, v.port)) return Tr("Некорректное значение порта ОФД");
    // A timer of 2.99 is cut to 2 and refused, and 3.5 is accepted as 3. The upper limit is 32767
    // although the field could hold 65535.
    if (!WholeInRange(timerQ, 3, 32767, v.timerQ)) return Tr("Некорректное значение таймера опроса ФН");
    if (!WholeInRange(timerC, 3, 32767, v.timerC)) return Tr("Некорректное значение таймера соединения с ОФД");
    v.site = TrimAnsi(platform::ToAnsi(site));
    if (v.site.isEmpty()) return Tr("Некорректное значение адреса сайта ОФД");
    v.inn = TrimAnsi(platform::ToAnsi(inn));
    if (!IsValidInn(v.inn)) return Tr("Некорректное значение ИНН ОФД");
    return QString();
}

// Next starts disabled through the false argument and is enabled once the settings have been
// written.
TValidationOfdPage::TValidationOfdPage(TFmValidation* wizard)
    : TValidationPage(wizard, Tr("Настройки ОФД"), SubtitleRed(), false) {
    QWidget* body = Body();
    uiOfdAddr = new QLineEdit(body);
    platform::LimitTypedLength(uiOfdAddr, 63);
    uiOfdPort = NewNumberEdit(5, body);
    uiTimerQ = NewNumberEdit(4, body);
    uiTimerC = NewNumberEdit(4, body);
    uiSite = new QLineEdit(body);
    platform::LimitTypedLength(uiSite, 63);
    uiOFDInn = new QLineEdit(body);
    platform::LimitTypedLength(uiOFDInn, 12);
    platform::PasteWithoutBlanksAround(uiOFDInn);
    uiOfdSaveBtn = WriteButton();
    connect(uiOfdSaveBtn, &QPushButton::clicked, this, &TValidationOfdPage::uiOfdSaveBtnClick);

    auto* form = new QFormLayout;
    form->addRow(Tr("Адрес ОФД:"), uiOfdAddr);
    form->addRow(Tr("Порт:"), uiOfdPort);
    form->addRow(Tr("Таймер опроса ФН (сек):"), uiTimerQ);
    form->addRow(Tr("Таймер соед. с ОФД(сек):"), uiTimerC);
    form->addRow(Tr("Сайт проверки чеков:"), uiSite);
    form->addRow(Tr("ИНН ОФД:"), uiOFDInn);
    // The number edits are narrowed together; the loop works because CalcEdit converts to
    // QLineEdit.
    for (QLineEdit* e : {uiOfdPort, uiTimerQ, uiTimerC}) e->setMaximumWidth(100);
    uiOFDInn->setMaximumWidth(140);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(uiOfdSaveBtn);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(12, 8, 12, 4);
    layout->addLayout(form);
    layout->addStretch(1);
    layout->addLayout(bottom);
}

void TValidationOfdPage::uiOfdPageEnterPage() {
    VostrelOFDItem ofd;
    {
        // The device object lives only for the read. The values are then taken from ofd, which
        // outlives this block.
        DeviceAction device(this);
        if (!Connected(device)) return;
        if (!Loaded(qz_vostrel_read_ofd(device.Handle(), &ofd.Item))) return;
    }
    uiOfdAddr->setText(platform::FromAnsi(TrimAnsi(RecordText(ofd.Item.address))));
    uiOfdPort->SetValue(ofd.Item.port);
    uiTimerC->SetValue(ofd.Item.timerC);
    uiTimerQ->SetValue(ofd.Item.timerQ);
    uiSite->setText(platform::FromAnsi(TrimAnsi(RecordText(ofd.Item.site))));
    uiOFDInn->setText(platform::FromAnsi(TrimAnsi(RecordText(ofd.Item.inn))));
}

void TValidationOfdPage::uiOfdSaveBtnClick() {
    SetSubtitle(QString());
    OfdPageValues v;
    // CalcEditValue also takes over a number still being typed, so pressing the button in the
    // middle of an edit saves what is on screen.
    const QString failure = CheckOfdValues(uiOfdAddr->text(), CalcEditValue(uiOfdPort), CalcEditValue(uiTimerQ),
                                           CalcEditValue(uiTimerC), uiSite->text(), uiOFDInn->text(), v);
    if (!failure.isEmpty()) {
        SetSubtitle(failure);
        return;
    }
    // A fresh record is filled completely from the checked values, and nothing is carried over
    // from the one read on entry.
    VostrelOFDItem ofd;
    PutRecordText(ofd.Item.address, v.address);
    PutRecordText(ofd.Item.site, v.site);
    PutRecordText(ofd.Item.inn, v.inn);
    ofd.Item.port = v.port;
    ofd.Item.timerC = v.timerC;
    ofd.Item.timerQ = v.timerQ;
    DeviceAction device(this);
    if (!Connected(device)) return;
    Written(qz_vostrel_write_ofd(device.Handle(), &ofd.Item));
}

TValidationPage* NewOfdPage(TFmValidation* wizard) { return new TValidationOfdPage(wizard); }
