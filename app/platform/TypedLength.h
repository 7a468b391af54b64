#pragma once
// Line edits whose typing stops at a length, while a longer text put in by the
// program (a line read from the terminal) is kept whole and may only shrink,
// so a text loaded and saved unchanged stays as it was.
class QLineEdit;
class QString;

namespace platform {

// Typing in edit stops at limit characters.
void LimitTypedLength(QLineEdit* edit, int limit);
// Sets a text that LimitTypedLength lets stand even when it is longer.
void SetLimitedText(QLineEdit* edit, const QString& text);

}  // namespace platform
