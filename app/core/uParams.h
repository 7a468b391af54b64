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

// [device] address and port over the current values; a port outside
// 1..65535 keeps the current one.
void LoadDeviceParams();
// Writes the current device; throws platform::IniFileError when refused and
// platform::IniFileUnreadError when the file exists but cannot be read.
void SaveDeviceParams();
// Appends every value of [connections] in file order; key names do not matter.
void LoadConnections(QStringList& list);
// Rewrites [connections] as connection1, connection2, ... in one write; an
// empty list leaves no section. Throws platform::IniFileError when refused,
// and platform::IniFileUnreadError, writing nothing, when the file exists but
// cannot be read or could not be read when the list was last loaded from it.
void SaveConnections(const QStringList& list);

// The access code of the check mode: [service] CheckModeCode, "5927" by default.
QString LoadCheckModeCode();
constexpr const char* DefaultCheckModeCode = "5927";
