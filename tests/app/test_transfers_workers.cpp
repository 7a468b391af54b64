// The progress window with its three workers against the simulator.
#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "test_transfers_support.h"

using namespace transfers_test;

namespace {

// Drives the import, export and dump workers through the progress window against a simulated
// terminal on the loopback address. The fixture loads the demo image, starts the simulator and
// opens two bounded buffers, one for goods records and one for raw memory. A transfer test builds
// a window, calls one Start method and then runs the modal loop; afterwards it compares the result
// code, the progress bar and the buffer with what the simulator holds or was asked. Tear-down
// drains the goods buffer and checks that no goods text outlived the test.
class TransferWorkers : public ::testing::Test {
protected:
    termsim::Simulator sim;
    BufferHandle goods = nullptr;
    BufferHandle dump = nullptr;
    // Baseline of live texts, so that tear-down measures only what this test allocated and not
    // what was alive before it.
    long stringsBefore = 0;

    void SetUp() override {
        termsim::loadDemoImage(sim);
        ASSERT_NE(sim.start(), 0);
        // Room for exactly one record per goods slot, so a full import leaves no free byte.
        goods = qz_buf_open(Bounded, 2000 * sizeof(GoodsRecord));
        dump = qz_buf_open(Bounded, 4096 * 256);
        stringsBefore = LiveGoodsStrings();
    }
    void TearDown() override {
        // Records carry only pointers to their texts, so whatever a test left behind must be taken
        // out and freed before the count is compared and the buffer closed.
        takeRecords(goods);
        EXPECT_EQ(LiveGoodsStrings(), stringsBefore) << "goods texts leaked or freed twice";
        qz_buf_close(goods);
        qz_buf_close(dump);
        sim.stop();
    }
    std::unique_ptr<TFmProgress> window() { return std::make_unique<TFmProgress>(nullptr); }
};

TEST_F(TransferWorkers, NewWindowWaitsForTheConnection) {
    auto p = window();
    EXPECT_EQ(p->uiTextPanel->text(), QStringLiteral("Идет подключение к устройству"));
    EXPECT_EQ(p->uiCloseBtn->text(), QStringLiteral("Прервать"));
    EXPECT_TRUE(p->uiCloseBtn->isHidden());
    EXPECT_FALSE(p->FAbort);
    EXPECT_EQ(p->FResult, 0);
}

TEST_F(TransferWorkers, ImportFillsTheBufferWithAllSlots) {
    // Clears the demo goods so that the two slots written below are the only filled ones. Empty
    // slots still produce records, which is why 2000 come back.
    for (uint32_t s = 0; s < 2000; ++s) emptySlot(sim, s);
    // The price is in 1/10000 units: 123450 is read back as 12.345.
    writeSlot(sim, 1, 1, "101", "first", 3, 123450);
    writeSlot(sim, 1999, 1999, "99999", "last", 16, 100);

    auto p = window();
    p->StartImport(QStringLiteral("127.0.0.1"), sim.port(), goods, 10);
    EXPECT_EQ(p->windowTitle(), QStringLiteral("Загрузка данных из ККМ"));
    EXPECT_EQ(p->uiProgressBar->maximum(), 2000);
    runModal(*p);

    EXPECT_EQ(p->FResult, 0);
    EXPECT_FALSE(p->FAbort);
    EXPECT_EQ(p->uiProgressBar->value(), 2000);
    EXPECT_FALSE(p->uiCloseBtn->isHidden());
    EXPECT_EQ(p->uiTextPanel->text(), QStringLiteral("Идет обмен данными с устройством"));
    EXPECT_EQ(qz_buf_getfree(goods), 0u);

    const auto recs = takeRecords(goods);
    ASSERT_EQ(recs.size(), 2000u);
    EXPECT_EQ(recs[0].number, 0);
    EXPECT_EQ(recs[1].number, 1);
    EXPECT_EQ(recs[1].intcode, "101");
    EXPECT_EQ(recs[1].name, "first");
    EXPECT_EQ(recs[1].dept, 3);
    EXPECT_DOUBLE_EQ(recs[1].price, 12.345);
    EXPECT_EQ(recs[1999].number, 1999);
    EXPECT_EQ(recs[1999].name, "last");
}

TEST_F(TransferWorkers, ImportStopsWhenTheBufferIsFull) {
    // With chunks of 10 the room for 25 records gives passes of 10, 10 and 5. A full buffer is a
    // normal end, so the result stays 0.
    qz_buf_setsize(goods, 25 * sizeof(GoodsRecord));
    auto p = window();
    p->StartImport(QStringLiteral("127.0.0.1"), sim.port(), goods, 10);
    runModal(*p);
    EXPECT_EQ(p->FResult, 0);
    EXPECT_EQ(p->uiProgressBar->value(), 25);
    EXPECT_EQ(takeRecords(goods).size(), 25u);
}

// The stop request, by the button or by closing the window, is honoured after
// the running chunk: its records stay in the buffer.
TEST_F(TransferWorkers, StopDuringImportKeepsTheFinishedChunks) {
    // Both passes share the goods buffer; the takeRecords call at the end of the first empties it
    // for the second.
    for (bool byCloseRequest : {false, true}) {
        SCOPED_TRACE(byCloseRequest ? "close request" : "button");
        auto p = window();
        QTimer press;
        QObject::connect(&press, &QTimer::timeout, [&] {
            // The button stays hidden until the connection is made, so earlier ticks do nothing
            // and the stop falls into the running transfer.
            if (p->uiCloseBtn->isHidden()) return;
            if (byCloseRequest) {
                EXPECT_FALSE(p->close());  // the window stays until the worker is done
                p->reject();
            } else {
                p->uiCloseBtn->click();
            }
            press.stop();
        });
        press.start(0);
        p->StartImport(QStringLiteral("127.0.0.1"), sim.port(), goods, 10);
        runModal(*p);

        EXPECT_TRUE(p->FAbort);
        EXPECT_EQ(p->FResult, 0);
        const int done = p->uiProgressBar->value();
        EXPECT_GE(done, 10);
        EXPECT_LT(done, 2000);
        // A stop never splits a chunk, so the progress is a multiple of the chunk size of 10.
        EXPECT_EQ(done % 10, 0);
        EXPECT_EQ(takeRecords(goods).size(), size_t(done));
    }
}

TEST_F(TransferWorkers, ReadErrorMidImportKeepsEarlierRecords) {
    auto p = window();
    QTimer spoil;
    QObject::connect(&spoil, &QTimer::timeout, [&] {
        // Waits until three chunks of 10 are through, so that there are earlier records to keep
        // when the fault strikes.
        if (p->uiProgressBar->value() < 30) return;
        sim.injectFault(termsim::Fault::BadCrc);
        spoil.stop();
    });
    spoil.start(0);
    p->StartImport(QStringLiteral("127.0.0.1"), sim.port(), goods, 10);
    runModal(*p);

    EXPECT_EQ(p->FResult, ERR_CRC);
    EXPECT_FALSE(p->FAbort);
    const int done = p->uiProgressBar->value();
    EXPECT_GE(done, 30);
    EXPECT_LT(done, 2000);
    // The bar and the buffer must agree: the failed chunk adds to neither.
    EXPECT_EQ(takeRecords(goods).size(), size_t(done));
    // TearDown checks that the texts of the failed chunk were freed.
}

TEST_F(TransferWorkers, ConnectionFailureClosesWithItsCode) {
    auto p = window();
    p->StartImport(QStringLiteral("127.0.0.1"), closedPort(), goods, 10);
    runModal(*p);
    EXPECT_NE(p->FResult, 0);
    EXPECT_FALSE(p->FAbort);
    // Without a connection the window never leaves its first state: no button and the connecting
    // text.
    EXPECT_TRUE(p->uiCloseBtn->isHidden());
    EXPECT_EQ(p->uiTextPanel->text(), QStringLiteral("Идет подключение к устройству"));
    EXPECT_EQ(qz_buf_getused(goods), 0u);
}

TEST_F(TransferWorkers, ExportErasesThenWritesTheBufferInChunks) {
    for (int i = 0; i < 25; ++i) addRecord(goods, int16_t(i), "7", ("item " + std::to_string(i)).c_str(), 2, 1.5);
    sim.clearRequests();

    auto p = window();
    p->StartExport(QStringLiteral("127.0.0.1"), sim.port(), goods, 10);
    EXPECT_EQ(p->windowTitle(), QStringLiteral("Выгрузка данных в ККМ"));
    EXPECT_EQ(p->uiProgressBar->maximum(), 25);
    runModal(*p);

    EXPECT_EQ(p->FResult, 0);
    EXPECT_EQ(p->uiProgressBar->value(), 25);
    EXPECT_EQ(qz_buf_getused(goods), 0u);

    // Calls of 10, 10 and 5 records from slots 0, 10 and 20: two records to a
    // block, at most four blocks to a frame, the odd tail merged into its block.
    std::vector<std::pair<uint32_t, uint32_t>> erases, writes;
    for (const auto& r : sim.requests()) {
        // An erase request carries the first block and the block count; 1000 blocks of two slots
        // cover all 2000 slots.
        if (r.command == 0xC4) erases.push_back({r.args.at(0), r.args.at(1)});
        if (r.command == 0xC3) writes.push_back({r.args.at(0) - kGoodsFirstBlock, r.args.at(1)});
    }
    EXPECT_EQ(erases, (std::vector<std::pair<uint32_t, uint32_t>>{{kGoodsFirstBlock, 1000}}));
    // Ten records fill five blocks, sent as 4 + 1, hence {0,4},{4,1} and then {5,4},{9,1}. The
    // last five records fill blocks 10 and 11, and the fifth goes alone into block 12.
    EXPECT_EQ(writes, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 4}, {4, 1}, {5, 4}, {9, 1}, {10, 2}, {12, 1}}));
    for (uint32_t s = 0; s < 25; ++s) {
        // Record number 0 ends up with an empty name on the terminal although its text in the
        // buffer was "item 0".
        EXPECT_EQ(slotName(sim, s), s == 0 ? "" : "item " + std::to_string(s));
    }
    // Slot 25 shares block 12 with slot 24, so writing the odd tail must leave this half of the
    // block erased.
    EXPECT_EQ(slotNumber(sim, 25), 0xFFFF);
}

