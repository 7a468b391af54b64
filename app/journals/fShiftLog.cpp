/*
 * Reads the shift summaries from the terminal, shows them as a column of cards and opens the
 * operations of a shift on a double click. LoadFromDevice stores each summary twice: as a dataset
 * row for display, and whole in FSummaries, which also keeps the journal range that the cards do
 * not show. TLogCardView rebuilds its cards from the dataset, one per row in row order, so a
 * card's index is also its row. The double click goes from card to row to shift number, and that
 * number finds the range in FSummaries.
 */
#include "journals/fShiftLog.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <cstring>
#include <memory>

#include "actions/uDeviceAction.h"
#include "core/uTr.h"
#include "journals/fOperLog.h"
#include "qz_vostrel.h"

namespace {

// Card spacing and margins, in pixels.
constexpr int CardIndent = 7;

MemField Field(const char* name, MemFieldKind kind, const char* caption) {
    MemField f;
    f.name = QString::fromLatin1(name);
    f.kind = kind;
    f.caption = Tr(caption);
    f.decimals = 4;
    return f;
}

// Summary amounts arrive in ten-thousandths of the unit, unlike the hundredths of the operation
// records: 1234500 is 123.45. The fields show four decimals for the same reason.
qint64 Amount(uint64_t value) { return CurrencyFromAmount(value, 0.0001); }

}  // namespace

// A card lists these fields from top to bottom in this order, so a field added here appears on the
// cards without further work. AppendSummaryRow fills them by name, and its names must match these.
QVector<MemField> ShiftLogFields() {
    using K = MemFieldKind;
    return {Field("SHIFT_ID", K::Integer, "Номер смены"),
            Field("START_DATE", K::DateTime, "Начало смены"),
            Field("CLOSE_DATE", K::DateTime, "Конец смены"),
            Field("PAID_CASH", K::Currency, "Оплата наличными"),
            Field("PAID_CREDIT", K::Currency, "Оплата безналичными"),
            Field("RET_CASH", K::Currency, "Возврат нал."),
            Field("RET_CREDIT", K::Currency, "Возврат б/нал."),
            Field("N_RET", K::Integer, "Чеков возвратов"),
            Field("N_SALES", K::Integer, "Чеков продаж"),
            Field("S_SALES", K::Currency, "Сумма продаж"),
            Field("N_DISC", K::Integer, "Кол-во скидок"),
            Field("S_DISC", K::Currency, "Сумма скидок"),
            Field("N_EXTRA", K::Integer, "Кол-во наценок"),
            Field("S_EXTRA", K::Currency, "Сумма наценок"),
            Field("N_STORNO", K::Integer, "Кол-во сторно"),
            Field("S_STORNO", K::Currency, "Сумма сторно"),
            Field("N_WITHDRAW", K::Integer, "Чеков выплат"),
            Field("S_WITHDRAW", K::Currency, "Сумма выплат"),
            Field("N_DEPOSIT", K::Integer, "Чеков внесений"),
            Field("S_DEPOSIT", K::Currency, "Сумма внесений"),
            Field("N_CORR_SALES", K::Integer, "Чеков корр.продаж"),
            Field("S_CORR_SALES", K::Currency, "Сумма корр.продаж"),
            Field("N_CORR_RETN", K::Integer, "Чеков корр.возвр."),
            Field("S_CORR_RETN", K::Currency, "Сумма корр.возвр."),
            Field("N_CANCEL", K::Integer, "Аннулировано чеков"),
            Field("N_DOC", K::Integer, "Всего документов"),
            Field("TOTAL_CASH", K::Currency, "Наличность в кассе")};
}

void AppendSummaryRow(MemDataSet& log, const _VostrelSummary& s) {
    const auto S = [](const char* name) { return QString::fromLatin1(name); };
    const int row = log.Append();
    // The shift number is signed, as the window's map keys it.
    log.SetValue(row, S("SHIFT_ID"), static_cast<qint64>(static_cast<int32_t>(s.shiftId)));
    // Parts that form no date leave the cell unset, and the rest of the row is still filled. The
    // closing date is treated in the same way.
    if (const auto start =
            PackedDateTime(s.startDate[0], s.startDate[1], s.startDate[2], s.startDate[3], s.startDate[4]))
        log.SetValue(row, S("START_DATE"), *start);
    if (const auto close =
            PackedDateTime(s.closeDate[0], s.closeDate[1], s.closeDate[2], s.closeDate[3], s.closeDate[4]))
        log.SetValue(row, S("CLOSE_DATE"), *close);
    log.SetValue(row, S("PAID_CASH"), Amount(s.paidCash));
    log.SetValue(row, S("PAID_CREDIT"), Amount(s.paidCredit));
    log.SetValue(row, S("RET_CASH"), Amount(s.retCash));
    log.SetValue(row, S("RET_CREDIT"), Amount(s.retCredit));
    log.SetValue(row, S("N_RET"), s.nRet);
    log.SetValue(row, S("N_SALES"), s.nSales);
    log.SetValue(row, S("S_SALES"), Amount(s.sSales));
    log.SetValue(row, S("N_DISC"), s.nDisc);
    log.SetValue(row, S("S_DISC"), Amount(s.sDisc));
    log.SetValue(row, S("N_EXTRA"), s.nExtra);
    log.SetValue(row, S("S_EXTRA"), Amount(s.sExtra));
    log.SetValue(row, S("N_STORNO"), s.nStorno);
    log.SetValue(row, S("S_STORNO"), Amount(s.sStorno));
    log.SetValue(row, S("N_WITHDRAW"), s.nWithdraw);
    log.SetValue(row, S("S_WITHDRAW"), Amount(s.sWithdraw));
    log.SetValue(row, S("N_DEPOSIT"), s.nDeposit);
    log.SetValue(row, S("S_DEPOSIT"), Amount(s.sDeposit));
    log.SetValue(row, S("N_CORR_SALES"), s.nCorrSales);
    log.SetValue(row, S("S_CORR_SALES"), Amount(s.sCorrSales));
    log.SetValue(row, S("N_CORR_RETN"), s.nCorrRetn);
    log.SetValue(row, S("S_CORR_RETN"), Amount(s.sCorrRetn));
    log.SetValue(row, S("N_CANCEL"), s.nCancel);
    log.SetValue(row, S("N_DOC"), s.nDoc);
    log.SetValue(row, S("TOTAL_CASH"), Amount(s.totalCash));
}

