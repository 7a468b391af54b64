/*
 * Edits a grid filter as a tree of rows and turns the rows back into filter nodes on demand. The
 * tree widget holds the edited state: each item carries its kind under a data role and an editor
 * widget, and no second copy of the filter is kept beside them. SetTree fills the items through
 * AddItem, and Tree walks them back through ItemNode, so applying and saving both read what the
 * rows show at that moment. A file is parsed into a separate node tree first and reaches SetTree
 * only when all of it was good. The bar at the end displays a filter's text and passes its two
 * controls on as signals.
 */
#include "platform/grid/FilterBuilder.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/Dialogs.h"
#include "platform/grid/GridView.h"

namespace platform {
namespace {

// Tells a group row from a condition row, so that ItemNode and TargetGroup need not look at the
// editor widget's class.
enum : int { NodeKindRole = Qt::UserRole + 1 };
// The values start at 1, so an item whose role was not set reads as 0 and matches neither kind.
enum NodeKind : int { GroupItem = 1, ConditionItem = 2 };

// There is no default case, so a compiler that warns about unhandled enum values can point here
// when a kind is added; such a kind would show an empty text.
QString GroupText(GridFilterGroup g) {
    switch (g) {
    case GridFilterGroup::And: return GetGridText(GridText::BuilderAnd);
    case GridFilterGroup::Or: return GetGridText(GridText::BuilderOr);
    case GridFilterGroup::NotAnd: return GetGridText(GridText::BuilderNotAnd);
    case GridFilterGroup::NotOr: return GetGridText(GridText::BuilderNotOr);
    }
    return QString();
}

QComboBox* ValueBox(QWidget* parent) {
    auto* box = new QComboBox(parent);
    box->setEditable(true);
    // With the default policy, Enter would add the typed text to the list, which is meant to hold
    // the column's own values.
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setMinimumWidth(140);
    box->setMaxVisibleItems(16);
    box->lineEdit()->setPlaceholderText(GetGridText(GridText::BuilderEmptyValue));
    return box;
}

// Puts the path on the first line and the reason below it. The line number appears for a damaged
// file, the detail for an unknown column or an input/output error.
QString FileMessage(const GridFilterFileResult& r, const QString& path) {
    QString text;
    switch (r.error) {
    case GridFilterFileError::None: return QString();
    case GridFilterFileError::NotAFilter: text = GetGridText(GridText::FilterFileNotAFilter); break;
    case GridFilterFileError::NewerVersion: text = GetGridText(GridText::FilterFileNewer); break;
    case GridFilterFileError::Damaged: text = GetGridText(GridText::FilterFileDamaged).arg(r.line); break;
    case GridFilterFileError::UnknownColumn: text = GetGridText(GridText::FilterFileUnknownColumn).arg(r.detail); break;
    case GridFilterFileError::Io: text = GetGridText(GridText::FilterFileIo).arg(r.detail); break;
    }
    return path + QLatin1Char('\n') + text;
}

FileDialogOptions FilterFileOptions(const QString& title) {
    FileDialogOptions options;
    options.title = title;
    options.defaultSuffix = QStringLiteral("flt");
    options.filter = GetGridText(GridText::BuilderFileFilter);
    options.fileName = GetGridText(GridText::BuilderDefaultFileName);
    return options;
}

}  // namespace

// The copy is needed because replace works in place and the argument is const. "&_Add" becomes
// "&Add", which Qt reads as a button with the mnemonic A.
QString GridButtonText(const QString& text) { return QString(text).replace(QLatin1String("&_"), QLatin1String("&")); }

// ---- condition row -----------------------------------------------------------------

GridConditionEditor::GridConditionEditor(const QVector<GridFilterColumn>& columns, QWidget* parent)
    : QWidget(parent), FColumns(columns) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 1, 2, 1);
    uiColumn = new QComboBox(this);
    // The item data is the grid's column number, which may differ from the position in the box;
    // SetNode searches by it and Node returns it.
    for (const GridFilterColumn& c : FColumns) uiColumn->addItem(c.caption, c.column);
    uiOperator = new QComboBox(this);
    uiValue1 = ValueBox(this);
    uiAnd = new QLabel(GetGridText(GridText::FilterAnd), this);
    uiValue2 = ValueBox(this);
    uiList = new QLineEdit(this);
    uiList->setMinimumWidth(200);
    uiList->setPlaceholderText(GetGridText(GridText::BuilderEmptyValue));
    // All editors exist from the start. ShowEditors merely hides those the operator does not take,
    // so a typed text survives a change of operator and back.
    for (QWidget* w : std::initializer_list<QWidget*>{uiColumn, uiOperator, uiValue1, uiAnd, uiValue2, uiList})
        layout->addWidget(w);
    layout->addStretch(1);
    connect(uiColumn, &QComboBox::currentIndexChanged, this, &GridConditionEditor::ColumnChanged);
    connect(uiOperator, &QComboBox::currentIndexChanged, this, &GridConditionEditor::ShowEditors);
    // The first column became current while the box was being filled, before the signals were
    // connected, so the operator list is still empty; this call fills it.
    ColumnChanged();
}

