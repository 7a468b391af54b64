/*
 * Lets the user read, edit and rewrite the terminal's organisation record: an INN and two texts,
 * each spread over five edits. On entry the record is read and its texts are cut into lines for
 * the edits; on save the lines are joined again, checked, and sent back as one record. Both paths
 * open a short-lived DeviceAction and report through the base class, whose Connected, Loaded and
 * Written put a failure in the subtitle and switch Next off. Only a successful write switches Next
 * on.
 */
#include "wizard/fValidationCompany.h"

#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>


#include "actions/uDeviceAction.h"
#include "core/Codepage.h"
#include "core/uLines.h"
#include "core/uTr.h"
#include "core/uValidators.h"
#include "device/uVostrelWrappers.h"
#include "platform/LinePaste.h"
#include "platform/TypedLength.h"

namespace {

constexpr int OrgLineLength = 22;
constexpr int OrgTextMaxLength = 116;

// Zero-filled buffers of the organisation record, released with it.
struct OrgBuffers {
    char inn[RecordStringBufferSize] = {};
    char name[RecordStringBufferSize] = {};
    char address[RecordStringBufferSize] = {};
    // The record holds pointers into the three arrays above, not text of its own. A copied
    // OrgBuffers would still point at the source's arrays, so the object must stay in place for as
    // long as a device call uses the record.
    OrgInfoRecord record{inn, name, address};
};

// Reads exactly five entries, so the argument must point at an array of at least five edits. An
// empty edit still adds an entry, which keeps line i of the result matched to edit i.
QList<QByteArray> AnsiLines(QLineEdit* const* edits) {
    QList<QByteArray> lines;
    for (int i = 0; i < 5; ++i) lines.append(platform::ToAnsi(edits[i]->text()));
    return lines;
}

}  // namespace

QString CheckCompanyValues(const QByteArray& inn, const QByteArray& name, const QByteArray& address) {
    if (!IsValidInn(inn)) return Tr("Некорректное значение ИНН");
    // The limits apply to the joined text as a whole, not to a single edit, and are counted on the
    // 8-bit text. The minimum of 1 refuses an empty text.
    if (!IsLengthInRange(name, 1, OrgTextMaxLength)) return Tr("Некорректное значение наименования");
    if (!IsLengthInRange(address, 1, OrgTextMaxLength)) return Tr("Некорректное значение адреса");
    return QString();
}

// The false passed to the base starts the page with Next off, so the user can't go on before the
// record has been written.
TValidationCompanyPage::TValidationCompanyPage(TFmValidation* wizard)
    : TValidationPage(wizard, Tr("Реквизиты компании"), SubtitleRed(), false) {
    QWidget* body = Body();
    QFont mono(QStringLiteral("Lucida Console"));
    // The hint makes Qt choose another fixed-pitch font where Lucida Console isn't installed, so
    // characters still line up across the five lines.
    mono.setStyleHint(QFont::Monospace);
    mono.setPixelSize(12);

    uiOrgInn = new QLineEdit(body);
    platform::LimitTypedLength(uiOrgInn, 12);
    platform::PasteWithoutBlanksAround(uiOrgInn);
    for (int i = 0; i < 5; ++i) {
        uiOrgName[i] = new QLineEdit(body);
        uiOrgName[i]->setObjectName(QStringLiteral("uiOrgName%1").arg(i + 1));
        uiOrgAddr[i] = new QLineEdit(body);
        uiOrgAddr[i]->setObjectName(QStringLiteral("uiOrgAddr%1").arg(i + 1));
        for (QLineEdit* e : {uiOrgName[i], uiOrgAddr[i]}) {
            e->setFont(mono);
            platform::LimitTypedLength(e, OrgLineLength);
        }
    }
    uiClearNameBtn = new QPushButton(Tr("Очистить"), body);
    uiClearAddrBtn = new QPushButton(Tr("Очистить"), body);
    uiCompanySaveBtn = WriteButton();
    connect(uiClearNameBtn, &QPushButton::clicked, this, &TValidationCompanyPage::uiClearNameBtnClick);
    connect(uiClearAddrBtn, &QPushButton::clicked, this, &TValidationCompanyPage::uiClearAddrBtnClick);
    connect(uiCompanySaveBtn, &QPushButton::clicked, this, &TValidationCompanyPage::uiCompanySaveBtnClick);

    auto* innRow = new QHBoxLayout;
    innRow->addWidget(new QLabel(Tr("ИНН предприятия (только для ЕНВД):"), body));
    innRow->addWidget(uiOrgInn);
    innRow->addStretch(1);

    auto* grid = new QGridLayout;
    grid->setVerticalSpacing(2);
    grid->addWidget(new QLabel(Tr("Наименование предприятия:"), body), 0, 0);
    grid->addWidget(new QLabel(Tr("Адрес предприятия:"), body), 0, 1);
    for (int i = 0; i < 5; ++i) {
        grid->addWidget(uiOrgName[i], i + 1, 0);
        grid->addWidget(uiOrgAddr[i], i + 1, 1);
    }
    // Row 0 holds the captions and rows 1 to 5 the edits, so the buttons go in row 6. A different
    // number of lines would have to move them too.
    grid->addWidget(uiClearNameBtn, 6, 0, Qt::AlignLeft);
    grid->addWidget(uiClearAddrBtn, 6, 1, Qt::AlignLeft);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    grid->setHorizontalSpacing(16);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(uiCompanySaveBtn);

    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(12, 8, 12, 4);
    layout->addLayout(innRow);
    layout->addLayout(grid);
    layout->addStretch(1);
    layout->addLayout(bottom);
}

