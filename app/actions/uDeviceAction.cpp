/*
 * Runs one action against the device and turns the library's result codes into messages for the
 * user. The constructor opens the connection and keeps the outcome, which Connected reports later.
 * The checking methods differ in their message and share Check, while the destructor and an early
 * Close share one closing path.
 */
#include "actions/uDeviceAction.h"

#include "core/Codepage.h"
#include "core/uParams.h"
#include "platform/Dialogs.h"

const char* const SConnectError = "Ошибка подключения %d";
const char* const SLoadError = "Ошибка загрузки данных %d";
const char* const SUploadError = "Ошибка выгрузки данных %d";
const char* const SSyncError = "Ошибка синхронизации %d";
const char* const SUploadDone = "Выгрузка завершена";

// Plain text replacement, not printf formatting: with code 5 the "%d" becomes "5", and a message
// without "%d" comes back unchanged.
QString FormatCode(const char* message, int code) {
    return QString::fromUtf8(message).replace(QStringLiteral("%d"), QString::number(code));
}

DeviceAction::DeviceAction(QWidget* owner_) : owner(owner_) {
    const QByteArray address = platform::ToAnsi(DeviceAddress);
    handle = qz_vostrel_open(address.constData(), static_cast<uint16_t>(DevicePort));
    connectCode = qz_vostrel_getlasterror(handle);
}

DeviceAction::~DeviceAction() { Close(); }

void DeviceAction::Close() {
    // A failed open is closed as well: the library frees what the open left.
    if (!open) return;
    // Marks the handle as given up, so that the destructor does not close it again after an early
    // Close.
    open = false;
    qz_vostrel_close(handle);
}

bool DeviceAction::Check(const char* message, int code) const {
    if (code == 0) return true;
    platform::Dialogs().ShowMessage(owner, FormatCode(message, code));
    return false;
}

bool DeviceAction::Connected() const { return Check(SConnectError, connectCode); }
bool DeviceAction::Loaded(int code) const { return Check(SLoadError, code); }
bool DeviceAction::Uploaded(int code) const { return Check(SUploadError, code); }
bool DeviceAction::Synced(int code) const { return Check(SSyncError, code); }
void DeviceAction::Done() const { platform::Dialogs().ShowMessage(owner, QString::fromUtf8(SUploadDone)); }