void GridConditionEditor::ColumnChanged() {
    const int index = uiColumn->currentIndex();
    // Without columns the index is -1 and a default column stands in: text type, no values. The
    // row then still gets a list of operators.
    const GridFilterColumn column = index >= 0 && index < FColumns.size() ? FColumns[index] : GridFilterColumn();
    // The operator stays when the new column offers it too.
    const QVariant op = uiOperator->currentData();
    {
        // Clearing and filling change the current index; unblocked, each such change would run
        // ShowEditors on a half-built list. One call at the end replaces them.
        const QSignalBlocker block(uiOperator);
        uiOperator->clear();
        for (GridFilterOp o : GridBuilderOps(column.type)) uiOperator->addItem(GridFilterOpText(o), int(o));
        // From "like" on a text column to a number column the search fails and index 0, equals, is
        // taken; "between" is offered for every type and stays. On the first call the box has no
        // data yet, so index 0 is taken too.
        const int keep = op.isValid() ? uiOperator->findData(op) : -1;
        uiOperator->setCurrentIndex(keep >= 0 ? keep : 0);
    }
    for (QComboBox* box : {uiValue1, uiValue2}) {
        // Clearing an editable box also empties its edit line, and adding items to an empty box
        // selects the first. The typed text is therefore taken before and put back after, with no
        // suggestion selected.
        const QString text = box->currentText();
        box->clear();
        box->addItems(column.values);
        box->setCurrentIndex(-1);
        box->setEditText(text);
    }
    ShowEditors();
}

// The arity decides what is visible: one box for 1, two boxes with the word between them for 2,
// the list line for a negative arity, nothing for 0.
void GridConditionEditor::ShowEditors() {
    const auto op = GridFilterOp(uiOperator->currentData().toInt());
    const int arity = GridFilterOpArity(op);
    // "like" takes the wildcards the custom filter explains.
    const QString use = GetGridText(GridText::CustomFilterUse);
    uiValue1->setToolTip(op == GridFilterOp::Like || op == GridFilterOp::NotLike
                             ? use + QStringLiteral(" _ ") + GetGridText(GridText::CustomFilterSingleChar) +
                                   QLatin1Char('\n') + use + QStringLiteral(" % ") +
                                   GetGridText(GridText::CustomFilterAnyChars)
                             : QString());
    uiValue1->setVisible(arity == 1 || arity == 2);
    uiAnd->setVisible(arity == 2);
    uiValue2->setVisible(arity == 2);
    uiList->setVisible(arity < 0);
}

void GridConditionEditor::SetNode(const GridFilterNode& node) {
    // The column goes before the operator, because changing it rebuilds the operator list in
    // ColumnChanged and could replace an operator set earlier.
    const int column = uiColumn->findData(node.column);
    uiColumn->setCurrentIndex(column >= 0 ? column : 0);
    const int op = uiOperator->findData(int(node.op));
    if (op >= 0) {
        uiOperator->setCurrentIndex(op);
    } else {
        // An operator this column's type does not list (a custom filter's "like" on a number).
        uiOperator->addItem(GridFilterOpText(node.op), int(node.op));
        // The extra entry lasts until the next column change, which refills the list from the
        // operators of the type.
        uiOperator->setCurrentIndex(uiOperator->count() - 1);
    }
    const int arity = GridFilterOpArity(node.op);
    // value() gives an empty text where the node has fewer values than the arity asks, so an
    // incomplete node loads without an index error. Editors the operator does not use are emptied.
    uiValue1->setEditText(arity == 1 || arity == 2 ? node.values.value(0) : QString());
    uiValue2->setEditText(arity == 2 ? node.values.value(1) : QString());
    uiList->setText(arity < 0 ? JoinGridValueList(node.values) : QString());
    ShowEditors();
}

