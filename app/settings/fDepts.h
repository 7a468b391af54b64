#pragma once
// "Отделы": renames the terminal's departments and gives each one of the
// terminal's taxes. The taxation system is shown but not edited. The window
// reads the terminal itself; every device action is one connection of its own.
#include <QByteArray>
#include <QString>
#include <QVector>

#include <cstdint>

#include "Vostrel_types.h"
#include "device/uDeptRecords.h"
#include "settings/fSettingsWindow.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

extern const char* const SDeptNameEmpty;  // "Имя не может быть пустым"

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
