/*
 * Runs the device steps that a settings window hands over, with a new DeviceAction for each run. A
 * read reports its result through Loaded and leaves filling the controls to the caller. Both kinds
 * of write end in Save, which treats the re-read and the merge as optional.
 */
#include "settings/fSettingsWindow.h"

#include "actions/uDeviceAction.h"
#include "platform/Dialogs.h"

TSettingsWindow::TSettingsWindow(QWidget* owner) : QDialog(owner) {}

bool TSettingsWindow::ReadFromDevice(const DeviceStep& read) {
    DeviceAction action(this);
    if (!action.Connected()) return false;
    return action.Loaded(read(action.Handle()));
}

bool TSettingsWindow::CheckPassed(const QString& failure) {
    if (failure.isEmpty()) return true;
    platform::Dialogs().ShowMessage(this, failure);
    return false;
}

void TSettingsWindow::WriteToDevice(const DeviceStep& write, OpenFailure openFailure) {
    Save(nullptr, nullptr, write, openFailure);
}

void TSettingsWindow::MergeIntoDevice(const DeviceStep& reread, const std::function<void()>& merge,
                                      const DeviceStep& write) {
    Save(reread, merge, write, OpenFailure::ConnectError);
}

void TSettingsWindow::Save(const DeviceStep& reread, const std::function<void()>& merge, const DeviceStep& write,
                           OpenFailure openFailure) {
    DeviceAction action(this);
    // With UploadError the connection is not tested here: a nonzero connect code skips the block
    // below, write does not run, and Uploaded gets that code.
    if (openFailure == OpenFailure::ConnectError && !action.Connected()) return;
    int code = action.ConnectCode();
    if (code == 0) {
        if (reread && !action.Synced(reread(action.Handle()))) return;
        if (merge) merge();
        code = write(action.Handle());
    }
    // The outcome is shown once the terminal is free again.
    action.Close();
    if (action.Uploaded(code)) action.Done();
}
