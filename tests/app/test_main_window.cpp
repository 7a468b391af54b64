// The main window: menu, captions, the connect menu and OnConnect, the
// check-mode gate, the popup menu and the whole-table check with its colours.
#include <QAction>
#include <QApplication>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSortFilterProxyModel>
#include <QTest>

#include "AppTestSupport.h"
#include "core/IniFile.h"
#include "platform/grid/GridView.h"

using namespace apptest;

namespace {

// Drives the main window through its menu actions and click handlers, then checks captions, stored
// settings, table rows and messages. Each test writes a loopback configuration before it creates
// the window. The fixture's dialogs object collects messages and supplies the answers to questions
// and input prompts, while a replaceable ping function decides whether a connection counts as
// successful. Goods rows live in dsMemTable and are shown through dsDataSource; the error bits
// stored in a row drive both IsCellValid and the red cells of uiView.
class MainWindow : public AppFixture {};

// Separators become "-", so one list comparison covers both order and grouping. With visibleOnly
// false, hidden actions are listed too.
QStringList Titles(const QList<QAction*>& actions, bool visibleOnly) {
    QStringList out;
    for (QAction* a : actions) {
        if (visibleOnly && !a->isVisible()) continue;
        out.append(a->isSeparator() ? QStringLiteral("-") : a->text());
    }
    return out;
}

TEST_F(MainWindow, MenuInDisplayOrder) {
    WriteLoopbackConfig();
    auto w = NewMain();
    EXPECT_EQ(Titles(w->menuBar()->actions(), true), QStringList({"Подключить...", "Номенклатура", "Дополнительно",
                                                                  "Настройки", "Журналы", "Сервис", "Справка"}));
    EXPECT_EQ(Titles(w->cmGoods->actions(), true), QStringList({"Загрузить из файла", "Сохранить", "Сохранить как...",
                                                                "-", "Загрузить из ККМ", "Выгрузить в ККМ"}));
    // Two of the eight entries, "Налоги" and "Локальная сеть", exist but are hidden, so the full
    // list and the visible one are compared separately.
    EXPECT_EQ(Titles(w->cmExtra->actions(), false), QStringList({"Кассиры", "Отделы", "Должности", "Налоги", "Тексты",
                                                                 "Ограничения", "Локальная сеть", "ОФД"}));
    EXPECT_EQ(Titles(w->cmExtra->actions(), true),
              QStringList({"Кассиры", "Отделы", "Должности", "Тексты", "Ограничения", "ОФД"}));
    EXPECT_EQ(Titles(w->cmLogs->actions(), true), QStringList({"Смены"}));
    EXPECT_EQ(Titles(w->cmService->actions(), true), QStringList({"Проверка", "Отл. данные"}));
    EXPECT_EQ(Titles(w->cmHelp->actions(), true), QStringList({"О программе"}));
    EXPECT_EQ(Titles(w->uiTableMenu->actions(), true),
              QStringList({"Добавить", "Удалить", "Удалить все", "-", "Проверить"}));
}

TEST_F(MainWindow, ConnectMenuAndOnConnect) {
    // The entries cover three forms: an address with a note, a bare address, and a note with an
    // ampersand, which a menu would otherwise take as a shortcut mark.
    WriteLoopbackConfig(
        "[connections]\r\nconnection1=127.0.0.1 (777)\r\nconnection2=127.0.0.2\r\n"
        "connection3=127.0.0.3 (A&B)\r\n");
    auto w = NewMain();
    const QList<QAction*> items = w->cmConnect->actions();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[2]->text(), "127.0.0.3 (A&&B)");  // shown literally, no accelerator

    // A loaded file's caption gives way to the device caption.
    WriteAll(Path("g.csv"), "INTCODE\r\n1\r\n");
    w->LoadFromCsv(Path("g.csv"));

