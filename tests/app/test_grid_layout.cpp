// The goods grid as the user sees it: the group-by box, header, rows, footer
// and filter bar stay in their places whatever changes the rows; the header's
// sections line up with the cells and their filter buttons; captions show
// whole beside the sort mark, and a narrowed one stays clear of the filter
// button; every cell stays readable in every state; a window narrower than
// the columns scrolls sideways; the footer's sums show
// two decimals.
#include <QHash>
#include <QImage>
#include <QMouseEvent>
#include <QPixmap>
#include <QProxyStyle>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStyleOptionHeader>
#include <QStyleOptionSlider>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <numeric>

#include "GridTestSupport.h"
#include "termsim/Simulator.h"

namespace {

using apptest::Goods;
using apptest::PaintedTexts;
using apptest::SendMouse;
using apptest::ToolTipAt;

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// Forty goods of departments 1 to 4: more rows than the grid shows at once.
QVector<GoodsRow> Catalogue() {
    static const char* const names[] = {"Хлеб", "Молоко", "Соль", "Чай", "Сок", "Сыр", "Масло", "Кефир"};
    QVector<GoodsRow> rows;
    for (int i = 0; i < 40; ++i) {
        const QByteArray code = QByteArray::number(1001 + i);
        const QByteArray name = QByteArray(names[i % 8]) + ' ' + QByteArray::number(i);
        rows.append(Goods(code.constData(), name.constData(), 1 + i % 4, 10.0 + i));
    }
    return rows;
}

int Gray(const QImage& image, int x, int y) { return qGray(image.pixel(x, y)); }

// What the header hands the style while it paints its sections, section by
// section: the section's rectangle, the caption's (with its text and font),
// the sort mark's and the filter button's. A rectangle stays empty when its
// part is not painted.
struct PaintedSection {
    QRect section, label, sortMark, button;
    QString text;
    QFontMetrics metrics{QFont()};
};

class HeaderPaintRecorder : public QProxyStyle {
public:
    mutable QHash<int, PaintedSection> painted;

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        const auto* header = qstyleoption_cast<const QStyleOptionHeader*>(option);
        // The empty area right of the last section comes as a whole CE_Header: none of a section's parts.
        if (element == CE_Header) {
            const int current = FCurrent;
            FCurrent = -1;
            QProxyStyle::drawControl(element, option, painter, widget);
            FCurrent = current;
            return;
        }
        if (header && element == CE_HeaderSection) {
            FCurrent = header->section;
            painted[FCurrent] = PaintedSection{option->rect, {}, {}, {}, {}, option->fontMetrics};
        } else if (header && element == CE_HeaderLabel && FCurrent >= 0) {
            painted[FCurrent].label = option->rect;
            painted[FCurrent].text = header->text;
            painted[FCurrent].metrics = option->fontMetrics;
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        if (FCurrent >= 0 && element == PE_IndicatorHeaderArrow) painted[FCurrent].sortMark = option->rect;
        if (FCurrent >= 0 && element == PE_IndicatorArrowDown) painted[FCurrent].button = option->rect;
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

private:
    mutable int FCurrent = -1;
};

// A section's separator: a line down the header (its bottom border left out)
// darker than the pixels two to either side.
bool SeparatorAt(const QImage& header, int x) {
    if (x < 2 || x + 2 >= header.width()) return false;
    int darker = 0;
    const int rows = header.height() - 1;
    for (int y = 0; y < rows; ++y)
        if (Gray(header, x, y) + 12 < qMin(Gray(header, x - 2, y), Gray(header, x + 2, y))) ++darker;
    return darker * 5 >= rows * 4;
}

// The rows of a mark drawn inside a rectangle: for each row that has any,
// the first and last column whose grey stands far from the background
// (the grey at the rectangle's corner).
QVector<QPair<int, int>> InkRows(const QImage& image, const QRect& rect) {
    const int background = Gray(image, rect.left(), rect.top());
    QVector<QPair<int, int>> rows;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        int first = -1, last = -1;
        for (int x = rect.left(); x <= rect.right(); ++x) {
            if (qAbs(Gray(image, x, y) - background) < 60) continue;
            if (first < 0) first = x;
            last = x;
        }
        if (first >= 0) rows.append({first, last});
    }
    return rows;
}

// A drop-down arrow: a few rows, each no wider than the one above and the
// last well narrower than the first, one under another, not a lone dash.
bool IsDownArrow(const QVector<QPair<int, int>>& rows) {
    if (rows.size() < 3) return false;
    for (int r = 1; r < rows.size(); ++r)
        if (rows[r].second - rows[r].first > rows[r - 1].second - rows[r - 1].first) return false;
    return (rows.first().second - rows.first().first) >= (rows.last().second - rows.last().first) + 3;
}

int Darkest(const QImage& image, const QRect& rect) {
    int darkest = 255;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) darkest = qMin(darkest, Gray(image, x, y));
    return darkest;
}

bool Near(QRgb a, QRgb b) {
    return qAbs(qRed(a) - qRed(b)) < 8 && qAbs(qGreen(a) - qGreen(b)) < 8 && qAbs(qBlue(a) - qBlue(b)) < 8;
}

// Pixels of a rectangle in a colour.
int PixelsOf(const QImage& image, const QRect& rect, const QColor& colour) {
    int n = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (Near(image.pixel(x, y), colour.rgb())) ++n;
    return n;
}

class GridLayout : public apptest::GoodsGrid {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        // The demo terminal, for the download from the menu.
        termsim::loadDemoImage(sim);
        WriteLoopbackConfig();
    }
    // Drags a column's header section into the group-by box.
    void DragHeaderToBox(int column) {
        QWidget* sections = Header()->viewport();
        platform::GridGroupByBox* box = view()->GroupByBox();
        const QPoint from(Header()->sectionViewportPosition(column) + 10, Header()->height() / 2);
        const QPoint to = sections->mapFromGlobal(box->mapToGlobal(QPoint(box->width() - 20, box->height() / 2)));
        SendMouse(sections, QEvent::MouseButtonPress, from, Qt::LeftButton);
        SendMouse(sections, QEvent::MouseMove, from + QPoint(0, -Header()->height()), Qt::LeftButton);
        SendMouse(sections, QEvent::MouseMove, to, Qt::LeftButton);
        SendMouse(sections, QEvent::MouseButtonRelease, to, Qt::NoButton);
    }
    // Top to bottom inside the grid: the group-by box, the header, the rows
    // (the first one in sight), the footer and the filter bar, none over another.
    void ExpectLaidOut(bool footer, bool bar) {
        QApplication::processEvents();
        platform::GridView* v = view();
        const QRect inside = v->rect();
        const QRect box = v->GroupByBox()->geometry();
        const QRect header = Header()->geometry();
        const QRect rows = v->viewport()->geometry();
        ASSERT_TRUE(v->GroupByBox()->isVisible());
        EXPECT_TRUE(Header()->isVisible());
        EXPECT_TRUE(inside.contains(box));
        EXPECT_GT(header.top(), box.bottom()) << "the header lies under the group-by box";
        EXPECT_TRUE(inside.contains(header));
        EXPECT_GT(rows.top(), header.bottom()) << "the rows start under the header";
        EXPECT_GT(rows.height(), 0);
        int below = rows.bottom();
        EXPECT_EQ(v->Footer()->isVisible(), footer);
        if (footer) {
            const QRect f = v->Footer()->geometry();
            EXPECT_GT(f.top(), below) << "the footer lies under the rows";
            EXPECT_TRUE(inside.contains(f)) << f.top() << ".." << f.bottom() << " in " << inside.height();
            below = f.bottom();
        }
        EXPECT_EQ(v->FilterBar()->isVisible(), bar);
        if (bar) {
            const QRect b = v->FilterBar()->geometry();
            EXPECT_GT(b.top(), below) << "the filter bar lies under the rows and the footer";
            EXPECT_TRUE(inside.contains(b)) << b.top() << ".." << b.bottom() << " in " << inside.height();
        }
        if (v->model()->rowCount() > 0) {
            const QRect first = v->visualRect(v->model()->index(0, v->FirstVisibleColumn()));
            EXPECT_TRUE(v->viewport()->rect().contains(first))
                << "first row at " << first.top() << ".." << first.bottom();
        }
    }
};

