#pragma once
// The filter builder of a grid (a tree of groups and conditions, open and save
// of filter files) and the filter bar under a filtered grid that shows the
// filter, switches it off and on and opens the builder.
#include <QCheckBox>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QVector>

#include "platform/grid/FilterTree.h"

class QComboBox;
class QDialogButtonBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace platform {

class GridFilterModel;

// A column the builder offers.
struct GridFilterColumn {
    int column = -1;
    QString caption;
    GridColumnType type = GridColumnType::Text;
    QStringList values;  // offered in the value editors
};

// A button text of the grid texts: "&_x" marks x as the accelerator.
QString GridButtonText(const QString& text);

// One condition row: column, operator and as many value editors as the operator takes.
class GridConditionEditor : public QWidget {
    Q_OBJECT
public:
    GridConditionEditor(const QVector<GridFilterColumn>& columns, QWidget* parent = nullptr);
    void SetNode(const GridFilterNode& node);
    GridFilterNode Node() const;

    QComboBox* uiColumn = nullptr;
    QComboBox* uiOperator = nullptr;
    QComboBox* uiValue1 = nullptr;
    QLabel* uiAnd = nullptr;
    QComboBox* uiValue2 = nullptr;
    QLineEdit* uiList = nullptr;  // the values of "in"

private:
    void ColumnChanged();
    void ShowEditors();

    QVector<GridFilterColumn> FColumns;
};

// One group row: И / ИЛИ / НЕ И / НЕ ИЛИ and a hint; the root row also shows its caption.
class GridGroupEditor : public QWidget {
    Q_OBJECT
public:
    GridGroupEditor(bool root, QWidget* parent = nullptr);
    GridFilterGroup Group() const;
    void SetGroup(GridFilterGroup group);
    // The hint asks for a condition while the group has none.
    void SetEmpty(bool empty);

    QComboBox* uiKind = nullptr;
    QLabel* uiHint = nullptr;
};

class GridFilterBuilder : public QDialog {
    Q_OBJECT
public:
    // Starts from the model's filter; OK and Apply set the model's filter.
    GridFilterBuilder(GridFilterModel* model, QVector<GridFilterColumn> columns, QWidget* parent = nullptr);

    // The filter the editor shows.
    GridFilterNode Tree() const;
    void SetTree(const GridFilterNode& root);

    // Add to the selected group (or the group of the selected condition, or the root).
    QTreeWidgetItem* AddCondition();
    QTreeWidgetItem* AddGroup();
    // The selected row goes with everything below it; the root stays.
    void RemoveRow();
    void ClearAll();
    // Sets the model's filter; false with "cannot create filter" when a value
    // does not convert to its column's type.
    bool ApplyFilter();
    // Through the file dialogs; a file that cannot be used leaves the editor as it was.
    void OpenFilter();
    void SaveFilter();
    bool LoadFile(const QString& path);
    bool SaveFile(const QString& path);

    QTreeWidgetItem* RootItem() const { return FRoot; }
    GridConditionEditor* ConditionEditor(QTreeWidgetItem* item) const;
    GridGroupEditor* GroupEditor(QTreeWidgetItem* item) const;

    QTreeWidget* uiTree = nullptr;
    QPushButton* uiAddCondition = nullptr;
    QPushButton* uiAddGroup = nullptr;
    QPushButton* uiRemoveRow = nullptr;
    QPushButton* uiClearAll = nullptr;
    QPushButton* uiOpen = nullptr;
    QPushButton* uiSave = nullptr;
    QDialogButtonBox* uiButtons = nullptr;

private:
    QTreeWidgetItem* AddItem(QTreeWidgetItem* parent, const GridFilterNode& node);
    QTreeWidgetItem* TargetGroup() const;
    GridFilterNode ItemNode(QTreeWidgetItem* item) const;
    void UpdateHints();
    int ColumnOf(const QString& caption) const;
    QString CaptionOf(int column) const;

    GridFilterModel* FModel;
    QVector<GridFilterColumn> FColumns;
    QTreeWidgetItem* FRoot = nullptr;
};

// A label that elides its text to its width; text() stays whole.
class GridElidedLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

class GridFilterBar : public QFrame {
    Q_OBJECT
public:
    explicit GridFilterBar(QWidget* parent = nullptr);
    void ShowFilter(const QString& text, bool enabled);

    QCheckBox* uiEnabled = nullptr;
    GridElidedLabel* uiText = nullptr;
    QPushButton* uiCustomize = nullptr;

signals:
    void EnabledToggled(bool enabled);
    void CustomizeClicked();
};

}  // namespace platform
