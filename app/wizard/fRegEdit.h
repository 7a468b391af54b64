#pragma once
// "Регистрационная запись": edits one registration record for the check
// wizard. The window never talks to the terminal: the wizard hands in a copy
// of a record, the factory number and the admissible dates, and takes the
// built record back after "Записать".
#include <QByteArray>
#include <QDateTime>
#include <QDialog>
#include <QString>

#include <cstdint>

#include "Vostrel_types.h"
#include "device/uFiscalRecords.h"

class QCheckBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QTimeEdit;

class TFmRegEdit : public QDialog {
    Q_OBJECT
public:
    explicit TFmRegEdit(QWidget* owner);
    ~TFmRegEdit() override;

    // Shows the record; the factory number and the bounds stay for the life
    // of the window (an invalid bound means none).
    void SetRecord(const FiscalEntry& record, const QByteArray& factoryNumber, const QDateTime& minDate,
                   const QDateTime& maxDate);
    void SetRecord(const _VostrelFiscal& record, const QByteArray& factoryNumber, const QDateTime& minDate,
                   const QDateTime& maxDate);
    // The record of the last successful "Записать" (modal result 1).
    void GetRecord(FiscalEntry& record) const { record = FRecord; }

    QDateEdit* uiDate = nullptr;
    QTimeEdit* uiTime = nullptr;
    QLineEdit* uiRegKKT = nullptr;
    QLineEdit* uiOrgInn = nullptr;
    QLineEdit* uiFDReg = nullptr;
    QCheckBox* uiClosed = nullptr;
    QCheckBox* uiR43_T[6] = {};
    QCheckBox* uiR43_M[6] = {};
    QPushButton* uiSaveBtn = nullptr;
    QPushButton* uiCloseBtn = nullptr;

public slots:
    void uiSaveBtnClick();

private:
    bool CheckValues();
    void BuildRecord();

    FiscalEntry FRecord;
    QByteArray FFactoryNumber;
    QDateTime FMinDate;
    QDateTime FMaxDate;
};