// ---- the parts of the grid keep their places -------------------------------------------------

// Whatever changes the rows, in a program just opened at its own size: the
// header stays under the group-by box, the first row in sight, the footer
// and the filter bar under the rows.
TEST_F(GridLayout, PartsKeepTheirPlacesWhenTheRowsChange) {
    struct Case {
        const char* what;
        bool empty;  // the program opens with no goods
        std::function<void()> act;
        bool filtered;
    };
    const QString oneName = Catalogue()[5].name;
    const Case cases[] = {
        {"first download", true, [this] { GoodsCommand("Загрузить из ККМ"); }, false},
        {"rows set anew", true, [this] { w->dsMemTable->SetRows(Catalogue()); }, false},
        {"a department picked in its drop-down", false, [this] { PickFilterValue(FieldDept, U("2")); }, true},
        {"one name picked in its drop-down", false, [this, oneName] { PickFilterValue(FieldName, oneName); }, true},
        {"a filter cleared", false,
         [this] {
             PickFilterValue(FieldDept, U("2"));
             PickFilterValue(FieldDept, U("(Все)"));
         },
         false},
        {"grouped while filtered", false,
         [this] {
             PickFilterValue(FieldDept, U("2"));
             DragHeaderToBox(FieldPrice);
             ASSERT_EQ(view()->GroupColumns(), QVector<int>{FieldPrice});
         },
         true},
    };
    for (const bool footer : {false, true}) {
        for (const Case& k : cases) {
            SCOPED_TRACE(std::string(k.what) + (footer ? ", footer on" : ""));
            Open(k.empty ? QVector<GoodsRow>() : Catalogue());
            if (footer) view()->SetFooterVisible(true);
            k.act();
            ASSERT_GT(view()->model()->rowCount(), 0);
            ExpectLaidOut(footer, k.filtered);
            EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join(" | ").toStdString();
            dialogs.messages.clear();
        }
    }
}

// ---- header sections over their columns -------------------------------------------------

