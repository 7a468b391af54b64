#pragma once
// "Кассиры": name, card barcode, password, job title, active flag and the
// autostart mark of every cashier the terminal lists. The window reads the
// terminal itself; every device action is one connection of its own.
#include <QByteArray>
#include <QString>
#include <QVector>

#include <cstdint>

#include "Vostrel_types.h"
#include "device/uUserRecords.h"
#include "settings/fSettingsWindow.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;

extern const char* const SUserNameEmpty;        // "Имя не может быть пустым"
extern const char* const SUserPasswordEmpty;    // "Пароль не может быть пустым"
extern const char* const SUserPositionMissing;  // "Выберите должность пользователя"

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
