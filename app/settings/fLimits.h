#pragma once
// "Ограничения": number of departments, default department, the money and
// quantity limits and two switches of the terminal's system block. The main
// window reads the terminal and hands the records over; the window writes
// through a connection of its own.
#include <QLineEdit>
#include <QString>
#include <QVector>

#include <cstdint>

#include "Vostrel_types.h"
#include "core/uLimits.h"
#include "device/uDeptRecords.h"
#include "settings/fSettingsWindow.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;

extern const char* const SDefDeptChanged;   // "Отдел по умолчанию изменен!"
extern const char* const SMaxPriceRefused;  // entry checks of the three edits
extern const char* const SMaxDepositRefused;
extern const char* const SMaxQuantRefused;
extern const char* const SMaxPriceInvalid;  // checks before writing
extern const char* const SMaxDepositInvalid;
extern const char* const SMaxQuantInvalid;

// A decimal edit that keeps its value as set until the user types, so an
// unchanged value goes back exactly as it came. A typed value is checked by
// Validate when the edit is left; a refused one shows its error text and the
// edit returns to the value it held.
class TCalcEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TCalcEdit(QWidget* parent = nullptr);
    double Value() const { return FValue; }
    // True once the user has entered a value since the last SetValue.
    bool Entered() const { return FEntered; }
    void SetValue(double value);
    // Takes over typed text (when there is any); false when it was refused.
    bool PostEditValue();
    // Text of a value as the edit shows it: 15 significant digits in plain
    // decimal notation, the user's locale.
    static QString FormatValue(double value);
    // Typed text as a number; NaN when it is none.
    static double ParseValue(const QString& text);

signals:
    void Validate(double value, QString& errorText, bool& error);

private:
    double FValue = 0.0;
    bool FEntered = false;
    bool FPosting = false;
};

class TFmLimits : public TSettingsWindow {
    Q_OBJECT
public:
    explicit TFmLimits(QWidget* owner);
    ~TFmLimits() override;

    void SetData(const LimitsRecord& limits, const _VostrelDept* depts);

    QVector<DeptEntry> FDepts;
    // The limits the controls were filled with.
    LimitsRecord FLimits{};

    QSpinBox* uiMaxDept = nullptr;
    QComboBox* uiDefDept = nullptr;
    TCalcEdit* uiMaxPrice = nullptr;
    TCalcEdit* uiMaxDeposit = nullptr;
    TCalcEdit* uiMaxQuant = nullptr;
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