// The header's sections lie over their cells to the pixel, each drawn to its
// own end, with its filter button at that end: a drop-down arrow, marked in
// the highlight colour while its column has a filter.
TEST_F(GridLayout, SectionsLineUpWithTheirColumnsAndCarryTheirFilterButtons) {
    struct Case {
        const char* what;
        int filtered;  // the column picked a value in its drop-down, -1: none
        const char* value;
    };
    const Case cases[] = {
        {"no filter", -1, ""},
        {"a department picked", FieldDept, "2"},
        {"a code picked", FieldIntcode, "1003"},
        {"a price picked", FieldPrice, "12.00"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Open(Catalogue());
        if (k.filtered >= 0) PickFilterValue(k.filtered, U(k.value));
        QApplication::processEvents();
        QWidget* sections = Header()->viewport();
        QWidget* cells = view()->viewport();
        EXPECT_EQ(sections->mapToGlobal(QPoint(0, 0)).x(), cells->mapToGlobal(QPoint(0, 0)).x());
        EXPECT_EQ(sections->width(), cells->width());
        const QImage image = sections->grab().toImage();
        ASSERT_EQ(image.width(), sections->width());
        const QColor highlight = Header()->palette().color(QPalette::Highlight);
        const int last = view()->LastVisibleColumn();
        for (int c = 0; c <= last; ++c) {
            if (view()->isColumnHidden(c)) continue;
            SCOPED_TRACE("column " + std::to_string(c));
            const int left = Header()->sectionViewportPosition(c);
            const int right = left + Header()->sectionSize(c) - 1;
            const QRect cell = view()->visualRect(view()->model()->index(0, c));
            EXPECT_EQ(sections->mapToGlobal(QPoint(left, 0)).x(), cells->mapToGlobal(cell.topLeft()).x());
            // A cell leaves its grid line out of its rectangle.
            EXPECT_EQ(Header()->sectionSize(c), cell.width() + (view()->showGrid() ? 1 : 0));
            // Drawn as one section: its separator at its end, none inside it.
            if (c != last) {
                EXPECT_TRUE(SeparatorAt(image, right)) << "no separator at " << right;
            }
            for (int x = left + 2; x <= right - 2; ++x) EXPECT_FALSE(SeparatorAt(image, x)) << "separator at " << x;
            const QRect button = Header()->FilterButtonRect(c);
            EXPECT_GE(button.left(), left);
            EXPECT_LE(button.right(), right);
            EXPECT_LE(right - button.right(), 4) << "the button ends its section";
            const QVector<QPair<int, int>> ink = InkRows(image, button);
            EXPECT_TRUE(IsDownArrow(ink)) << "rows of the button's mark: " << ink.size();
            if (c == k.filtered) {
                EXPECT_GT(PixelsOf(image, button, highlight), button.width() * button.height() / 3);
            } else {
                EXPECT_EQ(PixelsOf(image, button, highlight), 0);
                EXPECT_LT(Darkest(image, button), 128) << "a dark arrow";
            }
        }
    }
}

// ---- captions beside the sort mark ---------------------------------------------------------

// A header click sorts by the column; what the header then paints of the
// section, read from the rectangles it hands the style: the caption, the sort
// mark and the filter button inside the section, one beside the other, the
// caption and the mark ending left of the button. At the window's own size
// the caption shows whole; a section the user narrows with the mouse cuts it
// short, still clear of the button, which keeps its clean arrow.
TEST_F(GridLayout, SortedCaptionAndSortMarkEndLeftOfTheFilterButton) {
    struct Case {
        const char* what;
        bool narrowed;  // the section dragged as narrow as the header lets it, filter button still shown
    };
    const Case cases[] = {{"at the window's own size", false}, {"narrowed by a drag on its edge", true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Open(Catalogue());
        HeaderPaintRecorder recorder;
        Header()->setStyle(&recorder);
        const auto restore = qScopeGuard([this] { Header()->setStyle(nullptr); });
        // The new style lays the header out anew; the grid fits its columns to that first.
        Header()->viewport()->grab();
        QApplication::processEvents();
        const int narrow = qMax(platform::GridHeader::MinButtonSection, Header()->minimumSectionSize());
        const int last = view()->LastVisibleColumn();
        for (int c = 0; c <= last; ++c) {
            if (view()->isColumnHidden(c)) continue;
            const QString caption = view()->model()->headerData(c, Qt::Horizontal).toString();
            SCOPED_TRACE(caption.toStdString());
            ClickHeader(c);
            QApplication::processEvents();
            ASSERT_TRUE(Header()->isSortIndicatorShown());
            ASSERT_EQ(Header()->sortIndicatorSection(), c);
            if (k.narrowed) {
                // The last section has no neighbour whose edge the user could grab.
                if (c == last) continue;
                const int edge = Header()->sectionViewportPosition(c) + Header()->sectionSize(c);
                SendMouse(Header()->viewport(), QEvent::MouseButtonPress, QPoint(edge, 5), Qt::LeftButton);
                SendMouse(Header()->viewport(), QEvent::MouseMove, QPoint(edge - 1, 5), Qt::LeftButton);
                const QPoint to(edge - Header()->sectionSize(c) + narrow, 5);
                SendMouse(Header()->viewport(), QEvent::MouseMove, to, Qt::LeftButton);
                SendMouse(Header()->viewport(), QEvent::MouseButtonRelease, to, Qt::NoButton);
                ASSERT_LE(Header()->sectionSize(c), narrow + 1) << "the drag narrowed the section";
                ASSERT_EQ(Header()->sortIndicatorSection(), c) << "the drag did not sort";
            }
            recorder.painted.clear();
            const QImage image = Header()->viewport()->grab().toImage();
            ASSERT_TRUE(recorder.painted.contains(c));
            const PaintedSection& p = recorder.painted[c];
            SCOPED_TRACE(testing::Message() << "section " << p.section.left() << ".." << p.section.right());
            if (k.narrowed) {
                ASSERT_LE(p.section.width(), narrow + 1) << "painted as narrowed";
            }
            ASSERT_TRUE(p.button.isValid()) << "no filter button";
            ASSERT_TRUE(p.sortMark.isValid()) << "no sort mark";
            EXPECT_GE(p.button.left(), p.section.left());
            EXPECT_LE(p.button.right(), p.section.right());
            EXPECT_GE(p.sortMark.left(), p.section.left());
            EXPECT_LT(p.sortMark.right(), p.button.left()) << "the sort mark stays clear of the filter button";
            if (k.narrowed) {
                // Caption text over the button would leave ink beside its arrow.
                EXPECT_TRUE(IsDownArrow(InkRows(image, p.button))) << "the button's arrow stands clean";
            }
            // A section too narrow for any of its caption paints none.
            if (!p.label.isValid()) {
                EXPECT_TRUE(k.narrowed) << "no caption painted";
                continue;
            }
            if (k.narrowed) {
                // A caption without room ends in "…", or shows nothing where even that has none.
                const bool elided = p.text.endsWith(QChar(0x2026)) && caption.startsWith(p.text.chopped(1));
                EXPECT_TRUE(p.text == caption || elided || p.text.isEmpty()) << p.text.toStdString();
            } else {
                EXPECT_EQ(p.text, caption);
            }
            EXPECT_GE(p.label.left(), p.section.left());
            EXPECT_LT(p.label.right(), p.sortMark.left()) << "the caption ends left of the sort mark";
            EXPECT_LT(p.label.right(), p.button.left()) << "the caption ends left of the filter button";
            if (!k.narrowed) {
                EXPECT_LE(p.metrics.horizontalAdvance(caption), p.label.width())
                    << "the caption shows whole in a section of " << p.section.width() << " px";
            }
        }
    }
}

// Columns share the grid's width by their weights, none narrower than its minimum.
TEST(GridSectionWidths, WeightsShareTheWidthAboveTheMinimums) {
    struct Case {
        const char* what;
        int width;
        QVector<int> weights, minimums, widths;
    };
    const Case cases[] = {
        {"even weights", 100, {1, 1}, {0, 0}, {50, 50}},
        {"the rounding rest goes to the last", 100, {1, 1, 1}, {0, 0, 0}, {33, 33, 34}},
        {"a short share takes its minimum", 200, {10, 90}, {50, 0}, {50, 150}},
        {"minimums taken one after another", 100, {1, 1, 8}, {30, 30, 0}, {30, 30, 40}},
        {"a column without weight keeps its minimum", 101, {1, 1, 0}, {0, 0, 10}, {45, 46, 10}},
        {"minimums wider than the grid", 50, {1, 1}, {40, 40}, {40, 40}},
        {"a share whose product passes an int", 60000, {50000, 50000}, {0, 0}, {30000, 30000}},
        {"weights whose sum passes an int", 100, {INT_MAX, INT_MAX}, {0, 0}, {50, 50}},
        {"minimums whose sum passes an int", 100, {1, 1}, {INT_MAX, INT_MAX}, {INT_MAX, INT_MAX}},
    };
    for (const Case& k : cases)
        EXPECT_EQ(platform::FitSectionWidths(k.width, k.weights, k.minimums), k.widths) << k.what;
}

// A section the user sizes keeps its width; the sections after it give or
// take the difference in proportion, none below its minimum, and it grows no
// further than they can give; the last one's difference comes from the ones
// before it.
TEST(GridSectionWidths, SectionTheUserSizesKeepsItsWidth) {
    struct Case {
        const char* what;
        int width;
        QVector<int> widths, minimums;
        int index, wanted;
        QVector<int> result;
    };
    const Case cases[] = {
        {"the ones after it give in proportion", 100, {20, 40, 40}, {0, 0, 0}, 0, 40, {40, 30, 30}},
        {"the ones after it take", 100, {40, 30, 30}, {0, 0, 0}, 0, 20, {20, 40, 40}},
        {"the ones before it keep theirs", 100, {20, 30, 50}, {0, 0, 0}, 1, 40, {20, 40, 40}},
        {"it stops where the ones after it reach their minimums", 100, {20, 40, 40}, {0, 30, 30}, 0, 80, {40, 30, 30}},
        {"the ones before it do not give for it", 100, {40, 20, 40}, {0, 0, 30}, 1, 60, {40, 30, 30}},
        {"one after it at its minimum already", 100, {20, 50, 30}, {0, 0, 30}, 0, 60, {60, 10, 30}},
        {"the last: the ones before it give", 100, {50, 50}, {0, 0}, 1, 70, {30, 70}},
        {"the last stops where the ones before it reach theirs", 100, {50, 50}, {40, 0}, 1, 70, {40, 60}},
        {"not below its own minimum", 100, {50, 50}, {30, 0}, 0, 10, {30, 70}},
        {"a grid too narrow for the minimums: no wider", 50, {30, 30}, {30, 30}, 0, 45, {30, 30}},
        {"a grid too narrow for the minimums: narrower", 50, {30, 30}, {10, 30}, 0, 20, {20, 30}},
        {"no such section", 100, {50, 50}, {0, 0}, 2, 10, {50, 50}},
        {"a section as wide as an int holds gives", 100, {INT_MAX, 50}, {0, 0}, 1, 70, {30, 70}},
        {"widths whose sum passes an int", 100, {INT_MAX, 10, 10}, {0, 0, 0}, 1, 20, {INT_MAX, 10, 0}},
    };
    for (const Case& k : cases)
        EXPECT_EQ(platform::GiveSectionWidth(k.width, k.widths, k.minimums, k.index, k.wanted), k.result) << k.what;
}

// A best fit of every section: each takes its contents and shares what is
// left in proportion; where the contents do not fit, the widest sections that
// may be cut come down first, to one common width, then the others, none
// below its minimum.
TEST(GridSectionWidths, BestFitGivesEachItsContentsOrCutsTheWidestTextsFirst) {
    struct Case {
        const char* what;
        int width;
        QVector<int> contents, minimums;
        QVector<bool> cut;
        QVector<int> widths;
    };
    const Case cases[] = {
        {"contents that fill the width", 100, {20, 30, 50}, {0, 0, 0}, {true, true, false}, {20, 30, 50}},
        {"the rest shared in proportion", 200, {20, 30, 50}, {0, 0, 0}, {true, true, false}, {40, 60, 100}},
        {"a minimum wider than the contents counts as the width",
         200,
         {20, 30, 50},
         {60, 0, 0},
         {true, true, false},
         {85, 42, 73}},
        {"the one text that passes gives way", 100, {20, 70, 30}, {10, 10, 10}, {true, true, false}, {20, 50, 30}},
        {"the widest texts come down equally",
         150,
         {30, 100, 90, 20},
         {10, 10, 10, 10},
         {true, true, true, false},
         {30, 50, 50, 20}},
        {"a common width's rest goes left first",
         151,
         {30, 100, 90, 20},
         {10, 10, 10, 10},
         {true, true, true, false},
         {30, 51, 50, 20}},
        {"a text column stops at its minimum", 100, {50, 200, 40}, {10, 40, 10}, {true, true, false}, {20, 40, 40}},
        {"the numbers give way after the texts", 100, {20, 60, 80}, {20, 20, 50}, {true, true, false}, {20, 20, 60}},
        {"minimums wider than the grid", 50, {40, 40}, {30, 30}, {true, false}, {30, 30}},
        {"nothing to fit", 100, {}, {}, {}, {}},
        {"contents as wide as an int holds", 100, {INT_MAX, 10}, {0, 0}, {true, false}, {90, 10}},
    };
    for (const Case& k : cases)
        EXPECT_EQ(platform::FitContentWidths(k.width, k.contents, k.minimums, k.cut), k.widths) << k.what;
}

// ---- readable cells ------------------------------------------------------------------

// Pixels of a cell's inside that stand clearly apart from its background (its
// most frequent grey): the strokes of its text.
int TextPixels(const QImage& image, const QRect& cell) {
    const QRect inside = cell.adjusted(3, 3, -3, -3);
    QHash<int, int> greys;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) ++greys[Gray(image, x, y)];
    int background = 0;
    for (auto it = greys.cbegin(); it != greys.cend(); ++it)
        if (it.value() > greys.value(background)) background = it.key();
    int strokes = 0;
    for (auto it = greys.cbegin(); it != greys.cend(); ++it)
        if (qAbs(it.key() - background) >= 64) strokes += it.value();
    return strokes;
}

// After a header click, the current cell shows its text in whatever state it
// is (selected or not, the window active or not), over the program's own
// colours and over desktop colours that give a selected cell's text the
// colour of its highlight or a pale highlight to an inactive window.
TEST_F(GridLayout, CurrentCellShowsItsTextInEveryState) {
    struct Colours {
        const char* what;
        std::function<void(QPalette&)> set;
    };
    const Colours palettes[] = {
        {"the program's own colours", [](QPalette&) {}},
        {"highlighted text in the highlight's colour",
         [](QPalette& p) {
             for (auto group : {QPalette::Active, QPalette::Inactive})
                 p.setColor(group, QPalette::HighlightedText, p.color(group, QPalette::Highlight));
         }},
        {"a pale inactive highlight",
         [](QPalette& p) { p.setColor(QPalette::Inactive, QPalette::Highlight, QColor(0xf4, 0xf4, 0xf4)); }},
        {"a dark desktop",
         [](QPalette& p) {
             p.setColor(QPalette::Base, QColor(0x23, 0x26, 0x29));
             p.setColor(QPalette::Text, QColor(0xef, 0xf0, 0xf1));
             p.setColor(QPalette::Highlight, QColor(0x3d, 0xae, 0xe9));
             p.setColor(QPalette::HighlightedText, QColor(0xef, 0xf0, 0xf1));
             p.setColor(QPalette::Inactive, QPalette::Highlight, QColor(0xef, 0xf0, 0xf1));
         }},
    };
    struct State {
        const char* what;
        bool deselect;  // a Ctrl click takes the current cell out of the selection
        bool inactive;  // the user went to another window
    };
    const State states[] = {
        {"selected, focused", false, false},
        {"selected, window inactive", false, true},
        {"not selected, focused", true, false},
        {"not selected, window inactive", true, true},
    };
    for (const Colours& colours : palettes) {
        for (const State& state : states) {
            SCOPED_TRACE(std::string(colours.what) + ", " + state.what);
            Open(Catalogue());
            QPalette palette = view()->palette();
            colours.set(palette);
            view()->setPalette(palette);
            ClickCell(2, FieldName);
            ClickHeader(FieldName);
            const QModelIndex current = view()->currentIndex();
            ASSERT_TRUE(current.isValid());
            view()->scrollTo(current);
            if (state.deselect) {
                QTest::mouseClick(view()->viewport(), Qt::LeftButton, Qt::ControlModifier,
                                  view()->visualRect(current).center());
            }
            ASSERT_EQ(view()->currentIndex(), current);
            ASSERT_EQ(view()->selectionModel()->isSelected(current), !state.deselect);
            QWidget other;
            if (state.inactive) {
                other.show();
                other.activateWindow();
                ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
            } else {
                ASSERT_TRUE(view()->hasFocus());
            }
            EXPECT_EQ(w->isActiveWindow(), !state.inactive);
            const QImage image = view()->viewport()->grab().toImage();
            EXPECT_GE(TextPixels(image, view()->visualRect(current)), 8) << current.data().toString().toStdString();
        }
    }
}

// ---- a window narrower than its columns ----------------------------------------------

// The middle of a scroll bar's page area past its handle, where a click moves it a page on.
QPoint PageAreaPastHandle(QScrollBar* bar) {
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.subControls = QStyle::SC_All;
    option.orientation = bar->orientation();
    if (bar->orientation() == Qt::Horizontal) option.state |= QStyle::State_Horizontal;
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = bar->sliderPosition();
    option.sliderValue = bar->value();
    option.singleStep = bar->singleStep();
    option.pageStep = bar->pageStep();
    return bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarAddPage, bar).center();
}

