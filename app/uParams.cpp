/*
 * Keeps the current terminal's address and port in two globals and moves them, the connection list
 * and the check mode code between memory and the settings file. Each load or save opens the file
 * anew under the name ConfigFileName gives at that moment, so SetConfigFileName takes effect from
 * the next call. Until LoadDeviceParams runs, the globals hold the defaults below unless other
 * code sets them.
 */
#include "uParams.h"

#include <QCoreApplication>
#include <QDir>

#include "platform/IniFile.h"

QString DeviceAddress = QStringLiteral("192.168.0.115");
int DevicePort = 8080;

namespace {

const QString kDevice = QStringLiteral("device");
const QString kConnections = QStringLiteral("connections");

QString& ConfigOverride() {
    static QString name;
    return name;
}

platform::IniFile Settings() {
    return platform::IniFile(ConfigFileName());
}

}  // namespace

QString ConfigFileName() {
    if (!ConfigOverride().isEmpty()) return ConfigOverride();
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("config.ini"));
}

void SetConfigFileName(const QString& fileName) {
    ConfigOverride() = fileName;
}

void LoadDeviceParams() {
    const platform::IniFile ini = Settings();
    // The current value serves as the default, so a missing key leaves it as it is.
    DeviceAddress = ini.ReadString(kDevice, QStringLiteral("address"), DeviceAddress);
    DevicePort = ini.ReadInteger(kDevice, QStringLiteral("port"), DevicePort);
}

void SaveDeviceParams() {
    platform::IniFile ini = Settings();
    ini.WriteString(kDevice, QStringLiteral("address"), DeviceAddress);
    ini.WriteInteger(kDevice, QStringLiteral("port"), DevicePort);
}

void LoadConnections(QStringList& list) {
    for (const auto& kv : Settings().ReadSectionPairs(kConnections)) list.append(kv.second);
}

void SaveConnections(const QStringList& list) {
    platform::IniFile ini = Settings();
    // Without erasing first, a list cut from three entries to two would leave connection3 behind.
    ini.EraseSection(kConnections);
    for (int i = 0; i < list.size(); ++i)
        ini.WriteString(kConnections, QStringLiteral("connection%1").arg(i + 1), list[i]);
}

QString LoadCheckModeCode() {
    const QString code = Settings().ReadString(QStringLiteral("service"), QStringLiteral("CheckModeCode"), QString());
    // An empty code would let an empty answer in.
    return code.isEmpty() ? QString::fromLatin1(DefaultCheckModeCode) : code;
}
