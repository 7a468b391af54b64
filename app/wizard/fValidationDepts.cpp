/*
 * Shows the terminal's department table in an editable grid and writes it back whole. Data passes
 * through three forms: device records, DeptRow values and model items. DeptRowFromRecord and
 * SetRows carry it towards the grid, while Rows and BuildDeptRecords bring it back. The model
 * holds plain numbers for tax rate and taxation system; the cell delegate alone turns them into
 * captions and drop-down lists. Position ties it all together, since row k of the grid becomes
 * record k of the table.
 */
#include "wizard/fValidationDepts.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include <algorithm>

#include "actions/uDeviceAction.h"
#include "core/Codepage.h"
#include "core/uLines.h"
#include "core/uTr.h"
#include "core/uValidators.h"
#include "device/uDeptRecords.h"
#include "device/uVostrelWrappers.h"
#include "platform/grid/GridView.h"

namespace {

// These values are the model's column numbers. They must keep the order of the header labels, the
// column weights and the items that SetRows appends.
enum DeptColumn { ColId, ColName, ColTaxId, ColTaxCode };

struct ValueCaption {
    int value;
    const char* caption;
};

const ValueCaption TaxIdList[] = {{0, "Неизвестно"},   {1, "Без налога"},   {2, "Налог 10%"}, {3, "Налог 18%"},
                                  {4, "Налог 10/110"}, {5, "Налог 18/118"}, {6, "Налог 0%"}};
// The known systems are single bits, 1 to 32, and not consecutive numbers, so a value can't be
// used as an index into this list. It has to be searched for.
const ValueCaption TaxCodeList[] = {{0, "Неизвестно"},
                                    {1, "Общая"},
                                    {2, "Упрощ. доход"},
                                    {4, "Упрощ. доход-расход"},
                                    {8, "Единый налог на вмен. доход"},
                                    {16, "Единый с/х налог"},
                                    {32, "Патентная система"}};

template <size_t N>
QString CaptionOf(const ValueCaption (&list)[N], int value) {
    for (const ValueCaption& v : list)
        if (v.value == value) return Tr(v.caption);
    // A value outside the list is shown as its bare number: 3 in the taxation list has no entry
    // and gives "3".
    return QString::number(value);
}

// Fields the reader leaves alone in empty slots start at 0.
void ZeroDeptFields(VostrelDeptList& list) {
    for (int i = 0; i < list.Count; ++i) {
        list.Items[i].number = 0;
        list.Items[i].taxId = 0;
        list.Items[i].taxCode = 0;
    }
}

// A drop-down that opens inside its window: a list wider than its cell would
// otherwise run past the page's right edge.
class InWindowComboBox : public QComboBox {
public:
    using QComboBox::QComboBox;
    void showPopup() override {
        QComboBox::showPopup();
        // The popup's window and its final size exist only after the base class has shown it, so
        // the correction has to follow that call.
        QWidget* popup = view()->window();
        const QRect area(window()->mapToGlobal(QPoint(0, 0)), window()->size());
        QRect r = popup->geometry();
        // Both edges are in screen coordinates. With a window spanning 100 to 499 and a list 120
        // wide opening at 450, the right edge at 569 is pulled back to 499 and the list starts at
        // 380. The left edge is corrected last, so a list wider than the window keeps its
        // beginning in view.
        if (r.right() > area.right()) r.moveRight(area.right());
        if (r.left() < area.left()) r.moveLeft(area.left());
        popup->move(r.topLeft());
    }
};

// Name editor stops at 12 characters; the two number columns pick from their lists.
class DeptCellDelegate : public platform::GridDelegate {
public:
    explicit DeptCellDelegate(platform::GridView* grid) : platform::GridDelegate(grid) {}

    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        platform::GridDelegate::initStyleOption(option, index);
        // Only the painted text is replaced. The model keeps the number under EditRole, which Rows
        // later reads back.
        if (index.column() == ColTaxId) option->text = TaxIdCaption(index.data(Qt::EditRole).toInt());
        if (index.column() == ColTaxCode) option->text = TaxCodeCaption(index.data(Qt::EditRole).toInt());
    }
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        if (index.column() == ColTaxId || index.column() == ColTaxCode) {
            auto* combo = new InWindowComboBox(parent);
            // Each entry carries its number as user data. setEditorData and setModelData work with
            // that number, so the order and wording of the captions can change freely.
            if (index.column() == ColTaxId)
                for (const ValueCaption& v : TaxIdList) combo->addItem(Tr(v.caption), v.value);
            else
                for (const ValueCaption& v : TaxCodeList) combo->addItem(Tr(v.caption), v.value);
            return combo;
        }
        QWidget* editor = platform::GridDelegate::createEditor(parent, option, index);
        if (auto* edit = qobject_cast<QLineEdit*>(editor)) edit->setMaxLength(DeptNameMaxLength);
        return editor;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            // findData gives -1 for a number that isn't in the list. The max turns this into index
            // 0, the "Неизвестно" entry, so the box never opens without a selection.
            combo->setCurrentIndex(std::max(0, combo->findData(index.data(Qt::EditRole).toInt())));
            return;
        }
        platform::GridDelegate::setEditorData(editor, index);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            // Without this branch the base class would handle the combo box, and the model could
            // receive the caption in place of the number.
            model->setData(index, combo->currentData(), Qt::EditRole);
            return;
        }
        platform::GridDelegate::setModelData(editor, model, index);
    }
};

}  // namespace

