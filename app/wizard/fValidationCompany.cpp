#include "wizard/fValidationCompany.h"

#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QValidator>

#include <algorithm>
#include <cstring>

#include "actions/uDeviceAction.h"
#include "core/Codepage.h"
#include "core/uLines.h"
#include "core/uTr.h"
#include "core/uValidators.h"
#include "device/uVostrelWrappers.h"

namespace {

constexpr int OrgLineLength = 22;
constexpr int OrgTextMaxLength = 116;

class TypedLengthLimit : public QValidator {
public:
    TypedLengthLimit(int limit, QLineEdit* edit) : QValidator(edit), limit(limit), allowed(limit) {
        connect(edit, &QLineEdit::textChanged, this, [this](const QString& text) {
            allowed = std::max(this->limit, std::min(allowed, static_cast<int>(text.size())));
        });
    }
    State validate(QString& input, int&) const override { return input.size() <= allowed ? Acceptable : Invalid; }
    void Allow(int length) { allowed = std::max(limit, length); }

private:
    int limit;
    int allowed;
};

// A text the library copied into a zero-filled buffer without a terminator.
QByteArray BufferText(const char* buffer) {
    return QByteArray(buffer, static_cast<qsizetype>(qstrnlen(buffer, RecordStringBufferSize)));
}

// Zero-filled buffers of the organisation record, released with it.
struct OrgBuffers {
    char inn[RecordStringBufferSize] = {};
    char name[RecordStringBufferSize] = {};
    char address[RecordStringBufferSize] = {};
    OrgInfoRecord record{inn, name, address};
};

void PutText(char* buffer, const QByteArray& text) {
    const qsizetype n = std::min<qsizetype>(text.size(), RecordStringBufferSize - 1);
    std::memcpy(buffer, text.constData(), static_cast<size_t>(n));
}

QList<QByteArray> AnsiLines(QLineEdit* const* edits) {
    QList<QByteArray> lines;
    for (int i = 0; i < 5; ++i) lines.append(platform::ToAnsi(edits[i]->text()));
    return lines;
}

}  // namespace

void LimitTypedLength(QLineEdit* edit, int limit) { edit->setValidator(new TypedLengthLimit(limit, edit)); }

void SetLimitedText(QLineEdit* edit, const QString& text) {
    if (auto* v = const_cast<TypedLengthLimit*>(dynamic_cast<const TypedLengthLimit*>(edit->validator())))
        v->Allow(static_cast<int>(text.size()));
    edit->setText(text);
    edit->setCursorPosition(0);
}

QString CheckCompanyValues(const QByteArray& inn, const QByteArray& name, const QByteArray& address) {
    if (!IsValidInn(inn)) return Tr("Некорректное значение ИНН");
    if (!IsLengthInRange(name, 1, OrgTextMaxLength)) return Tr("Некорректное значение наименования");
    if (!IsLengthInRange(address, 1, OrgTextMaxLength)) return Tr("Некорректное значение адреса");
    return QString();
}

TValidationCompanyPage::TValidationCompanyPage(TFmValidation* wizard)
    : TValidationPage(wizard, Tr("Реквизиты компании"), SubtitleRed(), false) {
    QWidget* body = Body();
    QFont mono(QStringLiteral("Lucida Console"));
    mono.setStyleHint(QFont::Monospace);
    mono.setPixelSize(12);

    uiOrgInn = new QLineEdit(body);
    LimitTypedLength(uiOrgInn, 12);
    for (int i = 0; i < 5; ++i) {
        uiOrgName[i] = new QLineEdit(body);
        uiOrgName[i]->setObjectName(QStringLiteral("uiOrgName%1").arg(i + 1));
        uiOrgAddr[i] = new QLineEdit(body);
        uiOrgAddr[i]->setObjectName(QStringLiteral("uiOrgAddr%1").arg(i + 1));
        for (QLineEdit* e : {uiOrgName[i], uiOrgAddr[i]}) {
            e->setFont(mono);
            LimitTypedLength(e, OrgLineLength);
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
        DeviceAction device(this);
        if (!Connected(device)) return;
        if (!Loaded(qz_vostrel_read_orginfo(device.Handle(), &org.record))) return;
    }
    uiOrgInn->setText(platform::FromAnsi(TrimAnsi(BufferText(org.inn))));
    const QList<QByteArray> names = SplitLines(TrimAnsi(BufferText(org.name)), 5);
    const QList<QByteArray> addresses = SplitLines(TrimAnsi(BufferText(org.address)), 5);
    for (int i = 0; i < 5; ++i) {
        SetLimitedText(uiOrgName[i], platform::FromAnsi(names.at(i)));
        SetLimitedText(uiOrgAddr[i], platform::FromAnsi(addresses.at(i)));
    }
}

void TValidationCompanyPage::uiCompanySaveBtnClick() {
    SetSubtitle(QString());
    const QByteArray inn = TrimAnsi(platform::ToAnsi(uiOrgInn->text()));
    const QByteArray name = JoinLines(AnsiLines(uiOrgName));
    const QByteArray address = JoinLines(AnsiLines(uiOrgAddr));
    const QString failure = CheckCompanyValues(inn, name, address);
    if (!failure.isEmpty()) {
        SetSubtitle(failure);
        return;
    }
    OrgBuffers org;
    PutText(org.inn, inn);
    PutText(org.name, name);
    PutText(org.address, address);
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
