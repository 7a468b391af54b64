#pragma once
// The check wizard "Проверка" and the line functions and validators it shares
// with the texts window.
//
// Adding a page: derive it from TValidationPage in its own unit
// (fValidationCompany.cpp, ...), give the base its title, subtitle colour and
// whether Next starts enabled, build its controls into Body(), and do its work
// in EnterPage() (once, when the wizard first shows it) and in the handler of
// its WriteButton(). The base carries the page protocol: Connected() for the
// open and the firmware gate, Loaded()/Written() for the outcome, every
// message in the page's own subtitle; Next is the page's isComplete().
// TFmValidation creates the page through its factory function below
// (NewCompanyPage, ...), one line each, in page order; the factory lives in
// the page's unit.
#include <QByteArray>
#include <QColor>
#include <QList>
#include <QString>
#include <QWizard>
#include <QWizardPage>

#include "Vostrel_types.h"

class DeviceAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class TFmValidation;

// ---- line functions (8-bit texts, lines separated by one LF) --------------

// Cuts text into n lines at each LF; a CR stays part of its line. Missing
// lines are empty, whatever follows the n-th line is dropped.
void SplitLines(const QByteArray& text, QByteArray* lines, int n);
QList<QByteArray> SplitLines(const QByteArray& text, int n);
// Lines up to the last one that is not blank, each without its trailing
// characters up to code 32, joined by LF; all blank gives the empty text.
QByteArray JoinLines(const QByteArray* lines, int n);
QByteArray JoinLines(const QList<QByteArray>& lines);

// The text without the characters up to code 32 at both ends.
QByteArray TrimAnsi(const QByteArray& text);

// ---- validators (texts in Windows-1251, not trimmed) ---------------------

// What the classic inet_addr accepts, except its failure value
// 255.255.255.255; 0.0.0.0 passes.
bool IsValidIp(const QByteArray& text);
bool IsValidFactoryNumber(const QByteArray& text);          // 1..12 digits
bool IsValidDeptCount(int n);                               // 1..16
bool IsValidDefaultDept(int value, int count);              // 1..count
bool IsValidLimit(double maximum, double value);            // 0 < value <= maximum
bool IsValidInn(const QByteArray& text);                    // 10 or 12 digits
bool IsLengthInRange(const QByteArray& text, int min, int max);
bool IsValidEan13(const QByteArray& text);
bool IsValidTaxId(int id);                                  // 1..6
bool IsValidTaxCode(int code);                              // 1, 2, 4, 8, 16 or 32

// ---- firmware gate -------------------------------------------------------

extern const char* const SBadFirmwareVersion;   // "Некорректная версия ПО: %u.%u.%u"
// Type >= 2, model >= 51 and build >= 26, each part on its own. When refused
// and message is given, it receives SBadFirmwareVersion with type, model, build.
bool FirmwareVersionGate(PackedVersion version, QString* message = nullptr);

// ---- messages of the wizard's pages ----------------------------------------

extern const char* const SWriteError;          // "Ошибка записи %d"
extern const char* const SReadError;           // "Ошибка чтения %d"
extern const char* const SDeviceAccessError;   // "Ошибка обращения к аппарату %d:%d"

// The colours of the page subtitles.
inline QColor SubtitleBlue() { return QColor(0, 0, 255); }
inline QColor SubtitleRed() { return QColor(255, 0, 0); }

// ---- a page of the wizard ----------------------------------------------------

// Header with the title and a coloured subtitle (the page's only message
// channel), a body for the page's controls, and the page protocol.
class TValidationPage : public QWizardPage {
    Q_OBJECT
public:
    TValidationPage(TFmValidation* wizard, const QString& title, const QColor& subtitleColor,
                    bool nextEnabled);

    TFmValidation* Wizard() const { return wizard; }
    QString Title() const;
    QString Subtitle() const;
    void SetSubtitle(const QString& text);
    QColor SubtitleColor() const { return subtitleColor; }
    void SetSubtitleColor(const QColor& color);

    // Next, or Finish on the last page.
    void EnableNext(bool enabled);
    bool NextEnabled() const { return nextEnabled; }
    bool isComplete() const override { return nextEnabled; }

    // Where the page puts its controls.
    QWidget* Body() const { return body; }
    // The page's "Записать в аппарат" button, made on first use inside Body();
    // the page places it in its layout and connects its click.
    QPushButton* WriteButton();
    bool WriteButtonShown() const;