QString TaxIdCaption(int taxId) { return CaptionOf(TaxIdList, taxId); }
QString TaxCodeCaption(int taxCode) { return CaptionOf(TaxCodeList, taxCode); }

// The id comes from the slot's position, and the record's own number field is not looked at.
// Values that the drop-downs can't show become 0, so the grid starts with entries from the two
// lists.
DeptRow DeptRowFromRecord(int slot, const _VostrelDept& r) {
    DeptRow row;
    row.id = slot + 1;
    row.name = platform::FromAnsi(TrimAnsi(r.name ? RecordText(r.name) : QByteArray()));
    row.taxId = r.taxId <= 6 ? r.taxId : 0;
    // Keeps the six low bits, which cover the list's values 1 to 32. The next line accepts at most
    // one set bit: 4 & 3 is 0, so 4 stays, while 3 & 2 is 2, so the mix of 1 and 2 becomes 0. A
    // code of 0 passes and stays 0.
    const int code = r.taxCode & 0x3F;
    row.taxCode = (code & (code - 1)) == 0 ? code : 0;
    return row;
}

QVector<DeptRow> DefaultDeptRows() {
    QVector<DeptRow> rows;
    // The two numbers are entries of the lists above: tax rate 3 is "Налог 18%" and taxation
    // system 1 is "Общая".
    for (int n = 1; n <= DeptRecordCount; ++n) rows.append({n, Tr("Отдел ") + QString::number(n), 3, 1});
    return rows;
}

// Checks and fills in one pass, so a failure at row k leaves records 0 to k-1 already filled. The
// caller must not send the records unless the returned text is empty. The name pointers in records
// must already lead to writable buffers, because the text is put into them and no memory is
// allocated here.
QString BuildDeptRecords(const QVector<DeptRow>& rows, _VostrelDept* records, int* failedRow) {
    // Rows beyond the table's size are ignored, so records is never written past DeptRecordCount
    // entries.
    const int count = static_cast<int>(std::min<qsizetype>(rows.size(), DeptRecordCount));
    for (int k = 0; k < count; ++k) {
        const DeptRow& row = rows.at(k);
        // A cell without a value counts as an empty name and so fails the first check. Trimming
        // comes before the test, so a name made of blanks fails as well.
        const QByteArray name = row.name.isValid() ? TrimAnsi(platform::ToAnsi(row.name.toString())) : QByteArray();
        QString failure;
        if (name.isEmpty())
            failure = Tr("Некорректное имя отдела");
        else if (!IsValidTaxId(row.taxId))
            failure = Tr("Некорректная ставка налога");
        else if (!IsValidTaxCode(row.taxCode))
            failure = Tr("Некорректная система налогообложения");
        if (!failure.isEmpty()) {
            if (failedRow) *failedRow = k;
            return failure;
        }
        _VostrelDept& r = records[k];
        r.number = static_cast<uint8_t>(row.id & 0xFF);
        PutRecordText(r.name, name);
        r.taxId = static_cast<uint8_t>(row.taxId);
        r.taxCode = static_cast<uint8_t>(row.taxCode);
    }
    return QString();
}

