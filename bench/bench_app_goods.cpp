// The goods table with 2000 rows in the main window: the whole-table check,
// saving to CSV and loading from CSV. Each should stay well under 100 ms.
#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "fMain.h"
#include "platform/Dialogs.h"
#include "uParams.h"

namespace {

// Swallows messages, so nothing the window reports through the dialog provider can stop a timed
// loop to wait for a click.
struct SilentDialogs : platform::DialogProvider {
    void ShowMessage(QWidget*, const QString&) override {}
};

// Names hold a semicolon and quotes, so the CSV code has to handle quoting in each row. Every
// third row has no bar code, and departments cycle through 1..16: row 15 gets 16, row 16 gets 1.
QVector<GoodsRow> Catalogue() {
    QVector<GoodsRow> rows;
    for (int i = 1; i <= 2000; ++i) {
        GoodsRow r;
        r.intcode = QString::number(i);
        r.name = QString::fromUtf8("Товар номер %1; упаковка \"большая\"").arg(i);
        r.barcode = i % 3 ? QStringLiteral("4006381333931") : QString();
        r.dept = 1 + i % 16;
        r.price = i * 1.25;
        rows.append(r);
    }
    return rows;
}

// The settings file, address and dialogs are set before the window is built, because its
// constructor may already use them. main is declared last, so it is destroyed before the dialogs
// and the directory.
struct Window {
    QTemporaryDir dir;
    SilentDialogs dialogs;
    std::unique_ptr<TFmMain> main;
    Window() {
        // The window reads its settings from a loopback-only file.
        SetConfigFileName(dir.filePath(QStringLiteral("config.ini")));
        DeviceAddress = QStringLiteral("127.0.0.1");
        platform::SetDialogs(&dialogs);
        main = std::make_unique<TFmMain>();
        main->dsMemTable->SetRows(Catalogue());
    }
    ~Window() { platform::SetDialogs(nullptr); }
};

void ValidateAll2000(benchmark::State& state) {
    Window w;
    for (auto _ : state) benchmark::DoNotOptimize(w.main->ValidateAll());
}

void SaveCsv2000(benchmark::State& state) {
    Window w;
    const QString path = w.dir.filePath(QStringLiteral("goods.csv"));
    for (auto _ : state) w.main->SaveToCsv(path);
}

void LoadCsv2000(benchmark::State& state) {
    Window w;
    const QString path = w.dir.filePath(QStringLiteral("goods.csv"));
    // Written once outside the loop, so only loading is timed.
    w.main->SaveToCsv(path);
    for (auto _ : state) {
        w.main->LoadFromCsv(path);
        benchmark::DoNotOptimize(w.main->dsMemTable->rowCount());
    }
}

BENCHMARK(ValidateAll2000)->Unit(benchmark::kMillisecond);
BENCHMARK(SaveCsv2000)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadCsv2000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Must precede QApplication, whose constructor picks the platform plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
