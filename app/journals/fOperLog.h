#pragma once
// "Журнал сменных операций": the operations of one journal range (one shift)
// above, the goods lines of the focused operation below, and two CSV exports
// (items and receipts). The window reads the terminal once and never writes.
#include <QDialog>
#include <QString>

#include <QVector>
#include <QWidget>

#include <cstdint>
#include <functional>

#include "Vostrel_types.h"
#include "core/uMemData.h"
#include "core/uOperLogCsv.h"
#include "platform/Dialogs.h"

class QAbstractItemModel;
class QPushButton;
class QSortFilterProxyModel;
class QTableView;
namespace platform {
class GridFooter;
class GridView;
}  // namespace platform

constexpr int OperLogDeptCount = 16;

// "Продажа", "Возврат", ...; "?" for a kind without a name.
QString OperationTypeName(int kind);
// "Товар" for 7, "Сторно" for 8, "?" otherwise.
QString LineTypeName(int kind);

// Per department d (entry d - 1): the tax number its record names and that
// tax's rate as a currency value in percent; 0 where there is none.
struct DeptTaxTable {
    int32_t tax[OperLogDeptCount] = {};
    int64_t rate[OperLogDeptCount] = {};
};
DeptTaxTable MakeDeptTaxTable(const _VostrelDept* depts, int deptCount, const _VostrelTax* taxes, int taxCount);

// The tax contained in a total that includes it: total × rate / (100 + rate)
// in currency counts, four decimals, truncated toward zero.
int64_t IncludedTax(int64_t total, int64_t rate);

// The fields of the window's datasets, in the order of the grids' columns.
QVector<MemField> OperFields();
QVector<MemField> BodyFields();

// Appends the rows of every operation: the operation grid and the receipts
// file one row per operation, the lines grid and the items file one row per
// goods line; then the cash adjustment of operations with lines.
void FillJournal(const OperationArray& operations, const DeptTaxTable& taxes, MemDataSet& oper, MemDataSet& body,
                 CsvDataSet& items, CsvDataSet& receipts);

class TFmOperLog : public QDialog {
    Q_OBJECT
public:
    explicit TFmOperLog(QWidget* owner);
    ~TFmOperLog() override;

    void LoadOperations(uint32_t journalStart, uint32_t journalEnd);

    DeptTaxTable FDeptTaxes;

    MemDataSet* memOper = nullptr;
    MemDataSet* memBody = nullptr;
    QSortFilterProxyModel* dsOper = nullptr;
    QSortFilterProxyModel* dsBody = nullptr;
    CsvDataSet csvData;
    CsvDataSet csvReceiptData;

    platform::GridView* uiOperView = nullptr;
    platform::GridView* uiBodyView = nullptr;
    platform::GridFooter* uiOperFooter = nullptr;  // the grid's footer: sums of SALES and CREDIT
    platform::GridFooter* uiBodyFooter = nullptr;  // the grid's footer: sum of TOTAL, count of DEPT_ID
    QPushButton* uiExportReceiptCsvBth = nullptr;
    QPushButton* uiExportCsvBtn = nullptr;
    platform::FileDialogOptions uiSaveDlg;

    // The ID of the operation focused in the upper grid; invalid when none.
    QVariant FocusedOperationId() const;

public slots:
    void uiOperViewFocusedRecordChanged();
    void uiExportCsvBtnClick();
    void uiExportReceiptCsvBthClick();

private:
    friend class TBodyFilter;
    void FormCreate();
    bool memBodyFilterRecord(int sourceRow) const;
    void ExportCsv(const CsvDataSet& data);
};