class NarrowGrid : public GridLayout {
protected:
    // Resizes and resizing events run out, the deferred ones too.
    static void Settle() {
        for (int i = 0; i < 4; ++i) QApplication::processEvents();
    }
    void SetWidth(int width) {
        w->resize(width, w->height());
        Settle();
    }
    QScrollBar* Sideways() const { return view()->horizontalScrollBar(); }
};

// In a window narrower than the columns' minimums a scroll bar under the rows
// takes the user to the price column: clicks on its page area bring the
// column's cells into sight, with their header section over them and their
// footer sum under them. Wide again, the window shows the columns whole and
// no scroll bar.
TEST_F(NarrowGrid, ScrollBarBringsTheLastColumnIntoSight) {
    Open(Catalogue());
    const int ownWidth = w->width();
    view()->SetFooterVisible(true);
    view()->SetSummary(FieldPrice, platform::GridSummaryKind::Sum);
    Settle();
    EXPECT_FALSE(Sideways()->isVisible()) << "at the window's own width the columns fill the rows";

    SetWidth(260);
    ASSERT_LE(w->width(), 300) << "the window keeps a width of " << w->width();
    ASSERT_TRUE(Sideways()->isVisible());
    ASSERT_GT(Header()->length(), view()->viewport()->width());
    const QRect rows = view()->viewport()->rect();
    auto priceCell = [this] { return view()->visualRect(view()->model()->index(0, FieldPrice)); };
    EXPECT_FALSE(rows.contains(priceCell())) << "the price column starts out of sight";
    for (int click = 0; click < 20 && Sideways()->value() < Sideways()->maximum(); ++click) {
        QTest::mouseClick(Sideways(), Qt::LeftButton, Qt::NoModifier, PageAreaPastHandle(Sideways()));
        Settle();
    }
    ASSERT_EQ(Sideways()->value(), Sideways()->maximum());
    const QRect cell = priceCell();
    EXPECT_TRUE(rows.contains(cell)) << "price cells at " << cell.left() << ".." << cell.right() << " in "
                                     << rows.width();
    const int cellX = view()->viewport()->mapToGlobal(cell.topLeft()).x();
    EXPECT_EQ(Header()->viewport()->mapToGlobal(QPoint(Header()->sectionViewportPosition(FieldPrice), 0)).x(), cellX)
        << "the header scrolls with the cells";
    platform::GridFooter* footer = view()->Footer();
    const QImage image = footer->grab().toImage();
    const QRect under(footer->mapFromGlobal(QPoint(cellX, 0)).x(), 0, cell.width(), footer->height());
    EXPECT_GE(TextPixels(image, under), 8) << "the footer's sum lies under the price cells";
    EXPECT_EQ(footer->ColumnAt(under.center().x()), int(FieldPrice));

    SetWidth(ownWidth);
    EXPECT_FALSE(Sideways()->isVisible());
    EXPECT_EQ(Header()->offset(), 0);
    EXPECT_EQ(Header()->length(), view()->viewport()->width()) << "the columns fill the rows again";
    EXPECT_TRUE(view()->viewport()->rect().contains(priceCell()));
}