// Reads just the editors that the operator takes, so a text left in a hidden box does not reach
// the filter. An empty list line yields no values, which CompileCondition refuses.
GridFilterNode GridConditionEditor::Node() const {
    const auto op = GridFilterOp(uiOperator->currentData().toInt());
    const int arity = GridFilterOpArity(op);
    QStringList values;
    if (arity == 1) values << uiValue1->currentText();
    if (arity == 2) values << uiValue1->currentText() << uiValue2->currentText();
    if (arity < 0) values = SplitGridValueList(uiList->text());
    return GridFilterNode::Condition(uiColumn->currentData().toInt(), op, values);
}

// ---- group row -----------------------------------------------------------------------

GridGroupEditor::GridGroupEditor(bool root, QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 1, 2, 1);
    if (root) {
        auto* caption = new QLabel(GetGridText(GridText::BuilderRootCaption), this);
        QFont bold = caption->font();
        bold.setBold(true);
        caption->setFont(bold);
        layout->addWidget(caption);
    }
    uiKind = new QComboBox(this);
    // The kind is stored as item data, so Group reads it independently of the translated text and
    // the order of the entries.
    for (GridFilterGroup g :
         {GridFilterGroup::And, GridFilterGroup::Or, GridFilterGroup::NotAnd, GridFilterGroup::NotOr})
        uiKind->addItem(GroupText(g), int(g));
    uiHint = new QLabel(this);
    uiHint->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(uiKind);
    layout->addWidget(uiHint);
    layout->addStretch(1);
    // A new row has no children yet; UpdateHints corrects the hint once the tree below it is
    // built.
    SetEmpty(true);
}

GridFilterGroup GridGroupEditor::Group() const { return GridFilterGroup(uiKind->currentData().toInt()); }

void GridGroupEditor::SetGroup(GridFilterGroup group) {
    // An unlisted kind gives -1, which qMax turns into 0, the And entry, so the box keeps a
    // selection for Group to read.
    uiKind->setCurrentIndex(qMax(0, uiKind->findData(int(group))));
}

void GridGroupEditor::SetEmpty(bool empty) {
    uiHint->setText(GetGridText(empty ? GridText::BuilderHint : GridText::BuilderGroupHint));
}

// ---- builder -----------------------------------------------------------------------------

