// Every file the program writes is written whole or not at all: a write the
// system stops part-way (a full disk) leaves the old file as it was, leaves no
// temporary file beside it and is reported.
#include <QDir>

#include <functional>
#include <vector>

#include "AppTestSupport.h"
#include "GridTestSupport.h"
#include "core/uGoodsCsv.h"
#include "core/uOperLogCsv.h"
#include "core/uWholeFile.h"
#include "platform/grid/FilterTree.h"

using namespace apptest;

namespace {

class WholeFile : public AppFixture {};

QVector<GoodsRow> SixtyGoods() {
    QVector<GoodsRow> rows;
    for (int i = 1; i <= 60; ++i) {
        GoodsRow r;
        r.intcode = QString::number(i);
        r.name = QStringLiteral("Товар номер %1").arg(i);
        r.dept = 1;
        r.price = 10.5 + i;
        rows.append(r);
    }
    return rows;
}

CsvDataSet SixtyReceipts() {
    CsvDataSet data(ReceiptsCsvFieldDef);
    for (int i = 1; i <= 60; ++i) {
        const int row = data.Append();
        data.SetValue(row, "SHIFT_ID", qint64(42));
        data.SetValue(row, "REC_NUMBER", qint64(i));
        data.SetValue(row, "TOTAL", 100.25 * i);
    }
    return data;
}

// Each writer of the program, writing a few KiB: more than a stopped write
// lets through, less than a file's own buffer, so the stop shows only when
// the buffer goes out.
struct Writer {
    const char* what;
    std::function<bool(const QString& path)> write;  // false: it said the file was not written
};

std::vector<Writer> Writers() {
    return {
        {"the bytes themselves", [](const QString& path) { return WriteWholeFile(path, QByteArray(3000, 'x')); }},
        {"the goods CSV file",
         [](const QString& path) {
             QString error;
             return SaveGoodsCsv(path, SixtyGoods(), error) && error.isEmpty();
         }},
        {"a journal export",
         [](const QString& path) {
             QString error;
             return WriteCsvFile(path, SixtyReceipts(), error) && error.isEmpty();
         }},
        {"a filter file",
         [](const QString& path) { return platform::SaveGridFilterFile(path, QByteArray(3000, 'f')).ok(); }},
    };
}

const QByteArray kOldFile = "the old file\r\n";

TEST_F(WholeFile, WriteStoppedPartWayLeavesTheOldFileAndSaysSo) {
    for (const Writer& c : Writers()) {
        SCOPED_TRACE(c.what);
        const QString path = Path("out.file");
        WriteAll(path, kOldFile);
        bool written = true;
        WithWritesStoppedAt(1024, [&] { written = c.write(path); });
        EXPECT_FALSE(written);
        EXPECT_TRUE(ReadAll(path) == kOldFile) << ReadAll(path).size() << " bytes left";
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"out.file"});

        // Without the stop the same write goes through whole.
        ASSERT_TRUE(c.write(path));
        EXPECT_GT(ReadAll(path).size(), 1024);
    }
}

// A folder the user may not write, as an ordinary user (root writes
// anywhere): no temporary file can be made there, so a file he may write is
// written in place, and one he may not is left as it was.
TEST_F(WholeFile, FolderTheUserMayNotWriteTakesTheFileInPlace) {
    const QString folder = Path("locked");
    const QString path = folder + "/out.file";
    const std::vector<Writer> writers = Writers();
    RunAsOrdinaryUser(dir.path(), [&] {
        for (const Writer& c : writers) {
            SCOPED_TRACE(c.what);
            QDir(dir.path()).mkpath("locked");
            WriteAll(path, kOldFile);
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
            EXPECT_TRUE(c.write(path));
            EXPECT_GT(ReadAll(path).size(), 1024);

            const QByteArray written = ReadAll(path);
            QFile::setPermissions(path, QFileDevice::ReadOwner);
            EXPECT_FALSE(c.write(path));
            EXPECT_TRUE(ReadAll(path) == written);
            EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"out.file"});

            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            QDir(folder).removeRecursively();
        }
    });
}

// The last step of a save, giving the new file its name, fails where all
// before it went through: the temporary file is made without a name in the
// folder (Linux's O_TMPFILE) and gets the file's name last, so a name too
// long for the system is refused there and nowhere before.
class LastStep : public GoodsGrid {};

TEST_F(LastStep, SaveWhoseNewFileCannotBePutInPlaceIsReportedAsFailed) {
    Open({Goods("1", "Хлеб", 2, 30.0), Goods("2", "Молоко", 1, 75.5)});
    const QString caption = w->windowTitle();
    dialogs.fileName = dir.filePath(QString(300, u'x') + ".csv");
    GoodsCommand("Сохранить как...");
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages[0].startsWith("Не удалось записать файл " + dialogs.fileName + ": "))
        << dialogs.messages[0].toStdString();
    EXPECT_EQ(w->windowTitle(), caption);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"config.ini"});
}

}  // namespace
