/*
 * Loads the receipt header and footer from the terminal into two columns of five line edits and
 * writes them back as fixed-size blocks. On entry each text is read, trimmed, split into lines and
 * converted from ANSI; saving runs the same path in reverse through AnsiLines, JoinLines and
 * ReceiptTextBlock. The clear buttons change only the fields, so the terminal keeps its texts
 * until a save. Next opens once both blocks are written.
 */
#include "wizard/fValidationText.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstring>

#include "actions/uDeviceAction.h"
#include "core/Codepage.h"
#include "core/uLines.h"
#include "core/uTr.h"
#include "platform/TypedLength.h"
#include "wizard/fValidationCompany.h"

namespace {

// Five full lines come to 110 characters, which leaves ample room for line breaks in the 256-byte
// block.
constexpr int ReceiptLineLength = 22;

// The array must hold five edits. An empty edit still adds an empty line, so the lines below it
// keep their places in the list.
QList<QByteArray> AnsiLines(QLineEdit* const* edits) {
    QList<QByteArray> lines;
    for (int i = 0; i < 5; ++i) lines.append(platform::ToAnsi(edits[i]->text()));
    return lines;
}

}  // namespace

QByteArray ReceiptTextBlock(const QByteArray& text) {
    QByteArray block(ReceiptTextBlockSize, '\0');
    // A 10-byte text leaves 246 zeros after it; one of 300 bytes loses its last 44, and the block
    // then has no closing zero.
    std::memcpy(block.data(), text.constData(),
                static_cast<size_t>(std::min<qsizetype>(text.size(), ReceiptTextBlockSize)));
    return block;
}

TValidationTextPage::TValidationTextPage(TFmValidation* wizard)
    : TValidationPage(wizard, Tr("Тексты"), SubtitleRed(), false) {
    QWidget* body = Body();
    auto* grid = new QGridLayout;
    grid->setVerticalSpacing(2);
    grid->setHorizontalSpacing(16);
    grid->addWidget(new QLabel(Tr("Заголовок чека:"), body), 0, 0);
    grid->addWidget(new QLabel(Tr("Подвал чека:"), body), 0, 1);
    // Grid row 0 holds the captions, so line i goes to row i + 1, and the clear buttons follow in
    // row 6.
    for (int i = 0; i < 5; ++i) {
        uiHeader[i] = new QLineEdit(body);
        uiHeader[i]->setObjectName(QStringLiteral("uiHeader%1").arg(i + 1));
        uiFooter[i] = new QLineEdit(body);
        uiFooter[i]->setObjectName(QStringLiteral("uiFooter%1").arg(i + 1));
        platform::LimitTypedLength(uiHeader[i], ReceiptLineLength);
        platform::LimitTypedLength(uiFooter[i], ReceiptLineLength);
        grid->addWidget(uiHeader[i], i + 1, 0);
        grid->addWidget(uiFooter[i], i + 1, 1);
    }
    uiHeader6 = new QLineEdit(body);
    uiFooter6 = new QLineEdit(body);
    uiHeader6->hide();
    uiFooter6->hide();
    uiClearHeaderBtn = new QPushButton(Tr("Очистить"), body);
    uiClearFooterBtn = new QPushButton(Tr("Очистить"), body);
    grid->addWidget(uiClearHeaderBtn, 6, 0, Qt::AlignLeft);
    grid->addWidget(uiClearFooterBtn, 6, 1, Qt::AlignLeft);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);

    uiTextSaveBtn = WriteButton();
    connect(uiClearHeaderBtn, &QPushButton::clicked, this, &TValidationTextPage::uiClearHeaderBtnClick);
    connect(uiClearFooterBtn, &QPushButton::clicked, this, &TValidationTextPage::uiClearFooterBtnClick);
    connect(uiTextSaveBtn, &QPushButton::clicked, this, &TValidationTextPage::uiTextSaveBtnClick);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(uiTextSaveBtn);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(12, 8, 12, 4);
    layout->addLayout(grid);
    layout->addStretch(1);
    layout->addLayout(bottom);
}

void TValidationTextPage::uiTextPageEnterPage() {
    QByteArray header;
    QByteArray footer;
    {
        // The inner block ends the DeviceAction before the fields are filled. Both texts are read
        // first, so a failure of either read leaves all the fields untouched.
        DeviceAction device(this);
        if (!Connected(device)) return;
        // One byte more than the block, so the text always ends.
        char buffer[ReceiptTextBlockSize + 1] = {};
        if (!Loaded(qz_vostrel_read_header(device.Handle(), buffer))) return;
        header = TrimAnsi(QByteArray(buffer));
        // Clears the header's bytes, which could otherwise trail behind a shorter footer.
        std::memset(buffer, 0, sizeof buffer);
        if (!Loaded(qz_vostrel_read_footer(device.Handle(), buffer))) return;
        footer = TrimAnsi(QByteArray(buffer));
    }
    // The loop takes five lines from each list with at(), so SplitLines has to return that many
    // even for a short or empty text.
    const QList<QByteArray> headerLines = SplitLines(header, 5);
    const QList<QByteArray> footerLines = SplitLines(footer, 5);
    for (int i = 0; i < 5; ++i) {
        platform::SetLimitedText(uiHeader[i], platform::FromAnsi(headerLines.at(i)));
        platform::SetLimitedText(uiFooter[i], platform::FromAnsi(footerLines.at(i)));
    }
}

void TValidationTextPage::uiClearHeaderBtnClick() {
    for (QLineEdit* e : uiHeader) e->clear();
}

void TValidationTextPage::uiClearFooterBtnClick() {
    for (QLineEdit* e : uiFooter) e->clear();
}

void TValidationTextPage::uiTextSaveBtnClick() {
    SetSubtitle(QString());
    // Both blocks are built before the terminal is opened.
    const QByteArray header = ReceiptTextBlock(JoinLines(AnsiLines(uiHeader)));
    const QByteArray footer = ReceiptTextBlock(JoinLines(AnsiLines(uiFooter)));
    DeviceAction device(this);
    if (!Connected(device)) return;
    // Only WriteOk here: Written would enable Next and hide the button before the footer is sent.
    // If the footer then fails, the header is already written, and another click sends both again.
    if (!WriteOk(qz_vostrel_write_header(device.Handle(), header.constData()))) return;
    Written(qz_vostrel_write_footer(device.Handle(), footer.constData()));
}

TValidationPage* NewTextPage(TFmValidation* wizard) { return new TValidationTextPage(wizard); }