    // The page protocol; each failure writes its message into the subtitle
    // and disables Next.
    // The open's outcome (SConnectError), then the firmware gate on the
    // version asked now (SBadFirmwareVersion). True: go on.
    bool Connected(const DeviceAction& device);
    bool PassesFirmwareGate(const DeviceAction& device);
    // A read's outcome: a non-zero code shows SReadError. True when code is 0.
    bool Loaded(int code);
    // A write's outcome: a non-zero code shows SWriteError. True when code is 0.
    bool WriteOk(int code);
    // The page's writes all succeeded: Next enabled, the write button hidden
    // for good, so the page is written once.
    void WriteDone();
    // WriteOk, then WriteDone on success: for a page with one write.
    bool Written(int code);

    // Runs once, when the wizard first shows the page.
    virtual void EnterPage() {}
    // Runs when the page is left with Next or Finish.
    virtual void ExitPage() {}

protected:
    void initializePage() override;
    bool validatePage() override;

private:
    TFmValidation* wizard;
    QLabel* titleLabel = nullptr;
    QLabel* subtitleLabel = nullptr;
    QWidget* body = nullptr;
    QPushButton* writeButton = nullptr;
    QColor subtitleColor;
    bool nextEnabled;
};

// Page 1: checks that the terminal answers.
class TValidationWelcomePage : public TValidationPage {
    Q_OBJECT
public:
    explicit TValidationWelcomePage(TFmValidation* wizard);
    void EnterPage() override { uiWelcomePageEnterPage(); }
    void uiWelcomePageEnterPage();

    QLabel* uiCompatVersionLab = nullptr;
};

// Page 2: writes the standard memory map.
class TValidationSystemPage : public TValidationPage {
    Q_OBJECT
public:
    explicit TValidationSystemPage(TFmValidation* wizard);
    void EnterPage() override { uiSystemPageEnterPage(); }
    void uiSystemPageEnterPage();
};

// Page 3: the system settings block, rewritten whole.
class TValidationCommonPage : public TValidationPage {
    Q_OBJECT
public:
    explicit TValidationCommonPage(TFmValidation* wizard);
    void EnterPage() override { uiCommonPageEnterPage(); }
    void uiCommonPageEnterPage();
    void uiCommonSaveBtnClick();

    // Shows a raw system settings block in the controls.
    void FillControls(const uint8_t* block);

    QLineEdit* uiFactoryNumEdit = nullptr;
    QLineEdit* uiAddr = nullptr;
    QLineEdit* uiMask = nullptr;
    QLineEdit* uiGate = nullptr;
    QLineEdit* uiDNS = nullptr;
    QSpinBox* uiMaxDept = nullptr;
    QSpinBox* uiDefDept = nullptr;
    QLineEdit* uiMaxPrice = nullptr;
    QLineEdit* uiMaxDeposit = nullptr;
    QLineEdit* uiMaxQuant = nullptr;
    QCheckBox* uiAutoIncass = nullptr;
    QPushButton* uiCommonSaveBtn = nullptr;
};

// The value of a calculator edit: its number, 0 when empty or not a number.
double CalcEditValue(const QLineEdit* edit);

// Pages 4 to 9, each made in its own unit.
TValidationPage* NewCompanyPage(TFmValidation* wizard);    // fValidationCompany.cpp
TValidationPage* NewUsersPage(TFmValidation* wizard);      // fValidationUsers.cpp
TValidationPage* NewDeptsPage(TFmValidation* wizard);      // fValidationDepts.cpp
TValidationPage* NewTextPage(TFmValidation* wizard);       // fValidationText.cpp
TValidationPage* NewOfdPage(TFmValidation* wizard);        // fValidationOfd.cpp
TValidationPage* NewRegisterPage(TFmValidation* wizard);   // fValidationRegister.cpp

// ---- the wizard --------------------------------------------------------------

// Nine pages, forward only: Back shows (disabled) on the welcome page alone;
// a page's Next is enabled by the page itself. Created modal over the main
// window; the welcome page's check runs while it is being created.
class TFmValidation : public QWizard {
    Q_OBJECT
public:
    explicit TFmValidation(QWidget* owner = nullptr);
    ~TFmValidation() override;

    TValidationPage* CurrentPage() const;

    // The factory number of the common page's last successful write (8-bit).
    const QByteArray& FactoryNumber() const { return FFactoryNumber; }
    void SetFactoryNumber(const QByteArray& number) { FFactoryNumber = number; }

    TValidationWelcomePage* uiWelcomePage = nullptr;
    TValidationSystemPage* uiSystemPage = nullptr;
    TValidationCommonPage* uiCommonPage = nullptr;
    TValidationPage* uiCompanyPage = nullptr;
    TValidationPage* uiUsersPage = nullptr;
    TValidationPage* uiDeptsPage = nullptr;
    TValidationPage* uiTextPage = nullptr;
    TValidationPage* uiOfdPage = nullptr;
    TValidationPage* uiRegisterPage = nullptr;

private:
    void ShowButtonsOf(int id);

    QByteArray FFactoryNumber;
};
