#pragma once
// Page 9 of the check wizard, "Регистрационная информация": the terminal's 16
// registration records; one of them is corrected in the registration record
// editor and written back as the first record with the other fifteen empty.
#include <QDateTime>
#include <QString>

#include <functional>

#include "Vostrel_types.h"
#include "wizard/fRegEdit.h"
#include "wizard/fValidation.h"

class MemDataSet;
class QPushButton;
namespace platform {
class GridView;
}

constexpr int FiscalRecordCount = 16;

// The admissible registration moments, both inclusive.
QDateTime RegistrationMinDate();  // 01.09.2016 00:00
QDateTime RegistrationMaxDate();  // 01.09.2021 00:00

// "Регистрация", "<Пусто>" or "Неизв." for a record type.
QString RecordTypeText(int opcode);

class TValidationRegisterPage : public TValidationPage {
    Q_OBJECT
public:
    explicit TValidationRegisterPage(TFmValidation* wizard);
    void EnterPage() override { uiRegisterPageEnterPage(); }
    void ExitPage() override { uiRegisterPageExitPage(); }

    void uiRegisterPageEnterPage();
    void uiRegisterPageExitPage();
    void uiCorrectBtnClick();

    // The record of a row as the editor gets it.
    FiscalEntry RowRecord(int row) const;
    bool RegActive() const { return FRegActive; }

    // Shows the editor modally and returns its result; tests put their own
    // hand on the editor here.
    std::function<int(TFmRegEdit&)> FRunEditor = [](TFmRegEdit& editor) { return editor.exec(); };
    // How long the terminal is given to take the new records before they are
    // read back, in milliseconds.
    int FSettleMs = 5000;

    MemDataSet* memReg = nullptr;
    platform::GridView* uiRegisterView = nullptr;
    QPushButton* uiCorrectBtn = nullptr;

private:
    void FillRows(const _VostrelFiscal* records);

    bool FRegActive = false;
};
