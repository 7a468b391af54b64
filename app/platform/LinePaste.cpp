#include "platform/LinePaste.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>

#include "core/uGoodsTable.h"
#include "platform/Dialogs.h"

namespace platform {
namespace {

// The edit's standard context menu with its paste entry doing `paste` in
// place of the edit's own; the menu deletes itself once closed.
QMenu* ContextMenuWithPaste(QLineEdit* edit, const std::function<void()>& paste) {
    QMenu* menu = edit->createStandardContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The entry that was the edit's own paste; Qt versions connect it either
    // way, and its text is translated.
    for (QAction* entry : menu->actions())
        if (QObject::disconnect(entry, &QAction::triggered, edit, &QLineEdit::paste) ||
            QObject::disconnect(entry, SIGNAL(triggered()), edit, SLOT(paste())))
            QObject::connect(entry, &QAction::triggered, menu, paste);
    return menu;
}

class PasteFilter : public QObject {
public:
    PasteFilter(QLineEdit* edit, PasteHandler paste) : QObject(edit), FEdit(edit), FPaste(std::move(paste)) {
        edit->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        // The edit is asked only for the events of a paste: others (a focus
        // change) still come while its destructor runs, when it is a line
        // edit no more.
        if (watched != FEdit) return false;
        switch (event->type()) {
        case QEvent::KeyPress:
            if (!static_cast<QKeyEvent*>(event)->matches(QKeySequence::Paste) || FEdit->isReadOnly()) return false;
            Paste(QClipboard::Clipboard);
            return true;
        case QEvent::ContextMenu:
            if (FEdit->contextMenuPolicy() != Qt::DefaultContextMenu || FEdit->isReadOnly()) return false;
            ContextMenuWithPaste(FEdit, [this] {
                Paste(QClipboard::Clipboard);
            })->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
            return true;
        case QEvent::MouseButtonRelease:
            // The X11 selection, pasted where the press put the cursor.
            if (static_cast<QMouseEvent*>(event)->button() != Qt::MiddleButton ||
                !QGuiApplication::clipboard()->supportsSelection() || FEdit->isReadOnly())
                return false;
            FEdit->deselect();
            Paste(QClipboard::Selection);
            return true;
        default: return false;
        }
    }

private:
    void Paste(QClipboard::Mode mode) { FPaste(QGuiApplication::clipboard()->text(mode)); }

    QLineEdit* FEdit;
    PasteHandler FPaste;
};

void PasteByRule(QLineEdit* edit, const PasteRule& rule, const QString& pasted) {
    if (pasted.isEmpty() && !edit->hasSelectedText()) return;
    const QString text = edit->text();
    const int cursor = edit->cursorPosition();
    const int anchor = !edit->hasSelectedText()           ? cursor
                       : cursor == edit->selectionStart() ? edit->selectionEnd()
                                                          : edit->selectionStart();
    const PastedText p = rule(pasted);
    if (p.wholeField) edit->selectAll();
    const QString replaced = edit->selectedText();
    edit->insert(p.text);
    if (edit->text() != text || p.text == replaced) return;
    // Refused: the field stays as it was, its selection too.
    if (anchor == cursor)
        edit->setCursorPosition(cursor);
    else
        edit->setSelection(anchor, cursor - anchor);
    Dialogs().Bell();
}

}  // namespace

void RoutePastes(QLineEdit* edit, PasteHandler paste) { new PasteFilter(edit, std::move(paste)); }

void SetPasteRule(QLineEdit* edit, PasteRule rule) {
    RoutePastes(edit, [edit, rule = std::move(rule)](const QString& pasted) { PasteByRule(edit, rule, pasted); });
}

PastedText WithoutBlanksAround(const QString& pasted) { return {TrimControl(pasted)}; }

void PasteWithoutBlanksAround(QLineEdit* edit) { SetPasteRule(edit, WithoutBlanksAround); }

}  // namespace platform
