// The check wizard's frame, welcome, system and common pages against the
// simulator on 127.0.0.1.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <array>
#include <cstring>
#include <functional>
#include <memory>

#include "AppTestSupport.h"
#include "actions/uDeviceAction.h"
#include "core/uFix51.h"
#include "qz_vostrel.h"
#include "wizard/fValidation.h"

namespace {

// Blocks are 256 bytes long, so this one starts at byte 5 * 256 = 1280. Calls that take a byte
// address multiply by 256, while sim.block() and Writes() use the block number itself.
constexpr uint32_t kSystemBlock = 5;

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// The tests drive the pages through their own controls and handlers, then compare the subtitle and
// buttons with the simulator's memory and request log. Tests clear the log just before the step
// they examine, so that earlier traffic does not count.
class ValidationWizard : public apptest::AppFixture {
public:
    // The wizard connects while it is being constructed, so the address and port have to be set
    // here, before a test body creates one.
    void SetUp() override {
        AppFixture::SetUp();
        // The numbers shown are compared as the C locale writes them.
        QLocale::setDefault(QLocale::c());
        DevicePort = sim.start();
        ASSERT_NE(DevicePort, 0);
        DeviceAddress = QStringLiteral("127.0.0.1");
    }
    void TearDown() override {
        // The default locale belongs to the whole process, so it is put back for the tests that
        // follow.
        QLocale::setDefault(QLocale::system());
        AppFixture::TearDown();
    }

    // Types over a calculator edit's text, as the user does.
    static void Type(platform::CalcEdit* edit, const char* keys) {
        // The keys go through the edit's own input handling, which setText would bypass. An empty
        // key string leaves the field empty, and one of the refusal cases needs just that.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, keys);
    }

    // How many requests a page makes before its own read or write: the open
    // and the version asked for the firmware gate.
    int HandshakeRequests() {
        // The number is measured by doing a real open and version query, so the tests do not
        // depend on a fixed count. Call this before queuing faults, because its own requests would
        // use them up.
        sim.clearRequests();
        {
            // The inner scope destroys the action before the log is counted, so requests sent
            // while it closes are included.
            DeviceAction device(nullptr);
            qz_vostrel_get_version_sw(device.Handle());
        }
        const int n = static_cast<int>(sim.requests().size());
        sim.clearRequests();
        return n;
    }

    // A fault for the requests after the handshake of the next page action.
    void FaultAfterHandshake(termsim::Fault fault, int times) {
        const int n = HandshakeRequests();
        // Faults are used up in the order they were queued. If the handshake took 3 requests, a
        // delay of zero would cover requests 1 to 3 and the real fault would meet request 4.
        sim.injectFault(termsim::Fault::Delay, n, 0);  // passes them through unchanged
        sim.injectFault(fault, times);
    }

    static bool NextEnabledInWizard(const TFmValidation& w) { return w.button(QWizard::NextButton)->isEnabled(); }
    // Most tests never show the wizard, and isVisible() is false for every child of a window that
    // is not shown. isHidden() tells only whether the button itself was hidden.
    static bool Shown(const TFmValidation& w, QWizard::WizardButton b) { return !w.button(b)->isHidden(); }

    // A wizard moved on to the common page, through a welcome and a system
    // page that both succeeded.
    std::unique_ptr<TFmValidation> WizardAtCommonPage() {
        // Entering a page starts its device work, so memory that the common page should read must
        // be prepared before this call. On the way the system page writes block 0. The checks are
        // EXPECT because ASSERT cannot be used in a function that returns a value.
        auto w = std::make_unique<TFmValidation>();
        EXPECT_TRUE(w->uiWelcomePage->NextEnabled());
        w->next();
        EXPECT_TRUE(w->uiSystemPage->NextEnabled()) << w->uiSystemPage->Subtitle().toStdString();
        w->next();
        EXPECT_EQ(w->CurrentPage(), w->uiCommonPage);
        return w;
    }

