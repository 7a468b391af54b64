#include "wizard/fValidation.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cstring>

#include "core/Codepage.h"
#include "core/uLimits.h"
#include "qz_bytes.h"
#include "qz_sysblock.h"
#include "actions/uDeviceAction.h"
#include "core/uFix51.h"
#include "core/uGoodsTable.h"
#include "core/uNumberText.h"
#include "core/uParams.h"
#include "core/uTr.h"

#ifdef _WIN32
#include <winsock2.h>
#else
#include <arpa/inet.h>
#endif

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool AllDigits(const QByteArray& text) {
    for (char c : text)
        if (!IsDigit(c)) return false;
    return true;
}

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

}  // namespace

// ---- line functions --------------------------------------------------------

void SplitLines(const QByteArray& text, QByteArray* lines, int n) {
    qsizetype pos = 0;
    for (int i = 0; i < n; ++i) {
        if (pos >= text.size()) {
            lines[i].clear();
            continue;
        }
        const qsizetype lf = text.indexOf('\n', pos);
        if (lf < 0) {
            lines[i] = text.mid(pos);
            pos = text.size();
        } else {
            lines[i] = text.mid(pos, lf - pos);
            pos = lf + 1;
        }
    }
}

QList<QByteArray> SplitLines(const QByteArray& text, int n) {
    QList<QByteArray> lines(n > 0 ? n : 0);
    SplitLines(text, lines.data(), static_cast<int>(lines.size()));
    return lines;
}

QByteArray TrimAnsi(const QByteArray& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && IsBlank(text.at(begin))) ++begin;
    while (end > begin && IsBlank(text.at(end - 1))) --end;
    return text.mid(begin, end - begin);
}

QByteArray JoinLines(const QByteArray* lines, int n) {
    int last = n - 1;
    while (last >= 0 && TrimAnsi(lines[last]).isEmpty()) --last;
    QByteArray result;
    for (int i = 0; i <= last; ++i) {
        if (i > 0) result.append('\n');
        qsizetype end = lines[i].size();
        while (end > 0 && IsBlank(lines[i].at(end - 1))) --end;
        result.append(lines[i].constData(), end);
    }
    return result;
}

QByteArray JoinLines(const QList<QByteArray>& lines) {
    return JoinLines(lines.constData(), static_cast<int>(lines.size()));
}

// ---- validators ------------------------------------------------------------

bool IsValidIp(const QByteArray& text) {
    return inet_addr(text.constData()) != INADDR_NONE;
}

bool IsValidFactoryNumber(const QByteArray& text) {
    return !text.isEmpty() && text.size() <= 12 && AllDigits(text);
}

bool IsValidDeptCount(int n) { return n >= 1 && n <= 16; }

bool IsValidDefaultDept(int value, int count) { return value >= 1 && value <= count; }

bool IsValidLimit(double maximum, double value) {
    // Written so that NaN fails both comparisons.
    return value > 0 && value <= maximum;
}

bool IsValidInn(const QByteArray& text) {
    return (text.size() == 10 || text.size() == 12) && AllDigits(text);
}

bool IsLengthInRange(const QByteArray& text, int min, int max) {
    return text.size() >= min && text.size() <= max;
}

bool IsValidEan13(const QByteArray& text) {
    if (text.size() != 13) return false;
    int sum = 0;
    for (int i = 0; i < 12; ++i) {
        if (!IsDigit(text.at(i))) return false;
        sum += (text.at(i) - '0') * (i % 2 == 0 ? 1 : 3);
    }
    const char check = text.at(12);
    return IsDigit(check) && check - '0' == (10 - sum % 10) % 10;
}

bool IsValidTaxId(int id) { return id >= 1 && id <= 6; }

bool IsValidTaxCode(int code) { return code > 0 && code <= 32 && (code & (code - 1)) == 0; }

// ---- firmware gate ---------------------------------------------------------

const char* const SBadFirmwareVersion = "Некорректная версия ПО: %u.%u.%u";

