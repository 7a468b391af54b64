#pragma once
// Line functions over the terminal's 8-bit texts, lines separated by one LF:
// the header and footer lines of the texts window and the wizard's text page.
#include <QByteArray>
#include <QList>

// Cuts text into n lines at each LF; a CR stays part of its line. Missing
// lines are empty, whatever follows the n-th line is dropped.
void SplitLines(const QByteArray& text, QByteArray* lines, int n);
QList<QByteArray> SplitLines(const QByteArray& text, int n);
// Lines up to the last one that is not blank, each without its trailing
// characters up to code 32, joined by LF; all blank gives the empty text.
QByteArray JoinLines(const QByteArray* lines, int n);
QByteArray JoinLines(const QList<QByteArray>& lines);

// The text without the characters up to code 32 at both ends.
QByteArray TrimAnsi(const QByteArray& text);