    // Every input is set, including the largest allowed deposit and quantity, so a test can change
    // one field and know that no other causes a refusal.
    static void SetValidCommonValues(TValidationCommonPage& p) {
        p.uiFactoryNumEdit->setText(QStringLiteral("1234567"));
        p.uiAddr->setText(QStringLiteral("192.168.1.10"));
        p.uiMask->setText(QStringLiteral("255.255.255.0"));
        p.uiGate->setText(QStringLiteral("192.168.1.1"));
        p.uiDNS->setText(QStringLiteral("8.8.8.8"));
        p.uiMaxDept->setValue(4);
        p.uiDefDept->setValue(2);
        p.uiMaxPrice->SetValue(12.5);
        p.uiMaxDeposit->SetValue(21474836.47);
        p.uiMaxQuant->SetValue(2147483.647);
        p.uiAutoIncass->setChecked(true);
    }
};

// ---- frame -----------------------------------------------------------------------

TEST_F(ValidationWizard, NinePagesInOrderWithTheirTitlesAndColours) {
    TFmValidation w;
    EXPECT_EQ(w.windowTitle(), U("Проверка"));
    const struct {
        TValidationPage* page;
        const char* title;
        QColor colour;
    } pages[] = {
        {w.uiWelcomePage, "Проверка настроек ККТ", SubtitleBlue()},
        {w.uiSystemPage, "Системный раздел", SubtitleBlue()},
        {w.uiCommonPage, "Базовые настройки", SubtitleRed()},
        {w.uiCompanyPage, "Реквизиты компании", SubtitleRed()},
        {w.uiUsersPage, "Пользователи", SubtitleRed()},
        {w.uiDeptsPage, "Отделы", SubtitleRed()},
        {w.uiTextPage, "Тексты", SubtitleRed()},
        {w.uiOfdPage, "Настройки ОФД", SubtitleRed()},
        {w.uiRegisterPage, "Регистрационная информация", SubtitleRed()},
    };
    // The loop below takes nine ids by index, so a different count has to end the test here.
    ASSERT_EQ(w.pageIds().size(), 9);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(w.page(w.pageIds().at(i)), pages[i].page) << i;
        EXPECT_EQ(pages[i].page->Title(), U(pages[i].title)) << i;
        EXPECT_EQ(pages[i].page->SubtitleColor(), pages[i].colour) << i;
        // Pages after the system page start with Next disabled.
        EXPECT_EQ(pages[i].page->NextEnabled(), i < 2) << i;
    }
    EXPECT_EQ(w.buttonText(QWizard::BackButton), U("< Назад"));
    EXPECT_EQ(w.buttonText(QWizard::NextButton), U("Вперед >"));
    EXPECT_EQ(w.buttonText(QWizard::FinishButton), U("Завершить"));
    EXPECT_EQ(w.buttonText(QWizard::CancelButton), U("Отмена"));
}

TEST_F(ValidationWizard, WelcomeConnectsWhileTheWizardIsCreated) {
    // The log is cleared before construction, so the requests seen afterwards were made by the
    // wizard itself.
    sim.clearRequests();
    TFmValidation w;
    EXPECT_EQ(w.CurrentPage(), w.uiWelcomePage);
    EXPECT_EQ(w.uiWelcomePage->Subtitle(), U("Проверка подключения по адресу 127.0.0.1...\nАппарат подключен"));
    EXPECT_EQ(w.uiWelcomePage->uiCompatVersionLab->text(), QStringLiteral("2.52.30 - 2.52.34"));
    EXPECT_EQ(w.uiWelcomePage->SubtitleColor(), SubtitleBlue());
    EXPECT_FALSE(sim.requests().empty());
    // Connecting may only read; the first write belongs to the system page.
    EXPECT_TRUE(Writes().empty());
    // Back shows, disabled; Next leads on.
    EXPECT_TRUE(Shown(w, QWizard::BackButton));
    EXPECT_FALSE(w.button(QWizard::BackButton)->isEnabled());
    EXPECT_TRUE(Shown(w, QWizard::NextButton));
    EXPECT_TRUE(NextEnabledInWizard(w));
    EXPECT_FALSE(Shown(w, QWizard::FinishButton));
    EXPECT_TRUE(Shown(w, QWizard::CancelButton));
}

