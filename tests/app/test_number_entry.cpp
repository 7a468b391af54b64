// Numbers typed into every number field by a user on a Russian desktop (where
// the decimal separator is ","): the field's text selected, the keys, Tab,
// the window's write button; then what the terminal holds. The same for the
// goods price cell and the price column's filter drop-down, and the letters a
// user may type into the operator's taxpayer number.
#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <memory>
#include <vector>

#include "GridTestSupport.h"
#include "qz_bytes.h"
#include "settings/fLimits.h"
#include "settings/fOFDParams.h"
#include "settings/fTaxes.h"
#include "test_netconfig_support.h"
#include "wizard/fValidation.h"
#include "wizard/fValidationCommon.h"
#include "wizard/fValidationOfd.h"

using namespace apptest;
using namespace netofd;

namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// The locale of a Russian desktop for one test, the program's own afterwards.
class RussianLocale {
public:
    RussianLocale() { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }
    ~RussianLocale() { QLocale::setDefault(QLocale::system()); }
};

// Keys as the user presses them: each character its own key, '#' the
// keypad's decimal key.
void PressKeys(QWidget* target, const char* keys) {
    for (const char* k = keys; *k; ++k) {
        if (*k == '#')
            QTest::keyClick(target, Qt::Key_Period, Qt::KeypadModifier);
        else
            QTest::keyClick(target, *k);
    }
}

void ShowActive(QWidget* window) {
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
}

// A click into a field and all its text selected (Ctrl+A); the widget that
// takes the keys.
QWidget* SelectAllIn(QWidget* field) {
    QTest::mouseClick(field, Qt::LeftButton, Qt::NoModifier, QPoint(field->width() / 2, field->height() / 2));
    QWidget* focus = QApplication::focusWidget();
    EXPECT_EQ(focus, field) << "the click left the focus elsewhere";
    QTest::keyClick(focus, Qt::Key_A, Qt::ControlModifier);
    return focus;
}

// The field's text replaced by the keys, then Tab.
void EnterInto(QWidget* field, const char* keys) {
    QWidget* focus = SelectAllIn(field);
    PressKeys(focus, keys);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
}

void Click(QAbstractButton* button) {
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
}

// ---- every calculator edit and spin edit of the settings windows and the wizard ----

constexpr uint32_t kSystemBlock = SystemBlockOffset;

// A window opened on the demo terminal, shown and active, with one of its
// number fields, the button that writes it and where the written value lands.
struct Target {
    std::unique_ptr<QWidget> window;
    QWidget* field = nullptr;
    QAbstractButton* write = nullptr;
    std::function<uint64_t()> stored;
    std::function<QStringList()> said;  // the messages, or the wizard page's subtitle
};

struct EntryCase;

class NumberEntry : public SettingsWindowTest {
public:
    // The window of a field on the demo terminal as it was, shown and active;
    // in "Налоги" with the second tax clicked, so the rate field holds its rate.
    Target Opened(const std::function<Target(NumberEntry&)>& open);
    // Types each case into its field and writes it.
    void Play(const std::vector<EntryCase>& cases);

    void SetUp() override {
        SettingsWindowTest::SetUp();
        DemoDevice();
        ASSERT_EQ(DeviceAddress, QStringLiteral("127.0.0.1"));
    }
    // A field of 1, 2 or 8 bytes of the terminal's memory.
    uint64_t Stored(uint32_t offset, int bytes) const {
        const std::vector<uint8_t> b = Memory(offset, uint32_t(bytes));
        return bytes == 8 ? qz::get_u64(b.data()) : bytes == 2 ? qz::get_u16(b.data()) : b[0];
    }
    std::function<uint64_t()> At(uint32_t offset, int bytes) {
        return [=] { return Stored(offset, bytes); };
    }
    std::function<QStringList()> Messages() {
        return [this] { return dialogs.messages; };
    }

