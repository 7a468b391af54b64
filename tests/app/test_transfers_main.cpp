// Goods download and upload and the memory dump, run from the main window's
// commands against the simulator.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "GridTestSupport.h"
#include "core/Codepage.h"
#include "test_transfers_support.h"

using namespace transfers_test;

namespace {

// Department and price are optional so that a test can leave a cell unfilled; std::nullopt is a
// missing value, not a zero.
GoodsRow MakeRow(const char* intcode, const char* name, const char* barcode, std::optional<int> dept,
                 std::optional<double> price) {
    GoodsRow r;
    r.intcode = QString::fromUtf8(intcode);
    r.name = QString::fromUtf8(name);
    r.barcode = QString::fromUtf8(barcode);
    r.dept = dept;
    r.price = price;
    return r;
}

std::vector<uint8_t> SlotBytes(const termsim::Simulator& sim, uint32_t slot) {
    return sim.read(slotOffset(slot), kGoodsSlotSize);
}

class TransfersMain : public apptest::AppFixture {
protected:
    std::unique_ptr<TFmMain> w;
    // The number of goods texts alive before the window exists. TearDown compares with it, so
    // every test in this fixture also checks who frees the texts.
    long stringsBefore = 0;

    void SetUp() override {
        AppFixture::SetUp();
        termsim::loadDemoImage(sim);
        WriteLoopbackConfig();
        // Counted before NewMain, so whatever the window allocates later has to be released by the
        // time it is gone.
        stringsBefore = LiveGoodsStrings();
        w = NewMain();
    }
    void TearDown() override {
        // The window goes first, since its buffers may still hold texts. A higher count afterwards
        // means a text was not freed, a lower one that a text was freed twice.
        w.reset();
        EXPECT_EQ(LiveGoodsStrings(), stringsBefore) << "goods texts leaked or freed twice";
        AppFixture::TearDown();
    }
    QString Status() const { return w->uiInfoPanel->text(); }
    void Download() {
        // The guard lives for the length of the command and no longer, so each transfer of a test
        // gets its own; Upload and Dump do the same.
        TransferWatchdog guard;
        w->cmDownloadClick();
    }
    void Upload() {
        TransferWatchdog guard;
        w->cmUploadClick();
    }
    void Dump() {
        TransferWatchdog guard;
        w->cmDumpClick();
    }
};

TEST_F(TransfersMain, DownloadOfTheDemoImageGivesItsGoodsInSlotOrder) {
    struct Expected {
        uint32_t slot;
        QString intcode, name;
        int dept;
        int64_t priceUnits;
    };
    // The expected rows are decoded here from the simulator's raw memory, independently of the
    // download code.
    std::vector<Expected> expected;
    for (uint32_t s = 0; s < 2000; ++s) {
        const uint16_t n = slotNumber(sim, s);
        // Both 0 and 0xFFFF as a record number mark a slot without goods.
        if (n == 0 || n == 0xFFFF) continue;
        const auto b = SlotBytes(sim, s);
        int64_t units = 0;
        // The price is an eight-byte integer from byte 101, lowest byte first, in ten-thousandths:
        // 123450 stands for 12.345.
        for (int i = 0; i < 8; ++i) units |= int64_t(b[101 + i]) << (8 * i);
        // The code starts at byte 3 and may fill its five bytes with no zero after them, so its
        // length is bounded by strnlen. Byte 2 is the department.
        expected.push_back({s,
                            platform::FromAnsi(QByteArray(reinterpret_cast<const char*>(&b[3]),
                                                          int(strnlen(reinterpret_cast<const char*>(&b[3]), 5)))),
                            platform::FromAnsi(slotName(sim, s).c_str()), b[2], units});
    }
    // Guards against an image with hardly any goods, with which the comparisons below would prove
    // little.
    ASSERT_GT(expected.size(), 10u);
    // A download replaces the table, so this row must be gone afterwards; if it stayed, the row
    // count would be one too high.
    w->dsMemTable->AppendRow(MakeRow("1", "old row", "", 1, 1.0));

    Download();

    EXPECT_EQ(Status(), QStringLiteral("Загрузка данных завершена"));
    ASSERT_EQ(w->dsMemTable->rowCount(), int(expected.size()));
    bool sawPrice12345 = false;
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("slot " + std::to_string(expected[i].slot));
        const GoodsRow& row = w->dsMemTable->Row(int(i));
        EXPECT_EQ(row.intcode, expected[i].intcode);
        EXPECT_EQ(row.name, expected[i].name);
        EXPECT_EQ(row.dept, expected[i].dept);
        ASSERT_TRUE(row.price.has_value());
        // Compared exactly, without a tolerance: the price must be the double nearest to the
        // decimal value, which a single division by 10000 gives.
        EXPECT_EQ(*row.price, double(expected[i].priceUnits) / 10000.0);
        sawPrice12345 = sawPrice12345 || expected[i].priceUnits == 123450;
        EXPECT_EQ(row.valid, 0);
    }
    EXPECT_TRUE(sawPrice12345) << "the demo image should hold a price of 12.345";
    // The transfer buffer must be empty again, or the next transfer would start with old records
    // in it.
    EXPECT_EQ(qz_buf_getused(w->FGoodsBuffer), 0u);
}