TEST_F(ValidationWizard, WelcomeWithoutTerminalOrWithUnsupportedOneStopsTheWizard) {
    const struct {
        const char* name;
        std::function<void(termsim::Simulator&)> setUp;
        // A null code means that only the prefix is compared, because the number then comes from
        // the transport.
        const char* code;
    } cases[] = {
        {"unsupported model", [](termsim::Simulator& s) { s.setVersion(2, 51, 28); }, "-101"},
        {"nobody listening", [](termsim::Simulator& s) { s.stop(); }, nullptr},
    };
    // The simulator is not restarted between cases, so the one that stops it has to be last.
    for (const auto& c : cases) {
        c.setUp(sim);
        TFmValidation w;
        const QString prefix = U("Проверка подключения по адресу 127.0.0.1...\nОшибка подключения ");
        EXPECT_TRUE(w.uiWelcomePage->Subtitle().startsWith(prefix)) << c.name;
        if (c.code) {
            EXPECT_EQ(w.uiWelcomePage->Subtitle(), prefix + QLatin1String(c.code)) << c.name;
        }
        // A code of 0 would report success as an error, so it must not appear after the error
        // text.
        EXPECT_NE(w.uiWelcomePage->Subtitle(), prefix + QStringLiteral("0")) << c.name;
        EXPECT_EQ(w.uiWelcomePage->SubtitleColor(), SubtitleBlue()) << c.name;
        EXPECT_FALSE(w.uiWelcomePage->NextEnabled()) << c.name;
        EXPECT_FALSE(NextEnabledInWizard(w)) << c.name;
        EXPECT_TRUE(Writes().empty()) << c.name;
    }
}

TEST_F(ValidationWizard, CheckModeCommandOpensTheWizardModally) {
    // The settings are written before the main window is created, so that it can find the
    // simulator in them.
    apptest::WriteAll(ConfigPath(), "[device]\r\naddress=127.0.0.1\r\nport=" + QByteArray::number(DevicePort) + "\r\n");
    auto main = NewMain();
    dialogs.inputText = QStringLiteral("5927");
    QString seen;
    QWidget* owner = nullptr;
    // Closes the modal wizard as soon as its loop runs; retries until it is there.
    QTimer closer;
    // cmValidationClick does not return while the modal wizard is open, so the wizard can only be
    // examined from inside its event loop. The values are copied out because the wizard may be
    // gone once the click returns.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        // The cast gives null when there is no modal widget or a different one, and the next tick
        // tries again.
        if (auto* w = qobject_cast<TFmValidation*>(QApplication::activeModalWidget())) {
            seen = w->CurrentPage()->Subtitle();
            owner = w->parentWidget();
            w->reject();
        }
    });
    // The timer has to run before the click, since nothing after the click executes until the
    // wizard closes.
    closer.start(10);
    sim.clearRequests();
    main->cmValidationClick();
    closer.stop();
    EXPECT_EQ(seen, U("Проверка подключения по адресу 127.0.0.1...\nАппарат подключен"));
    EXPECT_EQ(owner, main.get());
    EXPECT_FALSE(sim.requests().empty());
    EXPECT_TRUE(Writes().empty());
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

// ---- system page ------------------------------------------------------------------

TEST_F(ValidationWizard, SystemPageWritesTheMemoryMap) {
    TFmValidation w;
    // The map is copied while it is intact. The wizard above was also created before the erasure,
    // so its welcome page succeeded and next() can move on.
    const std::vector<uint8_t> map = sim.block(0);
    // A lost map: the open refuses the terminal (-101), the page writes the map anew.
    sim.fill(0, 256, 0x00);
    sim.clearRequests();
    w.next();
    ASSERT_EQ(w.CurrentPage(), w.uiSystemPage);
    EXPECT_EQ(w.uiSystemPage->Subtitle(), U("Системная область проверена. Ошибок нет"));
    EXPECT_EQ(w.uiSystemPage->SubtitleColor(), SubtitleBlue());
    // Exactly one write is expected, to block 0.
    EXPECT_EQ(Writes(), std::vector<uint32_t>{0});
    EXPECT_EQ(sim.block(0), map);
    EXPECT_TRUE(NextEnabledInWizard(w));
    // Forward only from here on.
    EXPECT_FALSE(Shown(w, QWizard::BackButton));
    EXPECT_FALSE(Shown(w, QWizard::FinishButton));
}