    template <typename Edit>
    Target Limits(Edit* TFmLimits::*field, uint32_t offset, int bytes) {
        auto form = std::make_unique<TFmLimits>(nullptr);
        form->uiLoadClick();
        Target t{nullptr, (*form).*field, form->uiSave, At(offset, bytes), Messages()};
        t.window = std::move(form);
        return t;
    }
    Target Ofd(platform::CalcEdit* TFmOFDParams::*field, uint32_t offset) {
        auto form = std::make_unique<TFmOFDParams>(nullptr);
        form->uiLoadClick();
        Target t{nullptr, (*form).*field, form->uiSave, At(OfdBlockOffset + offset, 2), Messages()};
        t.window = std::move(form);
        return t;
    }
    // The rate the second tax takes on "Применить": what "Выгрузить" sends.
    Target Taxes() {
        auto form = std::make_unique<TFmTaxes>(nullptr);
        form->uiLoadClick();
        TFmTaxes* f = form.get();
        Target t{nullptr, f->uiValue, f->uiApply, [f] { return uint64_t(f->FTaxes.value(1).rate); }, Messages()};
        t.window = std::move(form);
        return t;
    }
    // A field of the wizard's page `page` (0-based), Page's member.
    template <typename Page, typename Edit>
    Target Wizard(int page, Edit* Page::*field, uint32_t offset, int bytes) {
        auto w = std::make_unique<TFmValidation>();
        for (int i = 1; i <= page; ++i) w->next();
        TValidationPage* p = w->CurrentPage();
        Target t{nullptr, static_cast<Page*>(p)->*field, p->WriteButton(), At(offset, bytes),
                 [p] { return p->Subtitle().isEmpty() ? QStringList() : QStringList({p->Subtitle()}); }};
        t.window = std::move(w);
        return t;
    }
};

using Open = std::function<Target(NumberEntry&)>;

// One number typed into one field: what the field shows once the user has
// left it, what the terminal holds after the field's write button, and what
// was said.
struct EntryCase {
    const char* field;
    Open open;
    const char* keys;   // '#': the keypad's decimal key
    const char* shown;  // what the field shows once the user has left it
    uint64_t stored;    // what the terminal holds after the write
    const char* said;   // the messages, or the wizard page's subtitle
    int bells = 0;      // the bells while typing and leaving
};

Target NumberEntry::Opened(const Open& open) {
    termsim::loadDemoImage(sim);
    Target t = open(*this);
    ShowActive(t.window.get());
    if (auto* taxes = qobject_cast<TFmTaxes*>(t.window.get())) {
        QListWidget* list = taxes->uiTaxList;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                          list->visualItemRect(list->item(1)).center());
    }
    return t;
}

void NumberEntry::Play(const std::vector<EntryCase>& cases) {
    for (const EntryCase& c : cases) {
        SCOPED_TRACE(c.field);
        Target t = Opened(c.open);
        ASSERT_NE(t.field, nullptr);
        ASSERT_NE(t.write, nullptr);
        dialogs.messages.clear();
        dialogs.bells = 0;
        EnterInto(t.field, c.keys);
        EXPECT_EQ(dialogs.bells, c.bells);
        EXPECT_EQ(t.field->property("text").toString().toStdString(), c.shown);
        Click(t.write);
        EXPECT_EQ(t.stored(), c.stored);
        EXPECT_EQ(t.said().join(" | ").toStdString(), c.said);
    }
}

// The number fields, each in its window on the demo terminal.
template <typename Edit>
Open InLimits(Edit* TFmLimits::*field, uint32_t offset, int bytes) {
    return [=](NumberEntry& e) { return e.Limits(field, kSystemBlock + offset, bytes); };
}
Open InOfd(platform::CalcEdit* TFmOFDParams::*field, uint32_t offset) {
    return [=](NumberEntry& e) { return e.Ofd(field, offset); };
}
template <typename Page, typename Edit>
Open InWizard(int page, Edit* Page::*field, uint32_t offset, int bytes) {
    return [=](NumberEntry& e) { return e.Wizard(page, field, offset, bytes); };
}
const Open maxPrice = InLimits(&TFmLimits::uiMaxPrice, 44, 8);
const Open maxDeposit = InLimits(&TFmLimits::uiMaxDeposit, 60, 8);
const Open maxQuant = InLimits(&TFmLimits::uiMaxQuant, 68, 8);
const Open deptCount = InLimits(&TFmLimits::uiMaxDept, 33, 1);
const Open port = InOfd(&TFmOFDParams::uiPort, 64);
const Open timerC = InOfd(&TFmOFDParams::uiTimerC, 66);
const Open timerQ = InOfd(&TFmOFDParams::uiTimerQ, 68);
const Open rate = [](NumberEntry& e) { return e.Taxes(); };
const Open wizPrice = InWizard(2, &TValidationCommonPage::uiMaxPrice, kSystemBlock + 44, 8);
const Open wizDeposit = InWizard(2, &TValidationCommonPage::uiMaxDeposit, kSystemBlock + 60, 8);
const Open wizQuant = InWizard(2, &TValidationCommonPage::uiMaxQuant, kSystemBlock + 68, 8);
const Open wizDeptCount = InWizard(2, &TValidationCommonPage::uiMaxDept, kSystemBlock + 33, 1);
const Open wizDefaultDept = InWizard(2, &TValidationCommonPage::uiDefDept, kSystemBlock + 32, 1);
const Open wizPort = InWizard(7, &TValidationOfdPage::uiOfdPort, OfdBlockOffset + 64, 2);
const Open wizTimerC = InWizard(7, &TValidationOfdPage::uiTimerC, OfdBlockOffset + 66, 2);
const Open wizTimerQ = InWizard(7, &TValidationOfdPage::uiTimerQ, OfdBlockOffset + 68, 2);

