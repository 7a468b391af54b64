#pragma once
// Page 7 of the check wizard, "Тексты": the receipt header and footer, five
// lines each, re-read and written back.
#include <QByteArray>

#include "wizard/fValidation.h"

class QLineEdit;
class QPushButton;

constexpr int ReceiptTextBlockSize = 256;

// A joined text as the 256-byte block the terminal keeps: zero-filled, and
// cut at the block's end when longer (the block has no room for more).
QByteArray ReceiptTextBlock(const QByteArray& text);

class TValidationTextPage : public TValidationPage {
    Q_OBJECT
public:
    explicit TValidationTextPage(TFmValidation* wizard);
    void EnterPage() override { uiTextPageEnterPage(); }

    void uiTextPageEnterPage();
    void uiClearHeaderBtnClick();
    void uiClearFooterBtnClick();
    void uiTextSaveBtnClick();

    QLineEdit* uiHeader[5] = {};
    QLineEdit* uiFooter[5] = {};
    // Kept for the layout's sake; no handler fills, clears or writes them.
    QLineEdit* uiHeader6 = nullptr;
    QLineEdit* uiFooter6 = nullptr;
    QPushButton* uiClearHeaderBtn = nullptr;
    QPushButton* uiClearFooterBtn = nullptr;
    QPushButton* uiTextSaveBtn = nullptr;
};
