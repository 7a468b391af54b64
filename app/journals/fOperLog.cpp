/*
 * Turns the operation records of one journal range into two linked tables and two CSV datasets,
 * and shows them in a dialog. LoadOperations reads the departments, the taxes and the operations
 * in that order, and FillJournal then converts them in one pass. Money stays in integer currency
 * counts, 10000 to the unit, and becomes a double only on its way into the CSV datasets. The lower
 * grid's dataset holds the lines of all loaded operations; TBodyFilter passes those whose SID
 * equals the ID of the row focused above, so it must be refreshed whenever that focus moves.
 */
#include "journals/fOperLog.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QVBoxLayout>

#include <functional>
#include <memory>

#include "actions/uDeviceAction.h"
#include "core/Codepage.h"
#include "core/uNumberText.h"
#include "core/uTr.h"
#include "device/uDeptRecords.h"
#include "device/uVostrelWrappers.h"
#include "platform/grid/GridView.h"
#include "qz_vostrel.h"

namespace {

// The first four values are compared with an operation's kind and decide its signs and its SALES
// cell. The last two are compared with the kind of a goods line.
constexpr int KindSale = 3;
constexpr int KindReturn = 4;
constexpr int KindPayout = 6;
constexpr int KindReturnCorrection = 14;
constexpr int KindGoods = 7;
constexpr int KindStorno = 8;

// A text of the library (null for none) cut to a field's length.
QByteArray LibraryText(const char* text, int size) {
    // The result is a deep copy, so a dataset may keep it after the library's array has been
    // freed. The size counts bytes, and a text shorter than it stays as it is.
    if (!text) return QByteArray();
    QByteArray bytes(text);
    if (bytes.size() > size) bytes.truncate(size);
    return bytes;
}

// The terminal counts quantities in thousandths: every one of them shows, and
// no trailing zeros (0.35, 0.627, 1), so two weights never look alike.
QString Thousandths(const QVariant& v) {
    const QLocale locale;
    // A held value has four decimals, so dividing by 10 leaves thousandths: 3500 counts become
    // 350, print as 0.350 and end as 0.35. Three decimals are always printed, so the loop stops at
    // the decimal point at the latest and cannot eat zeros of the whole part: 10.000 loses its
    // decimals, then the point, and stays 10.
    QString text = CountText(RoundedQuotient<qint64>(v.toLongLong(), CurrencyScale / 1000), 3, false, locale);
    while (text.endsWith(locale.zeroDigit())) text.chop(locale.zeroDigit().size());
    if (text.endsWith(locale.decimalPoint())) text.chop(locale.decimalPoint().size());
    return text;
}

// Integer division drops a fraction without rounding. STORNO is filled through CurrencyFromWhole,
// so it has no fraction to lose.
QString WholeNumber(const QVariant& v) { return QString::number(v.toLongLong() / CurrencyScale); }

// Column widths in proportion to what they must show: the header's text or
// the width a column's values need, whichever is more.
QVector<int> ColumnWeights(const QTableView* grid, const QVector<int>& valueWidths) {
    // The grid must already have its model, since both the number of columns and the captions come
    // from it.
    const QFontMetrics metrics(grid->horizontalHeader()->font());
    QVector<int> weights;
    for (int c = 0; c < grid->model()->columnCount(); ++c) {
        const QString caption = grid->model()->headerData(c, Qt::Horizontal).toString();
        // The 30 pixels are room around the caption. A column beyond the end of valueWidths reads
        // as 0 there and takes its width from the caption alone.
        weights.append(qMax(metrics.horizontalAdvance(caption) + 30, valueWidths.value(c)));
    }
    return weights;
}

// Captions go through Tr here, so callers pass the untranslated text. Fields without a caption get
// an empty one.
MemField Field(const char* name, MemFieldKind kind, const char* caption = "", int decimals = 2) {
    MemField f;
    f.name = QString::fromLatin1(name);
    f.kind = kind;
    f.caption = Tr(caption);
    f.decimals = decimals;
    return f;
}

// Currency counts summed as they are held, exactly, and shown as the journal
// shows them: the total rounded once, without digit groups.
platform::GridSummaryFormat Currency(int decimals) {
    // The precision of 4 below is tied to this scale, and a changed scale has to stop the build.
    // Rounding the total once matters: two values of 0.005 are 50 + 50 counts and show as 0.01,
    // while rounding them one by one could give 0.02 or 0.00.
    static_assert(CurrencyScale == 10000, "the counts hold four decimals");
    platform::GridSummaryFormat format;
    format.precision = 4;
    format.decimals = decimals;
    format.counts = true;
    format.grouping = false;
    return format;
}

// The grid's own footer under the rows it shows, with fixed summaries read from the raw values.
platform::GridFooter* FixedFooter(platform::GridView* grid) {
    grid->SetFeatures(platform::GridView::Footers);
    grid->SetFooterVisible(true);
    grid->Footer()->SetValueRole(MemDataSet::RawRole);
    return grid->Footer();
}

}  // namespace