const char* const kDone = "Выгрузка завершена";
const char* const kBadTimer = "Некорректное значение таймера | Выгрузка завершена";
const char* const kNone = "";

TEST_F(NumberEntry, EveryNumberFieldTakesEitherSeparatorAndTheKeypadsKey) {
    const RussianLocale russian;
    const char* const badDeptCount = "Некорректное значение максимального номера отдела";
    const char* const badConnectionTimer = "Некорректное значение таймера соединения с ОФД";
    Play({
        // "Ограничения": amounts in 1/10000
        {"limits, price 4.5", maxPrice, "4.5", "4,5", 45000, kDone},
        {"limits, price 4,5", maxPrice, "4,5", "4,5", 45000, kDone},
        {"limits, price keypad", maxPrice, "4#5", "4,5", 45000, kDone},
        {"limits, price 1000.7", maxPrice, "1000.7", "1000,7", 10007000, kDone},
        {"limits, deposit 12.50", maxDeposit, "12.50", "12,5", 125000, kDone},
        {"limits, quantity 0,5", maxQuant, "0,5", "0,5", 5000, kDone},
        {"limits, department count 1.5", deptCount, "1.5", "1", 1, kDone},
        {"limits, department count 1,5", deptCount, "1,5", "1", 1, kDone},
        // "Настройки ОФД": whole numbers, the fraction dropped
        {"operator, port 1234.5", port, "1234.5", "1234", 1234, kDone},
        {"operator, port 1100,7", port, "1100,7", "1100", 1100, kDone},
        {"operator, port keypad", port, "1100#7", "1100", 1100, kDone},
        {"operator, connection timer 4.5", timerC, "4.5", "4", 4, kDone},
        {"operator, connection timer 30,5", timerC, "30,5", "30", 30, kDone},
        {"operator, connection timer 12.50", timerC, "12.50", "12", 12, kDone},
        {"operator, connection timer 4.9 keypad", timerC, "4#9", "4", 4, kDone},
        {"operator, connection timer 3.5 refused", timerC, "3.5", "60", 60, kBadTimer},
        {"operator, connection timer 3,5 refused", timerC, "3,5", "60", 60, kBadTimer},
        {"operator, poll timer 30.5", timerQ, "30.5", "30", 30, kDone},
        {"operator, poll timer 3.5 keypad refused", timerQ, "3#5", "300", 300, kBadTimer},
        // "Налоги": hundredths of a percent, cut toward zero
        {"taxes, rate 4.5", rate, "4.5", "4,50%", 450, kNone},
        {"taxes, rate 4,5", rate, "4,5", "4,50%", 450, kNone},
        {"taxes, rate 0.5 keypad", rate, "0#5", "0,50%", 50, kNone},
        {"taxes, rate 18,15", rate, "18,15", "18,15%", 1815, kNone},
        {"taxes, rate 10.5", rate, "10.5", "10,50%", 1050, kNone},
        // the wizard's "Базовые настройки"
        {"wizard, price 4.5", wizPrice, "4.5", "4,5", 45000, kNone},
        {"wizard, price keypad", wizPrice, "4#5", "4,5", 45000, kNone},
        {"wizard, department count 4,5", wizDeptCount, "4,5", "4", 4, kNone},
        {"wizard, department count 0.5 refused", wizDeptCount, "0.5", "0", 8, badDeptCount},
        {"wizard, department count 0,5 refused", wizDeptCount, "0,5", "0", 8, badDeptCount},
        {"wizard, default department 2.5", wizDefaultDept, "2.5", "2", 2, kNone},
        // the wizard's "Настройки ОФД"
        {"wizard, port 1234,5", wizPort, "1234,5", "1234", 1234, kNone},
        {"wizard, port 1234.5", wizPort, "1234.5", "1234", 1234, kNone},
        {"wizard, poll timer 30,5", wizTimerQ, "30,5", "30", 30, kNone},
        {"wizard, connection timer 4#5", wizTimerC, "4#5", "4", 4, kNone},
        {"wizard, connection timer 0,5 refused", wizTimerC, "0,5", "0", 60, badConnectionTimer},
    });
}

