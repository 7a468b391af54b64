#pragma once
// The modal progress window of a bulk transfer: starts one worker, shows its
// progress and closes only when the worker reports that it is done.
#include <QDialog>
#include <QString>

#include <cstdint>

#include "qzutils.h"

class QCloseEvent;
class QLabel;
class QProgressBar;
class QPushButton;
class ExportThread;
class ImportThread;
class DumpThread;
class TransferThread;

class TFmProgress : public QDialog {
    Q_OBJECT
public:
    explicit TFmProgress(QWidget* owner);
    // Waits for the worker and frees it.
    ~TFmProgress() override;

    void StartExport(const QString& address, uint16_t port, BufferHandle buffer, int chunk);
    void StartImport(const QString& address, uint16_t port, BufferHandle buffer, int chunk);
    void StartDump(const QString& address, uint16_t port, BufferHandle buffer, int chunk);

    // Worker events; they run in the GUI thread.
    void ThreadConnected();
    void ThreadProgress(int done, bool& stop);
    void ThreadDone(int error);

    QString FAddress;
    uint16_t FPort = 0;
    BufferHandle FBuffer = nullptr;
    int FChunk = 0;
    int FResult = 0;
    bool FAbort = false;
    ExportThread* FExportThread = nullptr;
    ImportThread* FImportThread = nullptr;
    DumpThread* FDumpThread = nullptr;

    QLabel* uiTextPanel = nullptr;
    QProgressBar* uiProgressBar = nullptr;
    QPushButton* uiCloseBtn = nullptr;

public slots:
    void uiCloseBtnClick();
    // A close request (Escape) only asks the worker to stop.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Keep(const QString& address, uint16_t port, BufferHandle buffer, int chunk, int maximum);
    void Bind(TransferThread* worker);

    bool FClosing = false;  // set by the done event: the only way out
};
