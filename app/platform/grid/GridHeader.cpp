#include "platform/grid/GridHeader.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionHeader>

#include "platform/grid/GridView.h"

namespace platform {

GridHeader::GridHeader(GridView* grid) : QHeaderView(Qt::Horizontal, grid), FGrid(grid) {}

QRect GridHeader::FilterButtonRect(int logicalIndex) const {
    return ButtonRectIn(QRect(sectionViewportPosition(logicalIndex), 0, sectionSize(logicalIndex), height()));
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
    QStyleOptionHeader part = inner;
    part.rect = style()->subElementRect(QStyle::SE_HeaderLabel, &inner, this);
    if (part.rect.isValid()) style()->drawControl(QStyle::CE_HeaderLabel, &part, painter, this);
    if (inner.sortIndicator != QStyleOptionHeader::None) {
        part.rect = style()->subElementRect(QStyle::SE_HeaderArrow, &inner, this);
        style()->drawPrimitive(QStyle::PE_IndicatorHeaderArrow, &part, painter, this);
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
    const int column = logicalIndexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && column >= 0 && FGrid->FilterModel() && sectionSize(column) >= MinButtonSection &&
        FilterButtonRect(column).contains(event->position().toPoint())) {
        event->accept();
        emit FilterButtonClicked(column);
        return;
    }
    QHeaderView::mousePressEvent(event);
}

QSize GridHeader::sectionSizeFromContents(int logicalIndex) const {
    QSize size = QHeaderView::sectionSizeFromContents(logicalIndex);
    if (FGrid->FilterModel()) size.rwidth() += FilterButtonWidth;  // room for the filter button
    return size;
}

}  // namespace platform