    QStringList pinged;
    // The stub captures pinged by reference and answers without network traffic, so the test
    // decides the outcome and sees which address was asked for.
    SetPingHostFunction([&](const QString& a) {
        pinged.append(a);
        return true;
    });
    w->OnConnect(items[0]);
    EXPECT_EQ(DeviceAddress, "127.0.0.1");
    EXPECT_EQ(w->uiInfoPanel->text(), "Устройство 127.0.0.1 (777) подключено");
    EXPECT_EQ(w->windowTitle(), QString("Vostrel Utility v3.0.34 [ 127.0.0.1 : %1 ]").arg(sim.port()));
    EXPECT_TRUE(dialogs.messages.isEmpty());

    // An entry without a blank is the address; a failing ping still keeps the choice.
    SetPingHostFunction([&](const QString& a) {
        pinged.append(a);
        return false;
    });
    w->OnConnect(items[1]);
    EXPECT_EQ(DeviceAddress, "127.0.0.2");
    EXPECT_EQ(dialogs.messages, QStringList({"Ошибка подключения!"}));
    // The panel still names the last device that answered, although the address, the stored
    // setting and the caption have moved on to 127.0.0.2.
    EXPECT_EQ(w->uiInfoPanel->text(), "Устройство 127.0.0.1 (777) подключено");
    // A fresh IniFile reads the setting back from disk, not from the window's state.
    EXPECT_EQ(platform::IniFile(ConfigPath()).ReadString("device", "address", ""), "127.0.0.2");
    EXPECT_TRUE(w->windowTitle().contains("[ 127.0.0.2 : "));
    EXPECT_EQ(pinged, QStringList({"127.0.0.1", "127.0.0.2"}));
}

TEST_F(MainWindow, OnConnectWithRealEchoToLoopback) {
    WriteLoopbackConfig("[connections]\r\nconnection1=127.0.0.1 (1)\r\n");
    auto w = NewMain();
    // An empty function removes any stub, so OnConnect uses the real echo.
    SetPingHostFunction({});
    w->OnConnect(w->cmConnect->actions().at(0));
    // Sending an echo can need rights the machine does not grant, so a reported failure skips the
    // test instead of failing it.
    if (!dialogs.messages.isEmpty()) GTEST_SKIP() << "no ICMP socket available here";
    EXPECT_EQ(w->uiInfoPanel->text(), "Устройство 127.0.0.1 (1) подключено");
}

TEST_F(MainWindow, FailedSettingsWriteKeepsTheOldDevice) {
    WriteLoopbackConfig("[connections]\r\nconnection1=127.0.0.9 (1)\r\n");
    auto w = NewMain();
    const QString caption = w->windowTitle();
    SetConfigFileName(dir.filePath("gone/config.ini"));  // cannot be written
    w->OnConnect(w->cmConnect->actions().at(0));
    // Unlike a failed ping, a failed write leaves both the address and the caption as they were.
    EXPECT_EQ(DeviceAddress, "127.0.0.1");
    EXPECT_EQ(w->windowTitle(), caption);
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages[0].startsWith("Unable to write to "));
}

// Counts the wizard's openings instead of showing it, so the test can tell whether the gate let
// the click through.
class GateWindow : public TFmMain {
public:
    int wizards = 0;

protected:
    void RunCheckWizard() override { ++wizards; }
};

TEST_F(MainWindow, CheckModeGate) {
    WriteLoopbackConfig();
    GateWindow w;
    // The comparison is exact: a trailing blank or an extra leading digit is refused, and so is
    // the right code when the prompt was cancelled.
    struct Case {
        bool ok;
        const char* text;
        int opens;
    } cases[] = {{true, "5927", 1}, {true, "5927 ", 0}, {true, "15927", 0},
                 {true, "", 0},     {true, "0000", 0},  {false, "5927", 0}};
    for (const Case& c : cases) {
        w.wizards = 0;
        dialogs.inputOk = c.ok;
        dialogs.inputText = QString::fromUtf8(c.text);
        w.cmValidationClick();
        EXPECT_EQ(w.wizards, c.opens) << c.text << (c.ok ? "" : " (cancelled)");
    }
    // Wrong codes are turned away silently, without a message.
    EXPECT_TRUE(dialogs.messages.isEmpty());

    // The code is a setting.
    WriteAll(ConfigPath(), ReadAll(ConfigPath()) + "[service]\r\nCheckModeCode=1111\r\n");
    dialogs.inputOk = true;
    dialogs.inputText = "1111";
    w.wizards = 0;
    w.cmValidationClick();
    EXPECT_EQ(w.wizards, 1);
}

