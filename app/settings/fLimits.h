#pragma once
// "Ограничения": number of departments, default department, the money and
// quantity limits and two switches of the terminal's system block. The main
// window reads the terminal and hands the records over; the window writes
// through a connection of its own.
#include <QString>
#include <QVector>

#include <cstdint>

#include "Vostrel_types.h"
#include "core/uLimits.h"
#include "device/uDeptRecords.h"
#include "platform/CalcEdit.h"
#include "settings/fSettingsWindow.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

extern const char* const SDefDeptChanged;   // "Отдел по умолчанию изменен!"
extern const char* const SMaxPriceRefused;  // entry checks of the three edits
extern const char* const SMaxDepositRefused;
extern const char* const SMaxQuantRefused;
extern const char* const SMaxPriceInvalid;  // checks before writing
extern const char* const SMaxDepositInvalid;
extern const char* const SMaxQuantInvalid;

class TFmLimits : public TSettingsWindow {
    Q_OBJECT
public:
    explicit TFmLimits(QWidget* owner);
    ~TFmLimits() override;

    void SetData(const LimitsRecord& limits, const _VostrelDept* depts);

    QVector<DeptEntry> FDepts;
    // The limits the controls were filled with.
    LimitsRecord FLimits{};

    platform::SpinEdit* uiMaxDept = nullptr;
    QComboBox* uiDefDept = nullptr;
    platform::CalcEdit* uiMaxPrice = nullptr;
    platform::CalcEdit* uiMaxDeposit = nullptr;
    platform::CalcEdit* uiMaxQuant = nullptr;
    QCheckBox* uiAutoIncass = nullptr;
    QCheckBox* uiEditPrice = nullptr;
    QLabel* uiMaxValidPrice = nullptr;
    QLabel* uiMaxValidDepo = nullptr;
    QLabel* uiMaxValidQuant = nullptr;
    QPushButton* uiLoad = nullptr;
    QPushButton* uiSave = nullptr;
    QPushButton* uiClose = nullptr;

    // The record the controls stand for, as a save would write it.
    LimitsRecord ComposeLimits() const;

public slots:
    void uiLoadClick();
    void uiSaveClick();
    void uiMaxDeptPropertiesChange();
    void uiMaxPricePropertiesValidate(double value, QString& errorText, bool& error);
    void uiMaxDepositPropertiesValidate(double value, QString& errorText, bool& error);
    void uiMaxQuantPropertiesValidate(double value, QString& errorText, bool& error);

private:
    void FormCreate();
    void FillControls(const LimitsRecord& limits, const _VostrelDept* depts);
    void LoadFromDevice();
    bool CheckValues();
    void SaveToDevice();
};