// Lines of the focused operation only, through the window's filter rule.
class TBodyFilter : public platform::GridFilterModel {
public:
    TBodyFilter(TFmOperLog* form) : platform::GridFilterModel(form), FForm(form) {}
    // invalidateFilter is protected in the proxy model, so this opens it to the window. The proxy
    // watches its source data only and cannot notice that the focus in the other grid has moved.
    void Refresh() { invalidateFilter(); }

protected:
    // The grid's own filter narrows the lines further.
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override {
        return FForm->memBodyFilterRecord(sourceRow) && GridFilterModel::filterAcceptsRow(sourceRow, sourceParent);
    }

private:
    TFmOperLog* FForm;
};

// The calculated TYPE_NAME column passes -1 for a row that has no TYPE_ID, which ends in the
// default branch like an unknown kind.
QString OperationTypeName(int kind) {
    switch (kind) {
    case 1: return Tr("Открытие смены");
    case 2: return Tr("Закрытие смены");
    case 3: return Tr("Продажа");
    case 4: return Tr("Возврат");
    case 5: return Tr("Внесение");
    case 6: return Tr("Выпалат");
    case 13: return Tr("Корр. продажи");
    case 14: return Tr("Корр. возврата");
    default: return QStringLiteral("?");
    }
}

QString LineTypeName(int kind) {
    if (kind == KindGoods) return Tr("Товар");
    if (kind == KindStorno) return Tr("Сторно");
    return QStringLiteral("?");
}

// Records are placed by the number they carry, not by their position. A department record with
// number 3 and taxId 2 sets tax[2] to 2, and rate[2] then comes from the tax record whose number
// is 2. A tax number with no matching record keeps its place in tax, with rate 0.
DeptTaxTable MakeDeptTaxTable(const _VostrelDept* depts, int deptCount, const _VostrelTax* taxes, int taxCount) {
    DeptTaxTable t;
    for (int k = 0; k < deptCount; ++k) {
        const int d = depts[k].number;
        // Numbers outside 1..16 are ignored, which keeps the index inside the table. If two
        // records carry the same number, the later one wins.
        if (d >= 1 && d <= OperLogDeptCount) t.tax[d - 1] = depts[k].taxId;
    }
    for (int d = 0; d < OperLogDeptCount; ++d) {
        // Tax 0 means none; an empty slot of the tax table (number 0) is no tax of it.
        if (t.tax[d] == 0) continue;
        for (int k = 0; k < taxCount; ++k) {
            if (taxes[k].number != t.tax[d]) continue;
            // The table's rate is in hundredths of a percent: 2000 is 20 percent and is held as
            // 200000 counts. The first matching tax record is taken.
            t.rate[d] = CurrencyFromAmount(taxes[k].rate, 0.01);
            break;
        }
    }
    return t;
}

