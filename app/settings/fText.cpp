/*
 * Moves five texts between the terminal and groups of line editors. On a load ReadOrgTexts gathers
 * all five before FillControls splits each multi-line text over its editors; on a save
 * ComposeTexts joins the editors again and WriteOrgTexts sends the result. The organisation record
 * travels as pointers to text buffers, while header and footer are raw blocks of fixed size, so
 * the two kinds need different care with length and terminator. The clear buttons empty editors
 * only; the terminal changes on a save.
 */
#include "settings/fText.h"

#include <QFont>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstring>
#include <vector>

#include "core/Codepage.h"
#include "core/uLines.h"
#include "core/uTr.h"
#include "device/uVostrelWrappers.h"
#include "platform/LinePaste.h"
#include "platform/TypedLength.h"

namespace {

// A text the library copied into a zero-filled buffer without a terminator.
QByteArray BufferText(const char* buffer, int size) {
    // The search for the zero stops at size, so a completely filled buffer gives size bytes and
    // nothing beyond it is read.
    return QByteArray(buffer, static_cast<int>(qstrnlen(buffer, static_cast<size_t>(size))));
}

void FillLines(const QVector<QLineEdit*>& edits, const QByteArray& text) {
    // SplitLines is told the number of editors, and its result must hold at least that many lines,
    // since lines[k] is read for each editor.
    const QList<QByteArray> lines = SplitLines(text, static_cast<int>(edits.size()));
    for (int k = 0; k < edits.size(); ++k) platform::SetLimitedText(edits[k], platform::FromAnsi(lines[k]));
}

QByteArray JoinEdits(const QVector<QLineEdit*>& edits) {
    QList<QByteArray> lines;
    // Empty editors go into the list as well, so each line keeps the position of its editor.
    for (QLineEdit* e : edits) lines.append(platform::ToAnsi(e->text()));
    return JoinLines(lines);
}

void ClearLines(const QVector<QLineEdit*>& edits) {
    for (QLineEdit* e : edits) e->clear();
}

}  // namespace

int ReadOrgTexts(DeviceHandle h, OrgTexts& texts) {
    std::vector<char> inn(RecordStringBufferSize, 0);
    std::vector<char> name(RecordStringBufferSize, 0);
    std::vector<char> address(RecordStringBufferSize, 0);
    // The record only points into the three vectors, so they must stay alive and keep their size
    // until the texts are copied below.
    OrgInfoRecord org{inn.data(), name.data(), address.data()};
    int r = qz_vostrel_read_orginfo(h, &org);
    if (r != 0) return r;
    // One byte more than the block, so a block without a zero still ends.
    char header[ReceiptBlockSize + 1] = {};
    r = qz_vostrel_read_header(h, header);
    if (r != 0) return r;
    char footer[ReceiptBlockSize + 1] = {};
    r = qz_vostrel_read_footer(h, footer);
    if (r != 0) return r;
    // Nothing is stored before this point, which is how a failing read leaves the caller's texts
    // untouched.
    texts.inn = BufferText(inn.data(), RecordStringBufferSize);
    texts.name = BufferText(name.data(), RecordStringBufferSize);
    texts.address = BufferText(address.data(), RecordStringBufferSize);
    texts.header = BufferText(header, ReceiptBlockSize);
    texts.footer = BufferText(footer, ReceiptBlockSize);
    return 0;
}

bool ComposeReceiptBlock(const QByteArray& text, char (&block)[ReceiptBlockSize]) {
    // block is a reference to an array, so sizeof gives 256 and not the size of a pointer.
    // Clearing all of it keeps leftover stack bytes from following a short text to the terminal.
    std::memset(block, 0, sizeof block);
    // A text of exactly 256 bytes fits, as the block needs no terminator; 257 fails. Six lines of
    // 22 characters joined by five LFs take 137 bytes.
    if (text.size() > ReceiptBlockSize) return false;
    std::memcpy(block, text.constData(), static_cast<size_t>(text.size()));
    return true;
}

