/*
 * Edits the list of cashiers in memory and exchanges it with the terminal. A load reads the users,
 * the configuration word with the autostart number and the job titles over one connection, then
 * rebuilds the rows and the combo box. Row k of the list shows FUsers[k], so the two must change
 * together. Selecting a row fills the editors and Apply writes them back to that entry; a save
 * merges FUsers, not the editors, into a freshly read table. The enabled state of the password
 * editor tells whether a new password is being entered.
 */
#include "settings/fUsers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "core/Codepage.h"
#include "core/uCrc32.h"
#include "core/uGoodsTable.h"
#include "core/uTr.h"
#include "device/uVostrelWrappers.h"
#include "platform/Layouts.h"
#include "qz_vostrel.h"

const char* const SUserNameEmpty = "Имя не может быть пустым";
const char* const SUserPasswordEmpty = "Пароль не может быть пустым";
const char* const SUserPositionMissing = "Выберите должность пользователя";

namespace {

// The password editor shows a placeholder until a change is started.
const char* const PasswordPlaceholder = "***";

}  // namespace

// ---- window -------------------------------------------------------------------

TFmUsers::TFmUsers(QWidget* owner) : TSettingsWindow(owner) {
    setWindowTitle(Tr("Кассиры"));

    uiUserList = new QTreeWidget;
    uiUserList->setColumnCount(2);
    uiUserList->setHeaderHidden(true);
    uiUserList->setRootIsDecorated(false);
    uiUserList->setSelectionBehavior(QAbstractItemView::SelectRows);
    uiUserList->setSelectionMode(QAbstractItemView::SingleSelection);
    uiUserList->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    uiUserList->header()->setStretchLastSection(false);

    uiName = new QLineEdit;
    uiBarcode = new QLineEdit;
    uiPosition = new QComboBox;
    uiPassword = new QLineEdit;
    uiPassword->setEchoMode(QLineEdit::Password);
    uiPassword->setEnabled(false);
    uiPwdBtn = new QPushButton(Tr("Сменить"));
    // Caption before the box, as the other editors have their labels.
    uiAutoStart = new QCheckBox(Tr("Автостарт (S):"));
    uiAutoStart->setLayoutDirection(Qt::RightToLeft);
    uiActive = new QCheckBox(Tr("Активный (A):"));
    uiActive->setLayoutDirection(Qt::RightToLeft);
    uiApply = new QPushButton(Tr("Применить"));
    uiLoad = new QPushButton(Tr("Загрузить"));
    uiSave = new QPushButton(Tr("Выгрузить"));

    // Enter in an editor presses no button.
    for (QPushButton* b : {uiPwdBtn, uiApply, uiLoad, uiSave}) b->setAutoDefault(false);

    auto* pwdRow = new QHBoxLayout;
    pwdRow->addWidget(uiPassword, 1);
    pwdRow->addWidget(uiPwdBtn);
    auto* form = new QFormLayout;
    form->addRow(Tr("Имя:"), uiName);
    form->addRow(Tr("ШК:"), uiBarcode);
    form->addRow(Tr("Должность:"), uiPosition);
    form->addRow(Tr("Пароль:"), pwdRow);
    auto* flags = new QHBoxLayout;
    flags->addWidget(uiAutoStart);
    flags->addSpacing(16);
    flags->addWidget(uiActive);
    flags->addStretch(1);
    auto* editors = new QWidget;
    auto* right = new QVBoxLayout(editors);
    right->addLayout(form);
    right->addLayout(flags);
    right->addLayout(platform::ButtonRow({}, {uiApply}));
    right->addStretch(1);

    platform::LayOutListAndEditors(this, uiUserList, editors, uiLoad, uiSave, {200, 340});
    resize(560, 300);

    // Both signals lead to the same slot: the selection change also covers the keyboard, and a
    // click on the row already selected reloads its entry over edits not yet applied.
    connect(uiUserList, &QTreeWidget::itemClicked, this, &TFmUsers::uiUserListClick);
    connect(uiUserList, &QTreeWidget::itemSelectionChanged, this, &TFmUsers::uiUserListClick);
    connect(uiApply, &QPushButton::clicked, this, &TFmUsers::uiApplyClick);
    connect(uiPwdBtn, &QPushButton::clicked, this, &TFmUsers::uiPwdBtnClick);
    connect(uiAutoStart, &QCheckBox::clicked, this, &TFmUsers::uiAutoStartClick);
    connect(uiLoad, &QPushButton::clicked, this, &TFmUsers::uiLoadClick);
    connect(uiSave, &QPushButton::clicked, this, &TFmUsers::uiSaveClick);

    FormCreate();
}