// Example with a total of 100.00 (1000000 counts) and 20 percent (200000): the currency product is
// 20000000, the divisor 1200000, and the result 166666 counts, which is 16.6666. A negative total
// gives the same digits with a minus, so the tax of a storno line cancels that of an equal sale
// line.
int64_t IncludedTax(int64_t total, int64_t rate) {
    // 100 percent in the same scale as the rate. The sum is zero for a rate of -100 percent, which
    // the next line catches before the division.
    const __int128 divisor = static_cast<__int128>(rate) + 100 * CurrencyScale;
    if (rate == 0 || divisor == 0) return 0;
    // total × rate as a currency product, to the nearest count, halves to even.
    const __int128 product = static_cast<__int128>(total) * rate;
    // Division of a negative product truncates toward zero and leaves a negative remainder.
    // Rounding therefore looks at the remainder's size and moves q away from zero by the product's
    // sign. On an exact half q moves only when it is odd: 2.5 stays 2 and 3.5 becomes 4.
    __int128 q = product / CurrencyScale;
    const __int128 rem = product % CurrencyScale;
    const __int128 twice = (rem < 0 ? -rem : rem) * 2;
    const int sign = product < 0 ? -1 : 1;
    if (twice > CurrencyScale || (twice == CurrencyScale && (q % 2) != 0)) q += sign;
    // The multiplication comes before the division to keep four decimals in the result. The
    // 128-bit type holds the intermediate values, which can exceed 64 bits for large totals.
    return static_cast<int64_t>(q * CurrencyScale / divisor);
}

// The order here is also the order of the width list given to ColumnWeights in the constructor, so
// a field that is added or moved needs its width entry moved with it. FillJournal goes by field
// names and does not depend on the order.
QVector<MemField> OperFields() {
    MemField typeName = Field("TYPE_NAME", MemFieldKind::String, "Документ");
    // TYPE_NAME is worked out from the row's TYPE_ID, so FillJournal stores only the number.
    typeName.calc = [](const MemDataSet& data, int row) {
        const QVariant kind = data.Value(row, QStringLiteral("TYPE_ID"));
        return QVariant(OperationTypeName(kind.isValid() ? kind.toInt() : -1));
    };
    return {Field("TYPE_ID", MemFieldKind::Integer),
            Field("DATE_TIME", MemFieldKind::DateTime, "Дата/время"),
            Field("D_NUMBER", MemFieldKind::Integer, "Номер глоб."),
            Field("G_NUMBER", MemFieldKind::Integer, "Номер док."),
            Field("SALES", MemFieldKind::Currency, "Продажи"),
            Field("CASH", MemFieldKind::Currency, "Оплата нал."),
            Field("CREDIT", MemFieldKind::Currency, "Оплата безнал."),
            Field("DISC_PCT", MemFieldKind::Currency, "Скидка/наценка (%)"),
            Field("DISCOUNT", MemFieldKind::Currency, "Сумма скидки/наценки"),
            Field("USER_ID", MemFieldKind::Integer, "Код оператора"),
            Field("ID", MemFieldKind::Integer),
            Field("I_COUNT", MemFieldKind::Integer),
            typeName};
}

