#pragma once
// A page of the check wizard "Проверка": its header, its one message channel
// and the page protocol every page follows.
//
// Adding a page: derive it from TValidationPage in its own unit
// (fValidationCompany.cpp, ...), give the base its title, subtitle colour and
// whether Next starts enabled, build its controls into Body(), and do its work
// in EnterPage() (once, when the wizard first shows it) and in the handler of
// its WriteButton(). The base carries the page protocol: Connected() for the
// open and the firmware gate, Loaded()/Written() for the outcome, every
// message in the page's own subtitle; Next is the page's isComplete().
// TFmValidation (fValidation.h) creates the page through its factory function
// (NewCompanyPage, ...), one line each, in page order; the factory lives in
// the page's unit.
#include <QColor>
#include <QString>
#include <QWizardPage>

class DeviceAction;
class QLabel;
class QPushButton;
class TFmValidation;

// ---- messages of the wizard's pages ----------------------------------------

extern const char* const SWriteError;         // "Ошибка записи %d"
extern const char* const SReadError;          // "Ошибка чтения %d"
extern const char* const SDeviceAccessError;  // "Ошибка обращения к аппарату %d:%d"

// The colours of the page subtitles.
inline QColor SubtitleBlue() { return QColor(0, 0, 255); }
inline QColor SubtitleRed() { return QColor(255, 0, 0); }

// A label's text colour, as the page headers and notes set it.
void SetTextColor(QWidget* widget, const QColor& color);

// ---- a page of the wizard ----------------------------------------------------

// Header with the title and a coloured subtitle (the page's only message
// channel), a body for the page's controls, and the page protocol.
class TValidationPage : public QWizardPage {
    Q_OBJECT
public:
    TValidationPage(TFmValidation* wizard, const QString& title, const QColor& subtitleColor, bool nextEnabled);

    TFmValidation* Wizard() const { return wizard; }
    QString Title() const;
    QString Subtitle() const;
    void SetSubtitle(const QString& text);
    QColor SubtitleColor() const { return subtitleColor; }
    void SetSubtitleColor(const QColor& color);

    // Next, or Finish on the last page.
    void EnableNext(bool enabled);
    // The focus goes to Next, or Finish on the last page, when it is shown
    // and enabled: once its work is done the page's own button hides, and
    // Enter then goes on.
    void FocusNext();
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
    bool entered = false;
};
