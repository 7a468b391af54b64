#pragma once
// "Кассиры": name, card barcode, password, job title, active flag and the
// autostart mark of every cashier the terminal lists. The window reads the
// terminal itself; every device action is one connection of its own.
#include <QByteArray>
#include <QString>
#include <QVector>

#include <cstdint>

#include "Vostrel_types.h"
#include "settings/fSettingsWindow.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;

constexpr int UserRecordCount = 16;
constexpr int UserPositionCount = 8;
constexpr int UserNameMaxLength = 14;
constexpr int UserBarcodeMaxLength = 13;

// Flag bits of a cashier as this window uses them; the others are carried.
constexpr uint8_t UserFlagActive = 0x04;
constexpr uint8_t UserFlagHidden = 0x08;

extern const char* const SUserNameEmpty;        // "Имя не может быть пустым"
extern const char* const SUserPasswordEmpty;    // "Пароль не может быть пустым"
extern const char* const SUserPositionMissing;  // "Выберите должность пользователя"

// One listed cashier with copies of its 8-bit texts; every other field as read.
struct UserEntry {
    uint8_t number = 0;
    uint8_t role = 0;
    uint8_t position = 0;
    QByteArray barcode;
    uint8_t flags = 0;
    QByteArray name;
    uint32_t passwordHash = 0;
};

// The listed cashiers: number not 0 and not hidden, in slot order.
QVector<UserEntry> CollectUsers(const _VostrelUser* records, int count);
// Column 2 of a row: "A" when active, then "S" for the autostart cashier.
QString UserMarks(const UserEntry& entry, uint8_t autoStartUser);
// Puts the entries into the 16 freshly re-read records, entry number n into
// record n - 1; numbers above 16 are skipped, and records that no entry names
// keep what they hold. Every text buffer must be RecordStringBufferSize bytes.
void MergeUsers(const QVector<UserEntry>& entries, _VostrelUser* records);
// The user configuration word: the autostart cashier in the low byte, 0 above.
inline uint16_t UserConfigWord(uint8_t autoStartUser) { return autoStartUser; }
// The stored hash of a password as typed (8-bit text, blanks included).
uint32_t PasswordHash(const QString& password);

class TFmUsers : public TSettingsWindow {
    Q_OBJECT
public:
    explicit TFmUsers(QWidget* owner);
    ~TFmUsers() override;

    void LoadFromDevice();

    QVector<UserEntry> FUsers;
    uint8_t FAutoStartUser = 0;
    bool FFilling = true;

    QTreeWidget* uiUserList = nullptr;
    QLineEdit* uiName = nullptr;
    QLineEdit* uiBarcode = nullptr;
    QComboBox* uiPosition = nullptr;
    QLineEdit* uiPassword = nullptr;
    QPushButton* uiPwdBtn = nullptr;
    QCheckBox* uiAutoStart = nullptr;
    QCheckBox* uiActive = nullptr;
    QPushButton* uiApply = nullptr;
    QPushButton* uiLoad = nullptr;
    QPushButton* uiSave = nullptr;

    // The row selected in the list, -1 for none.
    int SelectedRow() const;

public slots:
    void uiUserListClick();
    void uiApplyClick();
    void uiPwdBtnClick();
    void uiAutoStartClick();
    void uiLoadClick();
    void uiSaveClick();

private:
    void FormCreate();
    void InitControls();
    void FillControls(const _VostrelUser* users, const _VostrelPosition* positions, int count);
    void RebuildRows();
    void ShowSelectedUser();
    bool CheckValues();
    void ApplySelectedUser();
    void SaveToDevice();
};