QVector<MemField> BodyFields() {
    MemField typeName = Field("TYPE_NAME", MemFieldKind::String, "Операция");
    typeName.calc = [](const MemDataSet& data, int row) {
        const QVariant kind = data.Value(row, QStringLiteral("TYPE_ID"));
        return QVariant(LineTypeName(kind.isValid() ? kind.toInt() : -1));
    };
    MemField quant = Field("QUANT", MemFieldKind::Currency, "Кол-во", 3);
    // Only the displayed text changes; the dataset keeps the quantity as a currency count. The
    // same holds for STORNO below.
    quant.display = Thousandths;
    MemField storno = Field("STORNO", MemFieldKind::Currency, "Сторно");
    storno.display = WholeNumber;
    return {Field("TYPE_ID", MemFieldKind::Integer),
            Field("DEPT_ID", MemFieldKind::Integer, "Отдел"),
            Field("GOODS_ID", MemFieldKind::Integer, "Код товара"),
            Field("GOODS_NAME", MemFieldKind::String, "Намиенование"),
            Field("GOODS_INTCODE", MemFieldKind::String, "Вн.код"),
            typeName,
            quant,
            storno,
            Field("PRICE", MemFieldKind::Currency, "Цена"),
            Field("DISC_PCT", MemFieldKind::Currency, "Скидка/наценка (%)"),
            Field("DISCOUNT", MemFieldKind::Currency, "Скидка/наценка"),
            Field("TOTAL", MemFieldKind::Currency, "Итого"),
            Field("SID", MemFieldKind::Integer),
            Field("TAX_ID", MemFieldKind::Integer),
            Field("TAX_VALUE", MemFieldKind::Currency, "", 4)};
}

