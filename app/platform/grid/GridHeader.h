#pragma once
// The grid's column header: sections with a filter button at their right edge.
#include <QHeaderView>
#include <QVector>

namespace platform {

class GridView;

// Widths of sections that share `width` in proportion to their weights, none
// narrower than its minimum: the ones whose share falls short take their
// minimum and the others share what is left. The last section the weights
// size takes what rounding leaves over. When the minimums alone pass the
// width, every section takes its minimum.
QVector<int> FitSectionWidths(int width, const QVector<int>& weights, const QVector<int>& minimums);
// Widths of sections that fill `width` after the user gives section `index`
// the width `wanted` (not below its minimum): the sections after it give or
// take the difference in proportion to their widths, none below its minimum,
// and the ones before it keep theirs. The last section has none after it: the
// ones before it give or take instead. The section grows only as far as the
// others can give down to their minimums; one wider than that already (a grid
// too narrow for the minimums) grows no more, so the widths pass `width` only
// where the minimums alone do.
QVector<int> GiveSectionWidth(int width, QVector<int> widths, const QVector<int>& minimums, int index, int wanted);
// Widths of sections that fill `width` after a best fit of them all. Where
// their contents fit, each takes its content width (not below its minimum) and
// the width left over is shared in proportion to those. Where they do not,
// the sections that may be cut (`cut`) give way first, the widest first and
// equally, down to their minimums, then the others; when the minimums alone
// pass the width, every section takes its minimum.
QVector<int> FitContentWidths(int width, const QVector<int>& contents, const QVector<int>& minimums,
                              const QVector<bool>& cut);

// Header sections with a filter button at their right edge.
class GridHeader : public QHeaderView {
    Q_OBJECT
public:
    static constexpr int FilterButtonWidth = 18;
    // Narrower sections show no filter button.
    static constexpr int MinButtonSection = 40;
    explicit GridHeader(GridView* grid);
    QRect FilterButtonRect(int logicalIndex) const;
    // The column whose filter button shows at a point of the header (-1: none there).
    int FilterButtonAt(const QPoint& pos) const;
    // The narrowest section that shows its caption whole beside the filter
    // button, over a filter model, and beside a sort mark when `sortMark` is set.
    int MinimumSectionWidth(int logicalIndex, bool sortMark) const;

signals:
    void FilterButtonClicked(int logicalIndex);
    // The user drags a section's border: the section went from `oldSize` to `newSize`.
    void SectionDragged(int logicalIndex, int oldSize, int newSize);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    QSize sectionSizeFromContents(int logicalIndex) const override;

private:
    // The filter button at the right end of a section's rectangle.
    QRect ButtonRectIn(const QRect& section) const;
    void PaintFilterButton(QPainter* painter, const QRect& button, int logicalIndex) const;

    GridView* FGrid;
    bool FFollowingMouse = false;  // a move with the button down: a section resized now is dragged
};

}  // namespace platform
