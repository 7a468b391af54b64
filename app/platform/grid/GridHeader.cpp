#include "platform/grid/GridHeader.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionHeader>

#include "platform/grid/GridView.h"

namespace platform {

GridHeader::GridHeader(GridView* grid) : QHeaderView(Qt::Horizontal, grid), FGrid(grid) {}

QRect GridHeader::FilterButtonRect(int logicalIndex) const {
    const int x = sectionViewportPosition(logicalIndex);
    const int w = sectionSize(logicalIndex);
    const int side = qMin(FilterButtonWidth - 2, height() - 4);
    return QRect(x + w - side - 2, (height() - side) / 2, side, side);
}

void GridHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    // The caption and the sort mark keep clear of the filter button.
    const bool button = FGrid->FilterModel() && rect.width() >= 40;
    QHeaderView::paintSection(painter, button ? rect.adjusted(0, 0, -FilterButtonWidth, 0) : rect, logicalIndex);
}

void GridHeader::paintEvent(QPaintEvent* event) {
    QHeaderView::paintEvent(event);
    GridFilterModel* filter = FGrid->FilterModel();
    if (!filter) return;
    QPainter painter(viewport());
    for (int column = 0; column < count(); ++column) {
        if (isSectionHidden(column) || sectionSize(column) < 40) continue;
        const QRect button = FilterButtonRect(column);
        if (!button.intersects(event->rect())) continue;
        QStyleOptionHeader strip;
        initStyleOption(&strip);
        strip.rect = QRect(sectionViewportPosition(column) + sectionSize(column) - FilterButtonWidth, 0,
                           FilterButtonWidth, height());
        strip.section = column;
        strip.position = QStyleOptionHeader::End;
        style()->drawControl(QStyle::CE_HeaderSection, &strip, &painter, this);
        QStyleOption arrow;
        arrow.initFrom(this);
        arrow.rect = button.adjusted(3, 4, -3, -4);
        // A filtered column shows its button in the highlight colour.
        if (filter->FilterEnabled() && filter->HasColumnFilter(column)) {
            painter.fillRect(button, palette().color(QPalette::Highlight));
            arrow.palette.setColor(QPalette::ButtonText, palette().color(QPalette::HighlightedText));
            arrow.palette.setColor(QPalette::WindowText, palette().color(QPalette::HighlightedText));
        }
        style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, &painter, this);
    }
}

void GridHeader::mousePressEvent(QMouseEvent* event) {
    const int column = logicalIndexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && column >= 0 && FGrid->FilterModel() && sectionSize(column) >= 40 &&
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