TEST_F(ValidationWizard, SystemPageGoesOnWhenOnlyTheVersionWindowRefusesTheTerminal) {
    TFmValidation w;
    // 2.51.28 lies outside the window 2.52.30 - 2.52.34, hence the -101. It still meets the gate's
    // minimum of type 2, model 51 and build 26. The version changes only after the welcome page
    // has passed, because that page would stop at this error.
    sim.setVersion(2, 51, 28);  // opens with -101, passes the firmware gate
    sim.clearRequests();
    w.next();
    EXPECT_EQ(w.uiSystemPage->Subtitle(), U("Системная область проверена. Ошибок нет"));
    EXPECT_EQ(w.uiSystemPage->SubtitleColor(), SubtitleBlue());
    EXPECT_EQ(Writes(), std::vector<uint32_t>{0});
    EXPECT_TRUE(w.uiSystemPage->NextEnabled());
}

TEST_F(ValidationWizard, SystemPageFailures) {
    const struct {
        const char* name;
        std::function<void(termsim::Simulator&)> setUp;
        const char* subtitle;  // nullptr: a connection error with the transport's code
        // An error does not always stop the wizard. With model 53 the map check fails with -99 and
        // the subtitle turns red, yet Next stays enabled and nothing is written.
        bool next;
        bool mapWritten;
    } cases[] = {
        {"firmware refused", [](termsim::Simulator& s) { s.setVersion(2, 50, 40); }, "Некорректная версия ПО: 2.50.40",
         false, false},
        {"build too old", [](termsim::Simulator& s) { s.setVersion(2, 52, 25); }, "Некорректная версия ПО: 2.52.25",
         false, false},
        {"silent version answer", [](termsim::Simulator& s) { s.setVersionSilent(true); }, nullptr, false, false},
        {"model without the standard map", [](termsim::Simulator& s) { s.setVersion(2, 53, 30); },
         "Ошибка при проверке системной области -99", true, false},
        {"nobody listening", [](termsim::Simulator& s) { s.stop(); }, nullptr, false, false},
    };
    for (const auto& c : cases) {
        // The previous case's fault is undone before the wizard is created, because the welcome
        // page needs a working terminal.
        sim.setVersion(2, 52, 30);
        sim.setVersionSilent(false);
        // A stopped simulator reports port 0. It has to come back on the same port, since the
        // pages still connect to DevicePort.
        if (!sim.port()) sim.start(static_cast<uint16_t>(DevicePort));
        TFmValidation w;
        ASSERT_TRUE(w.uiWelcomePage->NextEnabled()) << c.name;
        // The fault is set between construction and next(), so it meets the system page and not
        // the welcome page.
        c.setUp(sim);
        sim.clearRequests();
        w.next();
        const QString subtitle = w.uiSystemPage->Subtitle();
        if (c.subtitle) {
            EXPECT_EQ(subtitle, U(c.subtitle)) << c.name;
        } else {
            // The prefix ends with a minus sign, so any negative transport code matches and a zero
            // or positive one does not.
            EXPECT_TRUE(subtitle.startsWith(U("Ошибка подключения -"))) << c.name << ": " << subtitle.toStdString();
        }
        EXPECT_EQ(w.uiSystemPage->SubtitleColor(), SubtitleRed()) << c.name;
        EXPECT_EQ(w.uiSystemPage->NextEnabled(), c.next) << c.name;
        EXPECT_EQ(NextEnabledInWizard(w), c.next) << c.name;
        EXPECT_EQ(Writes().empty(), !c.mapWritten) << c.name;
    }
}

// ---- common page ------------------------------------------------------------------

