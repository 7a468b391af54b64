/*
 * Lets the operator edit the names and card codes of the wizard's users and writes the whole user
 * list to the terminal. The grid's model is filled from the terminal on entry or from
 * LoadUserDefaults on request; on saving, Rows collects it and BuildUserRecords checks it and adds
 * role, position, flags and password hash from DefaultUserTable. FUsersOpen guards both buttons:
 * it is set once the terminal has been reached and cleared on exit. Nothing is sent to the
 * terminal until every row has passed the checks.
 */
#include "wizard/fValidationUsers.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include <algorithm>

#include "actions/uDeviceAction.h"
#include "core/Codepage.h"
#include "core/IniFile.h"
#include "core/uLines.h"
#include "core/uParams.h"
#include "core/uTr.h"
#include "core/uValidators.h"
#include "device/uUserRecords.h"
#include "device/uVostrelWrappers.h"
#include "platform/grid/GridView.h"

const char* const ServiceUserName = "АСЦ";

namespace {

enum UserColumn { ColId, ColName, ColBarcode };

// Indexed by user number less one. The row at ServiceUserNumber - 1 belongs to the service user,
// which BuildUserRecords adds itself and the grid does not show as a default.
const DefaultUserValues DefaultUserTable[ServiceUserNumber] = {
    {1, 1, 3, true}, {1, 1, 3, true},  {1, 1, 3, true}, {1, 1, 3, true},  {2, 2, 3, true},
    {2, 2, 3, true}, {3, 6, 5, false}, {3, 6, 3, true}, {4, 1, 12, true},
};

// Runs parallel to BuiltInUserCards: the same index gives one default user's name and card. The
// card 2000000000015 ends in 5 because 2×1 + 1×3 = 5 and 10 - 5 = 5.
const char* const DefaultUserNames[WizardUserRows] = {"Кассир 1",     "Кассир 2",     "Кассир 3", "Кассир 4",
                                                      "Ст. кассир 1", "Ст. кассир 2", "Админ. 1", "Админ. 2"};
// EAN-13 codes with their check digits; the two administrators share one card.
const char* const BuiltInUserCards[WizardUserRows] = {"2000000000015", "2000000000022", "2000000000039",
                                                      "2000000000046", "2000000000053", "2000000000060",
                                                      "2000000000091", "2000000000091"};
const char* const BuiltInUserPassword = "0000";

// Editors stop at the field's width (14 for a name, 13 for a card code).
class UserCellDelegate : public platform::GridDelegate {
public:
    explicit UserCellDelegate(platform::GridView* grid) : platform::GridDelegate(grid) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        QWidget* editor = platform::GridDelegate::createEditor(parent, option, index);
        // The cast gives null for an editor that is not a line edit, which then keeps its own
        // limits. Rows put in by AppendRow do not pass through here.
        if (auto* edit = qobject_cast<QLineEdit*>(editor))
            edit->setMaxLength(index.column() == ColName ? UserNameMaxLength : UserBarcodeMaxLength);
        return editor;
    }
};

QString ClosedListMessage() { return Tr("Невозможно выполнить операцию: список пользователей закрыт"); }

}  // namespace

// User 1 gets index 0; zero, a negative number or one above ServiceUserNumber gets nullptr, so the
// caller must test the result.
const DefaultUserValues* DefaultUserTableRow(int number) {
    return number >= 1 && number <= ServiceUserNumber ? &DefaultUserTable[number - 1] : nullptr;
}

UserDefaults LoadUserDefaults() {
    const platform::IniFile ini(ConfigFileName());
    const QString section = QStringLiteral("wizard");
    UserDefaults d;
    // The keys run from UserCard1, one for each row, and each missing key falls back to its own
    // built-in card.
    for (int i = 0; i < WizardUserRows; ++i)
        d.cards[i] = platform::ToAnsi(
            ini.ReadString(section, QStringLiteral("UserCard%1").arg(i + 1), QString::fromLatin1(BuiltInUserCards[i])));
    d.passwordHash = PasswordHash(QString::fromLatin1(BuiltInUserPassword));
    const QString hash = ini.ReadString(section, QStringLiteral("UserPasswordHash"), QString()).trimmed();
    bool ok = false;
    // Takes hexadecimal with a 0x prefix, otherwise decimal: "0x1F" and "31" both give 31. Text
    // that is no number, or one beyond 32 bits, leaves ok false and the built-in hash in force.
    const uint32_t value =
        hash.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive) ? hash.mid(2).toUInt(&ok, 16) : hash.toUInt(&ok, 10);
    if (ok) d.passwordHash = value;
    return d;
}