TEST_F(TransfersMain, DownloadSkipsEmptySlotsAndKeepsExactPrices) {
    // The demo goods are removed first. Then slot 0 is empty through its number 0 and slot 5
    // through the erased state, so both kinds of empty slot are met.
    for (uint32_t s = 0; s < 2000; ++s) emptySlot(sim, s);
    sim.fill(slotOffset(0), kGoodsSlotSize, 0x00);  // empty with number 0
    writeSlot(sim, 1, 1, "11", platform::ToAnsi(QStringLiteral("Хлеб ржаной")).toStdString(), 2, 123450);
    writeSlot(sim, 2, 2, "12", "Milk", 16, 0);
    // The number 7 stands before the 3 in the next slot, so rows ordered by record number would
    // come out differently. The price of 9999999900 units is 999999.99 and does not fit into 32
    // bits.
    writeSlot(sim, 3, 7, "13", "Tea", 1, 9999999900);
    writeSlot(sim, 4, 3, "99999", "Salt", 4, 100);
    writeSlot(sim, 6, 9, "5", "After a gap", 5, 500);

    Download();

    EXPECT_EQ(Status(), QStringLiteral("Загрузка данных завершена"));
    ASSERT_EQ(w->dsMemTable->rowCount(), 5);
    const GoodsRow& first = w->dsMemTable->Row(0);
    EXPECT_EQ(first.intcode, QStringLiteral("11"));
    EXPECT_EQ(first.name, QStringLiteral("Хлеб ржаной"));
    EXPECT_TRUE(first.barcode.isEmpty());
    EXPECT_EQ(first.dept, 2);
    ASSERT_TRUE(first.price.has_value());
    EXPECT_EQ(*first.price, 12.345);  // not 12.3449999...
    EXPECT_EQ(first.valid, 0);
    // Row 2 is the good from slot 3, as the empty slot 0 gives no row.
    EXPECT_EQ(w->dsMemTable->Row(2).price, 999999.99);
    EXPECT_EQ(w->dsMemTable->Row(3).intcode, QStringLiteral("99999"));
    EXPECT_EQ(w->dsMemTable->Row(4).name, QStringLiteral("After a gap"));
}

TEST_F(TransfersMain, DownloadThatCannotConnectLeavesTheTable) {
    w->dsMemTable->AppendRow(MakeRow("1", "kept", "", 1, 1.0));
    DevicePort = closedPort();
    // The code of a refused connection can differ between systems, so the test makes the same
    // connection itself and takes the code from there. It is read before the handle is closed.
    DeviceHandle h = qz_vostrel_open("127.0.0.1", uint16_t(DevicePort));
    const int code = qz_vostrel_getlasterror(h);
    qz_vostrel_close(h);
    ASSERT_NE(code, 0);

    Download();

    EXPECT_EQ(Status(), QStringLiteral("Ошибка %1 при загрузке данных").arg(code));
    // The connection fails before any record arrives, so the old rows must not have been cleared
    // in advance.
    ASSERT_EQ(w->dsMemTable->rowCount(), 1);
    EXPECT_EQ(w->dsMemTable->Row(0).name, QStringLiteral("kept"));
}

