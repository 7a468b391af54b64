#pragma once
// "Журнал смен": the terminal's shift summaries, one card per shift, oldest
// first; a double-click on a card opens that shift's operation journal.
// Nothing here writes to the terminal.
#include <QDialog>
#include <QScrollArea>
#include <QVector>

#include <functional>
#include <map>

#include "Vostrel_types.h"
#include "core/uMemData.h"

class QFrame;

// The 27 fields of a summary card, in the order of its rows.
QVector<MemField> ShiftLogFields();
// Appends one card row with the summary's values.
void AppendSummaryRow(MemDataSet& log, const _VostrelSummary& summary);

// Cards of a dataset stacked top to bottom, as wide as the view, one
// caption/value line per field; a click focuses a card.
class TLogCardView : public QScrollArea {
    Q_OBJECT
public:
    explicit TLogCardView(QWidget* parent = nullptr);

    void SetDataSet(MemDataSet* data);
    int CardCount() const { return FCards.size(); }
    int FocusedCard() const { return FFocused; }
    void SetFocusedCard(int card);
    QFrame* Card(int card) const { return FCards.value(card); }

signals:
    void DblClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Rebuild();
    void ShowFocus();

    MemDataSet* FData = nullptr;
    QWidget* FClient = nullptr;
    QVector<QFrame*> FCards;
    int FFocused = -1;
};

class TFmShiftLog : public QDialog {
    Q_OBJECT
public:
    explicit TFmShiftLog(QWidget* owner);
    ~TFmShiftLog() override;

    void LoadFromDevice();

    std::map<int32_t, _VostrelSummary> FSummaries;
    MemDataSet* memLog = nullptr;
    TLogCardView* uiLogView = nullptr;

    // Opens the journal window; tests replace it to see what would be opened.
    std::function<void(uint32_t journalStart, uint32_t journalEnd)> FOpenOperations;

public slots:
    void uiLogViewDblClick();
    void uiExportCsvBtnClick();

private:
    void FormCreate();
    void FormDestroy();
    void ShowShiftOperations(int32_t shift);
};