TFmUsers::~TFmUsers() = default;

void TFmUsers::FormCreate() { InitControls(); }

void TFmUsers::InitControls() {
    uiName->setMaxLength(UserNameMaxLength);
    uiBarcode->setMaxLength(UserBarcodeMaxLength);
    FFilling = false;
}

int TFmUsers::SelectedRow() const {
    const QList<QTreeWidgetItem*> selected = uiUserList->selectedItems();
    return selected.isEmpty() ? -1 : uiUserList->indexOfTopLevelItem(selected.first());
}

void TFmUsers::uiUserListClick() {
    if (SelectedRow() >= 0) ShowSelectedUser();
}

void TFmUsers::uiApplyClick() {
    if (SelectedRow() < 0) return;
    if (CheckValues()) ApplySelectedUser();
}

void TFmUsers::uiPwdBtnClick() {
    // Enabled means that a new password was started: from now on CheckValues demands a text and
    // Apply hashes it. Clearing removes the three stars, which would otherwise be hashed as the
    // password.
    uiPassword->setEnabled(true);
    uiPassword->clear();
}

void TFmUsers::uiAutoStartClick() {
    // Unticking by hand drops the autostart cashier at once; ticking waits for Apply.
    if (!FFilling && !uiAutoStart->isChecked()) FAutoStartUser = 0;
}

void TFmUsers::uiLoadClick() { LoadFromDevice(); }

void TFmUsers::uiSaveClick() { SaveToDevice(); }

