#pragma once
// "Тексты": the organisation's INN, name and address and the receipt header
// and footer, each multi-line text in a fixed number of single-line editors.
// The main window reads the texts and hands them over; the window can read
// them again and writes them back, each time over a connection of its own.
// It checks no text: the terminal's limits come back as the library's codes.
#include <QByteArray>
#include <QVector>

#include "qz_vostrel.h"
#include "settings/fSettingsWindow.h"

class QLineEdit;
class QPushButton;

constexpr int OrgInnMaxLength = 12;
constexpr int OrgNameLineCount = 5;
constexpr int OrgAddrLineCount = 5;
constexpr int ReceiptLineCount = 6;
// The width of a receipt line.
constexpr int ReceiptLineLength = 22;
// The receipt header and footer are one raw block each.
constexpr int ReceiptBlockSize = 256;

// The five texts as the terminal keeps them (8-bit, lines joined by LF).
struct OrgTexts {
    QByteArray inn;
    QByteArray name;
    QByteArray address;
    QByteArray header;
    QByteArray footer;
};

// Reads the organisation record, then the header, then the footer, each only
// after the one before succeeded. Returns 0, or the failing call's code with
// texts untouched.
int ReadOrgTexts(DeviceHandle h, OrgTexts& texts);

// A zero-filled block image with the text from byte 0; false when the text
// does not fit the block (nothing is cut).
bool ComposeReceiptBlock(const QByteArray& text, char (&block)[ReceiptBlockSize]);

// Writes the organisation record, then the header, then the footer, stopping
// at the first failure. Returns 0 or that failure's code. A header or footer
// too long for its block gives ERR_RANGE before anything is sent.
int WriteOrgTexts(DeviceHandle h, const OrgTexts& texts);

class TFmText : public TSettingsWindow {
    Q_OBJECT
public:
    explicit TFmText(QWidget* owner);
    ~TFmText() override;

    // The five 8-bit texts into the editors.
    void FillControls(const QByteArray& inn, const QByteArray& name, const QByteArray& address,
                      const QByteArray& header, const QByteArray& footer);
    // What the editors hold, composed as a save writes it.
    OrgTexts ComposeTexts() const;

    QLineEdit* uiOrgInn = nullptr;
    QVector<QLineEdit*> uiOrgName;  // uiOrgName1 .. uiOrgName5
    QVector<QLineEdit*> uiOrgAddr;  // uiOrgAddr1 .. uiOrgAddr5
    QVector<QLineEdit*> uiHeader;   // uiHeader1 .. uiHeader6
    QVector<QLineEdit*> uiFooter;   // uiFooter1 .. uiFooter6
    QPushButton* uiClearNameBtn = nullptr;
    QPushButton* uiClearAddrBtn = nullptr;
    QPushButton* uiClearHeaderBtn = nullptr;
    QPushButton* uiClearFooterBtn = nullptr;
    QPushButton* uiImportBtn = nullptr;
    QPushButton* uiExportBtn = nullptr;

public slots:
    void uiImportBtnClick();
    void uiExportBtnClick();
    void uiClearNameBtnClick();
    void uiClearAddrBtnClick();
    void uiClearHeaderBtnClick();
    void uiClearFooterBtnClick();

private:
    void LoadFromDevice();
    void SaveToDevice();
};