TEST_F(ValidationWizard, CommonPageShowsTheSystemBlock) {
    std::array<uint8_t, 256> block;
    block.fill(0xFF);
    // Nine bytes are copied: a space, seven digits and the closing zero. The page drops the space
    // and stops at the zero, so the 0xFF bytes left in the 12-byte field are not shown.
    std::memcpy(&block[4], " 0012345\0", 9);
    // The order is address, mask, gateway and DNS server, four bytes each, with the first number
    // of each address in the lowest byte.
    const uint8_t net[16] = {192, 168, 0, 77, 255, 255, 255, 0, 192, 168, 0, 1, 0, 0, 0, 0};
    std::memcpy(&block[16], net, 16);
    // The default department comes first and the highest department follows in the next byte. The
    // two are easy to swap.
    block[32] = 3;
    block[33] = 17;
    // Amounts are stored in ten-thousandths, so 123456 means 123456 / 10000 = 12.3456.
    const uint64_t price = 123456;          // 12.3456: shown with two decimals
    const uint64_t deposit = 214748364700;  // 21474836.47
    const uint64_t quantity = 10000;        // 1
    std::memcpy(&block[44], &price, 8);
    std::memcpy(&block[60], &deposit, 8);
    std::memcpy(&block[68], &quantity, 8);
    // Bit 0 is the one the checkbox stands for: a write with the box checked stores 1. The second
    // bit set here must not disturb the reading.
    block[76] = 0x03;
    // The block has to be in place before the wizard gets to the common page, which reads it on
    // entry.
    sim.write(kSystemBlock * 256, block.data(), 256);

    auto w = WizardAtCommonPage();
    TValidationCommonPage& p = *w->uiCommonPage;
    EXPECT_EQ(p.Subtitle(), QString());
    EXPECT_FALSE(p.NextEnabled());
    EXPECT_FALSE(NextEnabledInWizard(*w));
    EXPECT_TRUE(p.WriteButtonShown());
    EXPECT_EQ(p.uiFactoryNumEdit->text(), QStringLiteral("0012345"));
    EXPECT_EQ(p.uiAddr->text(), QStringLiteral("192.168.0.77"));
    EXPECT_EQ(p.uiMask->text(), QStringLiteral("255.255.255.0"));
    EXPECT_EQ(p.uiGate->text(), QStringLiteral("192.168.0.1"));
    EXPECT_EQ(p.uiDNS->text(), QStringLiteral("0.0.0.0"));
    EXPECT_EQ(p.uiDefDept->value(), 3);
    EXPECT_EQ(p.uiMaxDept->value(), 17);  // shown as read; the write refuses it
    // The digits past the second decimal are cut, not rounded: 12.3456 would round to 12.35.
    EXPECT_EQ(p.uiMaxPrice->text(), QStringLiteral("12.34"));
    EXPECT_EQ(p.uiMaxDeposit->text(), QStringLiteral("21474836.47"));
    EXPECT_EQ(p.uiMaxQuant->text(), QStringLiteral("1"));
    EXPECT_TRUE(p.uiAutoIncass->isChecked());
    EXPECT_EQ(p.uiCommonSaveBtn->text(), U("Записать в аппарат"));
}

TEST_F(ValidationWizard, CommonPageShowsAnErasedFactoryNumberThatCannotBeWrittenBack) {
    sim.fill(kSystemBlock * 256, 256, 0xFF);
    auto w = WizardAtCommonPage();
    TValidationCommonPage& p = *w->uiCommonPage;
    EXPECT_EQ(p.uiFactoryNumEdit->text(), QString(12, QChar(0x044F)));    // 0xFF is "я"
    // The largest 64-bit number, 18446744073709551615, divided by 10000 is about
    // 1844674407370955.16. The field shows its whole part.
    EXPECT_EQ(p.uiMaxPrice->text(), QStringLiteral("1844674407370955"));  // all 64 bits set, no exponent
    p.uiMaxDept->setValue(1);
    sim.clearRequests();
    p.uiCommonSaveBtnClick();
    // Twelve characters is an allowed length, so the number is refused because they are not
    // digits. This check comes first, so the other erased fields are not reported.
    EXPECT_EQ(p.Subtitle(), U("Некорректное значение заводского номера"));
    EXPECT_TRUE(sim.requests().empty());
}

TEST_F(ValidationWizard, CommonPageReadFailure) {
    auto first = std::make_unique<TFmValidation>();
    // The system page has to finish before the fault is queued, as its own requests would
    // otherwise use it up.
    first->next();
    FaultAfterHandshake(termsim::Fault::BadCrc, 1);
    first->next();
    TValidationCommonPage& p = *first->uiCommonPage;
    EXPECT_TRUE(p.Subtitle().startsWith(U("Ошибка обращения к аппарату -"))) << p.Subtitle().toStdString();
    EXPECT_TRUE(p.Subtitle().endsWith(QStringLiteral(":1"))) << p.Subtitle().toStdString();
    EXPECT_FALSE(p.NextEnabled());
    // The controls keep their starting values and the button stays usable.
    EXPECT_EQ(p.uiFactoryNumEdit->text(), QString());
    // A failed read must leave the controls alone, so they still show what they held when the page
    // was created.
    EXPECT_EQ(p.uiMaxDept->value(), 1);
    EXPECT_EQ(p.uiDefDept->value(), 1);
    EXPECT_EQ(p.uiMaxPrice->text(), QStringLiteral("0"));
    EXPECT_FALSE(p.uiAutoIncass->isChecked());
    EXPECT_TRUE(p.WriteButtonShown());
}