int WriteOrgTexts(DeviceHandle h, const OrgTexts& texts) {
    // Both blocks are checked first, so a text too long for its block leaves
    // the terminal as it was.
    char header[ReceiptBlockSize];
    char footer[ReceiptBlockSize];
    if (!ComposeReceiptBlock(texts.header, header) || !ComposeReceiptBlock(texts.footer, footer)) return ERR_RANGE;
    // QByteArray keeps a terminator after its bytes; the library only reads them.
    const OrgInfoRecord org{const_cast<char*>(texts.inn.constData()), const_cast<char*>(texts.name.constData()),
                            const_cast<char*>(texts.address.constData())};
    // These are three separate calls: when one fails, what the earlier ones wrote is not undone.
    int r = qz_vostrel_write_orginfo(h, &org);
    if (r != 0) return r;
    r = qz_vostrel_write_header(h, header);
    if (r != 0) return r;
    return qz_vostrel_write_footer(h, footer);
}

// ---- window -------------------------------------------------------------------

TFmText::TFmText(QWidget* owner) : TSettingsWindow(owner) {
    setWindowTitle(Tr("Тексты"));

    // Receipt lines in a fixed-width font, as the printer sets them.
    QFont mono(QStringLiteral("Lucida Console"));
    mono.setStyleHint(QFont::Monospace);
    mono.setFixedPitch(true);
    // Room for 23 letters W, one more than a line holds, plus 12 pixels. It is measured in mono,
    // so the font must be set up first.
    const int lineWidth = QFontMetrics(mono).horizontalAdvance(QString(ReceiptLineLength + 1, QLatin1Char('W'))) + 12;

    // Captures mono and lineWidth by reference, so it can be used only within the constructor.
    auto makeLines = [&](int count) {
        QVector<QLineEdit*> edits;
        for (int k = 0; k < count; ++k) {
            auto* e = new QLineEdit;
            e->setFont(mono);
            e->setFixedWidth(lineWidth);
            platform::LimitTypedLength(e, ReceiptLineLength);
            edits.append(e);
        }
        return edits;
    };

    uiOrgInn = new QLineEdit;
    uiOrgInn->setFixedWidth(lineWidth);
    platform::LimitTypedLength(uiOrgInn, OrgInnMaxLength);
    platform::PasteWithoutBlanksAround(uiOrgInn);
    uiOrgName = makeLines(OrgNameLineCount);
    uiOrgAddr = makeLines(OrgAddrLineCount);
    uiHeader = makeLines(ReceiptLineCount);
    uiFooter = makeLines(ReceiptLineCount);
    uiClearNameBtn = new QPushButton(Tr("Очистить"));
    uiClearAddrBtn = new QPushButton(Tr("Очистить"));
    uiClearHeaderBtn = new QPushButton(Tr("Очистить"));
    uiClearFooterBtn = new QPushButton(Tr("Очистить"));
    uiImportBtn = new QPushButton(Tr("Загрузить"));
    uiExportBtn = new QPushButton(Tr("Выгрузить"));

    // Enter in a line presses no button (the first one would clear the name).
    for (QPushButton* b :
         {uiClearNameBtn, uiClearAddrBtn, uiClearHeaderBtn, uiClearFooterBtn, uiImportBtn, uiExportBtn})
        b->setAutoDefault(false);

    // The label arrives untranslated and goes through Tr here; a null clear button, as for the
    // INN, leaves out the button row.
    auto group = [](QVBoxLayout* column, const char* label, const QVector<QLineEdit*>& edits, QPushButton* clear) {
        column->addWidget(new QLabel(Tr(label)));
        for (QLineEdit* e : edits) column->addWidget(e);
        if (clear) {
            auto* row = new QHBoxLayout;
            row->addStretch(1);
            row->addWidget(clear);
            column->addLayout(row);
        }
        column->addSpacing(6);
    };

    auto* left = new QVBoxLayout;
    group(left, "ИНН предприятия (только для ЕНВД):", {uiOrgInn}, nullptr);
    group(left, "Наименование предприятия:", uiOrgName, uiClearNameBtn);
    group(left, "Адрес предприятия:", uiOrgAddr, uiClearAddrBtn);
    left->addStretch(1);
    auto* right = new QVBoxLayout;
    group(right, "Заголовок чека:", uiHeader, uiClearHeaderBtn);
    group(right, "Подвал чека:", uiFooter, uiClearFooterBtn);
    right->addStretch(1);

    auto* columns = new QHBoxLayout;
    columns->addLayout(left);
    columns->addSpacing(16);
    columns->addLayout(right);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(uiImportBtn);
    bottom->addWidget(uiExportBtn);
    bottom->addStretch(1);

    // The widgets above were made without a parent; adding their layouts to this one makes them
    // children of the dialog, which then deletes them.
    auto* top = new QVBoxLayout(this);
    top->addLayout(columns, 1);
    top->addLayout(bottom);
    // The dialog takes the size its layout asks for and cannot be resized by the user.
    top->setSizeConstraint(QLayout::SetFixedSize);

    connect(uiImportBtn, &QPushButton::clicked, this, &TFmText::uiImportBtnClick);
    connect(uiExportBtn, &QPushButton::clicked, this, &TFmText::uiExportBtnClick);
    connect(uiClearNameBtn, &QPushButton::clicked, this, &TFmText::uiClearNameBtnClick);
    connect(uiClearAddrBtn, &QPushButton::clicked, this, &TFmText::uiClearAddrBtnClick);
    connect(uiClearHeaderBtn, &QPushButton::clicked, this, &TFmText::uiClearHeaderBtnClick);
    connect(uiClearFooterBtn, &QPushButton::clicked, this, &TFmText::uiClearFooterBtnClick);
}

