/*
 * Builds the dialog that edits one column's filter as up to two operator and value pairs, and
 * reads the pairs back as a GridColumnFilter. The constructor creates the controls and then loads
 * the current filter into them. From then on the controls hold the only state, and Filter() works
 * out its result from them at each call. Filter() does not know how the dialog was closed, so a
 * caller that wants Cancel to change nothing has to check the dialog's result first.
 */
#include "platform/grid/GridCustomFilter.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "platform/grid/GridTexts.h"

namespace platform {

GridCustomFilterDialog::GridCustomFilterDialog(const QString& columnName, GridColumnType type,
                                               const QStringList& values, const GridColumnFilter& current,
                                               QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(GetGridText(GridText::CustomFilterCaption));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(GetGridText(GridText::CustomFilterShowRows), this));
    auto* name = new QLabel(columnName, this);
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    layout->addWidget(name);

    auto* grid = new QGridLayout;
    // The operators of the column's type, in the custom filter's order.
    const QVector<GridFilterOp> typeOps = GridBuilderOps(type);
    // Each entry carries its operator's number as item data, and both loading and Filter() go by
    // that number, not by the translated text. The optional box gets a leading entry with -1,
    // which no condition is made from.
    auto makeOps = [this, &typeOps](bool optional) {
        auto* box = new QComboBox(this);
        if (optional) box->addItem(QString(), -1);  // no condition
        for (GridFilterOp op : GridFilterOps())
            if (typeOps.contains(op)) box->addItem(GridFilterOpText(op), int(op));
        return box;
    };
    // The list only offers values: the box is editable, so other text can be typed. Index -1
    // clears the first value, which the box would otherwise select by itself as the items are
    // added.
    auto makeValue = [this, &values] {
        auto* box = new QComboBox(this);
        box->setEditable(true);
        box->addItems(values);
        box->setCurrentIndex(-1);
        box->setMinimumWidth(180);
        return box;
    };
    uiOperator1 = makeOps(false);
    uiValue1 = makeValue();
    uiOperator2 = makeOps(true);
    uiValue2 = makeValue();
    uiAnd = new QRadioButton(GetGridText(GridText::CustomFilterAnd), this);
    uiOr = new QRadioButton(GetGridText(GridText::CustomFilterOr), this);
    auto* join = new QHBoxLayout;
    join->addWidget(uiAnd);
    join->addWidget(uiOr);
    join->addStretch();
    grid->addWidget(uiOperator1, 0, 0);
    grid->addWidget(uiValue1, 0, 1);
    grid->addLayout(join, 1, 0, 1, 2);
    grid->addWidget(uiOperator2, 2, 0);
    grid->addWidget(uiValue2, 2, 1);
    layout->addLayout(grid);

    // The wildcards belong to the "like" operators, which texts alone have.
    if (typeOps.contains(GridFilterOp::Like)) {
        const QString use = GetGridText(GridText::CustomFilterUse);
        layout->addWidget(new QLabel(use + QStringLiteral(" _ ") + GetGridText(GridText::CustomFilterSingleChar), this));
        layout->addWidget(new QLabel(use + QStringLiteral(" % ") + GetGridText(GridText::CustomFilterAnyChars), this));
    }

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(GetGridText(GridText::ButtonOk));
    buttons->button(QDialogButtonBox::Cancel)->setText(GetGridText(GridText::ButtonCancel));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // Start from the column's current filter.
    auto show = [](QComboBox* ops, QComboBox* value, const GridCondition& c) {
        // findData gives -1 for an operator the column's type does not offer. qMax turns that into
        // entry 0: the first operator in the upper box, the empty entry in the lower one.
        ops->setCurrentIndex(qMax(0, ops->findData(int(c.op))));
        value->setCurrentText(c.value);
    };
    // The upper box has no empty entry, so without a filter it starts on Equals with an empty
    // value.
    if (!current.conditions.isEmpty())
        show(uiOperator1, uiValue1, current.conditions[0]);
    else
        uiOperator1->setCurrentIndex(uiOperator1->findData(int(GridFilterOp::Equals)));
    if (current.conditions.size() > 1) show(uiOperator2, uiValue2, current.conditions[1]);
    (current.orJoin ? uiOr : uiAnd)->setChecked(true);
}

GridColumnFilter GridCustomFilterDialog::Filter() const {
    GridColumnFilter filter;
    filter.orJoin = uiOr->isChecked();
    auto take = [&filter](const QComboBox* ops, const QComboBox* value) {
        // The empty entry's -1 drops the condition here, even when text stands in its value box.
        const int op = ops->currentData().toInt();
        if (op >= 0) filter.conditions.append({GridFilterOp(op), value->currentText()});
    };
    take(uiOperator1, uiValue1);
    take(uiOperator2, uiValue2);
    return filter;
}

}  // namespace platform