TEST_F(ValidationWizard, CommonPageChecksStopBeforeAnyDeviceAccess) {
    const struct {
        // Each change is applied on top of a complete set of valid values, so the message can be
        // traced to that change.
        std::function<void(TValidationCommonPage&)> change;
        const char* message;
    } cases[] = {
        {[](TValidationCommonPage& p) { p.uiFactoryNumEdit->setText(QString()); },
         "Некорректное значение заводского номера"},
        {[](TValidationCommonPage& p) { p.uiFactoryNumEdit->setText(QStringLiteral("1234567890123")); },
         "Некорректное значение заводского номера"},
        {[](TValidationCommonPage& p) { p.uiAddr->setText(QString()); }, "Некорректное значение IP адреса"},
        {[](TValidationCommonPage& p) { p.uiAddr->setText(QStringLiteral(" 192.168.1.10x")); },
         "Некорректное значение IP адреса"},
        {[](TValidationCommonPage& p) { p.uiMask->setText(QStringLiteral("255.255.255.255")); },
         "Некорректное значение маски подсети"},
        {[](TValidationCommonPage& p) { p.uiGate->setText(QStringLiteral("1.2.3.4.5")); },
         "Некорректное значение адреса шлюза"},
        {[](TValidationCommonPage& p) { p.uiDNS->setText(QStringLiteral("dns")); },
         "Некорректное значение адреса DNS сервера"},
        {[](TValidationCommonPage& p) { p.uiMaxDept->setValue(17); },
         "Некорректное значение максимального номера отдела"},
        {[](TValidationCommonPage& p) { p.uiMaxDept->setValue(0); },
         "Некорректное значение максимального номера отдела"},
        {[](TValidationCommonPage& p) {
             // The highest department is set as well, so that 5 is out of range only as the
             // default.
             p.uiMaxDept->setValue(4);
             p.uiDefDept->setValue(5);
         },
         "Некорректное значение номера отдела по умолчанию"},
        {[](TValidationCommonPage& p) { p.uiDefDept->setValue(0); },
         "Некорректное значение номера отдела по умолчанию"},
        {[](TValidationCommonPage& p) { Type(p.uiMaxPrice, "0"); }, "Некорректное значение макс. цены"},
        {[](TValidationCommonPage& p) { Type(p.uiMaxPrice, "21474836.48"); }, "Некорректное значение макс. цены"},
        {[](TValidationCommonPage& p) { Type(p.uiMaxPrice, ""); }, "Некорректное значение макс. цены"},
        {[](TValidationCommonPage& p) { Type(p.uiMaxDeposit, "-5"); }, "Некорректное значение макс. депозита"},
        {[](TValidationCommonPage& p) { Type(p.uiMaxQuant, "2147483.648"); }, "Некорректное значение макс. кол-ва"},
        // The first failing check decides.
        {[](TValidationCommonPage& p) {
             // The mask and the quantity are both wrong here. The mask is checked earlier, so its
             // message is the one shown.
             p.uiMask->setText(QString());
             Type(p.uiMaxQuant, "0");
         },
         "Некорректное значение маски подсети"},
    };
    auto w = WizardAtCommonPage();
    TValidationCommonPage& p = *w->uiCommonPage;
    for (const auto& c : cases) {
        // The page is shared by all cases, so each one starts by replacing whatever the previous
        // one left in the fields.
        SetValidCommonValues(p);
        c.change(p);
        // The old text shows that the refusal replaced the subtitle.
        p.SetSubtitle(QStringLiteral("old"));
        sim.clearRequests();
        p.uiCommonSaveBtnClick();
        EXPECT_EQ(p.Subtitle(), U(c.message));
        // The checks run before the connection is opened, so not even a handshake may appear in
        // the log.
        EXPECT_TRUE(sim.requests().empty()) << c.message;
        EXPECT_FALSE(p.NextEnabled()) << c.message;
        EXPECT_TRUE(p.WriteButtonShown()) << c.message;
        // The wizard takes over the factory number only after a successful write, so a refused one
        // must not reach it.
        EXPECT_TRUE(w->FactoryNumber().isEmpty()) << c.message;
    }
}

