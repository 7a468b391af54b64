#pragma once
// What a line edit takes from a paste (Ctrl+V or Shift+Insert, "Вставить" of
// its context menu, a middle click) where the field has a rule of its own.
#include <QString>

#include <functional>

class QLineEdit;

namespace platform {

struct PastedText {
    QString text;
    bool wholeField = false;  // in place of all the field holds; else at the cursor, over the selection
};

// Every paste into edit, by any of those ways, calls `paste` with the text
// pasted in place of the edit's own paste.
using PasteHandler = std::function<void(const QString& pasted)>;
void RoutePastes(QLineEdit* edit, PasteHandler paste);

// Every paste into edit goes through rule from now on: the rule may change
// the pasted text first or put it in place of all the field holds. A paste
// the field then refuses rings the bell and changes nothing.
using PasteRule = std::function<PastedText(const QString& pasted)>;
void SetPasteRule(QLineEdit* edit, PasteRule rule);

// The rule of a field whose value is taken without the characters up to code
// 32 around it (a taxpayer number): the paste drops them, so the field's limit
// cuts none of the value for them.
PastedText WithoutBlanksAround(const QString& pasted);
void PasteWithoutBlanksAround(QLineEdit* edit);

}  // namespace platform