void TFmUsers::LoadFromDevice() {
    VostrelUserList users(UserRecordCount);
    VostrelPositionList positions(UserPositionCount);
    uint16_t word = 0;
    if (!ReadFromDevice([&](DeviceHandle h) {
            if (const int code = qz_vostrel_read_users(h, users.Items)) return code;
            if (const int code = qz_vostrel_read_usercfg(h, &word)) return code;
            return qz_vostrel_read_positions(h, positions.Items);
        }))
        return;
    // The low byte is the cashier's number: 0x0103 gives 3. It must be set before FillControls,
    // because RebuildRows builds the marks from it.
    FAutoStartUser = static_cast<uint8_t>(word & 0xFF);
    FillControls(users.Items, positions.Items, positions.Count);
    if (uiUserList->topLevelItemCount() > 0) {
        {
            // Signals are blocked so that selecting the first row does not fill the editors by
            // itself; the call after this block does it once.
            const QSignalBlocker block(uiUserList);
            uiUserList->setCurrentItem(uiUserList->topLevelItem(0), 0,
                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        }
        ShowSelectedUser();
    }
}

void TFmUsers::FillControls(const _VostrelUser* users, const _VostrelPosition* positions, int count) {
    FUsers = CollectUsers(users, UserRecordCount);
    {
        const QSignalBlocker block(uiPosition);
        uiPosition->clear();
        for (int k = 0; k < count; ++k) uiPosition->addItem(platform::FromAnsi(RecordText(positions[k].name)));
        // The first title added to an empty combo box becomes the current one, so the choice is
        // reset to none.
        uiPosition->setCurrentIndex(-1);
    }
    RebuildRows();
}

void TFmUsers::RebuildRows() {
    // Clearing the list drops the selection, and the blocker keeps the slot from running
    // meanwhile. No row is selected afterwards, so another Apply needs a new choice.
    const QSignalBlocker block(uiUserList);
    uiUserList->setUpdatesEnabled(false);
    uiUserList->clear();
    for (const UserEntry& e : FUsers) {
        auto* item = new QTreeWidgetItem(uiUserList);
        item->setText(0, platform::FromAnsi(e.name));
        item->setText(1, UserMarks(e, FAutoStartUser));
    }
    uiUserList->setUpdatesEnabled(true);
}

void TFmUsers::ShowSelectedUser() {
    const int k = SelectedRow();
    if (k < 0 || k >= FUsers.size()) return;
    const UserEntry& e = FUsers[k];
    // While this is set, uiAutoStartClick ignores the box, so showing a cashier without autostart
    // does not reset FAutoStartUser.
    FFilling = true;
    uiName->setText(platform::FromAnsi(e.name));
    uiBarcode->setText(platform::FromAnsi(e.barcode));
    uiActive->setChecked(e.flags & UserFlagActive);
    uiAutoStart->setChecked(e.number == FAutoStartUser);
    // The entry holds only a hash, so stars are shown instead; with the editor disabled, Apply
    // leaves that hash alone.
    uiPassword->setText(QString::fromLatin1(PasswordPlaceholder));
    uiPassword->setEnabled(false);
    // Position 0, or one past the last title, selects nothing.
    uiPosition->setCurrentIndex(e.position > 0 && e.position <= uiPosition->count() ? e.position - 1 : -1);
    FFilling = false;
}

bool TFmUsers::CheckValues() {
    // The first failing test gives the message. The password counts only while its editor is
    // enabled, and it is trimmed for this test alone, as Apply hashes it untrimmed.
    const char* failure = nullptr;
    if (TrimControl(uiName->text()).isEmpty())
        failure = SUserNameEmpty;
    else if (uiPassword->isEnabled() && TrimControl(uiPassword->text()).isEmpty())
        failure = SUserPasswordEmpty;
    else if (uiPosition->currentIndex() < 0)
        failure = SUserPositionMissing;
    return CheckPassed(failure ? Tr(failure) : QString());
}

void TFmUsers::ApplySelectedUser() {
    const int k = SelectedRow();
    if (k < 0 || k >= FUsers.size()) return;
    UserEntry& e = FUsers[k];
    e.name = platform::ToAnsi(TrimControl(uiName->text()));
    e.barcode = platform::ToAnsi(TrimControl(uiBarcode->text()));
    // Only the active bit changes; the other bits of flags stay as they were.
    e.flags = static_cast<uint8_t>(uiActive->isChecked() ? (e.flags | UserFlagActive) : (e.flags & ~UserFlagActive));
    // One number is kept for the whole list, so ticking a cashier takes autostart from the one
    // before. An unticked box changes nothing here.
    if (uiAutoStart->isChecked()) FAutoStartUser = e.number;
    // The hash covers the password as typed, blanks included.
    if (uiPassword->isEnabled()) e.passwordHash = PasswordHash(uiPassword->text());
    uiPassword->setText(QString::fromLatin1(PasswordPlaceholder));
    uiPassword->setEnabled(false);
    // Positions count from 1, so the third title, index 2, is stored as 3. CheckValues has ruled
    // out index -1, which would give 0, the value for no position.
    e.position = static_cast<uint8_t>(uiPosition->currentIndex() + 1);
    // All rows are rebuilt, as the marks of the former autostart cashier may change too.
    RebuildRows();
}

void TFmUsers::SaveToDevice() {
    // The three steps share this list by reference, and MergeIntoDevice runs them before it
    // returns, so the list outlives them.
    VostrelUserList users(UserRecordCount);
    MergeIntoDevice([&](DeviceHandle h) { return qz_vostrel_read_users(h, users.Items); },
                    [&] { MergeUsers(FUsers, users.Items); },
                    [&](DeviceHandle h) {
                        // The table goes first; if that write fails, the configuration word is not
                        // sent and the terminal's autostart setting is not touched.
                        if (const int code = qz_vostrel_write_users(h, users.Items)) return code;
                        const uint16_t word = UserConfigWord(FAutoStartUser);
                        return qz_vostrel_write_usercfg(h, &word);
                    });
}
