#pragma once
// Line edits whose typing stops at a length, while a longer text put in by the
// program (a line read from the terminal) is kept whole and may only shrink,
// so a text loaded and saved unchanged stays as it was.
class QLineEdit;
class QString;

namespace platform {

// Typing in edit stops at limit characters; a longer paste is cut to them.
void LimitTypedLength(QLineEdit* edit, int limit);
// A text over the limit after an insertion that ended at the cursor loses the
// insertion's last characters, as many as it is over; false when that leaves
// nothing of it (the text as it was before) or the insertion cannot have
// been that long.
bool CutToLength(QString& text, int& cursor, int limit, const QString& before);
// Sets a text that LimitTypedLength lets stand even when it is longer.
void SetLimitedText(QLineEdit* edit, const QString& text);

}  // namespace platform
