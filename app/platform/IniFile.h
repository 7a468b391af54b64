#pragma once
// A small profile (INI) file with the semantics of the Windows profile
// functions: every call opens the file by path, reads or rewrites it and
// releases it again. Section and key names are case-insensitive, keys keep
// their order in the file, values are stored raw (no quoting, no list
// splitting). The file is Windows-1251 text with CR LF line ends.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <stdexcept>

namespace platform {

// A write the system refused; the message reads "Unable to write to <path>".
class IniFileError : public std::runtime_error {
public:
    explicit IniFileError(const QString& path);
};

class IniFile {
public:
    explicit IniFile(QString path) : FPath(std::move(path)) {}

    const QString& FileName() const { return FPath; }

    // A missing file, section or key gives the default.
    QString ReadString(const QString& section, const QString& key, const QString& def) const;
    // Decimal, or hexadecimal with a leading "0x"; anything else gives the default.
    int ReadInteger(const QString& section, const QString& key, int def) const;
    // Key names of the section, in file order (the first of duplicates only).
    QStringList ReadSection(const QString& section) const;
    // (key, value) pairs of the section, in file order.
    QList<QPair<QString, QString>> ReadSectionPairs(const QString& section) const;
    bool SectionExists(const QString& section) const;

    // Each throws IniFileError when the file cannot be written.
    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInteger(const QString& section, const QString& key, int value);
    // Removes the section with all its keys; a missing section writes nothing.
    void EraseSection(const QString& section);

private:
    QStringList ReadLines() const;
    void WriteLines(const QStringList& lines);

    QString FPath;
};

// The integer reading of profile values, exposed for tests.
bool ParseIniInteger(const QString& text, int& value);

}  // namespace platform