void TValidationCompanyPage::uiCompanyPageEnterPage() {
    OrgBuffers org;
    {
        // The inner scope ends the DeviceAction before the controls are filled. The text stays
        // usable, because it lies in the buffers of org and not in the device object.
        DeviceAction device(this);
        if (!Connected(device)) return;
        if (!Loaded(qz_vostrel_read_orginfo(device.Handle(), &org.record))) return;
    }
    uiOrgInn->setText(platform::FromAnsi(TrimAnsi(RecordText(org.inn))));
    const QList<QByteArray> names = SplitLines(TrimAnsi(RecordText(org.name)), 5);
    const QList<QByteArray> addresses = SplitLines(TrimAnsi(RecordText(org.address)), 5);
    // The loop reads entries 0 to 4 of both lists, so it relies on SplitLines giving five entries
    // even for a short or empty text.
    for (int i = 0; i < 5; ++i) {
        platform::SetLimitedText(uiOrgName[i], platform::FromAnsi(names.at(i)));
        platform::SetLimitedText(uiOrgAddr[i], platform::FromAnsi(addresses.at(i)));
    }
}

void TValidationCompanyPage::uiCompanySaveBtnClick() {
    SetSubtitle(QString());
    const QByteArray inn = TrimAnsi(platform::ToAnsi(uiOrgInn->text()));
    const QByteArray name = JoinLines(AnsiLines(uiOrgName));
    const QByteArray address = JoinLines(AnsiLines(uiOrgAddr));
    // The checks run before any DeviceAction exists, so a wrong value is reported without
    // contacting the terminal.
    const QString failure = CheckCompanyValues(inn, name, address);
    if (!failure.isEmpty()) {
        SetSubtitle(failure);
        return;
    }
    OrgBuffers org;
    PutRecordText(org.inn, inn);
    PutRecordText(org.name, name);
    PutRecordText(org.address, address);
    DeviceAction device(this);
    if (!Connected(device)) return;
    Written(qz_vostrel_write_orginfo(device.Handle(), &org.record));
}

void TValidationCompanyPage::uiClearNameBtnClick() {
    for (QLineEdit* e : uiOrgName) e->clear();
}

void TValidationCompanyPage::uiClearAddrBtnClick() {
    for (QLineEdit* e : uiOrgAddr) e->clear();
}

TValidationPage* NewCompanyPage(TFmValidation* wizard) { return new TValidationCompanyPage(wizard); }
