/*
 * Shows a bulk transfer in a modal window and keeps it open until the worker reports its end. Each
 * Start method stores the parameters, creates one worker, binds its callbacks and launches it.
 * Progress flows from the worker into the bar, while a stop request flows back: the button, Escape
 * and the window's close box just set FAbort, which the next progress report hands to the worker.
 * The outcome is left in FResult.
 */
#include "dialogs/fProgress.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "device/uDumpThread.h"
#include "device/uExportThread.h"
#include "device/uImportThread.h"

namespace {
// Like DumpBlockCount, this serves only as the full scale of the progress bar.
constexpr int MaxGoodsRecords = 2000;
constexpr int DumpBlockCount = 4096;
}  // namespace

TFmProgress::TFmProgress(QWidget* owner) : QDialog(owner) {
    setModal(true);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(420, 116);
    setFont(QFont(QStringLiteral("Tahoma"), 8));

    uiTextPanel = new QLabel(this);
    uiTextPanel->setGeometry(0, 0, 420, 116 - 41);
    uiTextPanel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    uiTextPanel->setContentsMargins(0, 18, 0, 0);
    uiTextPanel->setText(QStringLiteral("Идет подключение к устройству"));

    uiProgressBar = new QProgressBar(uiTextPanel);
    uiProgressBar->setGeometry(30, 48, 360, 17);
    uiProgressBar->setTextVisible(false);

    auto* bottom = new QFrame(this);
    bottom->setGeometry(0, 116 - 41, 420, 41);
    uiCloseBtn = new QPushButton(QStringLiteral("Прервать"), bottom);
    uiCloseBtn->setGeometry((420 - 75) / 2, (41 - 25) / 2, 75, 25);
    uiCloseBtn->setAutoDefault(false);
    // Stays hidden until ThreadConnected shows it.
    uiCloseBtn->hide();
    connect(uiCloseBtn, &QPushButton::clicked, this, &TFmProgress::uiCloseBtnClick);
}

TFmProgress::~TFmProgress() {
    // Workers that were never started are null, and deleting null does nothing.
    delete FExportThread;  // each waits for its thread to end
    delete FImportThread;
    delete FDumpThread;
}

void TFmProgress::Keep(const QString& address, uint16_t port, BufferHandle buffer, int chunk, int maximum) {
    FAddress = address;
    FPort = port;
    FBuffer = buffer;
    FChunk = chunk;
    uiProgressBar->setMaximum(maximum);
    uiProgressBar->setValue(0);
}

// Must run before Launch, or early events of the worker would find no handler. The handlers
// capture this, so the worker must not outlive the dialog.
void TFmProgress::Bind(TransferThread* worker) {
    worker->OnProgress = [this](int done, bool& stop) { ThreadProgress(done, stop); };
    worker->OnDone = [this](int error) { ThreadDone(error); };
    worker->OnConnected = [this] { ThreadConnected(); };
}

void TFmProgress::StartExport(const QString& address, uint16_t port, BufferHandle buffer, int chunk) {
    // The scale is the number of whole records in the buffer. An empty buffer gives 0, which Qt
    // shows as a busy indicator.
    Keep(address, port, buffer, chunk, static_cast<int>(qz_buf_getused(buffer) / sizeof(GoodsRecord)));
    FExportThread = new ExportThread;
    Bind(FExportThread);
    FExportThread->Launch(FAddress, FPort, FBuffer, FChunk);
    setWindowTitle(QStringLiteral("Выгрузка данных в ККМ"));
}

void TFmProgress::StartImport(const QString& address, uint16_t port, BufferHandle buffer, int chunk) {
    Keep(address, port, buffer, chunk, MaxGoodsRecords);
    FImportThread = new ImportThread;
    Bind(FImportThread);
    FImportThread->Launch(FAddress, FPort, FBuffer, FChunk);
    setWindowTitle(QStringLiteral("Загрузка данных из ККМ"));
}

void TFmProgress::StartDump(const QString& address, uint16_t port, BufferHandle buffer, int chunk) {
    Keep(address, port, buffer, chunk, DumpBlockCount);
    FDumpThread = new DumpThread;
    Bind(FDumpThread);
    FDumpThread->Launch(FAddress, FPort, FBuffer, FChunk);
    setWindowTitle(QStringLiteral("Загрузка данных из ККМ"));
}

void TFmProgress::ThreadConnected() {
    uiCloseBtn->show();
    uiTextPanel->setText(QStringLiteral("Идет обмен данными с устройством"));
    QCoreApplication::processEvents();
}

void TFmProgress::ThreadProgress(int done, bool& stop) {
    uiProgressBar->setValue(done);
    // Events are handled before the flag is read, so a click on the button that is waiting here
    // stops the worker with this same report.
    QCoreApplication::processEvents();
    stop = FAbort;
}

void TFmProgress::ThreadDone(int error) {
    FResult = error;
    // Set before done, so that a close event arriving while the dialog closes is let through.
    FClosing = true;
    // The dialog result is Accepted even after an error or an abort; callers have to look at
    // FResult.
    QDialog::done(QDialog::Accepted);
}

void TFmProgress::uiCloseBtnClick() { FAbort = true; }

// QDialog turns Escape into this call. Closing here would end the dialog while the worker still
// uses it.
void TFmProgress::reject() {
    if (FClosing)
        QDialog::reject();
    else
        FAbort = true;
}

void TFmProgress::closeEvent(QCloseEvent* event) {
    if (FClosing) {
        QDialog::closeEvent(event);
        return;
    }
    FAbort = true;
    // Ignoring the event keeps the window open until ThreadDone.
    event->ignore();
}