// The precision of a whole-number field (5 digits for a port, 4 for a timer)
// rounds nothing: a fraction is dropped, and the check judges the number
// written, so 1023,99 is refused as 1023 is.
TEST_F(NumberEntry, WholeNumberFieldsDropATypedFractionAndNeverRoundItUp) {
    const RussianLocale russian;
    const char* const badPort = "Номер порта ОФД некорректный";
    Play({
        {"operator, port 10000,9", port, "10000,9", "10000", 10000, kDone},
        {"operator, port 1023,99", port, "1023,99", "1023", 7777, badPort},
        {"operator, port 65535,9", port, "65535,9", "65535", 65535, kDone},
        {"operator, connection timer 3,9999", timerC, "3,9999", "60", 60, kBadTimer},
        {"operator, poll timer 3,9999", timerQ, "3,9999", "300", 300, kBadTimer},
        {"operator, poll timer 1000,7", timerQ, "1000,7", "1000", 1000, kDone},
        {"operator, poll timer 1 234,5", timerQ, "1 234,5", "1234", 1234, kDone},
        {"operator, poll timer 32767,99", timerQ, "32767,99", "32767", 32767, kDone},
        {"wizard, port 10000,9", wizPort, "10000,9", "10000", 10000, kNone},
        {"wizard, port 65535,99", wizPort, "65535,99", "65535", 65535, kNone},
        {"wizard, poll timer 2,9999 refused", wizTimerQ, "2,9999", "2", 300, "Некорректное значение таймера опроса ФН"},
    });
}

// A limit is stored in 1/10000 units, so the wizard judges the units it will
// write, as the limits window does: one that comes to none is refused with
// its own message and nothing is written.
TEST_F(NumberEntry, WizardLimitsAreJudgedByTheUnitsWritten) {
    const RussianLocale russian;
    Play({
        {"wizard, price 0,00005", wizPrice, "0,00005", "0,00005", 1000000000, "Некорректное значение макс. цены"},
        {"wizard, deposit 0,00005", wizDeposit, "0,00005", "0,00005", 5000000000,
         "Некорректное значение макс. депозита"},
        {"wizard, quantity 0,00005", wizQuant, "0,00005", "0,00005", 99990000, "Некорректное значение макс. кол-ва"},
        // a hair more is one unit
        {"wizard, deposit 0,00006", wizDeposit, "0,00006", "0,00006", 1, kNone},
        {"wizard, quantity 0,00016", wizQuant, "0,00016", "0,00016", 2, kNone},
    });
}

// The rate is kept to hundredths with further digits cut, and the field shows
// that rate once the user leaves it, not the typed number rounded.
TEST_F(NumberEntry, TaxRateShowsTheRateKept) {
    const RussianLocale russian;
    Play({
        {"taxes, rate 18,159", rate, "18,159", "18,15%", 1815, kNone},
        {"taxes, rate 99,999", rate, "99,999", "99,99%", 9999, kNone},
        {"taxes, rate 0,009", rate, "0,009", "0,00%", 0, kNone},
    });
}

// A digit group is a blank and exactly three digits. Typed key by key, a
// group on its way is never refused; a field left holding one unfinished
// keeps its value, with its own message or the bell, and never takes it as 0.
TEST_F(NumberEntry, DigitGroupsTypedKeyByKeyAndOnesLeftUnfinished) {
    const RussianLocale russian;
    Play({
        {"limits, price 1 234", maxPrice, "1 234", "1234", 12340000, kDone},
        {"limits, price 1 000 000,50", maxPrice, "1 000 000,50", "1000000,5", 10000005000, kDone},
        {"limits, price 1 2 left", maxPrice, "1 2", "100000", 1000000000,
         "Некорректное значние макс. цены | Выгрузка завершена"},
        {"operator, port 10 000", port, "10 000", "10000", 10000, kDone},
        {"taxes, rate 1 2 left", rate, "1 2", "10,00%", 1000, kNone, 1},
        {"wizard, port 1 2 left", wizPort, "1 2", "7777", 7777, kNone, 1},
        // a spin edit follows the typing: the "1" it last read
        {"wizard, department count 1 2 left", wizDeptCount, "1 2", "1", 1, kNone},
    });
}