// Rows are added after those already present; nothing is cleared here. The operation's row is
// written before its lines and corrected afterwards if needed, because the sum of the lines is
// known only at the end of the inner loop.
void FillJournal(const OperationArray& operations, const DeptTaxTable& taxes, MemDataSet& oper, MemDataSet& body,
                 CsvDataSet& items, CsvDataSet& receipts) {
    const auto S = [](const char* name) { return QString::fromLatin1(name); };
    for (int i = 0; i < operations.count; ++i) {
        const OperationRecord* r = operations.items ? operations.items[i] : nullptr;
        if (!r) continue;
        // Empty when the parts form no date. The date cells of the grid and of both files then
        // stay unset, and the row is still added.
        const std::optional<QDateTime> dt = PackedDateTime(r->year, r->month, r->day, r->hour, r->minute);
        int64_t cash = CurrencyFromAmount(r->cash, 0.01);
        int64_t credit = CurrencyFromAmount(r->credit, 0.01);
        // Stays an invalid QVariant unless the operation is a sale, so the SALES cell of other
        // kinds starts out empty and not as zero.
        QVariant sales;
        if (r->kind == KindSale) sales = static_cast<qint64>(cash + credit);
        // Money that leaves the till is shown as negative. The sign is changed after SALES has
        // been taken and before the amounts are stored, so the grid and the receipts file agree.
        if (r->kind == KindReturn || r->kind == KindPayout || r->kind == KindReturnCorrection) {
            cash = -cash;
            credit = -credit;
        }

        const int operRow = oper.Append();
        oper.SetValue(operRow, S("TYPE_ID"), r->kind);
        if (dt) oper.SetValue(operRow, S("DATE_TIME"), *dt);
        oper.SetValue(operRow, S("D_NUMBER"), r->globalNumber);
        oper.SetValue(operRow, S("G_NUMBER"), r->docNumber);
        oper.SetValue(operRow, S("CASH"), static_cast<qint64>(cash));
        oper.SetValue(operRow, S("CREDIT"), static_cast<qint64>(credit));
        oper.SetValue(operRow, S("DISC_PCT"), static_cast<qint64>(CurrencyFromWhole(r->discPct)));
        oper.SetValue(operRow, S("DISCOUNT"), static_cast<qint64>(CurrencyFromWhole(r->discount)));
        oper.SetValue(operRow, S("USER_ID"), r->userId);
        oper.SetValue(operRow, S("I_COUNT"), r->itemCount);
        // The key that links the two grids: the lines of this operation store the same number in
        // SID.
        oper.SetValue(operRow, S("ID"), r->globalNumber);
        oper.SetValue(operRow, S("SALES"), sales);

        const int receiptRow = receipts.Append();
        receipts.SetValue(receiptRow, "SHIFT_ID", r->shiftNumber);
        receipts.SetValue(receiptRow, "REC_TYPE", r->kind);
        receipts.SetValue(receiptRow, "REC_NUMBER", r->docNumber);
        if (dt) {
            receipts.SetValue(receiptRow, "REC_DATE", dt->date());
            receipts.SetValue(receiptRow, "REC_TIME", dt->time());
        }
        receipts.SetValue(receiptRow, "REC_OSN", r->osn);
        // The CSV datasets take amounts as doubles in whole units, while the grid datasets take
        // the integer counts.
        receipts.SetValue(receiptRow, "CASH", CurrencyToDouble(cash));
        receipts.SetValue(receiptRow, "CREDIT", CurrencyToDouble(credit));

        int64_t sum = 0;
        // Without an item array the operation has no lines, whatever its item count says. I_COUNT
        // above still shows that count.
        const int lineCount = r->items ? r->itemCount : 0;
        for (int k = 0; k < lineCount; ++k) {
            const ItemRecord& line = r->items[k];
            int64_t total = CurrencyFromAmount(line.total, 0.01);
            // The sign is turned before the tax is computed and before the sum is built, so a
            // storno line lowers both. Lines of 150.00 and 50.00 with a storno of 50.00 sum to
            // 150.00.
            if (line.kind == KindStorno) total = -total;
            const int d = line.dept;
            // A department outside 1..16 has no entry in the table. Its line is kept, with tax
            // number 0 and no tax amount.
            const bool known = d >= 1 && d <= OperLogDeptCount;
            const int32_t tax = known ? taxes.tax[d - 1] : 0;
            const int64_t rate = known ? taxes.rate[d - 1] : 0;
            const int64_t taxValue = IncludedTax(total, rate);
            // Quantities arrive in thousandths and prices in hundredths: a quantity of 350 is
            // 0.35, held as 3500 counts.
            const int64_t quantity = CurrencyFromAmount(line.quantity, 0.001);
            const int64_t price = CurrencyFromAmount(line.price, 0.01);
            const int64_t discPct = CurrencyFromWhole(line.discPct);
            const int64_t discount = CurrencyFromWhole(line.discount);

            const int bodyRow = body.Append();
            body.SetValue(bodyRow, S("TYPE_ID"), line.kind);
            body.SetValue(bodyRow, S("DEPT_ID"), d);
            body.SetValue(bodyRow, S("GOODS_ID"), line.goodsNumber);
            // The grid keeps up to 90 bytes of the name and the items file up to 85, so a long
            // name can end earlier in the file.
            body.SetValue(bodyRow, S("GOODS_NAME"), LibraryText(line.name, 90));
            body.SetValue(bodyRow, S("GOODS_INTCODE"), LibraryText(line.intcode, 5));
            body.SetValue(bodyRow, S("QUANT"), static_cast<qint64>(quantity));
            body.SetValue(bodyRow, S("STORNO"),
                          static_cast<qint64>(CurrencyFromWhole(static_cast<uint32_t>(line.storno))));
            body.SetValue(bodyRow, S("PRICE"), static_cast<qint64>(price));
            body.SetValue(bodyRow, S("DISC_PCT"), static_cast<qint64>(discPct));
            body.SetValue(bodyRow, S("DISCOUNT"), static_cast<qint64>(discount));
            body.SetValue(bodyRow, S("TOTAL"), static_cast<qint64>(total));
            body.SetValue(bodyRow, S("SID"), r->globalNumber);
            body.SetValue(bodyRow, S("TAX_ID"), tax);
            body.SetValue(bodyRow, S("TAX_VALUE"), static_cast<qint64>(taxValue));

            sum += total;

            const int itemRow = items.Append();
            items.SetValue(itemRow, "SHIFT_ID", r->shiftNumber);
            items.SetValue(itemRow, "REC_TYPE", r->kind);
            items.SetValue(itemRow, "REC_NUMBER", r->docNumber);
            if (dt) {
                items.SetValue(itemRow, "REC_DATE", dt->date());
                items.SetValue(itemRow, "REC_TIME", dt->time());
            }
            items.SetValue(itemRow, "REC_OSN", r->osn);
            items.SetValue(itemRow, "POS_TYPE", line.kind);
            items.SetValue(itemRow, "DEPT_ID", d);
            items.SetValue(itemRow, "INTCODE", LibraryText(line.intcode, 5));
            items.SetValue(itemRow, "NAME", LibraryText(line.name, 85));
            items.SetValue(itemRow, "QUANTITY", CurrencyToDouble(quantity));
            items.SetValue(itemRow, "PRICE", CurrencyToDouble(price));
            items.SetValue(itemRow, "DISC_PCT", CurrencyToDouble(discPct));
            items.SetValue(itemRow, "DISCOUNT", CurrencyToDouble(discount));
            items.SetValue(itemRow, "TOTAL", CurrencyToDouble(total));
            items.SetValue(itemRow, "TAX_ID", tax);
            items.SetValue(itemRow, "TAX_VALUE", CurrencyToDouble(taxValue));
        }

        // A payment above the lines' sum is change given back: the cash shown
        // is what the lines came to. Operations without lines (deposits,
        // payouts, shift open and close) keep their amounts.
        if (lineCount > 0 && cash + credit > sum) {
            // With lines of 150.00, credit 50.00 and cash 200.00, the cash becomes 100.00 and the
            // sales 150.00. Credit is left as it was, so the whole difference comes off the cash.
            // The grid's two cells and the receipts file are rewritten together to stay equal.
            cash = sum - credit;
            oper.SetValue(operRow, S("CASH"), static_cast<qint64>(cash));
            oper.SetValue(operRow, S("SALES"), static_cast<qint64>(cash + credit));
            receipts.SetValue(receiptRow, "CASH", CurrencyToDouble(cash));
        }
    }
}