// Width by width, the scroll bar shows exactly while the columns pass the
// rows, whichever way the row scroll bar goes with it, and once there the
// grid stays as it is: no scroll bar coming and going.
TEST_F(NarrowGrid, ScrollBarShowsOnlyWhileTheColumnsPassTheRows) {
    struct Case {
        const char* what;
        bool footer;
        // How many goods, given the rows' height in the empty grid, a row's
        // height and a scroll bar's thickness.
        std::function<int(int height, int row, int bar)> goods;
    };
    const Case cases[] = {
        {"forty goods and the footer", true, [](int, int, int) { return 40; }},
        {"three goods", false, [](int, int, int) { return 3; }},
        {"one row more than the rows' height holds", true, [](int height, int row, int) { return height / row + 1; }},
        {"rows that the sideways scroll bar pushes past the rows' height", true,
         [](int height, int row, int bar) { return (height - bar) / row + 1; }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Open({});
        view()->SetFooterVisible(k.footer);
        Settle();
        const int row = view()->verticalHeader()->defaultSectionSize();
        const int goods = k.goods(view()->viewport()->height(), row,
                                  view()->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, Sideways()));
        ASSERT_LE(goods, Catalogue().size());
        Open(Catalogue().mid(0, goods));
        view()->SetFooterVisible(k.footer);
        int narrowest = w->width();
        bool scrolled = false, whole = false;  // widths seen with the scroll bar and without it
        for (int width = 420; width >= 240; --width) {
            SetWidth(width);
            narrowest = qMin(narrowest, w->width());
            const bool bar = Sideways()->isVisible();
            (bar ? scrolled : whole) = true;
            const int columns = Header()->length();
            const QRect rows = view()->viewport()->geometry();
            EXPECT_EQ(bar, columns > rows.width())
                << "at " << width << ": columns " << columns << " in " << rows.width();
            if (!bar) {
                EXPECT_EQ(columns, rows.width()) << "at " << width;
            }
            Settle();
            EXPECT_EQ(Sideways()->isVisible(), bar) << "at " << width;
            EXPECT_EQ(view()->viewport()->geometry(), rows) << "at " << width;
            if (k.footer) {
                EXPECT_GT(view()->Footer()->geometry().top(), rows.bottom()) << "at " << width;
            }
        }
        EXPECT_LE(narrowest, 260);
        EXPECT_TRUE(scrolled && whole) << "the widths tried lie on both sides of the columns' minimums";
    }
}

// Width by width, a narrower window cuts the names, never a price: the
// price column is never narrower than its widest price, so no price shows
// "###", some of its digits ("999,99…" reads as 999.99 where a comma is the
// decimal point) or a tooltip. Once the columns' minimums pass the rows, the
// grid scrolls sideways instead.
TEST_F(NarrowGrid, PricesShowWholeAtEveryWidthOnlyNamesAreCut) {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const auto restore = qScopeGuard([] { QLocale::setDefault(QLocale::system()); });
    const QString name = U("Шоколад молочный с орехами и изюмом");
    Open({Goods("1", "Шоколад молочный с орехами и изюмом", 1, 6890.0), Goods("2", "Икра", 16, 999999.99)});
    const QStringList prices = {QStringLiteral("6,890.00"), QStringLiteral("999,999.99")};
    const QString ellipsis(QChar(0x2026));
    bool nameCut = false, scrolled = false;
    for (int width = 420; width >= 240; width -= 5) {
        SCOPED_TRACE(testing::Message() << "window " << width << " px wide");
        SetWidth(width);
        const bool bar = Sideways()->isVisible();
        scrolled = scrolled || bar;
        EXPECT_EQ(bar, !apptest::ColumnsOutOfSight(*view()).isEmpty());
        Sideways()->setValue(Sideways()->maximum());
        QApplication::processEvents();
        EXPECT_EQ(apptest::CutValues(view()).join(" | ").toStdString(), "");
        const QStringList painted = PaintedTexts(view()->viewport());
        for (int record : {0, 1}) {
            EXPECT_TRUE(painted.contains(prices[record])) << painted.join(" | ").toStdString();
            EXPECT_EQ(ToolTipAt(view()->viewport(), view()->visualRect(Cell(record, FieldPrice)).center()), QString())
                << "a whole price has no tooltip";
        }
        for (const QString& text : painted) EXPECT_NE(text, QStringLiteral("###"));
        nameCut = nameCut || std::any_of(painted.begin(), painted.end(), [&](const QString& text) {
                      return text.size() > 1 && text.endsWith(ellipsis) && name.startsWith(text.chopped(1));
                  });
    }
    EXPECT_TRUE(nameCut) << "the name column never got too narrow for the name";
    EXPECT_TRUE(scrolled) << "the window never got too narrow for the columns";
}

