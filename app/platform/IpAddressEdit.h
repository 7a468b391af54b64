#pragma once
// An IPv4 address edit: four parts between fixed dots, typed as users know it
// from such fields. A digit typed over a part's lone "0" replaces it; "." (or
// the keypad's ",") and a fourth digit move on to the next part, which is
// selected so that typing replaces it; Backspace and Delete step over the
// dots. While the address is still 0.0.0.0 (nothing typed yet), the first
// digit starts the first part wherever the click left the cursor. A whole
// address pasted anywhere takes the place of the field's address; a key or a
// paste the field refuses rings the bell.
#include <QLineEdit>
#include <QString>

#include "platform/LinePaste.h"

namespace platform {

// The text of the edit with its cursor and the other end of its selection
// (anchor == cursor when nothing is selected).
struct IpEditState {
    QString text;
    int cursor = 0;
    int anchor = 0;
};

// Keys of IpAddressKey beside the digits and ".": Backspace and Delete.
constexpr char16_t IpBackspace = u'\b';
constexpr char16_t IpDelete = 0x7F;

// What a typed key does to the address: a digit, "." or ",", IpBackspace or
// IpDelete. False when the key is refused; the state is then unchanged.
bool IpAddressKey(IpEditState& state, char16_t key);

// Four parts of 0 to 255 written without leading zeros, other than
// 0.0.0.0, which is the empty field and no address.
bool IsWholeIpAddress(const QString& text);

// What a paste puts into the field: a whole address, also with blanks or line
// ends around it as copied from a document, in place of the field's address;
// any other text at the cursor, where the four parts must still stand.
PastedText PastedIpAddress(const QString& pasted);

class IpAddressEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit IpAddressEdit(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace platform
