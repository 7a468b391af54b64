#pragma once
// The grid's column header: sections with a filter button at their right edge.
#include <QHeaderView>

namespace platform {

class GridView;

// Header sections with a filter button at their right edge.
class GridHeader : public QHeaderView {
    Q_OBJECT
public:
    static constexpr int FilterButtonWidth = 18;
    // Narrower sections show no filter button.
    static constexpr int MinButtonSection = 40;
    explicit GridHeader(GridView* grid);
    QRect FilterButtonRect(int logicalIndex) const;

signals:
    void FilterButtonClicked(int logicalIndex);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent* event) override;
    QSize sectionSizeFromContents(int logicalIndex) const override;

private:
    // The filter button at the right end of a section's rectangle.
    QRect ButtonRectIn(const QRect& section) const;
    void PaintFilterButton(QPainter* painter, const QRect& button, int logicalIndex) const;

    GridView* FGrid;
};

}  // namespace platform
