#pragma once
// Page 6 of the check wizard, "Отделы": the 16 departments with name, tax
// rate and taxation system, re-read and rewritten whole.
#include <QString>
#include <QVariant>
#include <QVector>

#include <cstdint>

#include "Vostrel_types.h"
#include "wizard/fValidation.h"

class QPushButton;
class QStandardItemModel;
namespace platform {
class GridView;
}

// A row of the list as shown: the slot number, the trimmed name, and the
// tax number and taxation bit where the terminal's values fit the lists.
struct DeptRow {
    int id = 0;
    QVariant name;
    int taxId = 0;
    int taxCode = 0;
};

// The row for slot `slot` (0-based) of a record read from the terminal.
DeptRow DeptRowFromRecord(int slot, const _VostrelDept& record);
// The sixteen rows of the default button.
QVector<DeptRow> DefaultDeptRows();
// Fills the 16 records (zeroed, with RecordStringBufferSize name buffers):
// row k into record k, records without a row stay empty. On a failing row
// returns its message and sets failedRow; an empty text when all pass.
QString BuildDeptRecords(const QVector<DeptRow>& rows, _VostrelDept* records, int* failedRow = nullptr);

// The captions of the value lists.
QString TaxIdCaption(int taxId);
QString TaxCodeCaption(int taxCode);

class TValidationDeptsPage : public TValidationPage {
    Q_OBJECT
public:
    explicit TValidationDeptsPage(TFmValidation* wizard);
    void EnterPage() override { uiDeptsPageEnterPage(); }
    void ExitPage() override { uiDeptsPageExitPage(); }

    void uiDeptsPageEnterPage();
    void uiDeptsPageExitPage();
    void uiDefDeptBtnClick();
    void uiDeptSaveBtnClick();

    QVector<DeptRow> Rows() const;

    QStandardItemModel* memDepts = nullptr;
    platform::GridView* uiDeptView = nullptr;
    QPushButton* uiDeptSaveBtn = nullptr;
    QPushButton* uiDefDeptBtn = nullptr;

private:
    void SetRows(const QVector<DeptRow>& rows);
};
