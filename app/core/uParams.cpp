#include "core/uParams.h"

#include <QCoreApplication>
#include <QDir>

#include "core/IniFile.h"

QString DeviceAddress = QStringLiteral("192.168.0.115");
int DevicePort = 8080;

namespace {

const QString kDevice = QStringLiteral("device");
const QString kConnections = QStringLiteral("connections");

QString& ConfigOverride() {
    static QString name;
    return name;
}

// The settings file whose saved-connection list could not be read at the
// last reading: a list built from that empty reading must never replace it.
QString& UnreadConnectionsFile() {
    static QString name;
    return name;
}

platform::IniFile Settings() { return platform::IniFile(ConfigFileName()); }

}  // namespace

QString ConfigFileName() {
    if (!ConfigOverride().isEmpty()) return ConfigOverride();
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("config.ini"));
}

void SetConfigFileName(const QString& fileName) { ConfigOverride() = fileName; }

void LoadDeviceParams() {
    const platform::IniFile ini = Settings();
    DeviceAddress = ini.ReadString(kDevice, QStringLiteral("address"), DeviceAddress);
    // A port the device calls cannot take counts as no whole number.
    const int port = ini.ReadInteger(kDevice, QStringLiteral("port"), DevicePort);
    if (port >= 1 && port <= 65535) DevicePort = port;
}

void SaveDeviceParams() {
    platform::IniFile ini = Settings();
    ini.WriteString(kDevice, QStringLiteral("address"), DeviceAddress);
    ini.WriteInteger(kDevice, QStringLiteral("port"), DevicePort);
}

void LoadConnections(QStringList& list) {
    bool readable = true;
    for (const auto& kv : Settings().ReadSectionPairs(kConnections, &readable)) list.append(kv.second);
    UnreadConnectionsFile() = readable ? QString() : ConfigFileName();
}

void SaveConnections(const QStringList& list) {
    if (!UnreadConnectionsFile().isEmpty() && UnreadConnectionsFile() == ConfigFileName())
        throw platform::IniFileUnreadError(ConfigFileName());
    QList<QPair<QString, QString>> pairs;
    pairs.reserve(list.size());
    for (int i = 0; i < list.size(); ++i) pairs.append({QStringLiteral("connection%1").arg(i + 1), list[i]});
    Settings().ReplaceSection(kConnections, pairs);
}

QString LoadCheckModeCode() {
    const QString code = Settings().ReadString(QStringLiteral("service"), QStringLiteral("CheckModeCode"), QString());
    // An empty code would let an empty answer in.
    return code.isEmpty() ? QString::fromLatin1(DefaultCheckModeCode) : code;
}