TFmText::~TFmText() = default;

void TFmText::uiImportBtnClick() { LoadFromDevice(); }
void TFmText::uiExportBtnClick() { SaveToDevice(); }
void TFmText::uiClearNameBtnClick() { ClearLines(uiOrgName); }
void TFmText::uiClearAddrBtnClick() { ClearLines(uiOrgAddr); }
void TFmText::uiClearHeaderBtnClick() { ClearLines(uiHeader); }
void TFmText::uiClearFooterBtnClick() { ClearLines(uiFooter); }

void TFmText::FillControls(const QByteArray& inn, const QByteArray& name, const QByteArray& address,
                           const QByteArray& header, const QByteArray& footer) {
    platform::SetLimitedText(uiOrgInn, platform::FromAnsi(inn));
    FillLines(uiOrgName, name);
    FillLines(uiOrgAddr, address);
    FillLines(uiHeader, header);
    FillLines(uiFooter, footer);
}

OrgTexts TFmText::ComposeTexts() const {
    OrgTexts t;
    // Only the INN is trimmed. The other texts keep the blanks at both ends of each line, so
    // spacing typed there is sent.
    t.inn = TrimAnsi(platform::ToAnsi(uiOrgInn->text()));
    t.name = JoinEdits(uiOrgName);
    t.address = JoinEdits(uiOrgAddr);
    t.header = JoinEdits(uiHeader);
    t.footer = JoinEdits(uiFooter);
    return t;
}

void TFmText::LoadFromDevice() {
    OrgTexts texts;
    // texts holds all five or none, so the editors are refilled completely or, after a failure,
    // not at all.
    if (ReadFromDevice([&](DeviceHandle h) { return ReadOrgTexts(h, texts); }))
        FillControls(texts.inn, texts.name, texts.address, texts.header, texts.footer);
}

void TFmText::SaveToDevice() {
    // Composed before the connection opens; the lambda refers to it, and it lives until
    // WriteToDevice has returned.
    const OrgTexts texts = ComposeTexts();
    // This window reports a connection that does not open as a failed upload.
    WriteToDevice([&](DeviceHandle h) { return WriteOrgTexts(h, texts); }, OpenFailure::UploadError);
}