bool FirmwareVersionGate(PackedVersion version, QString* message) {
    const unsigned type = version >> 28;
    const unsigned model = (version >> 16) & 0xFFF;
    const unsigned build = version & 0xFFFF;
    if (type >= 2 && model >= 51 && build >= 26) return true;
    if (message)
        *message = QString::fromUtf8(SBadFirmwareVersion)
                       .replace(QStringLiteral("%u.%u.%u"),
                                QStringLiteral("%1.%2.%3").arg(type).arg(model).arg(build));
    return false;
}

// ---- page messages -----------------------------------------------------------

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

void SetTextColor(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
}

}  // namespace

// ---- TValidationPage ---------------------------------------------------------

TValidationPage::TValidationPage(TFmValidation* wizard_, const QString& title, const QColor& color,
                                 bool nextEnabled_)
    : QWizardPage(wizard_), wizard(wizard_), subtitleColor(color), nextEnabled(nextEnabled_) {
    auto* header = new QWidget(this);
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
    emit completeChanged();
}

QPushButton* TValidationPage::WriteButton() {
    if (!writeButton) writeButton = new QPushButton(Tr("Записать в аппарат"), body);
    return writeButton;
}

bool TValidationPage::WriteButtonShown() const { return writeButton && !writeButton->isHidden(); }

bool TValidationPage::Connected(const DeviceAction& device) {
    if (device.ConnectCode() != 0) {
        SetSubtitle(FormatCode(SConnectError, device.ConnectCode()));
        EnableNext(false);
        return false;
    }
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
    EnableNext(true);
    if (writeButton) writeButton->hide();
}

bool TValidationPage::Written(int code) {
    if (!WriteOk(code)) return false;
    WriteDone();
    return true;
}

void TValidationPage::initializePage() { EnterPage(); }

bool TValidationPage::validatePage() {
    ExitPage();
    return true;
}

// ---- page 1: welcome -----------------------------------------------------------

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
    if (device.ConnectCode() != 0) {
        SetSubtitle(text + QLatin1Char('\n') + FormatCode(SConnectError, device.ConnectCode()));
        EnableNext(false);
    } else {
        SetSubtitle(text + Tr("\nАппарат подключен"));
    }
}

// ---- page 2: system area -------------------------------------------------------

TValidationSystemPage::TValidationSystemPage(TFmValidation* wizard)
    : TValidationPage(wizard, Tr("Системный раздел"), SubtitleBlue(), true) {}

void TValidationSystemPage::uiSystemPageEnterPage() {
    DeviceAction device(this);
    const int code = device.ConnectCode();
    // A terminal refused only for its version window is still mapped here.
    if (code != 0 && code != ERR_UNSUPPORTED_DEVICE) {
        SetSubtitleColor(SubtitleRed());
        SetSubtitle(FormatCode(SConnectError, code));
        EnableNext(false);
        return;
    }
    QString message;
    if (!FirmwareVersionGate(qz_vostrel_get_version_sw(device.Handle()), &message)) {
        SetSubtitleColor(SubtitleRed());
        SetSubtitle(message);
        EnableNext(false);
        return;
    }
    const int result = qz_vostrel_check_mdr(device.Handle());
    if (result != 0) {
        SetSubtitleColor(SubtitleRed());
        SetSubtitle(FormatCode("Ошибка при проверке системной области %d", result));
    } else {
        SetSubtitle(Tr("Системная область проверена. Ошибок нет"));
    }
}

// ---- page 3: common settings -------------------------------------------------

double CalcEditValue(const QLineEdit* edit) {
    QString text = edit->text().trimmed();
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = QLocale::c().toDouble(text, &ok);
    return ok ? value : 0.0;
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
QString LimitText(uint64_t stored) {
    return PlainNumberText(static_cast<double>(stored / 100) * 0.01, 15, QLocale::c());
}

QLineEdit* NewCalcEdit(QWidget* parent) {
    auto* edit = new QLineEdit(QStringLiteral("0"), parent);
    // A plain decimal number; either separator, no grouping.
    edit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("-?[0-9]{0,15}([.,][0-9]{0,15})?")), edit));
    return edit;
}

