#pragma once
// The current device and the settings file config.ini beside the program.
#include <QString>
#include <QStringList>

// The terminal every device action talks to.
extern QString DeviceAddress;
extern int DevicePort;

// config.ini in the program's directory, unless a test pointed it elsewhere.
QString ConfigFileName();
// Empty restores the default place.
void SetConfigFileName(const QString& fileName);

// [device] address and port over the current values.
void LoadDeviceParams();
// Writes the current device; throws platform::IniFileError when refused.
void SaveDeviceParams();
// Appends every value of [connections] in file order; key names do not matter.
void LoadConnections(QStringList& list);
// Rewrites [connections] as connection1, connection2, ...; an empty list
// leaves no section. Throws platform::IniFileError when refused.
void SaveConnections(const QStringList& list);

// The access code of the check mode: [service] CheckModeCode, "5927" by default.
QString LoadCheckModeCode();
constexpr const char* DefaultCheckModeCode = "5927";