TEST_F(TransfersMain, StoppedDownloadShowsTheRowsReadSoFar) {
    // A timer of zero interval fires whenever the event loop is idle, including the one that runs
    // while the progress window is open. Download() does not return until the transfer ends, so
    // the button has to be pressed from inside it.
    QTimer press;
    QObject::connect(&press, &QTimer::timeout, [&] {
        auto* p = qobject_cast<TFmProgress*>(QApplication::activeModalWidget());
        // Until the progress window is up and its button is visible, the handler does nothing and
        // is called again.
        if (!p || p->uiCloseBtn->isHidden()) return;
        p->uiCloseBtn->click();
        press.stop();
    });
    press.start(0);
    // Every slot is filled so that the transfer lasts long enough for the press to come before its
    // end.
    for (uint32_t s = 0; s < 2000; ++s) writeSlot(sim, s, uint16_t(s + 1), "1", "x", 1, 100);

    Download();

    EXPECT_EQ(Status(), QStringLiteral("Загрузка данных прервана пользователем"));
    // The exact count depends on timing, so the test asks only for a part: some rows were read and
    // kept, but not all 2000.
    EXPECT_GE(w->dsMemTable->rowCount(), 10);
    EXPECT_LT(w->dsMemTable->rowCount(), 2000);
}

TEST_F(TransfersMain, UploadSendsTheZeroRecordAndTheRowsInDisplayOrder) {
    w->dsMemTable->SetRows({MakeRow("1", "Bread", "4600000000008", 1, 12.5),
                            MakeRow("2", "Apples", "", 3, std::nullopt), MakeRow("3", "Coffee", "", 16, 999999.99)});
    // Sorted by name, the view differs from the order in which the rows were set, which was Bread,
    // Apples, Coffee. The upload has to follow the view.
    w->uiView->SortBy(FieldName, Qt::AscendingOrder);  // Apples, Bread, Coffee
    // Old records in slots 0 to 7 show whether the upload overwrites what it sends and erases what
    // lies beyond.
    for (uint32_t s = 0; s < 8; ++s) writeSlot(sim, s, uint16_t(s + 100), "9", "stale", 1, 100);

    Upload();

    EXPECT_EQ(Status(), QStringLiteral("Выгрузка данных завершена"));
    EXPECT_TRUE(dialogs.messages.isEmpty());
    // The first slot carries a record of zeros, so the goods start at slot 1.
    EXPECT_EQ(SlotBytes(sim, 0), std::vector<uint8_t>(kGoodsSlotSize, 0));
    const char* names[] = {"Apples", "Bread", "Coffee"};
    for (uint32_t s = 1; s <= 3; ++s) {
        // Record numbers follow the position in the upload, not the internal code: Apples has code
        // 2 but travels as number 1.
        EXPECT_EQ(slotNumber(sim, s), s);
        EXPECT_EQ(slotName(sim, s), names[s - 1]);
    }
    // No bar code travels as a null pointer: the packed bytes stay zero.
    const auto apples = SlotBytes(sim, 1);
    // Bytes 9 to 15 hold the packed bar code.
    EXPECT_EQ(std::vector<uint8_t>(apples.begin() + 9, apples.begin() + 16), std::vector<uint8_t>(7, 0));
    uint64_t price = 0;
    for (int i = 0; i < 8; ++i) price |= uint64_t(apples[101 + i]) << (8 * i);
    // Apples has no price in the table, and a missing price reaches the terminal as zero.
    EXPECT_EQ(price, 0u);
    EXPECT_EQ(slotNumber(sim, 4), 0xFFFF);  // the rest of the catalogue is erased
    EXPECT_EQ(qz_buf_getused(w->FGoodsBuffer), 0u);
}

TEST_F(TransfersMain, UploadOfAnEmptyTableLeavesOnlyTheZeroRecord) {
    // With no rows to send, this old record must still disappear, so an empty table empties the
    // catalogue.
    writeSlot(sim, 1, 1, "9", "stale", 1, 100);
    Upload();
    EXPECT_EQ(Status(), QStringLiteral("Выгрузка данных завершена"));
    EXPECT_EQ(SlotBytes(sim, 0), std::vector<uint8_t>(kGoodsSlotSize, 0));
    EXPECT_EQ(slotNumber(sim, 1), 0xFFFF);
}

