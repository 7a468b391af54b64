#include "platform/grid/GridHeader.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionHeader>

#include <algorithm>
#include <numeric>

#include "platform/grid/GridView.h"

namespace platform {

// The sums and products of widths, weights and minimums are taken in 64
// bits: at extreme widths they pass what an int holds.

QVector<int> FitSectionWidths(int width, const QVector<int>& weights, const QVector<int>& minimums) {
    const int n = int(weights.size());
    QVector<int> widths(n);
    QVector<bool> atMinimum(n, false);
    for (;;) {
        qint64 free = width;
        qint64 total = 0;
        for (int i = 0; i < n; ++i) {
            if (atMinimum[i])
                free -= minimums.value(i);
            else
                total += weights[i];
        }
        free = qMax<qint64>(0, free);
        bool changed = false;
        qint64 used = 0;
        int last = -1;
        for (int i = 0; i < n; ++i) {
            if (atMinimum[i]) {
                widths[i] = minimums.value(i);
                continue;
            }
            widths[i] = total > 0 ? int(free * weights[i] / total) : 0;
            used += widths[i];
            if (weights[i] > 0) last = i;
        }
        if (last >= 0) widths[last] = int(widths[last] + free - used);
        for (int i = 0; i < n; ++i) {
            if (!atMinimum[i] && widths[i] < minimums.value(i)) {
                atMinimum[i] = true;
                changed = true;
            }
        }
        if (!changed) return widths;
    }
}

QVector<int> GiveSectionWidth(int width, QVector<int> widths, const QVector<int>& minimums, int index, int wanted) {
    const int n = int(widths.size());
    if (index < 0 || index >= n) return widths;
    const bool after = index + 1 < n;
    const int first = after ? index + 1 : 0;
    const int end = after ? n : index;
    qint64 kept = 0, givers = 0;
    for (int i = 0; i < n; ++i) {
        if (i == index) continue;
        if (i < first || i >= end)
            kept += widths[i];
        else
            givers += minimums.value(i);
    }
    const qint64 most = qMax<qint64>(width - kept - givers, widths[index]);
    widths[index] = qMax(int(qMin<qint64>(wanted, most)), minimums.value(index));
    kept += widths[index];
    const QVector<int> shared = FitSectionWidths(int(qMax<qint64>(0, width - kept)), widths.mid(first, end - first),
                                                 minimums.mid(first, end - first));
    std::copy(shared.begin(), shared.end(), widths.begin() + first);
    return widths;
}

QVector<int> FitContentWidths(int width, const QVector<int>& contents, const QVector<int>& minimums,
                              const QVector<bool>& cut) {
    const int n = int(contents.size());
    if (n == 0) return {};
    QVector<int> widths(n);
    for (int i = 0; i < n; ++i) widths[i] = qMax(contents[i], minimums.value(i));
    if (std::accumulate(widths.begin(), widths.end(), 0LL) <= width) return FitSectionWidths(width, widths, minimums);
    // The sections that may be cut first, then the others: each group's widest
    // come down to a common width, the largest one at which the widths fit.
    for (const bool cutFirst : {true, false}) {
        auto capped = [&](int i, int cap) {
            return cut.value(i) == cutFirst ? qMax(minimums.value(i), qMin(widths[i], cap)) : widths[i];
        };
        auto total = [&](int cap) {
            qint64 sum = 0;
            for (int i = 0; i < n; ++i) sum += capped(i, cap);
            return sum;
        };
        int low = 0, high = *std::max_element(widths.begin(), widths.end());
        if (total(low) > width) {
            for (int i = 0; i < n; ++i) widths[i] = capped(i, low);
            continue;
        }
        while (low < high) {
            const int middle = int(low + (qint64(high) - low + 1) / 2);
            if (total(middle) <= width)
                low = middle;
            else
                high = middle - 1;
        }
        // The pixels a common width leaves over go one each to the sections cut to it, left to right.
        qint64 left = width - total(low);
        for (int i = 0; i < n; ++i) {
            const int w = capped(i, low);
            const bool atCap = cut.value(i) == cutFirst && w == low && widths[i] > low;
            widths[i] = w + (atCap && left > 0 ? 1 : 0);
            if (atCap && left > 0) --left;
        }
        return widths;
    }
    return widths;
}

GridHeader::GridHeader(GridView* grid) : QHeaderView(Qt::Horizontal, grid), FGrid(grid) {
    setTextElideMode(Qt::ElideRight);
    connect(this, &QHeaderView::sectionResized, this, [this](int logicalIndex, int oldSize, int newSize) {
        if (FFollowingMouse) emit SectionDragged(logicalIndex, oldSize, newSize);
    });
}

void GridHeader::mouseMoveEvent(QMouseEvent* event) {
    // The header resizes the section under a dragged border as it follows the mouse.
    FFollowingMouse = event->buttons() & Qt::LeftButton;
    QHeaderView::mouseMoveEvent(event);
    FFollowingMouse = false;
}

QRect GridHeader::FilterButtonRect(int logicalIndex) const {
    return ButtonRectIn(QRect(sectionViewportPosition(logicalIndex), 0, sectionSize(logicalIndex), height()));
}

int GridHeader::FilterButtonAt(const QPoint& pos) const {
    const int column = logicalIndexAt(pos);
    if (column < 0 || !FGrid->FilterModel() || sectionSize(column) < MinButtonSection) return -1;
    return FilterButtonRect(column).contains(pos) ? column : -1;
}

QRect GridHeader::ButtonRectIn(const QRect& section) const {
    // Clear of the section's separator, so a marked button keeps it in sight.
    const int side = qMin(FilterButtonWidth - 4, section.height() - 4);
    return QRect(section.right() - side - 2, section.top() + (section.height() - side) / 2, side, side);
}

void GridHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    if (!rect.isValid()) return;
    const bool button = FGrid->FilterModel() && rect.width() >= MinButtonSection;
    QStyleOptionHeader section;
    initStyleOption(&section);
    initStyleOptionForIndex(&section, logicalIndex);
    section.rect = rect;
    // One section over the column's whole width, its separator at the column's
    // end; the caption and the sort mark keep clear of the filter button.
    painter->save();
    painter->setClipRect(rect);
    style()->drawControl(QStyle::CE_HeaderSection, &section, painter, this);
    QStyleOptionHeader inner = section;
    if (button) inner.rect.setRight(rect.right() - FilterButtonWidth);
    QStyleOptionHeader label = inner;
    label.rect = style()->subElementRect(QStyle::SE_HeaderLabel, &inner, this);
    // A caption without room ends in "…", as a cut cell text does, instead of
    // losing letters at both ends.
    label.text = label.fontMetrics.elidedText(label.text, textElideMode(), label.rect.width());
    if (label.rect.isValid()) style()->drawControl(QStyle::CE_HeaderLabel, &label, painter, this);
    if (inner.sortIndicator != QStyleOptionHeader::None) {
        QStyleOptionHeader arrow = inner;
        arrow.rect = style()->subElementRect(QStyle::SE_HeaderArrow, &inner, this);
        style()->drawPrimitive(QStyle::PE_IndicatorHeaderArrow, &arrow, painter, this);
    }
    if (button) PaintFilterButton(painter, ButtonRectIn(rect), logicalIndex);
    painter->restore();
}

