// What a user on a Russian desktop (where the decimal separator is ",")
// types: numbers into the goods price cell and the price column's filter
// drop-down, and letters into the operator's taxpayer number.
#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "GridTestSupport.h"
#include "settings/fOFDParams.h"
#include "test_netconfig_support.h"

using namespace apptest;
using namespace netofd;

namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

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

void Click(QAbstractButton* button) {
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
}

class NumberEntry : public SettingsWindowTest {
public:
    void SetUp() override {
        SettingsWindowTest::SetUp();
        DemoDevice();
        ASSERT_EQ(DeviceAddress, QStringLiteral("127.0.0.1"));
    }
};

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

class PriceEntry : public GoodsGrid {
protected:
    void SetUp() override {
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        GoodsGrid::SetUp();
    }
    void TearDown() override {
        GoodsGrid::TearDown();
        QLocale::setDefault(QLocale::system());
    }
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
    const QVector<GoodsRow> goods = {Goods("1", "Чай", 1, 1000.7), Goods("2", "Соль", 1, 4.5), Goods("3", "Мёд", 1, 45),
                                     Goods("4", "Сыр", 1, 12)};
    const struct {
        const char* typed;
        QStringList offered;  // the values the drop-down offers
        int kept;             // the record Enter leaves shown
    } cases[] = {
        {"1000,7", {"1\u00a0000,70"}, 0},
        {"1000.7", {"1\u00a0000,70"}, 0},
        {"1 000,70", {"1\u00a0000,70"}, 0},
        {"4.5", {"4,50"}, 1},
        {"4,5", {"4,50"}, 1},
        {"45", {"45,00"}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        Open(goods);
        platform::GridFilterPopup* popup = OpenDropDown(FieldPrice);
        ASSERT_NE(popup, nullptr);
        KeyClicks(popup->uiSearch, U(c.typed));
        EXPECT_EQ(popup->ShownEntries().mid(platform::GridFilterListModel::FixedCount), c.offered);
        QTest::keyClick(popup->uiSearch, Qt::Key_Return);
        QApplication::processEvents();
        for (int r = 0; r < goods.size(); ++r) EXPECT_EQ(Shown(r), r == c.kept) << "record " << r;
        w.reset();
    }
}

}  // namespace