TEST_F(TransferWorkers, ExportOfAnEmptyBufferOnlyErases) {
    // An occupied slot makes the erase visible: its number must read 0xFFFF afterwards.
    writeSlot(sim, 3, 3, "1", "old", 1, 100);
    sim.clearRequests();
    auto p = window();
    p->StartExport(QStringLiteral("127.0.0.1"), sim.port(), goods, 10);
    EXPECT_EQ(p->uiProgressBar->maximum(), 0);
    runModal(*p);
    EXPECT_EQ(p->FResult, 0);
    EXPECT_EQ(sim.countRequests(0xC4), 1u);
    EXPECT_EQ(sim.countRequests(0xC3), 0u);
    EXPECT_EQ(slotNumber(sim, 3), 0xFFFF);
}

TEST_F(TransferWorkers, ExportWriteErrorEndsTheTransfer) {
    for (int i = 0; i < 25; ++i) addRecord(goods, int16_t(i), "7", "x", 2, 1.5);
    auto p = window();
    QTimer spoil;
    QObject::connect(&spoil, &QTimer::timeout, [&] {
        if (p->uiProgressBar->value() < 10) return;
        sim.injectFault(termsim::Fault::BadMagic);
        spoil.stop();
    });
    spoil.start(0);
    p->StartExport(QStringLiteral("127.0.0.1"), sim.port(), goods, 10);
    runModal(*p);
    EXPECT_EQ(p->FResult, ERR_MAGIC);
    // The failed chunk left the buffer and its texts were freed; the rest stays.
    const int done = p->uiProgressBar->value();
    // With 10 done, the next 10 were already taken out when the write failed, so 25 - 10 - 10 = 5
    // remain; with 20 done, the last chunk is min(10, 5) = 5 and none remain.
    EXPECT_EQ(takeRecords(goods).size(), size_t(25 - done - std::min(10, 25 - done)));
}