QSpinBox* NewDeptSpin(QWidget* parent) {
    auto* spin = new QSpinBox(parent);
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
    uiMaxPrice = NewCalcEdit(body);
    uiMaxDeposit = NewCalcEdit(body);
    uiMaxQuant = NewCalcEdit(body);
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
    uiMaxPrice->setText(LimitText(get_u64(block + SYS_MAX_PRICE)));
    uiMaxDeposit->setText(LimitText(get_u64(block + SYS_MAX_DEPOSIT)));
    uiMaxQuant->setText(LimitText(get_u64(block + SYS_MAX_QUANTITY)));
    uiAutoIncass->setChecked((block[SYS_FLAGS] & 1) != 0);
}

void TValidationCommonPage::uiCommonPageEnterPage() {
    DeviceAction device(this);
    if (!Connected(device)) return;
    uint8_t block[Fix51BlockSize];
    const int code = qz_vostrel_sys_1(device.Handle(), block, 5, 1);
    if (code != 0) {
        SetSubtitle(Tr(SDeviceAccessError)
                        .replace(Tr("%d:%d"), QStringLiteral("%1:%2").arg(code).arg(1)));
        EnableNext(false);
        return;
    }
    FillControls(block);
}

void TValidationCommonPage::uiCommonSaveBtnClick() {
    SetSubtitle(QString());
    const QByteArray factoryNumber = platform::ToAnsi(TrimControl(uiFactoryNumEdit->text()));
    const QByteArray address = platform::ToAnsi(uiAddr->text());
    const QByteArray mask = platform::ToAnsi(uiMask->text());
    const QByteArray gate = platform::ToAnsi(uiGate->text());
    const QByteArray dns = platform::ToAnsi(uiDNS->text());
    const double maxPrice = CalcEditValue(uiMaxPrice);
    const double maxDeposit = CalcEditValue(uiMaxDeposit);
    const double maxQuantity = CalcEditValue(uiMaxQuant);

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
        {IsValidLimit(MaxMoneyValue, maxPrice), "Некорректное значение макс. цены"},
        {IsValidLimit(MaxMoneyValue, maxDeposit), "Некорректное значение макс. депозита"},
        {IsValidLimit(MaxQuantityValue, maxQuantity), "Некорректное значение макс. кол-ва"},
    };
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
    limits.deptCount = static_cast<uint8_t>(uiMaxDept->value());
    limits.defaultDept = static_cast<uint8_t>(uiDefDept->value());
    // The checks above keep every value within range.
    int64_t units = 0;
    LimitUnits(maxPrice, units);
    limits.maxPrice = static_cast<uint64_t>(units);
    LimitUnits(maxDeposit, units);
    limits.maxDeposit = static_cast<uint64_t>(units);
    LimitUnits(maxQuantity, units);
    limits.maxQuantity = static_cast<uint64_t>(units);
    limits.flags = uiAutoIncass->isChecked() ? 1u : 0u;

    DeviceAction device(this);
    if (!Connected(device)) return;
    uint8_t block[Fix51BlockSize];
    std::memset(block, 0xFF, sizeof block);
    MakeFix51Block(block, factoryNumber, addresses, limits);
    if (!Written(qz_vostrel_sys_1(device.Handle(), block, 5, 2))) return;
    Wizard()->SetFactoryNumber(factoryNumber);
}

// ---- the wizard ----------------------------------------------------------------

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
    for (TValidationPage* page : {static_cast<TValidationPage*>(uiWelcomePage),
                                  static_cast<TValidationPage*>(uiSystemPage),
                                  static_cast<TValidationPage*>(uiCommonPage), uiCompanyPage, uiUsersPage,
                                  uiDeptsPage, uiTextPage, uiOfdPage, uiRegisterPage})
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
