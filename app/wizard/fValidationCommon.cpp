/*
 * Shows the terminal's basic settings and writes them back as one block. On entry the page reads
 * the block and FillControls spreads it over the controls. The write button turns the controls
 * back into values, checks them all before connecting, builds a fresh block with MakeFix51Block
 * and sends it. The block read is not kept, so the controls are the only link between reading and
 * writing. After a successful write the factory number goes to the wizard, which hands it out
 * through FactoryNumber.
 */
#include "wizard/fValidationCommon.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstring>

#include "actions/uDeviceAction.h"
#include "core/Codepage.h"
#include "core/uFix51.h"
#include "core/uGoodsTable.h"
#include "core/uLimits.h"
#include "core/uTr.h"
#include "core/uValidators.h"
#include "qz_bytes.h"
#include "qz_sysblock.h"
#include "wizard/fValidation.h"

#ifdef _WIN32
#include <winsock2.h>
#else
#include <arpa/inet.h>
#endif

// Posts the text first, so that a figure still being typed counts in the value returned.
double CalcEditValue(platform::CalcEdit* edit) {
    edit->PostEditValue();
    return edit->Value();
}

namespace {

QString DottedAddress(const uint8_t* bytes) {
    return QStringLiteral("%1.%2.%3.%4").arg(bytes[0]).arg(bytes[1]).arg(bytes[2]).arg(bytes[3]);
}

void AddressBytes(const QByteArray& text, uint8_t* out) {
    const uint32_t address = static_cast<uint32_t>(inet_addr(text.constData()));
    std::memcpy(out, &address, 4);
}

// The stored limit has four decimals; the page shows the first two.
double ShownLimit(uint64_t stored) { return static_cast<double>(stored / 100) * 0.01; }

platform::SpinEdit* NewDeptSpin(QWidget* parent) {
    auto* spin = new platform::SpinEdit(parent);
    // Wider than the allowed 1..16, so a value read from the terminal shows
    // as it is and the write's checks refuse it.
    spin->setRange(0, 255);
    spin->setValue(1);
    return spin;
}

}  // namespace

TValidationCommonPage::TValidationCommonPage(TFmValidation* wizard)
    : TValidationPage(wizard, Tr("Базовые настройки"), SubtitleRed(), false) {
    QWidget* body = Body();
    uiFactoryNumEdit = new QLineEdit(body);
    uiAddr = new QLineEdit(body);
    uiMask = new QLineEdit(body);
    uiGate = new QLineEdit(body);
    uiDNS = new QLineEdit(body);
    uiMaxDept = NewDeptSpin(body);
    uiDefDept = NewDeptSpin(body);
    uiMaxPrice = new platform::CalcEdit(body);
    uiMaxDeposit = new platform::CalcEdit(body);
    uiMaxQuant = new platform::CalcEdit(body);
    uiAutoIncass = new QCheckBox(body);
    uiCommonSaveBtn = WriteButton();
    connect(uiCommonSaveBtn, &QPushButton::clicked, this, &TValidationCommonPage::uiCommonSaveBtnClick);

    auto* left = new QFormLayout;
    left->addRow(Tr("Заводской номер:"), uiFactoryNumEdit);
    left->addRow(Tr("IP адрес:"), uiAddr);
    left->addRow(Tr("Маска подсети:"), uiMask);
    left->addRow(Tr("Шлюз:"), uiGate);
    left->addRow(Tr("Адрес DNS сервера:"), uiDNS);
    auto* right = new QFormLayout;
    right->addRow(Tr("Количество отделов:"), uiMaxDept);
    right->addRow(Tr("Отдел по умолчанию:"), uiDefDept);
    right->addRow(Tr("Максимальная цена:"), uiMaxPrice);
    right->addRow(Tr("Максим. внесение:"), uiMaxDeposit);
    right->addRow(Tr("Максим. кол-во:"), uiMaxQuant);
    right->addRow(Tr("Автоинкассация:"), uiAutoIncass);
    auto* columns = new QHBoxLayout;
    columns->addLayout(left, 1);
    columns->addSpacing(16);
    columns->addLayout(right, 1);

    auto* note = new QLabel(Tr("Нулевое значение адреса, маски и шлюза означает включенный DCHP"), body);
    QFont noteFont = note->font();
    noteFont.setBold(true);
    note->setFont(noteFont);
    note->setWordWrap(true);
    SetTextColor(note, SubtitleRed());

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(note, 1);
    bottom->addWidget(uiCommonSaveBtn, 0, Qt::AlignBottom);

    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(12, 8, 12, 4);
    layout->addLayout(columns);
    layout->addStretch(1);
    layout->addLayout(bottom);
}

void TValidationCommonPage::FillControls(const uint8_t* block) {
    using namespace qz;
    // A number of full length has no NUL after it, so the scan stops at a NUL or at the end of the
    // field, whichever comes first.
    const char* number = reinterpret_cast<const char*>(block + SYS_SERIAL);
    qsizetype length = 0;
    while (length < static_cast<qsizetype>(SYS_SERIAL_LEN) && number[length] != 0) ++length;
    uiFactoryNumEdit->setText(TrimControl(platform::FromAnsi(QByteArray(number, length))));
    uiAddr->setText(DottedAddress(block + SYS_ADDRESS));
    uiMask->setText(DottedAddress(block + SYS_MASK));
    uiGate->setText(DottedAddress(block + SYS_GATEWAY));
    uiDNS->setText(DottedAddress(block + SYS_DNS));
    uiDefDept->setValue(block[SYS_DEFAULT_DEPT]);
    uiMaxDept->setValue(block[SYS_DEPT_COUNT]);
    // The integer division in ShownLimit drops the last two decimals: a stored 1234567 is shown as
    // 123.45.
    uiMaxPrice->SetValue(ShownLimit(get_u64(block + SYS_MAX_PRICE)));
    uiMaxDeposit->SetValue(ShownLimit(get_u64(block + SYS_MAX_DEPOSIT)));
    uiMaxQuant->SetValue(ShownLimit(get_u64(block + SYS_MAX_QUANTITY)));
    // Bit 0 alone decides the box: a flags byte of 3 ticks it, 2 does not.
    uiAutoIncass->setChecked((block[SYS_FLAGS] & 1) != 0);
}