TEST_F(TransferWorkers, DumpReadsTheWholeMemory) {
    sim.clearRequests();
    auto p = window();
    p->StartDump(QStringLiteral("127.0.0.1"), sim.port(), dump, 4);
    EXPECT_EQ(p->windowTitle(), QStringLiteral("Загрузка данных из ККМ"));
    EXPECT_EQ(p->uiProgressBar->maximum(), 4096);
    runModal(*p);

    EXPECT_EQ(p->FResult, 0);
    EXPECT_EQ(p->uiProgressBar->value(), 4096);
    std::vector<uint8_t> bytes(4096 * 256);
    ASSERT_EQ(qz_buf_get(dump, bytes.data(), uint32_t(bytes.size()), 1), bytes.size());
    EXPECT_TRUE(bytes == sim.read(0, 4096 * 256));
    size_t fourBlockReads = 0;
    for (const auto& r : sim.requests())
        if (r.command == 0xC2 && r.args.at(1) == 4) ++fourBlockReads;
    // 4096 blocks in reads of four make 1024 requests.
    EXPECT_EQ(fourBlockReads, 1024u);
}

TEST_F(TransferWorkers, DumpIntoAPartlyFilledBufferStopsWhenFull) {
    std::vector<uint8_t> old(1000, 0x5A);
    // 1048576 - 1000 = 1047576 bytes are left, which hold 4092 whole blocks and 24 spare bytes.
    qz_buf_add(dump, old.data(), uint32_t(old.size()));
    auto p = window();
    p->StartDump(QStringLiteral("127.0.0.1"), sim.port(), dump, 4);
    runModal(*p);
    EXPECT_EQ(p->FResult, 0);
    // 1000 bytes took the room of four blocks; the last pass reads what fits.
    EXPECT_EQ(p->uiProgressBar->value(), 4092);
    EXPECT_LT(qz_buf_getfree(dump), 256u);
}

}  // namespace
