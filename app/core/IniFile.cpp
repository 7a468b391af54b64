/*
 * Reads and rewrites a settings file as a list of text lines, with no parsed copy kept between
 * calls. Readers go from ReadLines through FindSection to KeyLine, and treat an unreadable file as
 * an empty one. Writers start from LinesForWrite, which throws in that case, change the list in
 * memory and hand it to WriteLines. Lines that are neither header nor key, such as notes and
 * blanks, therefore survive a rewrite unless their section is removed.
 */
#include "core/IniFile.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include "core/Codepage.h"
#include "core/uWholeFile.h"

namespace platform {
namespace {

// A line "[name]" (blanks around allowed) names a section.
bool SectionHeader(const QString& line, QString& name) {
    // Text after the first "]" is ignored: "[ Main ] x" names the section "Main", while "[Main" is
    // an ordinary line.
    const QString t = line.trimmed();
    if (!t.startsWith(QLatin1Char('['))) return false;
    const int close = t.indexOf(QLatin1Char(']'));
    if (close < 0) return false;
    name = t.mid(1, close - 1).trimmed();
    return true;
}

// A line "key=value"; comment lines and lines without "=" carry no key.
bool KeyLine(const QString& line, QString& key, QString& value) {
    const QString t = line.trimmed();
    if (t.isEmpty() || t.startsWith(QLatin1Char(';'))) return false;
    // The first "=" divides the line, so "a=b=c" has the key "a" and the value "b=c". A line that
    // starts with "=" is refused together with one that has none.
    const int eq = t.indexOf(QLatin1Char('='));
    if (eq <= 0) return false;
    key = t.left(eq).trimmed();
    value = t.mid(eq + 1).trimmed();
    return !key.isEmpty();
}

bool SameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// [begin, end) of the lines after the header of the first matching section;
// begin = -1 when the section is missing.
struct SectionRange {
    int header = -1;
    int begin = -1;
    int end = -1;
};

// For the lines "[a]", "x=1", "[b]" the section "a" gives header 0, begin 1 and end 2.
SectionRange FindSection(const QStringList& lines, const QString& section) {
    SectionRange r;
    for (int i = 0; i < lines.size(); ++i) {
        QString name;
        if (!SectionHeader(lines[i], name)) continue;
        // The next header of whatever name ends the section, even a second copy of the same one;
        // keys in later copies are thus not found.
        if (r.begin >= 0) {
            r.end = i;
            return r;
        }
        if (SameName(name, section)) {
            r.header = i;
            r.begin = i + 1;
        }
    }
    // No header followed, so the section runs to the end of the file.
    if (r.begin >= 0) r.end = lines.size();
    return r;
}

// Drops every copy of the section, header and lines; true when there was one.
bool RemoveSection(QStringList& lines, const QString& section) {
    QStringList kept;
    kept.reserve(lines.size());
    // Lines before the first header belong to no section and are kept.
    bool inside = false;
    bool removed = false;
    for (const QString& line : lines) {
        QString name;
        if (SectionHeader(line, name)) {
            inside = SameName(name, section);
            removed = removed || inside;
        }
        if (!inside) kept.append(line);
    }
    if (removed) lines = std::move(kept);
    return removed;
}

}  // namespace

IniFileError::IniFileError(const QString& path)
    : std::runtime_error(QStringLiteral("Unable to write to %1").arg(path).toStdString()) {}

IniFileUnreadError::IniFileUnreadError(const QString& path)
    : std::runtime_error(QString::fromUtf8("Не удалось прочитать файл настроек %1: он недоступен или слишком велик. "
                                           "Чтобы не потерять его содержимое, файл не перезаписан; изменения не "
                                           "сохранены.")
                             .arg(QDir::toNativeSeparators(path))
                             .toStdString()) {}

// On failure value is left as it was. "-0x10" gives -16; "0x80000000" is 2147483648, above the
// 32-bit range, and is refused.
bool ParseIniInteger(const QString& text, int& value) {
    const QString t = text.trimmed();
    bool ok = false;
    // Read in 64 bits, so that a number outside the 32-bit range can be recognised below instead
    // of being cut.
    qlonglong v = 0;
    if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ||
        t.startsWith(QLatin1String("-0x"), Qt::CaseInsensitive)) {
        const bool negative = t.startsWith(QLatin1Char('-'));
        const QString digits = t.mid(negative ? 3 : 2);
        // The sign belongs before "0x". Without this test the conversion would take a second one,
        // as in "0x-5".
        if (digits.isEmpty() || digits.startsWith(QLatin1Char('+')) || digits.startsWith(QLatin1Char('-')))
            return false;
        v = digits.toLongLong(&ok, 16);
        if (negative) v = -v;
    } else {
        v = t.toLongLong(&ok, 10);
    }
    if (!ok || v < INT32_MIN || v > INT32_MAX) return false;
    value = static_cast<int>(v);
    return true;
}