// ---- card view ------------------------------------------------------------------

TLogCardView::TLogCardView(QWidget* parent) : QScrollArea(parent) {
    setWidgetResizable(true);
    setFrameShape(QFrame::StyledPanel);
    FClient = new QWidget;
    FClient->setBackgroundRole(QPalette::Window);
    auto* layout = new QVBoxLayout(FClient);
    layout->setContentsMargins(CardIndent, CardIndent, CardIndent, CardIndent);
    layout->setSpacing(CardIndent);
    // The stretch stays the last item of the layout and takes the spare height, which keeps a few
    // cards packed at the top.
    layout->addStretch(1);
    // The scroll area takes ownership of the widget. Qt wants the widget's layout in place before
    // this call.
    setWidget(FClient);
}

// A change of one cell is answered by a full rebuild, as is a new row. Loading many rows is
// therefore bracketed with DisableControls and EnableControls by the window.
void TLogCardView::SetDataSet(MemDataSet* data) {
    FData = data;
    connect(data, &QAbstractItemModel::modelReset, this, &TLogCardView::Rebuild);
    connect(data, &QAbstractItemModel::layoutChanged, this, &TLogCardView::Rebuild);
    connect(data, &QAbstractItemModel::rowsInserted, this, &TLogCardView::Rebuild);
    connect(data, &QAbstractItemModel::rowsRemoved, this, &TLogCardView::Rebuild);
    connect(data, &QAbstractItemModel::dataChanged, this, &TLogCardView::Rebuild);
    Rebuild();
}

void TLogCardView::Rebuild() {
    auto* layout = static_cast<QVBoxLayout*>(FClient->layout());
    // Deleting a card deletes its labels too and takes it out of the layout, so only the stretch
    // is left when the new cards are added.
    for (QFrame* card : FCards) delete card;
    FCards.clear();
    const int rows = FData ? FData->rowCount() : 0;
    for (int r = 0; r < rows; ++r) {
        auto* card = new QFrame(FClient);
        // The name is what the style sheets in ShowFocus select by. QLabel is itself a QFrame, so
        // a rule for QFrame alone would draw a border around the captions and values as well.
        card->setObjectName(QStringLiteral("card"));
        auto* grid = new QGridLayout(card);
        grid->setContentsMargins(CardIndent, 4, CardIndent, 4);
        grid->setHorizontalSpacing(12);
        grid->setVerticalSpacing(1);
        for (int f = 0; f < FData->columnCount(); ++f) {
            auto* caption = new QLabel(FData->Caption(f) + QLatin1Char(':'), card);
            auto* value = new QLabel(FData->DisplayText(r, f), card);
            caption->setForegroundRole(QPalette::Text);
            value->setForegroundRole(QPalette::Text);
            // Numbers are set to the right so that their digits line up from card to card; texts
            // and dates keep the default alignment.
            if (FData->Fields()[f].kind != MemFieldKind::String && FData->Fields()[f].kind != MemFieldKind::DateTime)
                value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            grid->addWidget(caption, f, 0);
            grid->addWidget(value, f, 1);
        }
        grid->setColumnStretch(1, 1);
        // Captions and values take no clicks, so theirs go on to the card: the card alone
        // is watched, or one click would be taken once by each widget it passes.
        card->installEventFilter(this);
        // Inserted just before the stretch, so cards follow row order. The same order in FCards
        // lets the window use a card's index as a row number.
        layout->insertWidget(layout->count() - 1, card);
        FCards.append(card);
    }
    // Keeps the focus across a rebuild where it can. With focus on card 4 and two cards left it
    // moves to card 1, a focus of -1 becomes the first card, and without cards it is -1.
    FFocused = FCards.isEmpty() ? -1 : qBound(0, FFocused, FCards.size() - 1);
    ShowFocus();
}

