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

// A write refused because the file exists but could not be read (it cannot
// be opened, or it is larger than any settings file): rewriting it from what
// was read would lose its contents, so it is left as it is.
class IniFileUnreadError : public std::runtime_error {
public:
    explicit IniFileUnreadError(const QString& path);
};

// Files above this size are not read as settings files.
constexpr qint64 MaxIniFileBytes = 4 * 1024 * 1024;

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
    // (key, value) pairs of the section, in file order. When readable is
    // given, it tells whether the file was missing or read (true) or exists
    // but could not be read (false, and the list is empty).
    QList<QPair<QString, QString>> ReadSectionPairs(const QString& section, bool* readable = nullptr) const;
    bool SectionExists(const QString& section) const;

    // Each throws IniFileError when the file cannot be written, and
    // IniFileUnreadError, writing nothing, when it exists but cannot be read.
    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInteger(const QString& section, const QString& key, int value);
    // Removes the section with all its keys; a missing section writes nothing.
    void EraseSection(const QString& section);
    // Replaces every copy of the section by one at the end of the file holding
    // the pairs in order, with one write; no pairs leave no section (and a
    // file without the section is not written).
    void ReplaceSection(const QString& section, const QList<QPair<QString, QString>>& pairs);

private:
    // The file's lines; false when it exists but could not be read (lines empty).
    bool ReadLines(QStringList& lines) const;
    QStringList ReadLines() const;
    // The lines a write starts from; throws IniFileUnreadError when unreadable.
    QStringList LinesForWrite() const;
    void WriteLines(const QStringList& lines);

    QString FPath;
};

// The integer reading of profile values, exposed for tests.
bool ParseIniInteger(const QString& text, int& value);

}  // namespace platform