GridFilterBuilder::GridFilterBuilder(GridFilterModel* model, QVector<GridFilterColumn> columns, QWidget* parent)
    : QDialog(parent), FModel(model), FColumns(std::move(columns)) {
    setWindowTitle(GetGridText(GridText::BuilderCaption));
    auto* layout = new QVBoxLayout(this);

    uiTree = new QTreeWidget(this);
    uiTree->setColumnCount(1);
    uiTree->setHeaderLabel(GetGridText(GridText::BuilderRoot));
    uiTree->setSelectionMode(QAbstractItemView::SingleSelection);
    uiTree->setRootIsDecorated(true);
    uiTree->setIndentation(24);
    uiTree->setMinimumSize(640, 300);
    layout->addWidget(uiTree, 1);

    auto* edit = new QHBoxLayout;
    uiAddCondition = new QPushButton(GridButtonText(GetGridText(GridText::BuilderAddCondition)), this);
    uiAddGroup = new QPushButton(GridButtonText(GetGridText(GridText::BuilderAddGroup)), this);
    uiRemoveRow = new QPushButton(GridButtonText(GetGridText(GridText::BuilderRemoveRow)), this);
    uiClearAll = new QPushButton(GridButtonText(GetGridText(GridText::BuilderClearAll)), this);
    for (QPushButton* b : {uiAddCondition, uiAddGroup, uiRemoveRow, uiClearAll}) {
        // Push buttons in a dialog are auto-default unless told otherwise; Enter in a row's editor
        // could then press one of these.
        b->setAutoDefault(false);
        edit->addWidget(b);
    }
    edit->addStretch(1);
    layout->addLayout(edit);

    auto* bottom = new QHBoxLayout;
    uiOpen = new QPushButton(GridButtonText(GetGridText(GridText::BuilderOpen)), this);
    uiOpen->setToolTip(GetGridText(GridText::BuilderOpenHint));
    uiSave = new QPushButton(GridButtonText(GetGridText(GridText::BuilderSaveAs)), this);
    uiSave->setToolTip(GetGridText(GridText::BuilderSaveHint));
    for (QPushButton* b : {uiOpen, uiSave}) {
        b->setAutoDefault(false);
        bottom->addWidget(b);
    }
    bottom->addStretch(1);
    uiButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply, this);
    uiButtons->button(QDialogButtonBox::Ok)->setText(GetGridText(GridText::ButtonOk));
    uiButtons->button(QDialogButtonBox::Cancel)->setText(GetGridText(GridText::ButtonCancel));
    uiButtons->button(QDialogButtonBox::Apply)->setText(GridButtonText(GetGridText(GridText::BuilderApply)));
    bottom->addWidget(uiButtons);
    layout->addLayout(bottom);

    connect(uiAddCondition, &QPushButton::clicked, this, [this] { AddCondition(); });
    connect(uiAddGroup, &QPushButton::clicked, this, [this] { AddGroup(); });
    connect(uiRemoveRow, &QPushButton::clicked, this, &GridFilterBuilder::RemoveRow);
    connect(uiClearAll, &QPushButton::clicked, this, &GridFilterBuilder::ClearAll);
    // FRoot is compared here but not dereferenced, as this can run while SetTree is replacing the
    // root.
    connect(uiTree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current) { uiRemoveRow->setEnabled(current && current != FRoot); });
    connect(uiOpen, &QPushButton::clicked, this, &GridFilterBuilder::OpenFilter);
    connect(uiSave, &QPushButton::clicked, this, &GridFilterBuilder::SaveFilter);
    // OK closes the dialog only when the filter was accepted; otherwise the rows stay open for
    // correction.
    connect(uiButtons, &QDialogButtonBox::accepted, this, [this] {
        if (ApplyFilter()) accept();
    });
    connect(uiButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(uiButtons->button(QDialogButtonBox::Apply), &QPushButton::clicked, this, &GridFilterBuilder::ApplyFilter);

    // Comes last, as it needs the tree, the buttons and the connections. Without a model the
    // editor starts from an empty And group.
    SetTree(FModel ? FModel->Filter() : GridFilterNode::Group(GridFilterGroup::And));
}

// Null both for a null item and for a group row, since the cast fails on the other editor class.
GridConditionEditor* GridFilterBuilder::ConditionEditor(QTreeWidgetItem* item) const {
    return item ? qobject_cast<GridConditionEditor*>(uiTree->itemWidget(item, 0)) : nullptr;
}

// UpdateHints uses the null result to pass over condition rows.
GridGroupEditor* GridFilterBuilder::GroupEditor(QTreeWidgetItem* item) const {
    return item ? qobject_cast<GridGroupEditor*>(uiTree->itemWidget(item, 0)) : nullptr;
}

// Builds one row and, for a group, everything below it by recursion. A null parent makes the
// top-level item and gives its row the root caption; SetTree is the one caller that passes null.
QTreeWidgetItem* GridFilterBuilder::AddItem(QTreeWidgetItem* parent, const GridFilterNode& node) {
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(uiTree);
    QWidget* editor = nullptr;
    if (node.isGroup) {
        item->setData(0, NodeKindRole, GroupItem);
        auto* group = new GridGroupEditor(parent == nullptr);
        group->SetGroup(node.group);
        editor = group;
    } else {
        item->setData(0, NodeKindRole, ConditionItem);
        auto* condition = new GridConditionEditor(FColumns);
        condition->SetNode(node);
        editor = condition;
    }
    // The item has no text of its own, so the row takes its size from the editor, measured after
    // SetNode has settled which value editors are shown.
    item->setSizeHint(0, editor->sizeHint());
    // The tree takes ownership here; until this call the editor has no parent.
    uiTree->setItemWidget(item, 0, editor);
    if (node.isGroup)
        for (const GridFilterNode& child : node.children) AddItem(item, child);
    item->setExpanded(true);
    return item;
}

