#pragma once
// One short connection to the current device (DeviceAddress, DevicePort):
// opened on construction, closed on every path by the destructor (or earlier
// by Close). Failures are shown in the shared messages with the library's code.
#include <QString>

#include "qz_vostrel.h"

class QWidget;

extern const char* const SConnectError;  // "Ошибка подключения %d"
extern const char* const SLoadError;     // "Ошибка загрузки данных %d"
extern const char* const SUploadError;   // "Ошибка выгрузки данных %d"
extern const char* const SSyncError;     // "Ошибка синхронизации %d"
extern const char* const SUploadDone;    // "Выгрузка завершена"

// A shared message with its code in place of %d.
QString FormatCode(const char* message, int code);

class DeviceAction {
public:
    explicit DeviceAction(QWidget* owner);
    ~DeviceAction();
    DeviceAction(const DeviceAction&) = delete;
    DeviceAction& operator=(const DeviceAction&) = delete;

    DeviceHandle Handle() const { return handle; }
    // The open's outcome (qz_vostrel_getlasterror): 0 = connected.
    int ConnectCode() const { return connectCode; }
    // False after showing SConnectError with the code.
    bool Connected() const;
    // Each returns code == 0; a non-zero code is shown in its message first.
    bool Loaded(int code) const;    // SLoadError
    bool Uploaded(int code) const;  // SUploadError
    bool Synced(int code) const;    // SSyncError
    // Shows SUploadDone.
    void Done() const;
    // Closes the connection now, so that an outcome shown next finds the
    // terminal free; Handle() is no longer valid and the destructor closes nothing.
    void Close();

private:
    bool Check(const char* message, int code) const;

    QWidget* owner;
    DeviceHandle handle;
    int connectCode;
    bool open = true;
};