bool IniFile::ReadLines(QStringList& lines) const {
    lines.clear();
    QFile f(FPath);
    // A file that does not exist yet counts as read and empty, which lets the first write create
    // it.
    if (!f.open(QIODevice::ReadOnly)) return !f.exists();
    // Profile files are small; a huge one is not a settings file. The read is
    // capped too, for files whose size the system does not tell.
    if (f.size() > MaxIniFileBytes) return false;
    // One byte more than the limit is asked for: receiving it proves that the file is too large.
    const QByteArray bytes = f.read(MaxIniFileBytes + 1);
    if (bytes.size() > MaxIniFileBytes || f.error() != QFileDevice::NoError) return false;
    QString text = FromAnsi(bytes);
    // CR LF pairs go first; replacing single CRs before them would turn each pair into two line
    // ends.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    lines = text.split(QLatin1Char('\n'));
    // The line end that closes the file leaves an empty last piece. If it were kept, each rewrite
    // would add one more blank line.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return true;
}

// Drops the outcome, so an unreadable file looks empty here. That suits lookups; a write must
// start from LinesForWrite instead.
QStringList IniFile::ReadLines() const {
    QStringList lines;
    ReadLines(lines);
    return lines;
}

QStringList IniFile::LinesForWrite() const {
    QStringList lines;
    if (!ReadLines(lines)) throw IniFileUnreadError(FPath);
    return lines;
}

// Ends each line with CR LF whatever it had before, so one write brings a file with mixed line
// ends to a single form.
void IniFile::WriteLines(const QStringList& lines) {
    QString text;
    for (const QString& line : lines) {
        text += line;
        text += QLatin1String("\r\n");
    }
    if (!WriteWholeFile(FPath, ToAnsi(text))) throw IniFileError(FPath);
}

QString IniFile::ReadString(const QString& section, const QString& key, const QString& def) const {
    // A key present with an empty value returns that empty text, not the default.
    for (const auto& kv : ReadSectionPairs(section))
        if (SameName(kv.first, key)) return kv.second;
    return def;
}

int IniFile::ReadInteger(const QString& section, const QString& key, int def) const {
    int v = 0;
    // The empty default does not parse as a number, so a missing key and an unreadable value both
    // end in def.
    return ParseIniInteger(ReadString(section, key, QString()), v) ? v : def;
}

QList<QPair<QString, QString>> IniFile::ReadSectionPairs(const QString& section, bool* readable) const {
    QStringList lines;
    const bool read = ReadLines(lines);
    // Set before the early return below, so the caller can tell a missing section from a file that
    // could not be read.
    if (readable) *readable = read;
    const SectionRange r = FindSection(lines, section);
    QList<QPair<QString, QString>> out;
    if (r.begin < 0) return out;
    QSet<QString> seen;  // case-folded keys: the first of duplicates counts
    for (int i = r.begin; i < r.end; ++i) {
        QString key, value;
        if (!KeyLine(lines[i], key, value)) continue;
        const QString folded = key.toCaseFolded();
        if (seen.contains(folded)) continue;
        seen.insert(folded);
        out.append({key, value});
    }
    return out;
}

QStringList IniFile::ReadSection(const QString& section) const {
    QStringList keys;
    for (const auto& kv : ReadSectionPairs(section)) keys.append(kv.first);
    return keys;
}

bool IniFile::SectionExists(const QString& section) const { return FindSection(ReadLines(), section).begin >= 0; }

// Changes the first key of that name in the first matching section, the same one ReadString finds.
// The whole line is replaced, so the key takes the caller's spelling.
void IniFile::WriteString(const QString& section, const QString& key, const QString& value) {
    QStringList lines = LinesForWrite();
    const QString entry = key + QLatin1Char('=') + value;
    const SectionRange r = FindSection(lines, section);
    if (r.begin < 0) {
        lines.append(QLatin1Char('[') + section + QLatin1Char(']'));
        lines.append(entry);
        WriteLines(lines);
        return;
    }
    // Starting at the header puts the first key of an empty section directly below it. With the
    // header at 4 and keys at 5 and 6, a new key is inserted at 7.
    int lastKey = r.header;
    for (int i = r.begin; i < r.end; ++i) {
        QString k, v;
        if (!KeyLine(lines[i], k, v)) continue;
        if (SameName(k, key)) {
            lines[i] = entry;
            WriteLines(lines);
            return;
        }
        lastKey = i;
    }
    // New keys go after the section's last key, before any blank lines.
    lines.insert(lastKey + 1, entry);
    WriteLines(lines);
}

void IniFile::WriteInteger(const QString& section, const QString& key, int value) {
    WriteString(section, key, QString::number(value));
}

void IniFile::EraseSection(const QString& section) {
    QStringList lines = LinesForWrite();
    if (RemoveSection(lines, section)) WriteLines(lines);
}

// The section moves to the end of the file even when it stood elsewhere. Removal and new lines go
// out in one WriteLines call, so the file is not written in between without the section.
void IniFile::ReplaceSection(const QString& section, const QList<QPair<QString, QString>>& pairs) {
    QStringList lines = LinesForWrite();
    const bool removed = RemoveSection(lines, section);
    if (pairs.isEmpty()) {
        if (removed) WriteLines(lines);
        return;
    }
    lines.append(QLatin1Char('[') + section + QLatin1Char(']'));
    for (const auto& kv : pairs) lines.append(kv.first + QLatin1Char('=') + kv.second);
    WriteLines(lines);
}

}  // namespace platform
