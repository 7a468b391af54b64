#pragma once
// "Налоги": the terminal's tax table (up to five taxes: name, rate, included
// in the price). The main window reads the table and hands over five records;
// every device action of the window is one connection of its own.
#include <QByteArray>
#include <QString>
#include <QVector>

#include <cstdint>
#include <memory>

#include "Vostrel_types.h"
#include "device/uVostrelWrappers.h"
#include "platform/CalcEdit.h"
#include "qz_vostrel.h"
#include "settings/fSettingsWindow.h"

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;

constexpr int TaxRecordCount = 5;
constexpr int TaxNameMaxLength = 19;

extern const char* const STaxNameEmpty;  // "Имя не может быть пустым"
extern const char* const STaxBadRate;    // "Значение ставки некорректное"

// One tax as the window holds it; the name is the terminal's 8-bit text.
struct TaxesEntry {
    uint8_t number = 0;
    QByteArray name;
    uint16_t rate = 0;
    uint8_t inclusive = 0;
};

// The non-empty records (number not 0) in record order, with copies of their names.
QVector<TaxesEntry> TaxesFromRecords(const _VostrelTax* records, int count);
// The first failure of the editors' check; empty when they pass.
QString TaxCheckMessage(const QString& name, double percent);
// Percent as hundredths of a percent taken from the number's decimal digits,
// further digits cut toward zero (0..9999 after the check).
uint16_t TaxRateUnits(double percent);
// Hundredths of a percent as the percent the rate field shows.
double TaxRatePercent(uint16_t rate);
// Each entry numbered 1..5 into record number - 1 of the five freshly read
// records, its name buffer (RecordStringBufferSize bytes) zeroed and refilled;
// records that no entry names keep what they hold.
void MergeTaxes(const QVector<TaxesEntry>& entries, _VostrelTax* records);

// Reads the tax table with at least five records, so the first five always exist.
int ReadTaxTable(DeviceHandle handle, std::unique_ptr<VostrelTaxList>& taxes);

class TFmTaxes : public TSettingsWindow {
    Q_OBJECT
public:
    explicit TFmTaxes(QWidget* owner);

    // The first five records of the table the main window read.
    void SetData(const _VostrelTax* records);

    QVector<TaxesEntry> FTaxes;

    QListWidget* uiTaxList = nullptr;
    QLineEdit* uiName = nullptr;
    platform::CalcEdit* uiValue = nullptr;
    QCheckBox* uiInclusive = nullptr;
    QPushButton* uiApply = nullptr;
    QPushButton* uiLoad = nullptr;
    QPushButton* uiSave = nullptr;

public slots:
    void uiTaxListClick();
    void uiApplyClick();
    void uiLoadClick();
    void uiSaveClick();

private:
    void FormCreate();
    void InitControls();
    void FillControls(const _VostrelTax* records);
    void ShowSelectedTax();
    bool CheckValues();
    void ApplySelectedTax();
    void LoadFromDevice();
    void SaveToDevice();
};