// Returns an empty string on success, otherwise the message for the first bad row. The records
// before that row are already filled by then, so on failure the caller must drop the array. It
// must have room for UserRecordCount records.
QString BuildUserRecords(const QVector<UserRow>& rows, uint32_t passwordHash, _VostrelUser* records) {
    // Rows beyond the terminal's list are ignored rather than written past the end of the array.
    const int count = static_cast<int>(std::min<qsizetype>(rows.size(), UserRecordCount));
    for (int k = 0; k < count; ++k) {
        const UserRow& row = rows.at(k);
        // A name of blanks only is trimmed to nothing and refused like a missing one.
        const QByteArray name = row.name.isValid() ? TrimAnsi(platform::ToAnsi(row.name.toString())) : QByteArray();
        if (name.isEmpty()) return Tr("Некорректное имя пользователя");
        QByteArray code;
        if (row.barcode.isValid()) code = TrimAnsi(platform::ToAnsi(row.barcode.toString()));
        // A user may have no card: an empty code passes, and only a code that is present must be a
        // valid EAN-13.
        if (!code.isEmpty() && !IsValidEan13(code)) return Tr("Некорректный штрихкод пользователя");
        _VostrelUser& r = records[k];
        r.number = static_cast<uint8_t>(row.id & 0xFF);
        PutRecordText(r.name, name);
        PutRecordText(r.barcode, code);
        // Role, position, flags and hash come from the table and not from the grid. For a number
        // outside the table these four fields keep what the array already held.
        if (const DefaultUserValues* d = DefaultUserTableRow(r.number)) {
            r.role = d->role;
            r.position = d->position;
            r.flags = d->flags;
            // A user whose table row does not ask for the default password gets hash 0.
            r.passwordHash = d->defaultPassword ? passwordHash : 0;
        }
    }
    // Sixteen rows leave no slot for the service user; the list holds eight.
    if (count < UserRecordCount) {
        _VostrelUser& service = records[count];
        const DefaultUserValues& d = DefaultUserTable[ServiceUserNumber - 1];
        service.number = ServiceUserNumber;
        service.role = d.role;
        service.position = d.position;
        service.flags = d.flags;
        service.passwordHash = passwordHash;
        PutRecordText(service.name, platform::ToAnsi(Tr(ServiceUserName)));
        PutRecordText(service.barcode, QByteArray());
    }
    // With eight rows the users take records 0 to 7, the service user 8, and this loop marks 9 to
    // 15 as vacant with number 255. With a full list it does not run.
    for (int k = count + 1; k < UserRecordCount; ++k) {
        _VostrelUser& r = records[k];
        r.number = 255;
        r.role = r.position = r.flags = 0;
        r.passwordHash = 0;
        PutRecordText(r.name, QByteArray());
        PutRecordText(r.barcode, QByteArray());
    }
    return QString();
}

TValidationUsersPage::TValidationUsersPage(TFmValidation* wizard)
    : TValidationPage(wizard, Tr("Пользователи"), SubtitleRed(), false) {
    QWidget* body = Body();
    memUsers = new QStandardItemModel(0, 3, this);
    memUsers->setHorizontalHeaderLabels({QStringLiteral("ID"), Tr("Имя"), Tr("Штрихкод")});
    uiUserView = new platform::GridView(body);
    uiUserView->setModel(memUsers);
    uiUserView->setItemDelegate(new UserCellDelegate(uiUserView));
    uiUserView->SetInternalColumn(ColId);
    uiUserView->SetCodeColumn(ColBarcode);
    uiUserView->SetColumnWeights({0, 60, 40});
    uiUserView->verticalHeader()->hide();
    uiUserView->setSelectionMode(QAbstractItemView::SingleSelection);

    uiDefUsersBtn = new QPushButton(Tr("Значения по умолчанию"), body);
    uiUserSaveBtn = WriteButton();
    connect(uiDefUsersBtn, &QPushButton::clicked, this, &TValidationUsersPage::uiDefUsersBtnClick);
    connect(uiUserSaveBtn, &QPushButton::clicked, this, &TValidationUsersPage::uiUserSaveBtnClick);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(uiDefUsersBtn);
    buttons->addStretch(1);
    buttons->addWidget(uiUserSaveBtn);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(12, 8, 12, 4);
    layout->addWidget(uiUserView, 1);
    layout->addLayout(buttons);
}