void GridFilterBuilder::SetTree(const GridFilterNode& root) {
    // Deletes all items, the old root included, so item pointers obtained earlier are invalid
    // afterwards and FRoot must be replaced at once.
    uiTree->clear();
    // The root row has to be a group. A lone condition is wrapped in an And group, which matches
    // the same rows.
    FRoot = AddItem(nullptr, root.isGroup ? root : GridFilterNode::Group(GridFilterGroup::And, {root}));
    uiTree->expandAll();
    uiTree->setCurrentItem(FRoot);
    UpdateHints();
}

// Rebuilds the node from the row and its children, in the order shown. The item must come from
// AddItem, because its editor is used without a null check.
GridFilterNode GridFilterBuilder::ItemNode(QTreeWidgetItem* item) const {
    if (item->data(0, NodeKindRole).toInt() == ConditionItem) return ConditionEditor(item)->Node();
    GridFilterNode node = GridFilterNode::Group(GroupEditor(item)->Group());
    for (int i = 0; i < item->childCount(); ++i) node.children.append(ItemNode(item->child(i)));
    return node;
}

GridFilterNode GridFilterBuilder::Tree() const { return ItemNode(FRoot); }

QTreeWidgetItem* GridFilterBuilder::TargetGroup() const {
    QTreeWidgetItem* item = uiTree->currentItem();
    if (!item) return FRoot;
    if (item->data(0, NodeKindRole).toInt() == GroupItem) return item;
    // New rows cannot go below a condition, so they become its siblings, added at the end of its
    // group.
    return item->parent() ? item->parent() : FRoot;
}

QTreeWidgetItem* GridFilterBuilder::AddCondition() {
    QTreeWidgetItem* group = TargetGroup();
    const int column = FColumns.isEmpty() ? -1 : FColumns.first().column;
    // The new row reads "first column equals nothing". Applied unchanged, it keeps the rows whose
    // cell in that column is empty.
    QTreeWidgetItem* item = AddItem(group, GridFilterNode::Condition(column, GridFilterOp::Equals, {QString()}));
    group->setExpanded(true);
    uiTree->setCurrentItem(item);
    UpdateHints();
    return item;
}

QTreeWidgetItem* GridFilterBuilder::AddGroup() {
    QTreeWidgetItem* group = TargetGroup();
    QTreeWidgetItem* item = AddItem(group, GridFilterNode::Group(GridFilterGroup::And));
    group->setExpanded(true);
    // The new group becomes current, so the next row added goes inside it, while after
    // AddCondition the next one goes beside it.
    uiTree->setCurrentItem(item);
    UpdateHints();
    return item;
}

void GridFilterBuilder::RemoveRow() {
    QTreeWidgetItem* item = uiTree->currentItem();
    // Tree, TargetGroup and ClearAll all rely on FRoot, so the root is not removable.
    if (!item || item == FRoot) return;
    // The parent is read before the delete, which also takes the item out of the tree and destroys
    // its children.
    QTreeWidgetItem* parent = item->parent() ? item->parent() : FRoot;
    delete item;
    uiTree->setCurrentItem(parent);
    UpdateHints();
}

// takeChild hands over ownership, hence the delete. The root row stays and keeps the group kind
// chosen in it.
void GridFilterBuilder::ClearAll() {
    while (FRoot->childCount() > 0) delete FRoot->takeChild(0);
    uiTree->setCurrentItem(FRoot);
    UpdateHints();
}

// Has to follow each change of the rows, since a group's hint depends on whether it has children
// at that moment.
void GridFilterBuilder::UpdateHints() {
    // A std::function, because a plain lambda has no name by which to call itself.
    std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* item) {
        if (GridGroupEditor* group = GroupEditor(item)) group->SetEmpty(item->childCount() == 0);
        for (int i = 0; i < item->childCount(); ++i) walk(item->child(i));
    };
    if (FRoot) walk(FRoot);
    uiRemoveRow->setEnabled(uiTree->currentItem() && uiTree->currentItem() != FRoot);
}

// Captions are compared exactly, case included, and the first of two equal ones wins. The -1 makes
// ReadGridFilter report an unknown column.
int GridFilterBuilder::ColumnOf(const QString& caption) const {
    for (const GridFilterColumn& c : FColumns)
        if (c.caption == caption) return c.column;
    return -1;
}

QString GridFilterBuilder::CaptionOf(int column) const {
    for (const GridFilterColumn& c : FColumns)
        if (c.column == column) return c.caption;
    return QString();
}