void GridHeader::PaintFilterButton(QPainter* painter, const QRect& button, int logicalIndex) const {
    GridFilterModel* filter = FGrid->FilterModel();
    QStyleOption arrow;
    arrow.initFrom(this);
    arrow.rect = button;
    // A filtered column shows its button in the highlight colour.
    if (filter->FilterEnabled() && filter->HasColumnFilter(logicalIndex)) {
        painter->fillRect(button, palette().color(QPalette::Highlight));
        arrow.palette.setColor(QPalette::ButtonText, palette().color(QPalette::HighlightedText));
        arrow.palette.setColor(QPalette::WindowText, palette().color(QPalette::HighlightedText));
    }
    style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, painter, this);
}

void GridHeader::mousePressEvent(QMouseEvent* event) {
    const int column = FilterButtonAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && column >= 0) {
        event->accept();
        emit FilterButtonClicked(column);
        return;
    }
    QHeaderView::mousePressEvent(event);
}

int GridHeader::MinimumSectionWidth(int logicalIndex, bool sortMark) const {
    QStyleOptionHeader section;
    initStyleOption(&section);
    initStyleOptionForIndex(&section, logicalIndex);
    section.sortIndicator = sortMark ? QStyleOptionHeader::SortDown : QStyleOptionHeader::None;
    // What the style keeps of a section beside its label, measured on a wide one.
    const int probe = 1000;
    section.rect = QRect(0, 0, probe, qMax(height(), sizeHint().height()));
    const int besideLabel = probe - style()->subElementRect(QStyle::SE_HeaderLabel, &section, this).width();
    const int button = FGrid->FilterModel() ? FilterButtonWidth : 0;
    return fontMetrics().horizontalAdvance(section.text) + besideLabel + button;
}

QSize GridHeader::sectionSizeFromContents(int logicalIndex) const {
    QSize size = QHeaderView::sectionSizeFromContents(logicalIndex);
    if (FGrid->FilterModel()) size.rwidth() += FilterButtonWidth;  // room for the filter button
    return size;
}

}  // namespace platform