void TValidationUsersPage::AppendRow(int id, const QString& name, const QString& barcode) {
    auto* idItem = new QStandardItem;
    // Stored as a number, so Rows can read it back with toInt; it is not editable because the
    // table row is chosen by it.
    idItem->setData(id, Qt::EditRole);
    idItem->setEditable(false);
    memUsers->appendRow({idItem, new QStandardItem(name), new QStandardItem(barcode)});
}

QVector<UserRow> TValidationUsersPage::Rows() const {
    QVector<UserRow> rows;
    for (int r = 0; r < memUsers->rowCount(); ++r) {
        UserRow row;
        // Relies on the ID item that AppendRow always creates. A missing name or barcode item just
        // leaves its value invalid, and BuildUserRecords treats that as empty.
        row.id = memUsers->item(r, ColId)->data(Qt::EditRole).toInt();
        if (QStandardItem* it = memUsers->item(r, ColName)) row.name = it->data(Qt::EditRole);
        if (QStandardItem* it = memUsers->item(r, ColBarcode)) row.barcode = it->data(Qt::EditRole);
        rows.append(row);
    }
    return rows;
}

// Both button handlers call this first; when the list is closed, the reason is already in the
// subtitle and they simply return.
bool TValidationUsersPage::ListOpen() {
    if (FUsersOpen) return true;
    SetSubtitle(ClosedListMessage());
    return false;
}

void TValidationUsersPage::uiUsersPageEnterPage() {
    DeviceAction device(this);
    if (!Connected(device)) return;
    // Set before the read: if that fails, the list is empty but open, so the default values can
    // still be filled in and saved.
    FUsersOpen = true;
    memUsers->removeRows(0, memUsers->rowCount());
    VostrelUserList users(UserRecordCount);
    const int code = qz_vostrel_read_users(device.Handle(), users.Items);
    if (!Loaded(code)) return;
    // Only the first WizardUserRows records are shown, numbered by place rather than by the number
    // the terminal holds. A save therefore renumbers them from 1, and the records after them are
    // replaced by the service user and vacant ones.
    for (int k = 0; k < WizardUserRows; ++k) {
        const _VostrelUser& u = users.Items[k];
        AppendRow(k + 1, platform::FromAnsi(TrimAnsi(RecordText(u.name))),
                  platform::FromAnsi(TrimAnsi(RecordText(u.barcode))));
    }
    uiUserView->setCurrentIndex(memUsers->index(0, ColName));
}

void TValidationUsersPage::uiUsersPageExitPage() {
    // Rows and flag go together, so a later click reports a closed list instead of saving an empty
    // one.
    memUsers->removeRows(0, memUsers->rowCount());
    FUsersOpen = false;
}

void TValidationUsersPage::uiDefUsersBtnClick() {
    if (!ListOpen()) return;
    // Replaces whatever was read or typed; the terminal's own list changes only on saving.
    memUsers->removeRows(0, memUsers->rowCount());
    const UserDefaults defaults = LoadUserDefaults();
    for (int k = 0; k < WizardUserRows; ++k)
        AppendRow(k + 1, Tr(DefaultUserNames[k]).trimmed(), platform::FromAnsi(TrimAnsi(defaults.cards[k])));
    uiUserView->setCurrentIndex(memUsers->index(0, ColName));
}

void TValidationUsersPage::uiUserSaveBtnClick() {
    SetSubtitle(QString());
    if (!ListOpen()) return;
    VostrelUserList users(UserRecordCount);
    // Built before the terminal is opened, so a bad name or code costs no connection and the user
    // can correct it and save again.
    const QString failure = BuildUserRecords(Rows(), LoadUserDefaults().passwordHash, users.Items);
    if (!failure.isEmpty()) {
        SetSubtitle(failure);
        return;
    }
    DeviceAction device(this);
    if (!Connected(device)) return;
    // The list goes out in a single write, so Written can at once enable Next and hide the button;
    // after a failure the button stays for another try.
    Written(qz_vostrel_write_users(device.Handle(), users.Items));
}

TValidationPage* NewUsersPage(TFmValidation* wizard) { return new TValidationUsersPage(wizard); }