TEST_F(TransfersMain, FaultyTableIsNotUploaded) {
    // The second row lacks a name. One bad row is enough to hold back the whole upload, the good
    // row included.
    w->dsMemTable->SetRows({MakeRow("1", "fine", "", 1, 1.0), MakeRow("2", "", "", 1, 1.0)});
    // A marker text: if it is still there at the end, the command stopped before it reported any
    // transfer state.
    w->uiInfoPanel->setText(QStringLiteral("before"));
    sim.clearRequests();

    Upload();

    EXPECT_EQ(dialogs.messages, QStringList{QStringLiteral("Есть ошибки!")});
    // No request at all may reach the terminal, so the check of the rows has to come before the
    // first exchange.
    EXPECT_TRUE(sim.requests().empty());
    EXPECT_EQ(Status(), QStringLiteral("before"));
    // The check also marks the faulty cell in its row, which remains after the message is closed.
    EXPECT_EQ(w->dsMemTable->Row(1).valid, ValidNameBit);
}

TEST_F(TransfersMain, UploadErrorIsShownWithItsCode) {
    w->dsMemTable->SetRows({MakeRow("1", "fine", "", 1, 1.0)});
    DevicePort = closedPort();
    Upload();
    // The code itself is left open, as it may differ between systems; the test fixes the words
    // around it and rules out code 0.
    EXPECT_TRUE(Status().startsWith(QStringLiteral("Ошибка "))) << Status().toStdString();
    EXPECT_TRUE(Status().endsWith(QStringLiteral(" при выгрузке данных")));
    EXPECT_NE(Status(), QStringLiteral("Ошибка 0 при выгрузке данных"));
}

TEST_F(TransfersMain, PackingNumbersRecordsAndStopsAtTheBufferSize) {
    QVector<GoodsRow> rows;
    for (int i = 0; i < 2005; ++i) rows.append(MakeRow("1", QByteArray::number(i).constData(), "", 1, 1.0));
    w->dsMemTable->SetRows(rows);

    // The buffer holds 2000 records and the zero record takes one, so 1999 of the 2005 rows fit.
    // The result is the size in bytes, not the number of records.
    EXPECT_EQ(w->PackGoods(), int(2000 * sizeof(GoodsRecord)));
    const auto recs = takeRecords(w->FGoodsBuffer);
    ASSERT_EQ(recs.size(), 2000u);
    EXPECT_EQ(recs[0].number, 0);
    EXPECT_EQ(recs[0].name, "");
    EXPECT_EQ(recs[1].number, 1);
    // Rows are named by their index from 0, so record n holds the row named n - 1, up to record
    // 1999 with "1998".
    EXPECT_EQ(recs[1].name, "0");
    EXPECT_EQ(recs[1999].number, 1999);
    EXPECT_EQ(recs[1999].name, "1998");
    // TearDown checks that the texts of the rows left out were freed.
}

TEST_F(TransfersMain, UploadTellsHowManyRowsTheTerminalHadNoRoomFor) {
    // 1999 rows fit exactly and give no message. With 2005 rows, 2005 - 1999 = 6 are left out and
    // the message says so, while the status still reports a completed upload.
    struct Case {
        int rows;
        QStringList messages;
    } cases[] = {
        {1999, {}},
        {2005,
         {QStringLiteral("Не выгружено строк: 6. Терминал хранит не более 1999 товаров, поэтому строки "
                         "таблицы после 1999-й не выгружены и на терминале их нет.")}},
    };
    for (const Case& c : cases) {
        dialogs.messages.clear();
        QVector<GoodsRow> rows;
        for (int i = 0; i < c.rows; ++i) rows.append(MakeRow("1", QByteArray::number(i).constData(), "", 1, 1.0));
        w->dsMemTable->SetRows(rows);

        Upload();

        EXPECT_EQ(Status(), QStringLiteral("Выгрузка данных завершена")) << c.rows;
        EXPECT_EQ(dialogs.messages, c.messages) << c.rows;
        // The upload itself is unchanged: the first 1999 rows travel.
        EXPECT_EQ(slotName(sim, 1999), "1998") << c.rows;
    }
}

// ---- memory dump -------------------------------------------------------------