// ---- window -------------------------------------------------------------------

TFmOperLog::TFmOperLog(QWidget* owner)
    : QDialog(owner), csvData(ItemsCsvFieldDef), csvReceiptData(ReceiptsCsvFieldDef) {
    setWindowTitle(Tr("Журнал сменных операций"));

    memOper = new MemDataSet(OperFields(), this);
    memBody = new MemDataSet(BodyFields(), this);

    dsOper = new platform::GridFilterModel(this);
    dsOper->setSourceModel(memOper);
    dsOper->setSortRole(MemDataSet::SortRole);
    auto* bodyFilter = new TBodyFilter(this);
    // The filter asks uiOperView for the focused row, and that view is created further down. This
    // works because memBody is still empty here, which leaves the filter no row to test. Rows must
    // not be added before the upper grid exists.
    bodyFilter->setSourceModel(memBody);
    bodyFilter->setSortRole(MemDataSet::SortRole);
    dsBody = bodyFilter;

    // Upper part: the operations and the receipts export.
    auto* panel2 = new QWidget;
    uiOperView = new platform::GridView(panel2);
    uiOperView->setModel(dsOper);
    uiOperView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    uiOperView->setSelectionBehavior(QAbstractItemView::SelectRows);
    uiOperView->setSelectionMode(QAbstractItemView::SingleSelection);
    uiOperView->verticalHeader()->hide();
    // One width per field in the order of OperFields; 0 leaves the width to the caption. The call
    // has to follow setModel.
    uiOperView->SetColumnWeights(ColumnWeights(uiOperView, {0, 150, 0, 0, 80, 80, 80, 0, 0, 0, 45, 0, 140}));
    uiOperFooter = FixedFooter(uiOperView);
    for (const char* field : {"SALES", "CREDIT"}) {
        const int column = memOper->FieldIndex(QString::fromLatin1(field));
        uiOperView->SetSummary(column, platform::GridSummaryKind::Sum);
        uiOperView->SetSummaryFormat(column, Currency(2));
    }
    uiExportReceiptCsvBth = new QPushButton(Tr("Выгрузка в CSV"));
    auto* panel4 = new QHBoxLayout;
    panel4->addWidget(uiExportReceiptCsvBth);
    panel4->addStretch(1);
    auto* upper = new QVBoxLayout(panel2);
    upper->setContentsMargins(0, 0, 0, 0);
    upper->setSpacing(0);
    upper->addWidget(uiOperView, 1);
    upper->addSpacing(4);
    upper->addLayout(panel4);

    // Middle: the lines of the focused operation.
    auto* panel3 = new QWidget;
    uiBodyView = new platform::GridView(panel3);
    uiBodyView->setModel(dsBody);
    uiBodyView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    uiBodyView->setSelectionBehavior(QAbstractItemView::SelectRows);
    uiBodyView->setSelectionMode(QAbstractItemView::SingleSelection);
    uiBodyView->verticalHeader()->hide();
    uiBodyView->SetInternalColumn(memBody->FieldIndex(QStringLiteral("TYPE_ID")));
    uiBodyView->SetInternalColumn(memBody->FieldIndex(QStringLiteral("STORNO")));
    uiBodyView->SetCodeColumn(memBody->FieldIndex(QStringLiteral("GOODS_INTCODE")));
    uiBodyView->SetColumnWeights(ColumnWeights(uiBodyView, {0, 0, 0, 280, 0, 0, 0, 0, 70, 0, 0, 70, 45, 0, 0}));
    uiBodyView->SortBy(memBody->FieldIndex(QStringLiteral("GOODS_NAME")), Qt::DescendingOrder);
    uiBodyFooter = FixedFooter(uiBodyView);
    const int total = memBody->FieldIndex(QStringLiteral("TOTAL"));
    uiBodyView->SetSummary(total, platform::GridSummaryKind::Sum);
    uiBodyView->SetSummaryFormat(total, Currency(2));
    // Counting the department column gives the number of lines shown under the present filter.
    uiBodyView->SetSummary(memBody->FieldIndex(QStringLiteral("DEPT_ID")), platform::GridSummaryKind::Count);
    auto* middle = new QVBoxLayout(panel3);
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(0);
    middle->addWidget(uiBodyView, 1);

    auto* splitter = new QSplitter(Qt::Vertical);
    splitter->addWidget(panel2);
    splitter->addWidget(panel3);
    splitter->setChildrenCollapsible(false);
    splitter->setSizes({300, 260});

    // Bottom: the items export.
    uiExportCsvBtn = new QPushButton(Tr("Выгрузка в CSV"));
    auto* panel1 = new QHBoxLayout;
    panel1->addWidget(uiExportCsvBtn);
    panel1->addStretch(1);

    auto* top = new QVBoxLayout(this);
    top->addWidget(splitter, 1);
    top->addLayout(panel1);
    resize(1280, 640);

    uiSaveDlg.defaultSuffix = QStringLiteral("csv");
    uiSaveDlg.fileName = QStringLiteral("*.csv");

    // Setting a model gives a view a new selection model, so this connection must come after
    // setModel. The row signal is used because moving between cells of one row leaves the focused
    // operation unchanged.
    connect(uiOperView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TFmOperLog::uiOperViewFocusedRecordChanged);
    connect(uiExportCsvBtn, &QPushButton::clicked, this, &TFmOperLog::uiExportCsvBtnClick);
    connect(uiExportReceiptCsvBth, &QPushButton::clicked, this, &TFmOperLog::uiExportReceiptCsvBthClick);

    FormCreate();
}

