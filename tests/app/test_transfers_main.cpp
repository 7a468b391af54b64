// Goods download and upload and the memory dump, run from the main window's
// commands against the simulator.
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "core/Codepage.h"
#include "test_transfers_support.h"

using namespace transfers_test;

namespace {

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
    long stringsBefore = 0;

    void SetUp() override {
        AppFixture::SetUp();
        termsim::loadDemoImage(sim);
        WriteLoopbackConfig();
        stringsBefore = LiveGoodsStrings();
        w = NewMain();
    }
    void TearDown() override {
        w.reset();
        EXPECT_EQ(LiveGoodsStrings(), stringsBefore) << "goods texts leaked or freed twice";
        AppFixture::TearDown();
    }
    QString Status() const { return w->uiInfoPanel->text(); }
    void Download() {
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
    std::vector<Expected> expected;
    for (uint32_t s = 0; s < 2000; ++s) {
        const uint16_t n = slotNumber(sim, s);
        if (n == 0 || n == 0xFFFF) continue;
        const auto b = SlotBytes(sim, s);
        int64_t units = 0;
        for (int i = 0; i < 8; ++i) units |= int64_t(b[101 + i]) << (8 * i);
        expected.push_back({s,
                            platform::FromAnsi(QByteArray(reinterpret_cast<const char*>(&b[3]),
                                                          int(strnlen(reinterpret_cast<const char*>(&b[3]), 5)))),
                            platform::FromAnsi(slotName(sim, s).c_str()), b[2], units});
    }
    ASSERT_GT(expected.size(), 10u);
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
        EXPECT_EQ(*row.price, double(expected[i].priceUnits) / 10000.0);
        sawPrice12345 = sawPrice12345 || expected[i].priceUnits == 123450;
        EXPECT_EQ(row.valid, 0);
    }
    EXPECT_TRUE(sawPrice12345) << "the demo image should hold a price of 12.345";
    EXPECT_EQ(qz_buf_getused(w->FGoodsBuffer), 0u);
}

TEST_F(TransfersMain, DownloadSkipsEmptySlotsAndKeepsExactPrices) {
    for (uint32_t s = 0; s < 2000; ++s) emptySlot(sim, s);
    sim.fill(slotOffset(0), kGoodsSlotSize, 0x00);  // empty with number 0
    writeSlot(sim, 1, 1, "11", platform::ToAnsi(QStringLiteral("Хлеб ржаной")).toStdString(), 2, 123450);
    writeSlot(sim, 2, 2, "12", "Milk", 16, 0);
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
    EXPECT_EQ(w->dsMemTable->Row(2).price, 999999.99);
    EXPECT_EQ(w->dsMemTable->Row(3).intcode, QStringLiteral("99999"));
    EXPECT_EQ(w->dsMemTable->Row(4).name, QStringLiteral("After a gap"));
}

TEST_F(TransfersMain, DownloadThatCannotConnectLeavesTheTable) {
    w->dsMemTable->AppendRow(MakeRow("1", "kept", "", 1, 1.0));
    DevicePort = closedPort();
    DeviceHandle h = qz_vostrel_open("127.0.0.1", uint16_t(DevicePort));
    const int code = qz_vostrel_getlasterror(h);
    qz_vostrel_close(h);
    ASSERT_NE(code, 0);

    Download();

    EXPECT_EQ(Status(), QStringLiteral("Ошибка %1 при загрузке данных").arg(code));
    ASSERT_EQ(w->dsMemTable->rowCount(), 1);
    EXPECT_EQ(w->dsMemTable->Row(0).name, QStringLiteral("kept"));
}

TEST_F(TransfersMain, StoppedDownloadShowsTheRowsReadSoFar) {
    QTimer press;
    QObject::connect(&press, &QTimer::timeout, [&] {
        auto* p = qobject_cast<TFmProgress*>(QApplication::activeModalWidget());
        if (!p || p->uiCloseBtn->isHidden()) return;
        p->uiCloseBtn->click();
        press.stop();
    });
    press.start(0);
    for (uint32_t s = 0; s < 2000; ++s) writeSlot(sim, s, uint16_t(s + 1), "1", "x", 1, 100);

    Download();

    EXPECT_EQ(Status(), QStringLiteral("Загрузка данных прервана пользователем"));
    EXPECT_GE(w->dsMemTable->rowCount(), 10);
    EXPECT_LT(w->dsMemTable->rowCount(), 2000);
}

TEST_F(TransfersMain, UploadSendsTheZeroRecordAndTheRowsInDisplayOrder) {
    w->dsMemTable->SetRows({MakeRow("1", "Bread", "4600000000008", 1, 12.5),
                            MakeRow("2", "Apples", "", 3, std::nullopt), MakeRow("3", "Coffee", "", 16, 999999.99)});
    w->uiView->SortBy(FieldName, Qt::AscendingOrder);  // Apples, Bread, Coffee
    for (uint32_t s = 0; s < 8; ++s) writeSlot(sim, s, uint16_t(s + 100), "9", "stale", 1, 100);

    Upload();

    EXPECT_EQ(Status(), QStringLiteral("Выгрузка данных завершена"));
    EXPECT_TRUE(dialogs.messages.isEmpty());
    EXPECT_EQ(SlotBytes(sim, 0), std::vector<uint8_t>(kGoodsSlotSize, 0));
    const char* names[] = {"Apples", "Bread", "Coffee"};
    for (uint32_t s = 1; s <= 3; ++s) {
        EXPECT_EQ(slotNumber(sim, s), s);
        EXPECT_EQ(slotName(sim, s), names[s - 1]);
    }
    // No bar code travels as a null pointer: the packed bytes stay zero.
    const auto apples = SlotBytes(sim, 1);
    EXPECT_EQ(std::vector<uint8_t>(apples.begin() + 9, apples.begin() + 16), std::vector<uint8_t>(7, 0));
    uint64_t price = 0;
    for (int i = 0; i < 8; ++i) price |= uint64_t(apples[101 + i]) << (8 * i);
    EXPECT_EQ(price, 0u);
    EXPECT_EQ(slotNumber(sim, 4), 0xFFFF);  // the rest of the catalogue is erased
    EXPECT_EQ(qz_buf_getused(w->FGoodsBuffer), 0u);
}