// Sets only the four fields the checks look at; everything else keeps its GoodsRow default.
GoodsRow Row(const char* intcode, const char* name, int dept, double price) {
    GoodsRow r;
    r.intcode = intcode;
    r.name = name;
    r.dept = dept;
    r.price = price;
    return r;
}

TEST_F(MainWindow, CheckMarksCellsAndColoursFollowTheLastCheck) {
    WriteLoopbackConfig();
    auto w = NewMain();
    EXPECT_TRUE(w->ValidateAll());  // an empty table passes

    w->dsMemTable->SetRows({Row("1", "ok", 1, 1.0), Row("0", "   ", 17, 1.0)});
    w->pmValidateClick();
    EXPECT_EQ(dialogs.messages, QStringList({"Есть ошибки"}));
    EXPECT_EQ(w->dsMemTable->Row(0).valid, 0);
    // A set bit means a failed cell, despite the field's name. The code 0, the blank name and the
    // department 17 give 1 + 2 + 8 = 11, and the price bit stays clear.
    EXPECT_EQ(w->dsMemTable->Row(1).valid, 1 | 2 | 8);
    EXPECT_FALSE(w->IsCellValid(1, ValidIntcodeBit));
    EXPECT_FALSE(w->IsCellValid(1, ValidDeptBit));
    EXPECT_TRUE(w->IsCellValid(1, ValidPriceBit));
    EXPECT_TRUE(w->IsCellValid(0, ValidIntcodeBit));
    // The view is asked with dsDataSource indexes because that is the model it displays.
    EXPECT_TRUE(w->uiView->IsErrorCell(w->dsDataSource->index(1, FieldDept)));
    EXPECT_FALSE(w->uiView->IsErrorCell(w->dsDataSource->index(1, FieldPrice)));

    // Correcting a cell leaves it red until the next check.
    w->dsMemTable->setData(w->dsMemTable->index(1, FieldDept), QStringLiteral("5"));
    // IsCellValid reads the bits stored by the last check and not the current value, so the new 5
    // still counts as wrong.
    EXPECT_FALSE(w->IsCellValid(1, ValidDeptBit));
    w->dsMemTable->setData(w->dsMemTable->index(1, FieldIntcode), QStringLiteral("2"));
    w->dsMemTable->setData(w->dsMemTable->index(1, FieldName), QStringLiteral("fixed"));
    // All three failed cells have to be corrected before the table passes; the check then clears
    // their bits.
    EXPECT_TRUE(w->ValidateAll());
    EXPECT_TRUE(w->IsCellValid(1, ValidDeptBit));

    // Rows from a file start uncoloured.
    w->dsMemTable->SetRows({Row("0", "", 0, -1)});
    // Zero also stands for "not checked yet": this row has bad values, but no check has run on it.
    EXPECT_EQ(w->dsMemTable->Row(0).valid, 0);
}

TEST_F(MainWindow, RefusedEntryShowsItsMessage) {
    WriteLoopbackConfig();
    auto w = NewMain();
    w->pmAppendClick();
    EXPECT_FALSE(w->dsDataSource->setData(w->dsDataSource->index(0, FieldDept), QStringLiteral("0")));
    EXPECT_EQ(dialogs.messages, QStringList({"Некорректное значение поля <Отдел>"}));
    // An appended row starts with no department, and the refused 0 leaves it unset instead of
    // storing a number.
    EXPECT_FALSE(w->dsMemTable->Row(0).dept.has_value());
}

