#pragma once
// Page 5 of the check wizard, "Пользователи": the first eight cashiers' names
// and card codes; the write rewrites the whole cashiers table with the
// built-in roles, positions, flags and passwords and the service user.
#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVector>

#include <cstdint>

#include "Vostrel_types.h"
#include "wizard/fValidation.h"

class QPushButton;
class QStandardItemModel;
namespace platform {
class GridView;
}

constexpr int WizardUserRows = 8;
constexpr int ServiceUserNumber = 9;
extern const char* const ServiceUserName;  // "АСЦ"

// What the write gives user number n (1..9).
struct DefaultUserValues {
    uint8_t role;
    uint8_t position;
    uint8_t flags;
    bool defaultPassword;  // the installation's hash, else 0 (no password)
};
// Row n - 1 for user number n; none for other numbers.
const DefaultUserValues* DefaultUserTableRow(int number);

// Settings of the installation: the eight default card codes and the
// password hash of the default cashiers, from [wizard] of config.ini
// (UserCard1..UserCard8, UserPasswordHash as decimal or 0x-hex), each falling
// back to a built-in value.
struct UserDefaults {
    QByteArray cards[WizardUserRows];
    uint32_t passwordHash = 0;
};
UserDefaults LoadUserDefaults();

// A row of the list: a value that is not valid is null.
struct UserRow {
    int id = 0;
    QVariant name;
    QVariant barcode;
};

// Fills the 16 records (zeroed, with RecordStringBufferSize text buffers)
// from the rows: row k into record k, then the service user, then empty
// slots. Returns the first failing row's message, or an empty text.
QString BuildUserRecords(const QVector<UserRow>& rows, uint32_t passwordHash, _VostrelUser* records);

class TValidationUsersPage : public TValidationPage {
    Q_OBJECT
public:
    explicit TValidationUsersPage(TFmValidation* wizard);
    void EnterPage() override { uiUsersPageEnterPage(); }
    void ExitPage() override { uiUsersPageExitPage(); }

    void uiUsersPageEnterPage();
    void uiUsersPageExitPage();
    void uiUserSaveBtnClick();
    void uiDefUsersBtnClick();

    // The list is open from a successful connection on entry until the page is left.
    bool UsersOpen() const { return FUsersOpen; }
    QVector<UserRow> Rows() const;

    QStandardItemModel* memUsers = nullptr;
    platform::GridView* uiUserView = nullptr;
    QPushButton* uiUserSaveBtn = nullptr;
    QPushButton* uiDefUsersBtn = nullptr;

private:
    void AppendRow(int id, const QString& name, const QString& barcode);
    bool ListOpen();

    bool FUsersOpen = false;
};
