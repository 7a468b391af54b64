#pragma once
// The custom filter of one grid column: two conditions joined by "and"/"or".
#include <QDialog>
#include <QStringList>

#include "platform/grid/FilterTree.h"

class QComboBox;
class QRadioButton;

namespace platform {

class GridCustomFilterDialog : public QDialog {
    Q_OBJECT
public:
    // The operators offered are those of the column's type; the first condition
    // always has one, the second may be left empty.
    GridCustomFilterDialog(const QString& columnName, GridColumnType type, const QStringList& values,
                           const GridColumnFilter& current, QWidget* parent = nullptr);
    // The filter the controls describe; conditions without a chosen operator are left out.
    GridColumnFilter Filter() const;

    QComboBox* uiOperator1 = nullptr;
    QComboBox* uiValue1 = nullptr;
    QRadioButton* uiAnd = nullptr;
    QRadioButton* uiOr = nullptr;
    QComboBox* uiOperator2 = nullptr;
    QComboBox* uiValue2 = nullptr;
};

}  // namespace platform
