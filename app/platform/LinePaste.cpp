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

class PasteFilter : public QObject {
public:
    PasteFilter(QLineEdit* edit, PasteRule rule) : QObject(edit), FEdit(edit), FRule(std::move(rule)) {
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
            ShowMenu(static_cast<QContextMenuEvent*>(event)->globalPos());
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
    // The edit's own menu, its "Paste" through the rule.
    void ShowMenu(const QPoint& at) {
        ContextMenuWithPaste(FEdit, [this] { Paste(QClipboard::Clipboard); })->popup(at);
    }

    void Paste(QClipboard::Mode mode) {
        const QString pasted = QGuiApplication::clipboard()->text(mode);
        if (pasted.isEmpty() && !FEdit->hasSelectedText()) return;
        const QString text = FEdit->text();
        const int cursor = FEdit->cursorPosition();
        const int anchor = !FEdit->hasSelectedText()           ? cursor
                           : cursor == FEdit->selectionStart() ? FEdit->selectionEnd()
                                                               : FEdit->selectionStart();
        const PastedText p = FRule(pasted);
        if (p.wholeField) FEdit->selectAll();
        const QString replaced = FEdit->selectedText();
        FEdit->insert(p.text);
        if (FEdit->text() != text || p.text == replaced) return;
        // Refused: the field stays as it was, its selection too.
        if (anchor == cursor)
            FEdit->setCursorPosition(cursor);
        else
            FEdit->setSelection(anchor, cursor - anchor);
        Dialogs().Bell();
    }

    QLineEdit* FEdit;
    PasteRule FRule;
};

}  // namespace

void SetPasteRule(QLineEdit* edit, PasteRule rule) { new PasteFilter(edit, std::move(rule)); }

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

PastedText WithoutBlanksAround(const QString& pasted) { return {TrimControl(pasted)}; }

void PasteWithoutBlanksAround(QLineEdit* edit) { SetPasteRule(edit, WithoutBlanksAround); }

}  // namespace platform