// Text pasted into a number field (Ctrl+V over its text) that is no number,
// or two numbers with a blank between them, is refused with the bell and the
// field keeps its text; a number written with digit groups is taken.
TEST_F(NumberEntry, APasteOfNoNumberIsRefusedWithTheBell) {
    const RussianLocale russian;
    const struct {
        const char* field;
        Open open;
        const char* pasted;
        const char* after;  // the field's text after the paste
        int bells;
        uint64_t stored;    // what the terminal holds after the write
        bool menu = false;  // pasted by the field's menu, not by Ctrl+V
    } cases[] = {
        {"limits, price: two cells of a sheet", maxPrice, "12\t50", "100000", 1, 1000000000},
        {"limits, price: a line end between", maxPrice, "12\n50", "100000", 1, 1000000000},
        {"limits, price: a blank that groups nothing", maxPrice, "5 10", "100000", 1, 1000000000},
        {"limits, price: digit groups", maxPrice, "1 234,5", "1 234,5", 0, 12345000},
        {"limits, price: no-break spaces", maxPrice, "1\u00a0000\u00a0000,50", "1\u00a0000\u00a0000,50", 0,
         10000005000},
        {"limits, price: one cell of a sheet", maxPrice, "1 234,5\r\n", "1 234,5\r\n", 0, 12345000},
        {"limits, price by the menu: two cells", maxPrice, "12\t50", "100000", 1, 1000000000, true},
        {"limits, price by the menu: digit groups", maxPrice, "1 234,5", "1 234,5", 0, 12345000, true},
        {"operator, port", port, "80\t80", "7777", 1, 7777},
        {"operator, port: a blank that groups nothing", port, "80 80", "7777", 1, 7777},
        {"taxes, rate", rate, "12\t50", "10,00%", 1, 1000},
        {"limits, department count", deptCount, "1\t2", "8", 1, 8},
        {"wizard, port", wizPort, "10 000", "10 000", 0, 10000},
        {"wizard, port: a blank that groups nothing", wizPort, "100 00", "7777", 1, 7777},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        Target t = Opened(c.open);
        QWidget* focus = SelectAllIn(t.field);
        QApplication::clipboard()->setText(U(c.pasted));
        dialogs.bells = 0;
        if (c.menu)
            PasteByMenu(static_cast<QLineEdit*>(focus));
        else
            QTest::keyClick(focus, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(dialogs.bells, c.bells);
        EXPECT_EQ(t.field->property("text").toString().toStdString(), c.after);
        QTest::keyClick(focus, Qt::Key_Tab);
        dialogs.messages.clear();
        Click(t.write);
        EXPECT_EQ(t.stored(), c.stored);
    }
}

// On a Russian desktop the decimal key puts in "," as the user types, in
// every kind of number field, before the field is left.
TEST_F(NumberEntry, DecimalCommaShowsWhileTheUserTypes) {
    const RussianLocale russian;
    const struct {
        const char* field;
        Open open;
    } fields[] = {{"limits, price", maxPrice},
                  {"operator, port", port},
                  {"taxes, rate", rate},
                  {"limits, department count", deptCount},
                  {"wizard, poll timer", wizTimerQ}};
    for (const auto& f : fields) {
        for (const char* separator : {".", "#"}) {
            SCOPED_TRACE(std::string(f.field) + (*separator == '#' ? ", keypad" : ""));
            Target t = Opened(f.open);
            QWidget* focus = SelectAllIn(t.field);
            const auto shown = [&] { return t.field->property("text").toString().toStdString(); };
            PressKeys(focus, "4");
            EXPECT_EQ(shown(), "4");
            PressKeys(focus, separator);
            EXPECT_EQ(shown(), "4,");
            PressKeys(focus, "5");
            EXPECT_EQ(shown(), "4,5");
            EXPECT_EQ(QApplication::focusWidget(), focus);
            // The user closes the window, which takes the number over while the window is whole.
            t.window->close();
        }
    }
}

// A rate shows with its "%" sign; the user who edits the digits beside it and
// leaves the field has the rate taken, and "Применить" keeps it.
TEST_F(NumberEntry, TaxRateEditedBesideItsPercentSignIsTaken) {
    const RussianLocale russian;
    Target t = Opened(rate);
    auto* taxes = static_cast<TFmTaxes*>(t.window.get());
    platform::CalcEdit* edit = taxes->uiValue;
    ASSERT_EQ(edit->text().toStdString(), "10,00%");
    QTest::mouseClick(edit, Qt::LeftButton);
    QTest::keyClick(edit, Qt::Key_End);
    QTest::keyClick(edit, Qt::Key_Left);  // before the "%"
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClick(edit, Qt::Key_Backspace);
    PressKeys(edit, "5");
    EXPECT_EQ(edit->text().toStdString(), "10,5%");
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_EQ(edit->text().toStdString(), "10,50%");
    Click(taxes->uiApply);
    EXPECT_EQ(taxes->FTaxes.value(1).rate, 1050);
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();
}

// ---- the operator's taxpayer number ---------------------------------------------------

TEST_F(NumberEntry, OperatorTaxpayerNumberHoldsDigitsOnly) {
    const struct {
        const char* typed;
        QStringList said;
        bool written;
    } cases[] = {
        {"77006543ab", {U("Некорректное значение ИНН ОФД")}, false},
        {"7700ИНН543", {U("Некорректное значение ИНН ОФД")}, false},
        {"770065432-", {U("Некорректное значение ИНН ОФД")}, false},
        {"7700 54322", {U("Некорректное значение ИНН ОФД")}, false},
        // the length checks come first
        {"77006543a", {U("Некорректная длина ИНН ОФД")}, false},
        {"7700112231", {U("Выгрузка завершена")}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        termsim::loadDemoImage(sim);
        const std::vector<uint8_t> before = Memory(OfdBlockOffset, 256);
        TFmOFDParams form(nullptr);
        form.uiLoadClick();
        ShowActive(&form);
        QTest::mouseClick(form.uiOFDInn, Qt::LeftButton);
        QTest::keyClick(form.uiOFDInn, Qt::Key_A, Qt::ControlModifier);
        KeyClicks(form.uiOFDInn, U(c.typed));
        dialogs.messages.clear();
        sim.clearRequests();
        Click(form.uiSave);
        EXPECT_EQ(dialogs.messages.join(" | ").toStdString(), c.said.join(" | ").toStdString());
        if (c.written) {
            EXPECT_EQ(Memory(OfdBlockOffset + 134, 6), std::vector<uint8_t>({0xFF, 0x77, 0x00, 0x11, 0x22, 0x31}));
        } else {
            EXPECT_EQ(Writes(), 0u);
            EXPECT_EQ(Memory(OfdBlockOffset, 256), before);
        }
        // What the terminal holds is what the window loads again.
        form.uiLoadClick();
        EXPECT_EQ(form.uiOFDInn->text().toStdString(), c.written ? c.typed : "7700654322");
    }
}

// ---- the goods grid ----------------------------------------------------------------------

// What the price filter's search line offers for a typed text, and the
// record Enter then leaves shown (-1: Enter is not pressed).
struct FilterCase {
    const char* typed;
    QStringList offered;
    int kept;
};

class PriceEntry : public GoodsGrid {
protected:
    virtual QLocale Desktop() const { return QLocale(QLocale::Russian, QLocale::Russia); }
    void SetUp() override {
        QLocale::setDefault(Desktop());
        GoodsGrid::SetUp();
    }
    void TearDown() override {
        GoodsGrid::TearDown();
        QLocale::setDefault(QLocale::system());
    }
    // The user opens the price column's drop-down and types into its search line.
    void Search(const QVector<GoodsRow>& goods, const std::vector<FilterCase>& cases) {
        for (const FilterCase& c : cases) {
            SCOPED_TRACE(c.typed);
            Open(goods);
            platform::GridFilterPopup* popup = OpenDropDown(FieldPrice);
            ASSERT_NE(popup, nullptr);
            KeyClicks(popup->uiSearch, U(c.typed));
            EXPECT_EQ(popup->ShownEntries().mid(platform::GridFilterListModel::FixedCount), c.offered);
            if (c.kept >= 0) {
                QTest::keyClick(popup->uiSearch, Qt::Key_Return);
                QApplication::processEvents();
                for (int r = 0; r < goods.size(); ++r) EXPECT_EQ(Shown(r), r == c.kept) << "record " << r;
            }
            w.reset();
        }
    }
};

class EnglishPriceEntry : public PriceEntry {
protected:
    QLocale Desktop() const override { return QLocale(QLocale::English, QLocale::UnitedStates); }
};

TEST_F(PriceEntry, PriceCellTakesEitherSeparator) {
    const struct {
        const char* keys;  // '#': the keypad's decimal key
        double price;
        const char* shown;
    } cases[] = {
        {"4.5", 4.5, "4,50"},
        {"4,5", 4.5, "4,50"},
        {"4#5", 4.5, "4,50"},
        {"1000.7", 1000.7, "1\u00a0000,70"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        dialogs.messages.clear();
        Open({Goods("1", "Хлеб", 1, 10)});
        ClickCell(0, FieldPrice);
        // The first key opens the cell's editor with it.
        const char first[2] = {c.keys[0], 0};
        PressKeys(view(), first);
        QLineEdit* editor = OpenEditor();
        ASSERT_NE(editor, nullptr);
        PressKeys(editor, c.keys + 1);
        Press(Qt::Key_Return);
        EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();
        EXPECT_DOUBLE_EQ(w->dsMemTable->Row(0).price.value_or(-1), c.price);
        EXPECT_EQ(Cell(0, FieldPrice).data().toString(), QString::fromUtf8(c.shown));
        w.reset();
    }
}

TEST_F(PriceEntry, PriceFilterFindsAPriceTypedEitherWay) {
    Search({Goods("1", "Чай", 1, 1000.7), Goods("2", "Соль", 1, 4.5), Goods("3", "Мёд", 1, 45),
            Goods("4", "Сыр", 1, 12), Goods("5", "Лук", 1, 510)},
           {
               {"1000,7", {"1\u00a0000,70"}, 0},
               {"1000.7", {"1\u00a0000,70"}, 0},
               {"1 000,70", {"1\u00a0000,70"}, 0},
               {"4.5", {"4,50"}, 1},
               {"4,5", {"4,50"}, 1},
               {"45", {"45,00"}, 2},
               // a blank that groups nothing: two numbers, not 510
               {"5 10", {}, -1},
           });
}

TEST_F(EnglishPriceEntry, PriceFilterFindsAPriceShownWithDigitGroups) {
    Search({Goods("1", "Tea", 1, 1000.7), Goods("2", "Salt", 1, 4.5), Goods("3", "Honey", 1, 1234567.5)},
           {
               {"1000.7", {"1,000.70"}, 0},
               {"1000,7", {"1,000.70"}, 0},
               {"1,000.7", {"1,000.70"}, 0},
               {"4.5", {"4.50"}, 1},
               {"1234567.5", {"1,234,567.50"}, 2},
           });
}

// A price pasted into its cell's editor (Ctrl+V over the cell's text) is read
// as a typed one: two cells copied from a sheet, or a blank that groups
// nothing, are refused with the field's message and the price stays.
TEST_F(PriceEntry, PriceCellRefusesAPasteOfTwoNumbers) {
    const char* const refused = "Некорректное значение поля <Цена>";
    const struct {
        const char* pasted;
        double price;
        const char* said;
    } cases[] = {
        {"12\t50", 10, refused}, {"12\n50", 10, refused},      {"5 10", 10, refused},  {"1 2345", 10, refused},
        {"1 234,5", 1234.5, ""}, {"1\u00a0234,5", 1234.5, ""}, {"12,5\r\n", 12.5, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pasted);
        dialogs.messages.clear();
        Open({Goods("1", "Хлеб", 1, 10)});
        ClickCell(0, FieldPrice);
        Press(Qt::Key_F2);
        QLineEdit* editor = OpenEditor();
        ASSERT_NE(editor, nullptr);
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QApplication::clipboard()->setText(U(c.pasted));
        QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
        Press(Qt::Key_Return);
        EXPECT_EQ(dialogs.messages.join('|').toStdString(), c.said);
        EXPECT_DOUBLE_EQ(w->dsMemTable->Row(0).price.value_or(-1), c.price);
        w.reset();
    }
}

}  // namespace