// A filter that brings back a record with a wider price measures the
// columns' minimums again: in a window too narrow for the columns, the price
// brought back shows whole where the grid scrolls to it.
TEST_F(NarrowGrid, PriceBroughtBackByTheFilterShowsWhole) {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const auto restore = qScopeGuard([] { QLocale::setDefault(QLocale::system()); });
    Open({Goods("1", "Шоколад", 1, 6890.0), Goods("2", "Икра", 16, 999999.99)});
    PickFilterValue(FieldName, U("Шоколад"));
    ASSERT_FALSE(Shown(1)) << "the filter left the caviar in sight";
    SetWidth(240);
    ASSERT_TRUE(Sideways()->isVisible()) << "the window is wide enough for the columns";
    ASSERT_TRUE(Bar()->isVisible());
    QTest::mouseClick(Bar()->uiEnabled, Qt::LeftButton);
    Settle();
    ASSERT_TRUE(Shown(1)) << "the filter still hides the caviar";
    Sideways()->setValue(Sideways()->maximum());
    QApplication::processEvents();
    EXPECT_EQ(apptest::CutValues(view()).join(" | ").toStdString(), "");
    EXPECT_TRUE(PaintedTexts(view()->viewport()).contains(QStringLiteral("999,999.99")))
        << PaintedTexts(view()->viewport()).join(" | ").toStdString();
}

// ---- widths the user gives ------------------------------------------------------------

class ColumnDrag : public NarrowGrid {
protected:
    void DragBorder(int column, int dx) {
        apptest::DragColumnBorder(Header(), column, dx);
        Settle();
    }
    QVector<int> Widths() const { return apptest::ShownColumnWidths(*view()); }
    static int Sum(const QVector<int>& widths) { return std::accumulate(widths.begin(), widths.end(), 0); }
    int RowsWidth() const { return view()->viewport()->width(); }
    void HeaderCommand(int column, const QStringList& entries) { apptest::HeaderCommand(view(), column, entries); }
    // The goods of the demo terminal, downloaded from the menu into a program just opened.
    void OpenDownloaded() {
        Open({});
        GoodsCommand("Загрузить из ККМ");
        Settle();
        ASSERT_GT(view()->model()->rowCount(), 40);
    }
    // The footer turned on from the header's menu, summing the prices.
    void PriceSum() {
        HeaderCommand(FieldName, {U("Результирующая строка")});
        platform::GridFooter* footer = view()->Footer();
        ASSERT_TRUE(footer->isVisible());
        RightClick(footer, apptest::FooterPoint(view(), FieldPrice));
        ClickMenuEntry(U("Сумма"));
        Settle();
        ASSERT_FALSE(footer->Text(FieldPrice).isEmpty());
    }
    // The grid shows every column and every number, date and sum whole, and fills its width.
    void ExpectEverythingShown() {
        EXPECT_EQ(apptest::ColumnsOutOfSight(*view()).join(" | ").toStdString(), "");
        EXPECT_EQ(apptest::CutValues(view()).join(" | ").toStdString(), "");
        EXPECT_EQ(Sum(Widths()), RowsWidth()) << "the columns fill the grid";
    }
    std::pair<int, int> WholeAndCut(int column) { return apptest::WholeAndCut(view(), column); }
    // Each width is the given one scaled from one width of the rows to another, to the rounding of the pixels.
    static void ExpectScaled(const QVector<int>& widths, const QVector<int>& from, int fromWidth, int toWidth) {
        ASSERT_EQ(widths.size(), from.size());
        for (int i = 0; i + 1 < widths.size(); ++i)
            EXPECT_NEAR(widths[i], double(from[i]) * toWidth / fromWidth, 1.5) << "column " << i;
        EXPECT_NEAR(Sum(widths), double(Sum(from)) * toWidth / fromWidth, double(widths.size()));
    }
};

