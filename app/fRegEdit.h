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

class QCheckBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QTimeEdit;

constexpr uint8_t RegistrationRecordType = 193;
constexpr uint8_t EmptyRecordType = 255;

// A registration record with copies of its 8-bit texts.
struct FiscalEntry {
    uint8_t opcode = 0;
    uint8_t day = 0;
    uint8_t month = 0;
    uint8_t year = 0;
    uint8_t hour = 0;
    uint8_t minute = 0;
    QByteArray kktReg;
    QByteArray orgInn;
    QByteArray fdReg;
    uint8_t taxCodes = 0;
    uint8_t workMode = 0;
    uint8_t closed = 0;
};

// Copies of a library record's fields; null texts give empty ones.
FiscalEntry FiscalEntryFromRecord(const _VostrelFiscal& record);
// Puts an entry into a record whose three texts are zero-filled buffers of
// RecordStringBufferSize bytes; longer texts are cut to fit with their terminator.
void PutFiscalEntry(const FiscalEntry& entry, _VostrelFiscal& record);

// CRC-16/CCITT-FALSE: polynomial 0x1021, initial value 0xFFFF, not reflected,
// no final XOR.
uint16_t Crc16Ccitt(const uint8_t* data, unsigned count);

// The last six digits of a 16-digit registration number are the CRC-16 of its
// first ten digits, the INN brought to 12 characters and the factory number
// brought to 20 characters, both with leading zeros.
bool CheckRegNumber(const QByteArray& regNumber, const QByteArray& inn, const QByteArray& factoryNumber);

// The date and time a record's bytes give (year counted from 2000); the
// zero date-time 30.12.1899 00:00 when they form no valid date or time.
QDate FiscalDate(const FiscalEntry& entry);
QTime FiscalTime(const FiscalEntry& entry);
QDateTime ZeroDateTime();

// The editor's checks in their order; the first failure's message, or an
// empty text when all pass. Texts are 8-bit as typed; invalid bounds mean
// no bound.
QString CheckRegistration(const QByteArray& regKkt, const QByteArray& orgInn, const QByteArray& fdReg,
                          const QByteArray& factoryNumber, const QDateTime& moment, const QDateTime& minDate,
                          const QDateTime& maxDate);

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