TFmOperLog::~TFmOperLog() = default;

void TFmOperLog::FormCreate() {
    // The datasets start empty and open; nothing else to prepare.
    memOper->Clear();
    memBody->Clear();
    csvData.Clear();
    csvReceiptData.Clear();
}

// A failed connection or read returns before anything is added to the datasets. They are emptied
// by FormCreate and not here, so a second call adds its rows after those of the first.
void TFmOperLog::LoadOperations(uint32_t journalStart, uint32_t journalEnd) {
    DeviceAction action(this);
    if (!action.Connected()) return;
    // Reset before the reads, so a read that fails leaves zeros and no rates from an earlier call.
    FDeptTaxes = DeptTaxTable();

    // The read call gets only the address of the items and no length, so the list is made for
    // sixteen departments beforehand.
    VostrelDeptList depts(OperLogDeptCount);
    if (!action.Loaded(qz_vostrel_read_depts(action.Handle(), depts.Items))) return;
    std::unique_ptr<VostrelTaxList> taxes;
    if (!action.Loaded(ReadTaxList(action.Handle(), taxes))) return;
    FDeptTaxes = MakeDeptTaxTable(depts.Items, depts.Count, taxes->Items, taxes->Count);

    OperationArray* raw = nullptr;
    if (!action.Loaded(qz_vostrel_get_operation_list(action.Handle(), journalStart, journalEnd, &raw))) return;
    // The library's array goes back to the library on every path.
    const std::unique_ptr<OperationArray, void (*)(OperationArray*)> operations(raw, qz_vostrel_free_operation_list);
    // A successful call may still leave the pointer null. There is nothing to show then, and the
    // deleter is not run for a null pointer.
    if (!operations) return;

    // Both datasets stay disabled while FillJournal runs. The calls must remain paired with
    // EnableControls, so no return may come between them.
    memOper->DisableControls();
    memBody->DisableControls();
    FillJournal(*operations, FDeptTaxes, *memOper, *memBody, csvData, csvReceiptData);
    memBody->EnableControls();
    memOper->EnableControls();

    // Row 0 of the proxy is the first row as sorted and filtered, which need not be the first
    // record loaded. The column must be a visible one for the focus to be seen.
    if (dsOper->rowCount() > 0) uiOperView->setCurrentIndex(dsOper->index(0, uiOperView->FirstVisibleColumn()));
    // Called directly as well, because setCurrentIndex gives no row signal when the list is empty
    // or the current row is already this one.
    uiOperViewFocusedRecordChanged();
}