std::vector<uint8_t> FileBytes(const QString& path) {
    // Qt's byte array holds plain char, which may be signed; the copy turns it into unsigned bytes
    // that compare with what the simulator returns.
    const QByteArray b = apptest::ReadAll(path);
    return std::vector<uint8_t>(b.begin(), b.end());
}

TEST_F(TransfersMain, DumpSavesTheWholeMemory) {
    dialogs.fileName = Path("dump.bin");
    Dump();
    EXPECT_EQ(Status(), QStringLiteral("Загрузка данных завершена"));
    EXPECT_TRUE(dialogs.messages.isEmpty());
    const auto bytes = FileBytes(dialogs.fileName);
    EXPECT_EQ(bytes.size(), 1048576u);
    // Compared inside EXPECT_TRUE, so that a difference does not print a megabyte of bytes from
    // each side.
    EXPECT_TRUE(bytes == sim.read(0, 1048576));
    EXPECT_EQ(qz_buf_getused(w->FDumpBuffer), 0u);
}

TEST_F(TransfersMain, DumpAfterACancelledSaveHoldsOnlyTheNewDump) {
    // An empty file name is how the fake dialog answers Cancel.
    dialogs.fileName.clear();  // Cancel
    Dump();
    // After Cancel the dump stays in the buffer, so the next dump must clear it before it reads;
    // otherwise the file would hold two dumps, one after the other.
    EXPECT_EQ(qz_buf_getused(w->FDumpBuffer), 1048576u);

    // Changing 256 bytes near the end, at offset 1024000, makes the two dumps differ, so a file
    // written from the old bytes would be noticed.
    sim.fill(4000 * 256, 256, 0x42);
    dialogs.fileName = Path("second.bin");
    Dump();
    const auto bytes = FileBytes(dialogs.fileName);
    EXPECT_EQ(bytes.size(), 1048576u);
    EXPECT_TRUE(bytes == sim.read(0, 1048576));
}

TEST_F(TransfersMain, DumpOverALongerFileLeavesExactlyTheDump) {
    dialogs.fileName = Path("long.bin");
    // The old file is three times as long as a dump. Writing over it without cutting it would
    // leave two megabytes of 0xAB at the end.
    apptest::WriteAll(dialogs.fileName, QByteArray(3 * 1048576, '\xAB'));
    Dump();
    EXPECT_EQ(FileBytes(dialogs.fileName).size(), 1048576u);
}

TEST_F(TransfersMain, DumpStoppedPartWayLeavesTheOldFileAndSaysSo) {
    dialogs.fileName = Path("dump.bin");
    const QByteArray before(64 * 1024, '\xAB');  // an earlier dump
    apptest::WriteAll(dialogs.fileName, before);
    // Writing breaks off at 1024 bytes, well short of the dump, so this is a failure in the middle
    // of the file and not at its opening.
    apptest::WithWritesStoppedAt(1024, [&] { Dump(); });
    EXPECT_EQ(
        dialogs.messages.join(" | ").toStdString(),
        QStringLiteral("Не удалось записать файл %1").arg(QDir::toNativeSeparators(dialogs.fileName)).toStdString());
    // The earlier dump must survive byte for byte, so the new one cannot be written straight over
    // it.
    EXPECT_TRUE(apptest::ReadAll(dialogs.fileName) == before) << apptest::ReadAll(dialogs.fileName).size() << " bytes";
    // Hidden files are listed too, so a partly written temporary file left in the folder would
    // fail this check.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"config.ini", "dump.bin"}));
}

TEST_F(TransfersMain, UnwritableDumpFileIsReported) {
    dialogs.fileName = Path("missing-folder/dump.bin");
    Dump();
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages[0],
              QStringLiteral("Не удалось записать файл %1").arg(QDir::toNativeSeparators(dialogs.fileName)));
    // Unlike after Cancel, the buffer is empty after a failed write. The status still reports a
    // completed download, because reading the terminal did succeed.
    EXPECT_EQ(qz_buf_getused(w->FDumpBuffer), 0u);
    EXPECT_EQ(Status(), QStringLiteral("Загрузка данных завершена"));
}

// ---- prices typed or read from a file, through the terminal and back ----------------