// A border the user drags stays where it is dropped: the columns to its right
// give or take the difference, none below its minimum, so the grid still fills
// its width; where they cannot give enough, the column stops, however far the
// mouse goes. From then on the grid's width is shared in the user's
// proportions: a scroll bar that goes and a window that grows keep them, and
// a window back at its width shows the user's widths again.
TEST_F(ColumnDrag, DraggedWidthStaysAndTheColumnsToItsRightGiveIt) {
    const struct {
        const char* what;
        int column;
        int dx;
        bool stops;  // the columns to its right cannot give enough
    } cases[] = {
        {"Наименование wider", FieldName, 60, false},
        {"Наименование narrower", FieldName, -60, false},
        {"Вн. код wider", FieldIntcode, 40, false},
        {"Штрихкод wider than the columns to its right can give", FieldBarcode, 400, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        Open(Catalogue());
        Settle();
        const QVector<int> before = Widths();
        const int width = RowsWidth();
        ASSERT_EQ(Sum(before), width);
        DragBorder(k.column, k.dx);
        const QVector<int> dropped = Widths();
        if (k.stops) {
            EXPECT_GT(dropped[k.column], before[k.column]);
            EXPECT_LT(dropped[k.column], before[k.column] + k.dx) << "it stopped";
            DragBorder(k.column, 100);
            EXPECT_EQ(Widths(), dropped) << "a drag further on moves nothing";
        } else {
            EXPECT_EQ(dropped[k.column], before[k.column] + k.dx) << "the width it is dropped at";
        }
        for (int c = 0; c < k.column; ++c) EXPECT_EQ(dropped[c], before[c]) << "column " << c << " left of it";
        for (int c = k.column + 1; c < dropped.size(); ++c)
            EXPECT_LE(dropped[c], before[c] + qMax(0, -k.dx)) << "column " << c;
        ExpectEverythingShown();

        // The events that follow the release: the widths stay.
        Settle();
        QTest::qWait(20);
        Settle();
        EXPECT_EQ(Widths(), dropped) << "the drag sprang back";

        // The row scroll bar goes with the rows: the width it leaves is shared in the user's proportions.
        w->dsMemTable->SetRows(Catalogue().mid(0, 3));
        Settle();
        ASSERT_GT(RowsWidth(), width) << "no row scroll bar went";
        ExpectScaled(Widths(), dropped, width, RowsWidth());

        // A wider window, then the window back at its width.
        const int own = w->width();
        const int rows = RowsWidth();
        SetWidth(own + 200);
        ExpectScaled(Widths(), dropped, width, RowsWidth());
        EXPECT_GT(Header()->sectionSize(k.column), dropped[k.column]);
        SetWidth(own);
        ASSERT_EQ(RowsWidth(), rows);
        w->dsMemTable->SetRows(Catalogue());
        Settle();
        ASSERT_EQ(RowsWidth(), width);
        EXPECT_EQ(Widths(), dropped) << "the user's widths at the grid's first width";
        w.reset();
    }
}

// Right after a download, sizing a column with the mouse or the header menu
// widens it only as far as the columns to its right give down to their
// minimums: the grid shows every column, no scroll bar comes, and every
// price and the footer's sum show whole. A drag further on moves nothing.
TEST_F(ColumnDrag, SizingAColumnStopsWhereTheColumnsToItsRightReachTheirMinimums) {
    const struct {
        const char* what;
        int column;
        std::function<void()> size;
        bool dragged;
    } cases[] = {
        {"Отдел dragged 70 px", FieldDept, [this] { DragBorder(FieldDept, 70); }, true},
        {"Наименование dragged 220 px", FieldName, [this] { DragBorder(FieldName, 220); }, true},
        {"Штрихкод dragged 400 px", FieldBarcode, [this] { DragBorder(FieldBarcode, 400); }, true},
        {"a double-click on the border of Наименование", FieldName,
         [this] { apptest::DoubleClickColumnBorder(Header(), FieldName); }, false},
        {"Ширина авто. on Наименование", FieldName, [this] { HeaderCommand(FieldName, {U("Ширина авто.")}); }, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        OpenDownloaded();
        PriceSum();
        const QVector<int> before = Widths();
        k.size();
        const QVector<int> sized = Widths();
        EXPECT_GT(sized[k.column], before[k.column]) << "the column got wider";
        ExpectEverythingShown();
        if (k.dragged) {
            DragBorder(k.column, 100);
            EXPECT_EQ(Widths(), sized) << "a drag further on moves nothing";
        }
        w.reset();
    }
}

// A column of codes keeps room for its widest code, as a column of numbers
// does: right after a download, the names take their room from the columns
// to their right, yet every internal code and bar code stays whole, and a
// best fit of "Штрихкод" keeps them so. A user who drags the bar codes
// narrower still may.
TEST_F(ColumnDrag, CodesStayWholeWhenTheNamesTakeTheirRoom) {
    const struct {
        const char* what;
        std::function<void()> size;
    } cases[] = {
        {"a double-click on the border of Наименование",
         [this] { apptest::DoubleClickColumnBorder(Header(), FieldName); }},
        {"Наименование dragged far to the right", [this] { DragBorder(FieldName, 400); }},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        OpenDownloaded();
        const QVector<int> before = Widths();
        k.size();
        EXPECT_GT(Widths()[FieldName], before[FieldName]) << "the names took room";
        auto expectCodesWhole = [this](const char* step) {
            for (int column : {FieldIntcode, FieldBarcode}) {
                const auto [whole, cut] = WholeAndCut(column);
                EXPECT_GT(whole, 0) << step << ", column " << column;
                EXPECT_EQ(cut, 0) << step << ", column " << column;
            }
        };
        expectCodesWhole("the names sized");
        HeaderCommand(FieldBarcode, {U("Ширина авто.")});
        expectCodesWhole("Ширина авто. on Штрихкод");
        ExpectEverythingShown();

        const int barcodes = Widths()[FieldBarcode];
        DragBorder(FieldBarcode, -30);
        EXPECT_EQ(Widths()[FieldBarcode], barcodes - 30) << "the user narrowed the bar codes";
        EXPECT_GT(WholeAndCut(FieldBarcode).second, 0) << "and they are cut";
        w.reset();
    }
}

// A drag after one that stopped moves the columns by its own difference only:
// a column the user widened keeps its width but for its share of that.
TEST_F(ColumnDrag, ALaterDragMovesTheOtherColumnsByItsOwnDifference) {
    OpenDownloaded();
    DragBorder(FieldBarcode, 400);
    const QVector<int> before = Widths();
    DragBorder(FieldIntcode, 5);
    const QVector<int> after = Widths();
    EXPECT_EQ(after[FieldIntcode], before[FieldIntcode] + 5);
    EXPECT_LE(before[FieldBarcode] - after[FieldBarcode], 5) << "Штрихкод gave more than the drag took";
    EXPECT_LE(after[FieldBarcode], before[FieldBarcode]);
    ExpectEverythingShown();
}

// The goods grid sized as a user sizes it: a drag far to the right, a
// double-click on the border, a best fit of every column, a window narrowed
// to 300 px, a drag there and the window wide again.
TEST_F(ColumnDrag, UserSizingTheGoodsColumnsKeepsEveryColumnInSight) {
    OpenDownloaded();
    PriceSum();
    EXPECT_TRUE(apptest::SizeColumnsAsAUser(w.get(), view(), FieldName)) << "the narrow window scrolled";
}

// "Ширина авто. (для всех колонок)" right after a download gives every price
// and barcode its whole width and cuts only names, and the sum under the
// prices shows whole; a best fit of "Штрихкод" then keeps them so. In a
// window wide enough for every name, every column shows its contents whole.
TEST_F(ColumnDrag, BestFitOfEveryColumnKeepsNumbersAndBarcodesWhole) {
    OpenDownloaded();
    PriceSum();
    // A window the longest names do not fit, over the last goods, which hold them.
    SetWidth(640);
    view()->scrollToBottom();
    HeaderCommand(FieldName, {U("Ширина авто. (для всех колонок)")});
    ExpectEverythingShown();
    auto expectOnlyNamesCut = [this] {
        for (int column : {FieldIntcode, FieldBarcode, FieldDept, FieldPrice}) {
            const auto [whole, cut] = WholeAndCut(column);
            EXPECT_GT(whole, 0) << "column " << column;
            EXPECT_EQ(cut, 0) << "column " << column;
        }
    };
    expectOnlyNamesCut();
    EXPECT_GT(WholeAndCut(FieldName).second, 0) << "the names were not too wide to cut";

    HeaderCommand(FieldBarcode, {U("Ширина авто.")});
    ExpectEverythingShown();
    expectOnlyNamesCut();

    SetWidth(1600);
    HeaderCommand(FieldName, {U("Ширина авто. (для всех колонок)")});
    ExpectEverythingShown();
    for (int column : {FieldIntcode, FieldName, FieldBarcode, FieldDept, FieldPrice})
        EXPECT_EQ(WholeAndCut(column).second, 0) << "column " << column;
}

// "Ширина авто. (для всех колонок)" in a window too narrow for the columns,
// which then scrolls, sets the proportions for a wider window by the
// contents: widened, the window shows the widths a best fit there gives.
TEST_F(ColumnDrag, BestFitOfEveryColumnInANarrowWindowGivesTheContentsProportions) {
    const QString bestFitAll = U("Ширина авто. (для всех колонок)");
    OpenDownloaded();
    SetWidth(1600);
    HeaderCommand(FieldName, {bestFitAll});
    const QVector<int> wide = Widths();
    const int rows = RowsWidth();
    w.reset();

    OpenDownloaded();
    SetWidth(260);
    ASSERT_TRUE(Sideways()->isVisible()) << "the window is wide enough for the columns";
    HeaderCommand(FieldName, {bestFitAll});
    SetWidth(1600);
    ASSERT_EQ(RowsWidth(), rows);
    ExpectEverythingShown();
    const QVector<int> widened = Widths();
    ASSERT_EQ(widened.size(), wide.size());
    for (int i = 0; i < wide.size(); ++i) EXPECT_NEAR(widened[i], wide[i], 2) << "column " << i;
}

// "Ширина авто. (для всех колонок)" after a drag: the columns take their
// content widths at once, and a resize that follows moves nothing.
TEST_F(ColumnDrag, BestFitOfEveryColumnTakesEffectAtOnce) {
    QVector<GoodsRow> goods = Catalogue();
    goods[0].name = U("Шоколад молочный с орехами");
    Open(goods);
    Settle();
    DragBorder(FieldName, 80 - Widths()[FieldName]);
    ASSERT_GT(WholeAndCut(FieldName).second, 0) << "the drag cut no name";
    HeaderCommand(FieldName, {U("Ширина авто. (для всех колонок)")});
    for (int column : {FieldIntcode, FieldName, FieldDept, FieldPrice})
        EXPECT_EQ(WholeAndCut(column).second, 0) << "column " << column;
    EXPECT_EQ(Sum(Widths()), RowsWidth());
    const QVector<int> fitted = Widths();
    const int own = w->width();
    SetWidth(own + 1);
    SetWidth(own);
    EXPECT_EQ(Widths(), fitted);
}

// A column hidden while the user drags a border comes back from "Выбор полей"
// at about the width it had, and the grid still fills its width.
TEST_F(ColumnDrag, HiddenColumnComesBackAtItsWidthAfterADrag) {
    Open(Catalogue());
    Settle();
    const int barcode = Widths()[FieldBarcode];
    HeaderCommand(FieldBarcode, {U("Скрыть колонку")});
    ASSERT_TRUE(view()->isColumnHidden(FieldBarcode));
    DragBorder(FieldName, 60);
    HeaderCommand(FieldName, {U("Выбор полей"), U("Штрихкод")});
    ASSERT_FALSE(view()->isColumnHidden(FieldBarcode));
    EXPECT_NEAR(Widths()[FieldBarcode], barcode, barcode / 20.0);
    ExpectEverythingShown();
}

// The last column's right border is the grid's own edge: a drag there sizes nothing.
TEST_F(ColumnDrag, LastColumnsRightBorderIsTheGridsEdge) {
    Open(Catalogue());
    Settle();
    const QVector<int> before = Widths();
    const int last = view()->LastVisibleColumn();
    ASSERT_EQ(Header()->sectionViewportPosition(last) + Header()->sectionSize(last), RowsWidth());
    DragBorder(last, -40);
    Settle();
    EXPECT_EQ(Widths(), before);
}

// Hiding a column, the field chooser and the best fits work on the user's
// widths: the other columns keep the user's proportions, a column shown again
// takes back its width, and a best fit gives its column the width that shows
// its widest value whole and no more, as a drag would.
TEST_F(ColumnDrag, HeaderCommandsWorkOnTheUserWidths) {
    QVector<GoodsRow> goods = Catalogue();
    const QString longest = U("Шоколад молочный с орехами");
    goods[0].name = longest;
    Open(goods);
    Settle();
    DragBorder(FieldName, 60);
    Settle();
    const QVector<int> dragged = Widths();
    const int width = RowsWidth();

    HeaderCommand(FieldBarcode, {U("Скрыть колонку")});
    ASSERT_TRUE(view()->isColumnHidden(FieldBarcode));
    const QVector<int> hidden = Widths();
    EXPECT_EQ(Sum(hidden), width) << "the other columns fill the width";
    const QVector<int> others = {dragged[FieldIntcode], dragged[FieldName], dragged[FieldDept], dragged[FieldPrice]};
    ExpectScaled(hidden, others, Sum(others), width);

    HeaderCommand(FieldName, {U("Выбор полей"), U("Штрихкод")});
    ASSERT_FALSE(view()->isColumnHidden(FieldBarcode));
    EXPECT_EQ(Widths(), dragged) << "the column shown again takes back its width";

    // The widest name shows whole, and a pixel less would cut it.
    HeaderCommand(FieldName, {U("Ширина авто.")});
    const QVector<int> fitted = Widths();
    EXPECT_TRUE(PaintedTexts(view()->viewport()).contains(longest)) << "the widest name whole";
    EXPECT_EQ(fitted[FieldIntcode], dragged[FieldIntcode]) << "the column left of it keeps its width";
    EXPECT_EQ(Sum(fitted), width) << "the columns right of it give or take the difference";
    DragBorder(FieldName, -1);
    EXPECT_FALSE(PaintedTexts(view()->viewport()).contains(longest)) << "a pixel narrower cuts it";

    // A double-click on its border does the same.
    DragBorder(FieldName, -80);
    apptest::DoubleClickColumnBorder(Header(), FieldName);
    const QVector<int> clicked = Widths();
    EXPECT_EQ(clicked[FieldName], fitted[FieldName]) << "a double-click on the border";
    EXPECT_EQ(Sum(clicked), width);

    HeaderCommand(FieldName, {U("Ширина авто. (для всех колонок)")});
    ExpectEverythingShown();
    EXPECT_EQ(WholeAndCut(FieldName).second, 0) << "every name whole";
    SetWidth(w->width() + 100);
    EXPECT_EQ(Sum(Widths()), RowsWidth()) << "and follow the grid's width";
}

// The user turns the footer on from the header's menu and picks "Сумма" under
// "Цена": the sum shows two decimals, as the prices do, whole or not.
TEST_F(GridLayout, PriceSumShowsTwoDecimals) {
    struct Case {
        QVector<double> prices;
        const char* sum;
    };
    const Case cases[] = {
        {{10.0, 2.5}, "12.50"},
        {{10.0, 2.0}, "12.00"},
        {{2.25, 2.25}, "4.50"},
        {{0.1, 0.2}, "0.30"},
        {{1000.0, 12.5, 30.0}, "1042.50"},
    };
    QLocale::setDefault(QLocale::c());
    const auto restore = qScopeGuard([] { QLocale::setDefault(QLocale::system()); });
    for (const Case& k : cases) {
        SCOPED_TRACE(k.sum);
        QVector<GoodsRow> rows;
        for (int i = 0; i < k.prices.size(); ++i)
            rows.append(Goods(QByteArray::number(i + 1).constData(), "Товар", 1, k.prices[i]));
        Open(rows);
        QMenu menu;
        view()->FillHeaderMenu(menu, FieldPrice);
        QAction* footerEntry = nullptr;
        for (QAction* a : menu.actions())
            if (a->text() == U("Результирующая строка")) footerEntry = a;
        ASSERT_NE(footerEntry, nullptr);
        footerEntry->trigger();
        QApplication::processEvents();
        platform::GridFooter* footer = view()->Footer();
        ASSERT_TRUE(footer->isVisible());
        // A right click on the footer under the price column opens its menu.
        RightClick(footer, apptest::FooterPoint(view(), FieldPrice));
        ClickMenuEntry(U("Сумма"));
        EXPECT_EQ(footer->Summary(FieldPrice), platform::GridSummaryKind::Sum);
        EXPECT_EQ(footer->Text(FieldPrice).toStdString(), k.sum);
    }
}

}  // namespace