QVariant TFmOperLog::FocusedOperationId() const {
    const QModelIndex current = uiOperView->currentIndex();
    if (!current.isValid()) return QVariant();
    // The view's index belongs to the proxy, and its row number differs from the dataset's once
    // the grid is sorted or filtered. It has to be mapped before memOper is read.
    const int row = dsOper->mapToSource(current).row();
    return memOper->Value(row, QStringLiteral("ID"));
}

// With no operation focused the ID is invalid and no line passes, so the lower grid is empty. The
// match is by number alone: operations with the same global number would show their lines
// together.
bool TFmOperLog::memBodyFilterRecord(int sourceRow) const {
    const QVariant id = FocusedOperationId();
    const QVariant sid = memBody->Value(sourceRow, QStringLiteral("SID"));
    return id.isValid() && sid.isValid() && sid.toLongLong() == id.toLongLong();
}

// The cast relies on the constructor having put a TBodyFilter into dsBody; another proxy there
// would break it.
void TFmOperLog::uiOperViewFocusedRecordChanged() { static_cast<TBodyFilter*>(dsBody)->Refresh(); }

// Writes the lines of all loaded operations, not just those of the focused one shown in the grid.
void TFmOperLog::uiExportCsvBtnClick() { ExportCsv(csvData); }

void TFmOperLog::uiExportReceiptCsvBthClick() { ExportCsv(csvReceiptData); }

void TFmOperLog::ExportCsv(const CsvDataSet& data) {
    const QString fileName = platform::Dialogs().SaveFileName(this, uiSaveDlg);
    // An empty name ends the export with nothing written and leaves the suggested name unchanged.
    // The two export buttons share uiSaveDlg, so a name chosen for one is suggested for the other.
    if (fileName.isEmpty()) return;
    // The next export starts from the name chosen now.
    uiSaveDlg.fileName = fileName;
    QString error;
    if (!WriteCsvFile(fileName, data, error)) platform::Dialogs().ShowMessage(this, error);
}
