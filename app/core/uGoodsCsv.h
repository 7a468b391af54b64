#pragma once
// The goods CSV file: ";"-separated, header row, Windows-1251 with CR LF when
// written; read in either code page (UTF-8 when the file starts with a
// byte-order mark), header names matched in any order and case.
#include <QByteArray>
#include <QString>
#include <QVector>

#include "core/uGoodsTable.h"

// The file's bytes for these rows (VALID is never written).
QByteArray FormatGoodsCsv(const QVector<GoodsRow>& rows);
// Rows from a file's bytes; false with a message naming fileName on a bad header
// or a line that cannot be split.
bool ParseGoodsCsv(const QByteArray& data, const QString& fileName, QVector<GoodsRow>& rows, QString& error);

// Whole-file helpers; on failure the message says why and nothing is changed.
bool SaveGoodsCsv(const QString& fileName, const QVector<GoodsRow>& rows, QString& error);
bool LoadGoodsCsv(const QString& fileName, QVector<GoodsRow>& rows, QString& error);

// A goods file larger than this is not a goods file.
constexpr qint64 MaxGoodsCsvBytes = 64LL * 1024 * 1024;
