#pragma once
// The program's texts are written in UTF-8 in the sources; Tr makes one a
// QString. The one place that says how a source text becomes a shown one.
#include <QString>

inline QString Tr(const char* utf8) { return QString::fromUtf8(utf8); }