TEST_F(MainWindow, PopupDeleteAsksFirst) {
    WriteLoopbackConfig();
    auto w = NewMain();
    QVector<GoodsRow> rows;
    for (int i = 1; i <= 5; ++i) rows.append(Row(QByteArray::number(i).constData(), "n", 1, 1));
    w->dsMemTable->SetRows(rows);
    auto select = [&](std::initializer_list<int> viewRows) {
        // The Select flag only adds to the selection, so the previous one must be cleared first.
        // One cell per row is enough to mark the row.
        w->uiView->selectionModel()->clearSelection();
        for (int r : viewRows)
            w->uiView->selectionModel()->select(w->dsDataSource->index(r, FieldName), QItemSelectionModel::Select);
    };

    // No and Cancel must both leave the table alone.
    for (auto refusal : {QMessageBox::No, QMessageBox::Cancel}) {
        select({0, 2, 4});
        dialogs.answer = refusal;
        w->pmDeleteClick();
        EXPECT_EQ(w->dsMemTable->rowCount(), 5);
    }
    dialogs.answer = QMessageBox::Yes;
    // The selection from the last refusal still stands, so rows 0, 2 and 4 go. Removing scattered
    // rows shifts the ones below, and the surviving codes 2 and 4 prove that the right ones were
    // taken.
    w->pmDeleteClick();
    ASSERT_EQ(w->dsMemTable->rowCount(), 2);
    EXPECT_EQ(w->dsMemTable->Row(0).intcode, "2");
    EXPECT_EQ(w->dsMemTable->Row(1).intcode, "4");
    EXPECT_EQ(dialogs.questions.first(), "Удалить из таблицы: Подтвердите удаление");

    dialogs.answer = QMessageBox::No;
    w->pmDeleteAllClick();
    EXPECT_EQ(w->dsMemTable->rowCount(), 2);
    dialogs.answer = QMessageBox::Yes;
    w->pmDeleteAllClick();
    EXPECT_EQ(w->dsMemTable->rowCount(), 0);
    EXPECT_EQ(dialogs.questions.last(), "Удалить все записи: Подтвердите удаление всех записей из таблицы");
}

TEST_F(MainWindow, TabMovesAcrossRowsAndAppendsAtTheEnd) {
    WriteLoopbackConfig();
    auto w = NewMain();
    w->dsMemTable->SetRows({Row("1", "a", 1, 1)});
    w->show();
    w->uiView->setFocus();
    // The price of the only row is the end of the Tab order, so Tab has to append a row and land
    // on its first field.
    w->uiView->setCurrentIndex(w->dsDataSource->index(0, FieldPrice));
    QTest::keyClick(w->uiView, Qt::Key_Tab);
    EXPECT_EQ(w->dsMemTable->rowCount(), 2);
    EXPECT_EQ(w->uiView->currentIndex(), w->dsDataSource->index(1, FieldIntcode));
    QTest::keyClick(w->uiView, Qt::Key_Backtab);
    EXPECT_EQ(w->uiView->currentIndex(), w->dsDataSource->index(0, FieldPrice));

    // Typing starts the editor; Enter stores the text and moves on.
    w->uiView->setCurrentIndex(w->dsDataSource->index(0, FieldDept));
    QTest::keyClicks(w->uiView, "7");
    // The editor is a child of the viewport and appears only once typing has begun, so it is
    // looked up after the key and checked before use.
    auto* editor = w->uiView->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    // Return goes to the editor, not the view; it stores 7 and moves the current cell from
    // department to price.
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(w->dsMemTable->Row(0).dept, 7);
    EXPECT_EQ(w->uiView->currentIndex().column(), int(FieldPrice));
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

}  // namespace
