#pragma once
// "Отделы": renames the terminal's departments and gives each one of the
// terminal's taxes. The taxation system is shown but not edited. The window
// reads the terminal itself; every device action is one connection of its own.
#include <QByteArray>
#include <QString>
#include <QVector>

#include <cstdint>

#include "Vostrel_types.h"
#include "fSettingsWindow.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

constexpr int DeptRecordCount = 16;
constexpr int DeptNameMaxLength = 12;

extern const char* const SDeptNameEmpty;   // "Имя не может быть пустым"

// One department as the window holds it; the name is the terminal's 8-bit text.
struct DeptEntry {
    uint8_t number = 0;
    QByteArray name;
    uint8_t taxId = 0;
    uint8_t taxCode = 0;
};

struct TaxEntry {
    uint8_t number = 0;
    QByteArray name;
    uint16_t rate = 0;
    uint8_t inclusive = 0;
};

// The non-empty records (number not 0), in slot order, with copies of their names.
QVector<DeptEntry> CollectDepts(const _VostrelDept* records, int count);
QVector<TaxEntry> CollectTaxes(const _VostrelTax* taxes, int count);

// Position in the taxation-system list: the number of the highest set bit of
// taxCode (0 also gives 0); -1 for a bit the list does not have (64, 128).
int TaxCodePosition(uint8_t taxCode);
// Hundredths of a percent as "18.00%", with the locale's decimal separator.
QString FormatTaxRate(uint16_t rate);

// Puts the entries into the 16 freshly re-read records, each by its number
// (n to record n - 1); numbers above 16 are skipped, later entries win, and
// records that no entry names keep what they hold. Every name buffer must be
// RecordStringBufferSize bytes.
void MergeDepts(const QVector<DeptEntry>& entries, _VostrelDept* records);

class TFmDepts : public TSettingsWindow {
    Q_OBJECT
public:
    explicit TFmDepts(QWidget* owner);
    ~TFmDepts() override;

    void LoadFromDevice();

    QVector<DeptEntry> FDepts;
    QVector<TaxEntry> FTaxes;

    QListWidget* uiDeptList = nullptr;
    QLineEdit* uiName = nullptr;
    QComboBox* uiTax = nullptr;
    QLabel* uiTaxValue = nullptr;
    QComboBox* uiTaxcode = nullptr;
    QPushButton* uiApply = nullptr;
    QPushButton* uiLoad = nullptr;
    QPushButton* uiSave = nullptr;

public slots:
    void uiLoadClick();
    void uiDeptListClick();
    void uiTaxPropertiesChange();
    void uiApplyClick();
    void uiSaveClick();

private:
    void FormCreate();
    void InitControls();
    void FillControls(const _VostrelDept* depts, const _VostrelTax* taxes, int taxCount);
    void ShowSelectedDept();
    bool CheckValues();
    void ApplySelectedDept();
    void SaveToDevice();
};
