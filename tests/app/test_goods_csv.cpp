// The goods CSV file: what is written byte for byte, and how files of other
// shapes read, each from a small file on disk.
#include <QFileInfo>

#include "AppTestSupport.h"
#include "core/uGoodsCsv.h"

using namespace apptest;

namespace {

class GoodsCsv : public AppFixture {
protected:
    // Puts the bytes through a real file and returns whatever rows were read, also after a
    // refusal; tests of refusals look at the message instead.
    QVector<GoodsRow> Load(const QByteArray& bytes, QString* error = nullptr) {
        const QString path = Path("in.csv");
        WriteAll(path, bytes);
        QVector<GoodsRow> rows;
        QString message;
        const bool ok = LoadGoodsCsv(path, rows, message);
        if (error) *error = message;
        // Result and message must agree: a successful load leaves the message empty and a refused
        // one fills it. Every case that goes through Load checks this too.
        EXPECT_EQ(ok, message.isEmpty()) << message.toStdString();
        return rows;
    }
};

// The arguments follow the column order of the written header. An empty optional stands for a cell
// without a value, which differs from 0.
GoodsRow MakeRow(const QString& intcode, const QString& name, const QString& barcode, std::optional<int> dept,
                 std::optional<double> price) {
    GoodsRow r;
    r.intcode = intcode;
    r.name = name;
    r.barcode = barcode;
    r.dept = dept;
    r.price = price;
    return r;
}

// Cells holding a semicolon, a quote or a line break go out in quotes with inner quotes doubled,
// so say "hi" becomes "say ""hi""". Numbers use a point and no padding. The writer does not judge
// values: department -2 goes out as it is.
TEST_F(GoodsCsv, WrittenFormat) {
    struct Case {
        const char* what;
        GoodsRow row;
        QByteArray line;
    } cases[] = {
        {"semicolon in name", MakeRow("12", "a;b", "", 3, 25.5), "12;\"a;b\";;3;25.5\r\n"},
        {"quote in name", MakeRow("1", "say \"hi\"", "", 1, 100), "1;\"say \"\"hi\"\"\";;1;100\r\n"},
        {"line break in name", MakeRow("1", "a\r\nb\\c", "", 1, 1), "1;\"a\r\nb\\c\";;1;1\r\n"},
        {"empty row", GoodsRow(), ";;;;\r\n"},
        {"negative dept, small price", MakeRow("7", "x", "96385074", -2, 0.0001), "7;x;96385074;-2;0.0001\r\n"},
        {"top price", MakeRow("7", "x", "", 16, 999999.99), "7;x;;16;999999.99\r\n"},
        {"cyrillic", MakeRow("9", QString::fromUtf8("Молоко"), "", 2, 12.345),
         "9;\xCC\xEE\xEB\xEE\xEA\xEE;;2;12.345\r\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatGoodsCsv({c.row}), "INTCODE;NAME;BARCODE;DEPT;PRICE\r\n" + c.line) << c.what;
    // Without rows the header line is still written.
    EXPECT_EQ(FormatGoodsCsv({}), "INTCODE;NAME;BARCODE;DEPT;PRICE\r\n");
}

// The line break inside the second name must not end its record, and the missing department and
// price of the third row must come back as missing, not as 0.
TEST_F(GoodsCsv, RoundTripKeepsEveryValue) {
    const QVector<GoodsRow> rows = {
        MakeRow("12", "a;b", "", 3, 25.5),
        MakeRow("1", "say \"hi\"\r\nnext", "4006381333931", 16, 999999.99),
        MakeRow("", QString::fromUtf8("Ёлка"), "", std::nullopt, std::nullopt),
    };
    const QString path = Path("sub/dir/goods.csv");  // missing folders are made
    QString error;
    ASSERT_TRUE(SaveGoodsCsv(path, rows, error)) << error.toStdString();
    QVector<GoodsRow> back;
    ASSERT_TRUE(LoadGoodsCsv(path, back, error)) << error.toStdString();
    EXPECT_EQ(back, rows);
}

// Columns are found by header name, whatever their order, case, surrounding blanks or suffix after
// a colon, and a column the file lacks leaves its field empty. Text after a byte-order mark reads
// as UTF-8; the Cyrillic case without one reads as Windows-1251.
TEST_F(GoodsCsv, ReadShapes) {
    struct Case {
        const char* what;
        QByteArray file;
        // What the rows must hold after reading. Long texts are cut, not refused: 1234567 gives
        // 12345, 90 letters give 84, 17 bar code digits give 13. A number that does not parse or
        // fit, such as 25,5 or 99999999999, leaves its cell without a value and the row stays.
        QVector<GoodsRow> rows;
    } cases[] = {
        {"other order, lower case",
         "price;dept;barcode;name;intcode\r\n25.5;3;;Bread;12\r\n",
         {MakeRow("12", "Bread", "", 3, 25.5)}},
        {"names with type suffix and blanks",
         " INTCODE:$5 ;\tNAME:$84;BARCODE;DEPT:%;PRICE:&\n1;a;;2;3\n",
         {MakeRow("1", "a", "", 2, 3)}},
        {"no BARCODE column", "INTCODE;NAME;DEPT;PRICE\r\n1;a;2;3\r\n", {MakeRow("1", "a", "", 2, 3)}},
        {"UTF-8 with byte-order mark",
         "\xEF\xBB\xBFINTCODE;NAME\r\n1;\xD0\x9C\xD0\xB8\xD1\x80\r\n",
         {MakeRow("1", QString::fromUtf8("Мир"), "", std::nullopt, std::nullopt)}},
        {"Windows-1251",
         "INTCODE;NAME\r\n1;\xCC\xE8\xF0\r\n",
         {MakeRow("1", QString::fromUtf8("Мир"), "", std::nullopt, std::nullopt)}},
        {"cut to field sizes",
         "INTCODE;NAME;BARCODE\r\n1234567;" + QByteArray(90, 'n') + ";12345678901234567\r\n",
         {MakeRow("12345", QString(84, QLatin1Char('n')), "1234567890123", std::nullopt, std::nullopt)}},
        {"decimal comma is no price",
         "INTCODE;PRICE\r\n1;25,5\r\n",
         {MakeRow("1", "", "", std::nullopt, std::nullopt)}},
        {"bad numbers are no value",
         "DEPT;PRICE\r\nx;abc\r\n99999999999;nan\r\n",
         {MakeRow("", "", "", std::nullopt, std::nullopt), MakeRow("", "", "", std::nullopt, std::nullopt)}},
        {"CR, LF and CR LF line ends, empty lines skipped",
         "INTCODE\r1\n\n2\r\n\r\n3",
         {MakeRow("1", "", "", {}, {}), MakeRow("2", "", "", {}, {}), MakeRow("3", "", "", {}, {})}},
        {"quoted line break and quotes",
         "INTCODE;NAME\r\n1;\"a\r\n\"\"b\"\"\"\r\n",
         {MakeRow("1", "a\r\n\"b\"", "", {}, {})}},
        {"short line", "INTCODE;NAME;DEPT\r\n5\r\n", {MakeRow("5", "", "", {}, {})}},
        {"header only", "INTCODE;NAME;BARCODE;DEPT;PRICE\r\n", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(Load(c.file), c.rows) << c.what;
}

// Faults in the file's structure refuse the whole file, unlike a bad number, which only empties
// its cell. Column names are compared without case, so NAME and name count as a repeat.
TEST_F(GoodsCsv, RefusedFiles) {
    struct Case {
        const char* what;
        QByteArray file;
        const char* message;  // part of the message
    } cases[] = {
        {"sixth column", "INTCODE;NAME;BARCODE;DEPT;PRICE;VALID\r\n", "VALID"},
        {"unknown column", "INTCODE;WEIGHT\r\n", "WEIGHT"},
        {"empty column name", "INTCODE;;NAME\r\n", "Пустое имя"},
        {"twice the same column", "NAME;name\r\n", "повторяется"},
        {"unclosed quote", "INTCODE;NAME\r\n1;\"abc\r\n2;x\r\n", "строке 2"},
        {"text after closing quote", "INTCODE;NAME\r\n1;\"a\"b\r\n", "кавычки"},
        {"more cells than columns", "INTCODE;NAME\r\n1;a;b\r\n", "строке 2"},
        {"empty file", "", "Пустое имя"},
        // Nothing follows the mark on its line, so the file is 8-bit text
        // and the mark's three bytes are the unknown column.
        {"byte-order mark and CR LF only", "\xEF\xBB\xBF\r\n", "Неизвестное поле \"п»ї\""},
    };
    for (const Case& c : cases) {
        QString error;
        Load(c.file, &error);
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.message))) << c.what << ": " << error.toStdString();
    }
}

TEST_F(GoodsCsv, UnreadableFileIsRefused) {
    QVector<GoodsRow> rows;
    QString error;
    // The path exists but cannot be read as a file, so the loader must return false with a
    // message.
    EXPECT_FALSE(LoadGoodsCsv(dir.path(), rows, error));  // a folder
    EXPECT_FALSE(error.isEmpty());
}

// Through the main window: file name, caption and table.
class MainCsv : public AppFixture {};

TEST_F(MainCsv, LoadSaveAndCaption) {
    WriteLoopbackConfig();
    auto w = NewMain();
    const QString in = Path("in.csv");
    WriteAll(in, "INTCODE;NAME;BARCODE;DEPT;PRICE\r\n1;a;;2;3.5\r\n2;b;;3;4\r\n");
    w->LoadFromCsv(in);
    // Stops the test here if the load failed, since the edit below needs row 0.
    ASSERT_EQ(w->dsMemTable->rowCount(), 2);
    EXPECT_EQ(w->FFileName, in);
    EXPECT_EQ(w->windowTitle(), "Vostrel Utility v3.0.34 [" + in + "]");

    // "Сохранить" writes back to the loaded file.
    w->dsMemTable->setData(w->dsMemTable->index(0, FieldName), QStringLiteral("changed"));
    // The edit so far lives only in the table; this click writes it over the loaded file.
    w->cmSaveFileClick();
    EXPECT_TRUE(ReadAll(in).contains("1;changed;;2;3.5\r\n"));

    // Rows go out in the grid's display order.
    w->uiView->SortBy(FieldIntcode, Qt::DescendingOrder);
    // The answer the file dialog will give, so it has to be set before the click.
    dialogs.fileName = Path("out.csv");
    w->cmSaveFileAsClick();
    EXPECT_EQ(ReadAll(Path("out.csv")), "INTCODE;NAME;BARCODE;DEPT;PRICE\r\n2;b;;3;4\r\n1;changed;;2;3.5\r\n");
    // Saving under a new name makes that file the current one.
    EXPECT_EQ(w->FFileName, Path("out.csv"));
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST_F(MainCsv, FailedLoadChangesNothing) {
    WriteLoopbackConfig();
    auto w = NewMain();
    const QString good = Path("good.csv");
    WriteAll(good, "INTCODE;NAME\r\n1;a\r\n");
    // A good load first, so that there are rows, a file name and a caption to lose.
    w->LoadFromCsv(good);
    const QString caption = w->windowTitle();

    // The first file fails in its header, the second only in a data row after a valid header. The
    // table must therefore stay untouched until the whole file has been read.
    for (const QByteArray& bad : {QByteArray("INTCODE;COLOR\r\n1;red\r\n"), QByteArray("INTCODE;NAME\r\n1;\"a\r\n")}) {
        // Cleared in each round so that the count below covers this load alone.
        dialogs.messages.clear();
        WriteAll(Path("bad.csv"), bad);
        dialogs.fileName = Path("bad.csv");
        w->cmOpenFileClick();
        EXPECT_EQ(dialogs.messages.size(), 1);
        EXPECT_EQ(w->dsMemTable->rowCount(), 1);
        EXPECT_EQ(w->FFileName, good);
        EXPECT_EQ(w->windowTitle(), caption);
    }

    // A missing file: nothing happens at all.
    dialogs.messages.clear();
    w->LoadFromCsv(Path("missing.csv"));
    EXPECT_TRUE(dialogs.messages.isEmpty());
    EXPECT_EQ(w->FFileName, good);
}

TEST_F(MainCsv, FailedSaveKeepsFileName) {
    WriteLoopbackConfig();
    auto w = NewMain();
    // A plain file takes the name the save needs for a folder. Missing folders are normally made,
    // but this one cannot be, so the save fails.
    WriteAll(Path("blocker"), "a file where a folder should be");
    w->SaveToCsv(Path("blocker/goods.csv"));
    EXPECT_EQ(dialogs.messages.size(), 1);
    // The name is taken over only after a successful save; nothing was loaded before, so it stays
    // empty.
    EXPECT_TRUE(w->FFileName.isEmpty());
    // With no file name the caption shows the connection instead; only its beginning is compared.
    EXPECT_TRUE(w->windowTitle().startsWith("Vostrel Utility v3.0.34 [ 127.0.0.1 : "));
}

}  // namespace