// A number outside the cards is ignored and leaves the focus where it was; -1 is accepted and
// clears it.
void TLogCardView::SetFocusedCard(int card) {
    if (card < -1 || card >= FCards.size()) return;
    FFocused = card;
    ShowFocus();
}

void TLogCardView::ShowFocus() {
    static const QString plain =
        QStringLiteral("QFrame#card { border: 1px solid palette(mid); background: palette(base); }");
    static const QString focused =
        QStringLiteral("QFrame#card { border: 2px solid palette(highlight); background: palette(base); }");
    // The focused card has a thicker border in the highlight colour. All cards are restyled, which
    // also takes the mark off the one that had it before.
    for (int k = 0; k < FCards.size(); ++k) FCards[k]->setStyleSheet(k == FFocused ? focused : plain);
    if (FFocused >= 0) ensureWidgetVisible(FCards[FFocused], 0, 0);
}

bool TLogCardView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        // For a watched object that is not a card, the cast or the search fails and the index is
        // -1.
        const int card = FCards.indexOf(qobject_cast<QFrame*>(watched));
        if (card >= 0) {
            // The focus is set before DblClick is emitted, because the receiver asks FocusedCard
            // which shift was meant.
            SetFocusedCard(card);
            if (event->type() == QEvent::MouseButtonDblClick) emit DblClick();
        }
    }
    // The event is passed on, not swallowed: the scroll area uses the same filter function to
    // follow its own inner widget.
    return QScrollArea::eventFilter(watched, event);
}

// ---- window -------------------------------------------------------------------

TFmShiftLog::TFmShiftLog(QWidget* owner) : QDialog(owner) {
    setWindowTitle(Tr("Журнал смен"));
    memLog = new MemDataSet(ShiftLogFields(), this);
    uiLogView = new TLogCardView(this);
    uiLogView->SetDataSet(memLog);
    // The bottom panel holds no control.
    auto* panel1 = new QWidget(this);
    panel1->setFixedHeight(30);
    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(0, 0, 0, 0);
    top->addWidget(uiLogView, 1);
    top->addWidget(panel1);
    resize(380, 600);
    connect(uiLogView, &TLogCardView::DblClick, this, &TFmShiftLog::uiLogViewDblClick);
    FormCreate();
}

TFmShiftLog::~TFmShiftLog() {
    FormDestroy();
    FSummaries.clear();
}

void TFmShiftLog::FormCreate() { memLog->Clear(); }

void TFmShiftLog::FormDestroy() {}

void TFmShiftLog::LoadFromDevice() {
    DeviceAction action(this);
    if (!action.Connected()) return;
    SummaryArray* raw = nullptr;
    if (!action.Loaded(qz_vostrel_get_summary_list(action.Handle(), &raw))) return;
    // The library's array goes back to the library on every path.
    const std::unique_ptr<SummaryArray, void (*)(SummaryArray*)> summaries(raw, qz_vostrel_free_summary_list);
    // A null array or null item list ends the load and leaves the cards as they were.
    if (!summaries || !summaries->items) return;
    memLog->DisableControls();
    for (int k = 0; k < summaries->count; ++k) {
        const _VostrelSummary* s = summaries->items[k];
        if (!s) continue;
        // The key is the signed shift number, the same form that AppendSummaryRow stores in
        // SHIFT_ID. If two summaries carry one number, both get a card but the later one's journal
        // range is used for either.
        FSummaries[static_cast<int32_t>(s->shiftId)] = *s;
        AppendSummaryRow(*memLog, *s);
    }
    memLog->EnableControls();
}

// Does nothing without a focused card or when its row has no shift number.
void TFmShiftLog::uiLogViewDblClick() {
    const int card = uiLogView->FocusedCard();
    if (card < 0) return;
    const QVariant shift = memLog->Value(card, QStringLiteral("SHIFT_ID"));
    if (!shift.isValid()) return;
    ShowShiftOperations(static_cast<int32_t>(shift.toLongLong()));
}

void TFmShiftLog::uiExportCsvBtnClick() {}

void TFmShiftLog::ShowShiftOperations(int32_t shift) {
    auto found = FSummaries.find(shift);
    if (found == FSummaries.end()) {
        // An unknown shift gets a summary of zeros, so the range asked for is 0 to 0. The entry
        // stays in the map and is found again on the next call.
        _VostrelSummary empty;
        std::memset(&empty, 0, sizeof empty);
        found = FSummaries.emplace(shift, empty).first;
    }
    const _VostrelSummary& summary = found->second;
    // When this function is set it receives the range in place of the dialog, which is then not
    // created.
    if (FOpenOperations) {
        FOpenOperations(summary.journalStart, summary.journalEnd);
        return;
    }
    TFmOperLog form(this);
    // Loaded before exec, so the dialog appears with its rows already in place. It lives on the
    // stack, and its datasets go with it when exec returns and this function ends.
    form.LoadOperations(summary.journalStart, summary.journalEnd);
    form.exec();
}
