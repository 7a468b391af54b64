#pragma once
// The shape every settings window shares ("Отделы", "Ограничения", "Настройка
// сети", "Настройки ОФД", "Должности", "Налоги", "Тексты", "Кассиры"). Each
// device action is one connection of its own (DeviceAction), and its failures
// are shown in the shared messages:
//
//   load: open, the window's reads, close; then the window fills its controls
//   save: (after the window's check) open, [re-read the table and merge the
//         window's entries into it,] the window's writes, close; then
//         SUploadError or SUploadDone
//
// A window supplies only its steps, as lambdas over its own records:
//
//   void TFmNetConfig::LoadFromDevice() {
//       NetworkRecord record{};
//       if (ReadFromDevice([&](DeviceHandle h) { return qz_vostrel_read_network(h, &record); }))
//           FillControls(record);
//   }
//   void TFmNetConfig::SaveToDevice() {
//       const NetworkRecord record = ComposeNetwork(Texts());
//       WriteToDevice([&](DeviceHandle h) { return qz_vostrel_write_network(h, &record); });
//   }
#include <QDialog>
#include <QString>

#include <functional>

#include "qz_vostrel.h"

class TSettingsWindow : public QDialog {
    Q_OBJECT
public:
    explicit TSettingsWindow(QWidget* owner);

protected:
    // The library calls of one step, in order, stopping at the first failure:
    // 0, or that failure's code.
    using DeviceStep = std::function<int(DeviceHandle)>;

    // How a save reports a connection that does not open: SConnectError at
    // once, or (the texts window) SUploadError with the connection's code
    // once it is closed.
    enum class OpenFailure { ConnectError, UploadError };

    // Runs read over a connection of its own. True when it succeeded: the
    // connection is closed by then and the caller fills its controls. False
    // after SConnectError or SLoadError; the controls keep what they show.
    bool ReadFromDevice(const DeviceStep& read);

    // A check's outcome: an empty text passes; any other is shown in a
    // message box and fails.
    bool CheckPassed(const QString& failure);

    // A save that writes without reading: write over a connection of its
    // own, then the outcome once the connection is closed.
    void WriteToDevice(const DeviceStep& write, OpenFailure openFailure = OpenFailure::ConnectError);

    // A save of a table the window holds only part of: reread the terminal's
    // table (a failure shows SSyncError and nothing is written), merge the
    // window's entries into what was read, then write as above.
    void MergeIntoDevice(const DeviceStep& reread, const std::function<void()>& merge, const DeviceStep& write);

private:
    void Save(const DeviceStep& reread, const std::function<void()>& merge, const DeviceStep& write,
              OpenFailure openFailure);
};
