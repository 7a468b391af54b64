#pragma once
// What a line edit takes from a paste (Ctrl+V or Shift+Insert, "Вставить" of
// its context menu, a middle click) where the field has a rule of its own: the
// rule may change the pasted text first or put it in place of all the field
// holds. A paste the field then refuses rings the bell and changes nothing.
#include <QString>

#include <functional>

class QLineEdit;
class QMenu;

namespace platform {

struct PastedText {
    QString text;
    bool wholeField = false;  // in place of all the field holds; else at the cursor, over the selection
};

using PasteRule = std::function<PastedText(const QString& pasted)>;

// Every paste into edit goes through rule from now on.
void SetPasteRule(QLineEdit* edit, PasteRule rule);

// The edit's standard context menu with its paste entry doing `paste` in
// place of the edit's own paste; the menu deletes itself once closed.
QMenu* ContextMenuWithPaste(QLineEdit* edit, const std::function<void()>& paste);

// The rule of a field whose value is taken without the characters up to code
// 32 around it (a taxpayer number): the paste drops them, so the field's limit
// cuts none of the value for them.
PastedText WithoutBlanksAround(const QString& pasted);
void PasteWithoutBlanksAround(QLineEdit* edit);

}  // namespace platform