// Reads the rows afresh and hands them to the model. On refusal the fault's column and value go
// into the message, so the user sees which entry to correct; without a model the result is false
// and no message appears.
bool GridFilterBuilder::ApplyFilter() {
    if (!FModel) return false;
    GridFilterFault fault;
    if (FModel->SetFilter(Tree(), &fault)) return true;
    Dialogs().ShowMessage(this, GetGridText(GridText::BuilderCannotCreate) + QLatin1Char('\n') +
                                    CaptionOf(fault.column) + QStringLiteral(": ") + fault.value);
    return false;
}

bool GridFilterBuilder::LoadFile(const QString& path) {
    QByteArray text;
    GridFilterFileResult result = LoadGridFilterFile(path, text);
    // Parsing fills this local tree, so a failure at either step leaves the rows alone.
    GridFilterNode root;
    // After a failed load the parser is skipped, which keeps the first error for the message.
    if (result.ok())
        result = ReadGridFilter(
            text, [this](const QString& caption) { return ColumnOf(caption); }, root);
    if (!result.ok()) {
        Dialogs().ShowMessage(this, FileMessage(result, path));
        return false;
    }
    SetTree(root);
    return true;
}

// Saves what the rows show, not the model's filter, so edits not yet applied are included. Values
// are not checked against the column types here.
bool GridFilterBuilder::SaveFile(const QString& path) {
    const QByteArray text = WriteGridFilter(Tree(), [this](int column) { return CaptionOf(column); });
    const GridFilterFileResult result = SaveGridFilterFile(path, text);
    if (!result.ok()) Dialogs().ShowMessage(this, FileMessage(result, path));
    return result.ok();
}

void GridFilterBuilder::OpenFilter() {
    const QString path = Dialogs().OpenFileName(this, FilterFileOptions(GetGridText(GridText::BuilderOpenHint)));
    // With an empty path nothing is read and no message appears.
    if (!path.isEmpty()) LoadFile(path);
}

void GridFilterBuilder::SaveFilter() {
    const QString path = Dialogs().SaveFileName(this, FilterFileOptions(GetGridText(GridText::BuilderSaveHint)));
    if (!path.isEmpty()) SaveFile(path);
}

// ---- filter bar -----------------------------------------------------------------------------

QSize GridElidedLabel::minimumSizeHint() const { return QSize(20, QLabel::minimumSizeHint().height()); }

// Paints the text in place of QLabel, shortened anew to the current width at each paint, so a
// resize needs no other handling. Markup in the text is drawn as plain characters.
void GridElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // ShowFilter disables the label for a filter that is switched off; this choice of colour makes
    // that visible.
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    const QRect area = contentsRect();
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(text(), Qt::ElideRight, area.width()));
}

GridFilterBar::GridFilterBar(QWidget* parent) : QFrame(parent) {
    setFrameStyle(QFrame::StyledPanel | QFrame::Plain);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    uiEnabled = new QCheckBox(this);
    uiEnabled->setChecked(true);
    uiText = new GridElidedLabel(this);
    // The width hint is ignored so that a long filter text cannot widen the bar; the label gets
    // what the other two widgets leave.
    uiText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    uiCustomize = new QPushButton(GetGridText(GridText::FilterCustomizeButton), this);
    uiCustomize->setAutoDefault(false);
    // Tab reaches the button, but a mouse click on it does not take the focus from where it was.
    uiCustomize->setFocusPolicy(Qt::TabFocus);
    layout->addWidget(uiEnabled);
    layout->addWidget(uiText, 1);
    layout->addWidget(uiCustomize);
    connect(uiEnabled, &QCheckBox::toggled, this, &GridFilterBar::EnabledToggled);
    connect(uiCustomize, &QPushButton::clicked, this, &GridFilterBar::CustomizeClicked);
}

void GridFilterBar::ShowFilter(const QString& text, bool enabled) {
    uiText->setText(text);
    // The label may show a shortened text, so the tooltip carries the whole of it.
    uiText->setToolTip(text);
    uiText->setEnabled(enabled);
    // Keeps this change from going out as EnabledToggled, which would report the displayed state
    // back as if the user had clicked.
    const QSignalBlocker block(uiEnabled);
    uiEnabled->setChecked(enabled);
    uiText->update();
}

}  // namespace platform