// The main window at its own size over the demo terminal, numbers in plain C
// notation, the footer summing the prices.
class PricesThroughTheTerminal : public apptest::GoodsGrid {
protected:
    void SetUp() override {
        GoodsGrid::SetUp();
        termsim::loadDemoImage(sim);
        // Prices are compared as text, so the decimal separator must not depend on the machine's
        // settings. TearDown puts the system's locale back for the tests that follow.
        QLocale::setDefault(QLocale::c());
    }
    void TearDown() override {
        GoodsGrid::TearDown();
        QLocale::setDefault(QLocale::system());
    }
    // Collects what the cells display, which is rounded to two decimals, as opposed to the value
    // the table holds.
    QStringList Cells() const {
        QStringList out;
        for (int r = 0; r < w->dsMemTable->rowCount(); ++r) out << Cell(r, FieldPrice).data().toString();
        return out;
    }
    QString Sum() const { return view()->Footer()->ShownText(FieldPrice); }
    static std::string Joined(const QStringList& texts) { return texts.join(QStringLiteral(" | ")).toStdString(); }
    // The price each record's editor opens with (F2 on its cell, then Escape).
    QStringList Editors() {
        QStringList out;
        for (int r = 0; r < w->dsMemTable->rowCount(); ++r) {
            ClickCell(r, FieldPrice);
            Press(Qt::Key_F2);
            QLineEdit* editor = OpenEditor();
            // A missing editor becomes a text in the list, so the comparison reports which row it
            // was and the loop goes on.
            out << (editor ? editor->text() : QStringLiteral("(no editor)"));
            // Escape leaves the cell without storing anything, so looking at the editors does not
            // change the prices.
            Press(Qt::Key_Escape);
        }
        return out;
    }
    // The PRICE cells of a file saved with "Сохранить как...".
    QStringList Saved() {
        dialogs.fileName = Path("saved.csv");
        GoodsCommand("Сохранить как...");
        QStringList out;
        QStringList lines = QString::fromLatin1(apptest::ReadAll(dialogs.fileName)).split(QStringLiteral("\r\n"));
        // The first line holds the column names, and the piece after the last line break is empty.
        // The price is the fifth and last field, so everything from field 4 on is taken.
        for (int i = 1; i < lines.size(); ++i)
            if (!lines[i].isEmpty()) out << lines[i].section(QLatin1Char(';'), 4);
        return out;
    }
    // The prices of the terminal's goods slots 1..count as its whole hundredths.
    QStringList Terminal(int count) const {
        QStringList out;
        for (int slot = 1; slot <= count; ++slot) {
            uint64_t units = 0;
            const std::vector<uint8_t> b = sim.read(slotOffset(uint32_t(slot)) + 101, 8);
            for (int i = 0; i < 8; ++i) units |= uint64_t(b[size_t(i)]) << (8 * i);
            // Digits below a hundredth are cut, not rounded: 123500 units give "12.35", but 123450
            // would give "12.34". A price sent without the rounding of the cell therefore differs
            // from the cell's text.
            out << QStringLiteral("%1.%2").arg(units / 10000).arg(units / 100 % 100, 2, 10, QLatin1Char('0'));
        }
        return out;
    }
};