void TValidationCommonPage::uiCommonPageEnterPage() {
    DeviceAction device(this);
    if (!Connected(device)) return;
    uint8_t block[Fix51BlockSize];
    // With 1 as the last argument the call fills the block; the save below passes 2 to send one.
    // The block is used only when the code is 0.
    const int code = qz_vostrel_sys_1(device.Handle(), block, 5, 1);
    if (code != 0) {
        // The message gets the code and a fixed 1, so code 12 reads 12:1. The controls keep their
        // earlier contents.
        SetSubtitle(Tr(SDeviceAccessError).replace(Tr("%d:%d"), QStringLiteral("%1:%2").arg(code).arg(1)));
        EnableNext(false);
        return;
    }
    FillControls(block);
}

void TValidationCommonPage::uiCommonSaveBtnClick() {
    // A message left by an earlier attempt goes first, so what shows afterwards belongs to this
    // one.
    SetSubtitle(QString());
    // The trimmed number is the one checked, written and handed to the wizard, so the three agree;
    // the addresses are taken as typed.
    const QByteArray factoryNumber = platform::ToAnsi(TrimControl(uiFactoryNumEdit->text()));
    const QByteArray address = platform::ToAnsi(uiAddr->text());
    const QByteArray mask = platform::ToAnsi(uiMask->text());
    const QByteArray gate = platform::ToAnsi(uiGate->text());
    const QByteArray dns = platform::ToAnsi(uiDNS->text());
    const double maxPrice = CalcEditValue(uiMaxPrice);
    const double maxDeposit = CalcEditValue(uiMaxDeposit);
    const double maxQuantity = CalcEditValue(uiMaxQuant);
    // The limits are judged by the units written: 0.00005 comes to none.
    int64_t priceUnits = 0;
    int64_t depositUnits = 0;
    int64_t quantityUnits = 0;

    // The checks all run while the array is filled. EnteredLimitUnits is called only after
    // IsValidLimit has passed, as && stops at a failure; the units then stay 0, but the failed row
    // keeps them from being used.
    const struct {
        bool ok;
        const char* message;
    } checks[] = {
        {IsValidFactoryNumber(factoryNumber), "Некорректное значение заводского номера"},
        {IsValidIp(address), "Некорректное значение IP адреса"},
        {IsValidIp(mask), "Некорректное значение маски подсети"},
        {IsValidIp(gate), "Некорректное значение адреса шлюза"},
        {IsValidIp(dns), "Некорректное значение адреса DNS сервера"},
        {IsValidDeptCount(uiMaxDept->value()), "Некорректное значение максимального номера отдела"},
        {IsValidDefaultDept(uiDefDept->value(), uiMaxDept->value()),
         "Некорректное значение номера отдела по умолчанию"},
        {IsValidLimit(MaxMoneyValue, maxPrice) && EnteredLimitUnits(maxPrice, priceUnits),
         "Некорректное значение макс. цены"},
        {IsValidLimit(MaxMoneyValue, maxDeposit) && EnteredLimitUnits(maxDeposit, depositUnits),
         "Некорректное значение макс. депозита"},
        {IsValidLimit(MaxQuantityValue, maxQuantity) && EnteredLimitUnits(maxQuantity, quantityUnits),
         "Некорректное значение макс. кол-ва"},
    };
    // With several bad fields only the message of the first failed row shows, and the terminal has
    // not been contacted yet.
    for (const auto& check : checks) {
        if (!check.ok) {
            SetSubtitle(Tr(check.message));
            return;
        }
    }

    NetworkRecord addresses{};
    AddressBytes(address, addresses.address);
    AddressBytes(mask, addresses.mask);
    AddressBytes(gate, addresses.gateway);
    AddressBytes(dns, addresses.dns);
    LimitsRecord limits{};
    // The spins hold 0 to 255, so narrowing to a byte loses nothing.
    limits.deptCount = static_cast<uint8_t>(uiMaxDept->value());
    limits.defaultDept = static_cast<uint8_t>(uiDefDept->value());
    // The units the checks judged, each at least one.
    limits.maxPrice = static_cast<uint64_t>(priceUnits);
    limits.maxDeposit = static_cast<uint64_t>(depositUnits);
    limits.maxQuantity = static_cast<uint64_t>(quantityUnits);
    // The whole flags field is rebuilt: bit 0 follows the box and the other bits are written as 0.
    limits.flags = uiAutoIncass->isChecked() ? 1u : 0u;

    DeviceAction device(this);
    if (!Connected(device)) return;
    uint8_t block[Fix51BlockSize];
    // MakeFix51Block skips some bytes, among them 41, 52 to 59 and 81; the fill sends them as 0xFF
    // instead of leftover stack contents.
    std::memset(block, 0xFF, sizeof block);
    MakeFix51Block(block, factoryNumber, addresses, limits);
    if (!Written(qz_vostrel_sys_1(device.Handle(), block, 5, 2))) return;
    // Reached only when Written accepts the result code; after a failure the wizard keeps the
    // number it had.
    Wizard()->SetFactoryNumber(factoryNumber);
}
