#pragma once
// The goods table: typed fields with null values, the entry checks of DEPT
// and PRICE, the row check that yields the VALID mask, and the table model the
// main window's grid shows.
#include <QAbstractTableModel>
#include <QLocale>
#include <QString>
#include <QVector>

#include <cstdint>
#include <optional>

enum GoodsField { FieldIntcode = 0, FieldName, FieldBarcode, FieldDept, FieldPrice, FieldValid, GoodsFieldCount };

// VALID bits, one per checked field.
enum : int {
    ValidIntcodeBit = 1,
    ValidNameBit = 2,
    ValidBarcodeBit = 4,
    ValidDeptBit = 8,
    ValidPriceBit = 16,
};

// The raw value of a cell (text, int or double) for sorting.
constexpr int GoodsSortRole = Qt::UserRole + 1;

constexpr int IntcodeSize = 5;
constexpr int NameSize = 84;
constexpr int BarcodeSize = 13;
constexpr int MaxDept = 16;
// 999999.99 in 1/10000 units: the highest price the terminal takes.
constexpr int64_t MaxPriceUnits = 9999999900LL;

// One row. An empty text is a null text field.
struct GoodsRow {
    QString intcode;
    QString name;
    QString barcode;
    std::optional<int> dept;
    std::optional<double> price;  // currency units
    int valid = 0;

    bool operator==(const GoodsRow& o) const {
        return intcode == o.intcode && name == o.name && barcode == o.barcode && dept == o.dept && price == o.price &&
               valid == o.valid;
    }
};

// "INTCODE", "NAME", "BARCODE", "DEPT", "PRICE", "VALID".
QString GoodsFieldName(int field);
// Field index for a name (any case), -1 when none.
int GoodsFieldByName(const QString& name);
// Size of a text field, 0 for the others.
int GoodsFieldSize(int field);

// Entry checks: false with the message to show when the typed text is refused.
// A price is read as every number field reads it (ReadNumberText).
bool CheckDeptEntry(const QString& text, int& value, QString& message);
bool CheckPriceEntry(const QString& text, double& value, QString& message);
extern const char* const SDeptInvalid;
extern const char* const SPriceInvalid;

// The price as its cell shows it: the four decimals held, rounded to two
// (halves away from zero), with digit groups.
QString PriceText(double price, const QLocale& locale);
// The hundredths a price's cell shows; none for a value no count holds.
std::optional<int64_t> ShownPriceCents(double price);
// What an upload gives the goods writer: the price its cell shows, as the
// double nearest to those hundredths, which the writer's own rounding to
// hundredths keeps. A value no count holds goes as it is.
double UploadPrice(double price);
// Price in 1/10000 units, taken to the nearest unit (halves to even) and held
// within the 64-bit range.
int64_t PriceUnits(double price);
// The price the table holds for a value, however it arrives (typed,
// downloaded, read from a file): its nearest 1/10000 unit, halves to even. A
// value beyond what the units hold exactly stays as it is; the whole-table
// check refuses it anyway.
double HeldPrice(double price);
// The text with characters up to code 32 removed at both ends: a code as the
// row check judges it and an upload sends it.
QString TrimControl(const QString& text);
// GS1 check digit rule for EAN-8, UPC-A and EAN-13, check digit included.
bool IsValidBarcodeText(const QString& text);
// The VALID mask of a row (0 = no fault).
int ValidateGoodsRow(const GoodsRow& row);

class GoodsTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit GoodsTableModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // Text typed into DEPT and PRICE passes the entry checks; a refusal emits
    // EntryRefused and keeps the old value.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;

    const QVector<GoodsRow>& Rows() const { return FRows; }
    const GoodsRow& Row(int row) const { return FRows.at(row); }
    // Replaces every row in one reset; each row starts with VALID = 0 and
    // texts cut to their field sizes.
    void SetRows(QVector<GoodsRow> rows);
    void Clear();
    // Appends a row (VALID = 0) and returns its index.
    int AppendRow(GoodsRow row = GoodsRow());
    void SetValid(int row, int mask);
    // One repaint of every row after a batch of SetValid calls.
    void RefreshAll();

    // The locale for the price display and entry.
    void SetLocale(const QLocale& locale) { FLocale = locale; }

signals:
    void EntryRefused(const QString& message);

private:
    static void Normalise(GoodsRow& row);

    QVector<GoodsRow> FRows;
    QLocale FLocale;
};