TValidationDeptsPage::TValidationDeptsPage(TFmValidation* wizard)
    : TValidationPage(wizard, Tr("Отделы"), SubtitleRed(), false) {
    QWidget* body = Body();
    memDepts = new QStandardItemModel(0, 4, this);
    memDepts->setHorizontalHeaderLabels({QStringLiteral("ID"), Tr("Наименование"), Tr("Ставка налога"), Tr("Код СНО")});
    uiDeptView = new platform::GridView(body);
    uiDeptView->setModel(memDepts);
    uiDeptView->setItemDelegate(new DeptCellDelegate(uiDeptView));
    // The ID column is marked internal and gets weight 0; the other three weights add up to 100.
    uiDeptView->SetInternalColumn(ColId);
    uiDeptView->SetColumnWeights({0, 40, 25, 35});
    uiDeptView->verticalHeader()->hide();
    uiDeptView->setSelectionMode(QAbstractItemView::SingleSelection);

    uiDefDeptBtn = new QPushButton(Tr("Значения по умолчанию"), body);
    uiDeptSaveBtn = WriteButton();
    connect(uiDefDeptBtn, &QPushButton::clicked, this, &TValidationDeptsPage::uiDefDeptBtnClick);
    connect(uiDeptSaveBtn, &QPushButton::clicked, this, &TValidationDeptsPage::uiDeptSaveBtnClick);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(uiDefDeptBtn);
    buttons->addStretch(1);
    buttons->addWidget(uiDeptSaveBtn);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(12, 8, 12, 4);
    layout->addWidget(uiDeptView, 1);
    layout->addLayout(buttons);
}

// Replaces the whole list, so edits not yet written are lost. The model takes ownership of the
// items. Every row gets an item in all four columns, which Rows depends on, since it uses each
// item without a null test.
void TValidationDeptsPage::SetRows(const QVector<DeptRow>& rows) {
    memDepts->removeRows(0, memDepts->rowCount());
    for (const DeptRow& row : rows) {
        auto* id = new QStandardItem;
        id->setData(row.id, Qt::EditRole);
        id->setEditable(false);
        auto* name = new QStandardItem;
        name->setData(row.name, Qt::EditRole);
        auto* taxId = new QStandardItem;
        taxId->setData(row.taxId, Qt::EditRole);
        auto* taxCode = new QStandardItem;
        taxCode->setData(row.taxCode, Qt::EditRole);
        memDepts->appendRow({id, name, taxId, taxCode});
    }
    // The selection starts on the name, because the ID cell can't be edited.
    if (!rows.isEmpty()) uiDeptView->setCurrentIndex(memDepts->index(0, ColName));
}

QVector<DeptRow> TValidationDeptsPage::Rows() const {
    QVector<DeptRow> rows;
    for (int r = 0; r < memDepts->rowCount(); ++r) {
        DeptRow row;
        row.id = memDepts->item(r, ColId)->data(Qt::EditRole).toInt();
        row.name = memDepts->item(r, ColName)->data(Qt::EditRole);
        row.taxId = memDepts->item(r, ColTaxId)->data(Qt::EditRole).toInt();
        row.taxCode = memDepts->item(r, ColTaxCode)->data(Qt::EditRole).toInt();
        rows.append(row);
    }
    return rows;
}

void TValidationDeptsPage::uiDeptsPageEnterPage() {
    DeviceAction device(this);
    if (!Connected(device)) return;
    // The old rows go before the read, so after a failed read the grid is empty and doesn't show
    // stale departments beside the error message.
    memDepts->removeRows(0, memDepts->rowCount());
    VostrelDeptList depts(DeptRecordCount);
    ZeroDeptFields(depts);
    if (!Loaded(qz_vostrel_read_depts(device.Handle(), depts.Items))) return;
    QVector<DeptRow> rows;
    for (int i = 0; i < DeptRecordCount; ++i) rows.append(DeptRowFromRecord(i, depts.Items[i]));
    SetRows(rows);
}

void TValidationDeptsPage::uiDeptsPageExitPage() { memDepts->removeRows(0, memDepts->rowCount()); }

// Only the grid is filled here. The terminal keeps its departments until the write button is
// pressed.
void TValidationDeptsPage::uiDefDeptBtnClick() { SetRows(DefaultDeptRows()); }

void TValidationDeptsPage::uiDeptSaveBtnClick() {
    SetSubtitle(QString());
    VostrelDeptList depts(DeptRecordCount);
    ZeroDeptFields(depts);
    int failedRow = -1;
    // Rows keeps the model's order, so the failed index can be used directly as a model row below.
    // It is set whenever a message is returned, and the -1 never reaches the model.
    const QString failure = BuildDeptRecords(Rows(), depts.Items, &failedRow);
    if (!failure.isEmpty()) {
        SetSubtitle(failure);
        uiDeptView->setCurrentIndex(memDepts->index(failedRow, ColName));
        return;
    }
    // The terminal is contacted only after all rows have passed, so one bad row stops the whole
    // table from being written.
    DeviceAction device(this);
    if (!Connected(device)) return;
    Written(qz_vostrel_write_depts(device.Handle(), depts.Items));
}

TValidationPage* NewDeptsPage(TFmValidation* wizard) { return new TValidationDeptsPage(wizard); }