TEST_F(TransfersMain, UploadOfAnEmptyTableLeavesOnlyTheZeroRecord) {
    writeSlot(sim, 1, 1, "9", "stale", 1, 100);
    Upload();
    EXPECT_EQ(Status(), QStringLiteral("Выгрузка данных завершена"));
    EXPECT_EQ(SlotBytes(sim, 0), std::vector<uint8_t>(kGoodsSlotSize, 0));
    EXPECT_EQ(slotNumber(sim, 1), 0xFFFF);
}

TEST_F(TransfersMain, FaultyTableIsNotUploaded) {
    w->dsMemTable->SetRows({MakeRow("1", "fine", "", 1, 1.0), MakeRow("2", "", "", 1, 1.0)});
    w->uiInfoPanel->setText(QStringLiteral("before"));
    sim.clearRequests();

    Upload();

    EXPECT_EQ(dialogs.messages, QStringList{QStringLiteral("Есть ошибки!")});
    EXPECT_TRUE(sim.requests().empty());
    EXPECT_EQ(Status(), QStringLiteral("before"));
    EXPECT_EQ(w->dsMemTable->Row(1).valid, ValidNameBit);
}

TEST_F(TransfersMain, UploadErrorIsShownWithItsCode) {
    w->dsMemTable->SetRows({MakeRow("1", "fine", "", 1, 1.0)});
    DevicePort = closedPort();
    Upload();
    EXPECT_TRUE(Status().startsWith(QStringLiteral("Ошибка "))) << Status().toStdString();
    EXPECT_TRUE(Status().endsWith(QStringLiteral(" при выгрузке данных")));
    EXPECT_NE(Status(), QStringLiteral("Ошибка 0 при выгрузке данных"));
}

TEST_F(TransfersMain, PackingNumbersRecordsAndStopsAtTheBufferSize) {
    QVector<GoodsRow> rows;
    for (int i = 0; i < 2005; ++i) rows.append(MakeRow("1", QByteArray::number(i).constData(), "", 1, 1.0));
    w->dsMemTable->SetRows(rows);

    EXPECT_EQ(w->PackGoods(), int(2000 * sizeof(GoodsRecord)));
    const auto recs = takeRecords(w->FGoodsBuffer);
    ASSERT_EQ(recs.size(), 2000u);
    EXPECT_EQ(recs[0].number, 0);
    EXPECT_EQ(recs[0].name, "");
    EXPECT_EQ(recs[1].number, 1);
    EXPECT_EQ(recs[1].name, "0");
    EXPECT_EQ(recs[1999].number, 1999);
    EXPECT_EQ(recs[1999].name, "1998");
    // TearDown checks that the texts of the rows left out were freed.
}

TEST_F(TransfersMain, UploadTellsHowManyRowsTheTerminalHadNoRoomFor) {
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
    EXPECT_TRUE(bytes == sim.read(0, 1048576));
    EXPECT_EQ(qz_buf_getused(w->FDumpBuffer), 0u);
}

TEST_F(TransfersMain, DumpAfterACancelledSaveHoldsOnlyTheNewDump) {
    dialogs.fileName.clear();  // Cancel
    Dump();
    EXPECT_EQ(qz_buf_getused(w->FDumpBuffer), 1048576u);

    sim.fill(4000 * 256, 256, 0x42);
    dialogs.fileName = Path("second.bin");
    Dump();
    const auto bytes = FileBytes(dialogs.fileName);
    EXPECT_EQ(bytes.size(), 1048576u);
    EXPECT_TRUE(bytes == sim.read(0, 1048576));
}

TEST_F(TransfersMain, DumpOverALongerFileLeavesExactlyTheDump) {
    dialogs.fileName = Path("long.bin");
    apptest::WriteAll(dialogs.fileName, QByteArray(3 * 1048576, '\xAB'));
    Dump();
    EXPECT_EQ(FileBytes(dialogs.fileName).size(), 1048576u);
}

TEST_F(TransfersMain, DumpStoppedPartWayLeavesTheOldFileAndSaysSo) {
    dialogs.fileName = Path("dump.bin");
    const QByteArray before(64 * 1024, '\xAB');  // an earlier dump
    apptest::WriteAll(dialogs.fileName, before);
    apptest::WithWritesStoppedAt(1024, [&] { Dump(); });
    EXPECT_EQ(
        dialogs.messages.join(" | ").toStdString(),
        QStringLiteral("Не удалось записать файл %1").arg(QDir::toNativeSeparators(dialogs.fileName)).toStdString());
    EXPECT_TRUE(apptest::ReadAll(dialogs.fileName) == before) << apptest::ReadAll(dialogs.fileName).size() << " bytes";
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"config.ini", "dump.bin"}));
}

TEST_F(TransfersMain, UnwritableDumpFileIsReported) {
    dialogs.fileName = Path("missing-folder/dump.bin");
    Dump();
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages[0],
              QStringLiteral("Не удалось записать файл %1").arg(QDir::toNativeSeparators(dialogs.fileName)));
    EXPECT_EQ(qz_buf_getused(w->FDumpBuffer), 0u);
    EXPECT_EQ(Status(), QStringLiteral("Загрузка данных завершена"));
}

}  // namespace