TEST_F(ValidationWizard, CommonPageWritesTheComposedBlock) {
    // The namespace is not needed here: the simulator argument lets the compiler find the function
    // in termsim.
    loadDemoImage(sim);
    auto w = WizardAtCommonPage();
    TValidationCommonPage& p = *w->uiCommonPage;
    SetValidCommonValues(p);
    // Blanks around the number are removed before it is checked and stored; the expected block
    // holds the bare digits.
    p.uiFactoryNumEdit->setText(QStringLiteral("  1234567 \t"));
    sim.clearRequests();
    p.uiCommonSaveBtnClick();
    EXPECT_EQ(p.Subtitle(), QString());
    EXPECT_EQ(Writes(), std::vector<uint32_t>{kSystemBlock});

    NetworkRecord net;
    const uint8_t addresses[16] = {192, 168, 1, 10, 255, 255, 255, 0, 192, 168, 1, 1, 8, 8, 8, 8};
    std::memcpy(&net, addresses, 16);
    // The braces set every field to zero, so those not assigned below have a known value in the
    // comparison.
    LimitsRecord limits{};
    limits.deptCount = 4;
    limits.defaultDept = 2;
    // 12.5 * 10000 = 125000. The quantity uses the same scale: 2147483.647 * 10000 = 21474836470,
    // which no longer fits into 32 bits.
    limits.maxPrice = 125000;
    limits.maxDeposit = 214748364700;
    limits.maxQuantity = 21474836470;
    limits.flags = 1;
    // Bytes that MakeFix51Block leaves alone must read 0xFF in the written block. The demo image
    // loaded above could have left other values there.
    std::vector<uint8_t> expected(256, 0xFF);
    MakeFix51Block(expected.data(), "1234567", net, limits);
    EXPECT_EQ(sim.block(kSystemBlock), expected);
    // These bytes are spelled out because the comparison above relies on MakeFix51Block for the
    // expected block. A number shorter than 12 digits ends with a zero, and the rest of the field
    // is 0xFF.
    const uint8_t number[12] = {'1', '2', '3', '4', '5', '6', '7', 0, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(0, std::memcmp(sim.block(kSystemBlock).data() + 4, number, 12));

    EXPECT_EQ(w->FactoryNumber(), QByteArray("1234567"));
    EXPECT_TRUE(p.NextEnabled());
    EXPECT_TRUE(NextEnabledInWizard(*w));
    // After a successful write the button goes away and Next takes over.
    EXPECT_FALSE(p.WriteButtonShown());
    EXPECT_TRUE(p.uiCommonSaveBtn->isHidden());

    // Read back: 12.5 stays 12.5.
    p.uiMaxPrice->SetValue(0);
    p.uiCommonPageEnterPage();
    EXPECT_EQ(p.uiMaxPrice->text(), QStringLiteral("12.5"));
    EXPECT_EQ(p.uiFactoryNumEdit->text(), QStringLiteral("1234567"));
}

TEST_F(ValidationWizard, CommonPageWritesTwelveDigitsDhcpAndNoFlags) {
    auto w = WizardAtCommonPage();
    TValidationCommonPage& p = *w->uiCommonPage;
    SetValidCommonValues(p);
    p.uiFactoryNumEdit->setText(QStringLiteral("123456789012"));
    // Zero addresses pass the check and are stored as they are. The DNS server keeps its value
    // from the valid set.
    for (QLineEdit* e : {p.uiAddr, p.uiMask, p.uiGate}) e->setText(QStringLiteral("0.0.0.0"));
    Type(p.uiMaxPrice, "12.3456");
    Type(p.uiMaxDeposit, "100,25");  // the Russian decimal comma, typed in the C locale
    p.uiAutoIncass->setChecked(false);
    p.uiCommonSaveBtnClick();
    ASSERT_TRUE(p.NextEnabled()) << p.Subtitle().toStdString();
    const std::vector<uint8_t> b = sim.block(kSystemBlock);
    // Twelve digits fill the whole field, so no closing zero follows them. A reader has to stop
    // after 12 bytes.
    EXPECT_EQ(0, std::memcmp(b.data() + 4, "123456789012", 12));
    // Bytes 16 to 27 are the address, mask and gateway; the DNS server starts at 28.
    for (int i = 16; i < 28; ++i) EXPECT_EQ(b[i], 0) << i;
    const uint8_t flags[4] = {0, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(b.data() + 76, flags, 4));
    uint64_t price = 0;
    std::memcpy(&price, b.data() + 44, 8);
    // All four decimals reach the terminal, 12.3456 * 10000 = 123456, although the page shows only
    // two when it reads them back.
    EXPECT_EQ(price, 123456u);
    uint64_t deposit = 0;
    std::memcpy(&deposit, b.data() + 60, 8);
    // The comma was taken as the decimal point: 100.25 * 10000 = 1002500. Had it been dropped, the
    // amount would be a hundred times larger.
    EXPECT_EQ(deposit, 1002500u);
    p.uiCommonPageEnterPage();
    EXPECT_EQ(p.uiMaxPrice->text(), QStringLiteral("12.34"));
}

TEST_F(ValidationWizard, CommonPageWriteFailures) {
    const struct {
        const char* name;
        // The functions take no simulator argument and capture the fixture, because one of them
        // needs FaultAfterHandshake.
        std::function<void()> setUp;
        const char* prefix;
        bool writeSent;
    } cases[] = {
        // Nine tries, each connection dropped before the terminal writes.
        {"write unanswered", [this] { FaultAfterHandshake(termsim::Fault::DropConnection, 9); }, "Ошибка записи -21",
         true},
        // The open takes the build from this answer and type and model from the
        // memory map; the gate looks at the answer alone.
        {"firmware refused", [this] { sim.setVersionAnswer(1u << 28 | 52u << 16 | 40u); },
         "Некорректная версия ПО: 1.52.40", false},
        {"nobody listening", [this] { sim.stop(); }, "Ошибка подключения -", false},
    };
    for (const auto& c : cases) {
        // Each case needs a terminal that works all the way to the common page, so the version and
        // the port are restored first.
        sim.setVersion(2, 52, 30);
        if (!sim.port()) sim.start(static_cast<uint16_t>(DevicePort));
        // The pattern differs from the erased value 0xFF, so even a partly written block would be
        // noticed at the end.
        sim.fill(kSystemBlock * 256, 256, 0xEE);
        auto w = WizardAtCommonPage();
        TValidationCommonPage& p = *w->uiCommonPage;
        SetValidCommonValues(p);
        // The failure is arranged only once the page has been reached and filled in, so that it
        // meets the write.
        c.setUp();
        // This clears only the request log. The faults queued just above have to stay in place for
        // the click.
        sim.clearRequests();
        p.uiCommonSaveBtnClick();
        EXPECT_TRUE(p.Subtitle().startsWith(U(c.prefix))) << c.name << ": " << p.Subtitle().toStdString();
        EXPECT_FALSE(p.NextEnabled()) << c.name;
        EXPECT_TRUE(p.WriteButtonShown()) << c.name;
        EXPECT_TRUE(w->FactoryNumber().isEmpty()) << c.name;
        EXPECT_EQ(sim.block(kSystemBlock), std::vector<uint8_t>(256, 0xEE)) << c.name;
        // A write can be sent and still change nothing. When the connection is dropped, the
        // request is in the log while the block keeps its 0xEE bytes.
        EXPECT_EQ(Writes().empty(), !c.writeSent) << c.name;
    }
}

TEST_F(ValidationWizard, WrittenCommonPageLeadsToThePlaceholderPages) {
    auto w = WizardAtCommonPage();
    SetValidCommonValues(*w->uiCommonPage);
    w->uiCommonPage->uiCommonSaveBtnClick();
    // The test ends here if the write failed, because next() is only meaningful once the page has
    // enabled it.
    ASSERT_TRUE(w->uiCommonPage->NextEnabled());
    w->next();
    EXPECT_EQ(w->CurrentPage(), w->uiCompanyPage);
    // Going back stays impossible after the common page too, so a written page cannot be entered
    // again through the buttons.
    EXPECT_FALSE(Shown(*w, QWizard::BackButton));
}

}  // namespace