// A price enters the table at four decimals however it comes (typed, or read
// from a file with more of them, rounded as typing rounds); the cell, the
// editor, the sum and a saved file agree on it, and the terminal gets the
// price the cell shows, so a download shows the same cells.
TEST_F(PricesThroughTheTerminal, TerminalGetsThePriceTheCellShows) {
    // Rounding happens in two steps: 1.00499 is held as 1.005 and shown as 1.01, where direct
    // rounding would give 1.00. The typed prices add up to 17.165, shown as 17.17, while after the
    // download the rounded cells add up to 17.19. Four times 0.0312 is 0.1248, shown as 0.12; the
    // unrounded 0.03125 would give 0.125 and another footer.
    const struct {
        const char* what;
        bool typed;             // else read from a goods file
        QStringList prices;     // typed or in the file
        QStringList cells;      // shown before the upload and after the download
        QStringList held;       // in the editor and in a saved file
        const char* sumBefore;  // the footer: the four decimals held, rounded once
        const char* sumAfter;   // and after the download, the cells' own prices
    } cases[] = {
        {"typed, halves and values just below or above one",
         true,
         {"1.005", "2.675", "1.015", "12.345", "0.125"},
         {"1.01", "2.68", "1.02", "12.35", "0.13"},
         {"1.005", "2.675", "1.015", "12.345", "0.125"},
         "17.17",
         "17.19"},
        {"a file's five decimals", false, {"1.00499"}, {"1.01"}, {"1.005"}, "1.01", "1.01"},
        {"a file's half of a unit, four times: the footer sums what the terminal gets",
         false,
         {"0.03125", "0.03125", "0.03125", "0.03125"},
         {"0.03", "0.03", "0.03", "0.03"},
         {"0.0312", "0.0312", "0.0312", "0.0312"},
         "0.12",
         "0.12"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        // Both forms of the input are prepared: rows with a price of 1.0 to be typed over, and a
        // file with the same codes that already has the prices. A case uses one of them.
        QVector<GoodsRow> goods;
        QByteArray file = "INTCODE;NAME;BARCODE;DEPT;PRICE\r\n";
        for (int r = 0; r < k.prices.size(); ++r) {
            goods.append(apptest::Goods(QByteArray::number(101 + r).constData(), "Goods", 1, 1.0));
            file += QByteArray::number(101 + r) + ";Goods;;1;" + k.prices[r].toLatin1() + "\r\n";
        }
        Open(k.typed ? goods : QVector<GoodsRow>());
        view()->SetFooterVisible(true);
        view()->SetSummary(FieldPrice, platform::GridSummaryKind::Sum);
        if (k.typed) {
            // From the last record up: Enter on the last one's price would add a row.
            for (int r = int(goods.size()) - 1; r >= 0; --r) {
                ClickCell(r, FieldPrice);
                Type(k.prices[r]);
                Press(Qt::Key_Return);
            }
            Press(Qt::Key_Escape);
        } else {
            dialogs.fileName = Path("prices.csv");
            apptest::WriteAll(dialogs.fileName, file);
            GoodsCommand("Загрузить из файла");
        }
        // Must hold before the lists are compared, since the helpers below walk the rows that are
        // there.
        ASSERT_EQ(w->dsMemTable->rowCount(), k.prices.size());
        EXPECT_EQ(Joined(Cells()), Joined(k.cells)) << "the cells";
        EXPECT_EQ(Joined(Editors()), Joined(k.held)) << "the editors";
        EXPECT_EQ(Joined(Saved()), Joined(k.held)) << "the saved file";
        EXPECT_EQ(Sum().toStdString(), k.sumBefore) << "the footer";

        {
            TransferWatchdog guard;
            GoodsCommand("Выгрузить в ККМ");
        }
        EXPECT_EQ(w->uiInfoPanel->text(), QString::fromUtf8("Выгрузка данных завершена"));
        // The terminal is compared with the cells, not with the values held: for 1.005 it must get
        // 1.01.
        EXPECT_EQ(Joined(Terminal(int(k.prices.size()))), Joined(k.cells)) << "the terminal's prices";
        {
            TransferWatchdog guard;
            GoodsCommand("Загрузить из ККМ");
        }
        EXPECT_EQ(w->uiInfoPanel->text(), QString::fromUtf8("Загрузка данных завершена"));
        EXPECT_EQ(Joined(Cells()), Joined(k.cells)) << "the cells after the download";
        // The prices come back already rounded to hundredths, so the sum is now that of the cells
        // and may differ from the one before the upload.
        EXPECT_EQ(Sum().toStdString(), k.sumAfter) << "the footer after the download";
        EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join(" | ").toStdString();
        // The next case opens a window of its own, so this one is closed first.
        w.reset();
    }
}

// ---- codes with blanks around them, through the terminal and back ----------------

// The internal code of a goods slot, and the digits of its bar code (the fill left out).
QString SlotIntcode(const termsim::Simulator& sim, uint32_t slot) {
    // The code starts at byte 3 and the bar code at byte 9, so the six bytes between are read, up
    // to the first zero if there is one.
    const auto b = sim.read(slotOffset(slot) + 3, 6);
    return QString::fromLatin1(reinterpret_cast<const char*>(b.data()),
                               int(strnlen(reinterpret_cast<const char*>(b.data()), 6)));
}
QString SlotBarcode(const termsim::Simulator& sim, uint32_t slot) {
    QString digits;
    // Each byte holds two digits, the high half first: 0x46 gives "46". Halves of 0xF are fill and
    // skipped wherever they stand, so seven bytes can hold 8 or 12 digits. Any other half above 9
    // appears as a letter and fails the comparison.
    for (uint8_t byte : sim.read(slotOffset(slot) + 9, 7))
        for (int nibble : {byte >> 4, byte & 0xF})
            if (nibble != 0xF) digits += QString::number(nibble, 16).toUpper();
    return digits;
}

// Codes come with blanks or control characters around them, from a goods
// file (its cells are not trimmed) or typed into a cell. The check judges them
// without those, the table keeps them as they came, and the terminal gets the
// codes as checked, so a download shows them.
using CodesThroughTheTerminal = PricesThroughTheTerminal;

TEST_F(CodesThroughTheTerminal, TerminalGetsTheCodesAsCheckedWithoutTheBlanksAroundThem) {
    dialogs.fileName = Path("codes.csv");
    // The blanks differ on purpose: one after a bar code, one after an internal code and a tab
    // before a bar code. The third row is plain, because its codes are typed over below.
    apptest::WriteAll(dialogs.fileName, platform::ToAnsi(QString::fromUtf8("INTCODE;NAME;BARCODE;DEPT;PRICE\r\n"
                                                                           "1;Хлеб;46070012 ;1;1\r\n"
                                                                           "3 ;Соль;\t036000291452;1;2\r\n"
                                                                           "5;Чай;96385074;1;3\r\n")));
    Open({});
    GoodsCommand("Загрузить из файла");
    ASSERT_EQ(w->dsMemTable->rowCount(), 3);
    // The user types codes with a blank before them over those of "Чай".
    for (const auto& [column, text] : {std::pair{FieldIntcode, " 7"}, std::pair{FieldBarcode, " 46070012"}}) {
        ClickCell(2, column);
        Press(Qt::Key_F2);
        Type(QString::fromLatin1(text));
        Press(Qt::Key_Return);
    }
    Press(Qt::Key_Escape);
    const QStringList kept = {w->dsMemTable->Row(0).barcode, w->dsMemTable->Row(1).intcode,
                              w->dsMemTable->Row(1).barcode, w->dsMemTable->Row(2).intcode,
                              w->dsMemTable->Row(2).barcode};
    // The separator makes the blanks at the edges of each code visible in the comparison. Neither
    // loading nor typing may remove them.
    EXPECT_EQ(Joined(kept), "46070012  | 3  | \t036000291452 |  7 |  46070012") << "the table keeps the cells";

    // No message means that the codes were accepted; had the blanks been counted as characters,
    // the check would have complained.
    TableCommand("Проверить");
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join(" | ").toStdString();
    {
        TransferWatchdog guard;
        GoodsCommand("Выгрузить в ККМ");
    }
    EXPECT_EQ(w->uiInfoPanel->text().toStdString(), "Выгрузка данных завершена");
    QStringList terminal;
    // Slot 0 holds the zero record, so the three goods are in slots 1 to 3, in the order of the
    // table.
    for (uint32_t slot = 1; slot <= 3; ++slot) terminal << SlotIntcode(sim, slot) + " " + SlotBarcode(sim, slot);
    const QStringList checked = {"1 46070012", "3 036000291452", "7 46070012"};
    EXPECT_EQ(Joined(terminal), Joined(checked)) << "the terminal's codes";

    {
        TransferWatchdog guard;
        GoodsCommand("Загрузить из ККМ");
    }
    EXPECT_EQ(w->uiInfoPanel->text().toStdString(), "Загрузка данных завершена");
    QStringList cells;
    for (int r = 0; r < w->dsMemTable->rowCount(); ++r)
        cells << Cell(r, FieldIntcode).data().toString() + " " + Cell(r, FieldBarcode).data().toString();
    // The download replaces the rows, so the blanks that the table kept until now are gone and the
    // cells match the terminal.
    EXPECT_EQ(Joined(cells), Joined(checked)) << "the cells after the download";
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join(" | ").toStdString();
}

}  // namespace
