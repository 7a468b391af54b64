// The goods grid as the user sees it: the group-by box, header, rows, footer
// and filter bar stay in their places whatever changes the rows; the header's
// sections line up with the cells and their filter buttons; captions show
// whole beside the sort mark; every cell stays readable in every state; the
// footer's sums show two decimals.
#include <QImage>
#include <QMouseEvent>
#include <QPixmap>

#include <gtest/gtest.h>

#include <functional>

#include "GridTestSupport.h"
#include "termsim/Simulator.h"

namespace {

using apptest::Goods;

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

class GridLayout : public apptest::GoodsGrid {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        // The demo terminal, for the download from the menu.
        termsim::loadDemoImage(sim);
        WriteLoopbackConfig();
    }
    void Mouse(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent e(type, at, target->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(target, &e);
    }
    // Drags a column's header section into the group-by box.
    void DragHeaderToBox(int column) {
        QWidget* sections = Header()->viewport();
        platform::GridGroupByBox* box = view()->GroupByBox();
        const QPoint from(Header()->sectionViewportPosition(column) + 10, Header()->height() / 2);
        const QPoint to = sections->mapFromGlobal(box->mapToGlobal(QPoint(box->width() - 20, box->height() / 2)));
        Mouse(sections, QEvent::MouseButtonPress, from, Qt::LeftButton);
        Mouse(sections, QEvent::MouseMove, from + QPoint(0, -Header()->height()), Qt::LeftButton);
        Mouse(sections, QEvent::MouseMove, to, Qt::LeftButton);
        Mouse(sections, QEvent::MouseButtonRelease, to, Qt::NoButton);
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
            EXPECT_TRUE(v->viewport()->rect().contains(first)) << "first row at " << first.top() << ".."
                                                               << first.bottom();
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
        {"a department picked in its drop-down", false,
         [this] { PickFilterValue(FieldDept, U("2")); }, true},
        {"one name picked in its drop-down", false,
         [this, oneName] { PickFilterValue(FieldName, oneName); }, true},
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

}  // namespace
