/*
 * Splits 8-bit text into a fixed number of lines and joins lines back, dropping blank ends. The
 * list overloads pass their data to the pointer ones, which do the work. Both directions use LF as
 * the separator, and TrimAnsi decides which lines count as blank.
 */
#include "core/uLines.h"

namespace {

// Without the unsigned cast, a platform with signed char would see bytes from 128 up as negative
// and so as blank.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

}  // namespace

void SplitLines(const QByteArray& text, QByteArray* lines, int n) {
    qsizetype pos = 0;
    for (int i = 0; i < n; ++i) {
        if (pos >= text.size()) {
            lines[i].clear();
            continue;
        }
        const qsizetype lf = text.indexOf('\n', pos);
        if (lf < 0) {
            lines[i] = text.mid(pos);
            pos = text.size();
        } else {
            lines[i] = text.mid(pos, lf - pos);
            pos = lf + 1;
        }
    }
}

QList<QByteArray> SplitLines(const QByteArray& text, int n) {
    QList<QByteArray> lines(n > 0 ? n : 0);
    SplitLines(text, lines.data(), static_cast<int>(lines.size()));
    return lines;
}

QByteArray TrimAnsi(const QByteArray& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && IsBlank(text.at(begin))) ++begin;
    while (end > begin && IsBlank(text.at(end - 1))) --end;
    return text.mid(begin, end - begin);
}

QByteArray JoinLines(const QByteArray* lines, int n) {
    int last = n - 1;
    while (last >= 0 && TrimAnsi(lines[last]).isEmpty()) --last;
    QByteArray result;
    for (int i = 0; i <= last; ++i) {
        if (i > 0) result.append('\n');
        // Only the end is trimmed, so leading spaces that indent a line survive.
        qsizetype end = lines[i].size();
        while (end > 0 && IsBlank(lines[i].at(end - 1))) --end;
        result.append(lines[i].constData(), end);
    }
    return result;
}

QByteArray JoinLines(const QList<QByteArray>& lines) {
    return JoinLines(lines.constData(), static_cast<int>(lines.size()));
}
