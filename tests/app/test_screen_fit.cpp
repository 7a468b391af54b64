// What the screen shows: the application font, numbers in plain decimal
// notation, column captions that fit their columns at the sizes the windows
// open with, wizard pages whose controls stay inside them, and the about
// box's bevels.
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFontInfo>
#include <QHeaderView>
#include <QImage>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStyleOptionHeader>

#include <gtest/gtest.h>

#include <functional>

#include "AppTestSupport.h"
#include "WindowTestSupport.h"
#include "core/uNumberText.h"
#include "dialogs/fAbout.h"
#include "journals/fOperLog.h"
#include "journals/fShiftLog.h"
#include "platform/grid/GridView.h"
#include "wizard/fValidation.h"
#include "wizard/fValidationDepts.h"
#include "wizard/fValidationRegister.h"

namespace {

// ---- numbers -------------------------------------------------------------------

TEST(PlainNumberText, EveryDigitWrittenOutWithoutAnExponent) {
    const QLocale c = QLocale::c();
    const QLocale ru(QLocale::Russian, QLocale::Russia);
    const struct {
        double value;
        int precision;
        const QLocale& locale;
        const char* text;
    } cases[] = {
        {0.00004, 15, c, "0.00004"},
        {1e-20, 15, c, "0.00000000000000000001"},
        {1e15, 15, c, "1000000000000000"},
        {1e20, 15, c, "100000000000000000000"},
        {18446744073709551615.0 * 0.0001, 15, c, "1844674407370960"},  // a limit with all 64 bits set
        {12.345, 15, c, "12.345"},
        {11500 * 0.0001, 15, c, "1.15"},  // 1.1500000000000001 as a double
        {0.1 + 0.2, 15, c, "0.3"},
        {21474836.47, 15, c, "21474836.47"},
        {2147483.647, 15, c, "2147483.647"},
        {0.0, 15, c, "0"},
        {-0.0, 15, c, "0"},
        {-2.5, 15, c, "-2.5"},
        {1.10, 15, c, "1.1"},                  // no trailing zeros
        {100.0, 15, c, "100"},                 // no point for a whole value
        {99999.99999999999, 15, c, "100000"},  // rounding carries into a new digit
        {123456.789, 4, c, "123500"},
        {0.000123456, 2, c, "0.00012"},
        {1234567.5, 15, c, "1234567.5"},  // no group separators
        {12.5, 15, ru, "12,5"},
        {-0.00004, 15, ru, "-0,00004"},
    };
    for (const auto& t : cases)
        EXPECT_EQ(PlainNumberText(t.value, t.precision, t.locale), QString::fromUtf8(t.text))
            << t.text << " precision " << t.precision;
}

// ---- font and captions ---------------------------------------------------------

// Every caption of the window's visible horizontal headers shows whole: the
// style's label area of each section (less the filter button and the sort
// mark where the section has them) holds the caption's text. Returns how many
// headers it looked at.
int ExpectCaptionsFit(QWidget& window, const char* name) {
    QApplication::processEvents();
    int headers = 0;
    for (QHeaderView* header : window.findChildren<QHeaderView*>()) {
        if (header->orientation() != Qt::Horizontal || !header->isVisible() || !header->model()) continue;
        ++headers;
        auto* grid = qobject_cast<platform::GridView*>(header->parentWidget());
        const int button = grid && grid->FilterModel() ? platform::GridHeader::FilterButtonWidth : 0;
        for (int c = 0; c < header->count(); ++c) {
            if (header->isSectionHidden(c)) continue;
            const QString caption = header->model()->headerData(c, Qt::Horizontal).toString();
            QStyleOptionHeader opt;
            opt.initFrom(header);
            opt.rect = QRect(0, 0, header->sectionSize(c) - button, header->height());
            opt.text = caption;
            opt.orientation = Qt::Horizontal;
            if (header->isSortIndicatorShown() && header->sortIndicatorSection() == c)
                opt.sortIndicator = QStyleOptionHeader::SortDown;
            const QRect label = header->style()->subElementRect(QStyle::SE_HeaderLabel, &opt, header);
            EXPECT_LE(header->fontMetrics().horizontalAdvance(caption), label.width())
                << name << ": \"" << caption.toStdString() << "\" in " << header->sectionSize(c) << " px";
        }
    }
    return headers;
}

class ScreenFit : public apptest::AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        UseDemoDevice();
    }
};

TEST_F(ScreenFit, TheWindowsUseTahomaEightPoint) {
    // fonts-wine provides it where the system has none (scripts/setup.sh).
    const QFont font = QApplication::font();
    EXPECT_EQ(QFontInfo(font).family().toStdString(), "Tahoma");
    EXPECT_EQ(font.pointSize(), 8);
    auto w = NewMain();
    EXPECT_EQ(QFontInfo(w->uiView->font()).family().toStdString(), "Tahoma");
}

TEST_F(ScreenFit, GridCaptionsShowWhole) {
    auto w = NewMain();
    w->show();
    w->cmDownloadClick();
    ASSERT_GT(w->dsMemTable->rowCount(), 0);
    EXPECT_EQ(ExpectCaptionsFit(*w, "goods"), 1);

    const struct {
        const char* name;
        void (TFmMain::*command)();
    } settings[] = {
        {"cashiers", &TFmMain::cmUsersClick},
        {"departments", &TFmMain::cmDeptsClick},
        {"job titles", &TFmMain::cmPositionsClick},
        {"taxes", &TFmMain::cmTaxesClick},
    };
    for (const auto& s : settings) {
        const int shown = apptest::RunWithModal([&] { (w.get()->*s.command)(); },
                                                [&](QWidget* modal) { ExpectCaptionsFit(*modal, s.name); });
        EXPECT_EQ(shown, 1) << s.name;
    }

    TFmShiftLog shifts(nullptr);
    shifts.LoadFromDevice();
    ASSERT_EQ(shifts.FSummaries.count(41), 1u);
    TFmOperLog log(nullptr);
    log.LoadOperations(shifts.FSummaries.at(41).journalStart, shifts.FSummaries.at(41).journalEnd);
    log.show();
    EXPECT_EQ(ExpectCaptionsFit(log, "operation journal"), 2);
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join(" | ").toStdString();
}

// ---- wizard pages -----------------------------------------------------------------

TEST_F(ScreenFit, EveryWizardControlLiesInsideItsPage) {
    TFmValidation w;
    w.show();
    for (int index = 0; index < w.pageIds().size(); ++index) {
        if (index > 0) w.next();
        ASSERT_EQ(w.currentId(), w.pageIds().at(index));
        QApplication::processEvents();
        QWidget* page = w.currentPage();
        SCOPED_TRACE(w.CurrentPage()->Title().toStdString());
        EXPECT_TRUE(w.rect().contains(QRect(page->mapTo(&w, QPoint(0, 0)), page->size())));
        for (QWidget* child : page->findChildren<QWidget*>()) {
            if (!child->isVisible()) continue;
            const QRect r(child->mapTo(page, QPoint(0, 0)), child->size());
            EXPECT_TRUE(page->rect().contains(r))
                << child->metaObject()->className() << " " << child->objectName().toStdString() << " at " << r.x()
                << "," << r.y() << " " << r.width() << "x" << r.height();
        }
        ExpectCaptionsFit(*page, "wizard");
    }
}

TEST_F(ScreenFit, TaxationDropDownOpensInsideTheWizard) {
    TFmValidation w;
    w.show();
    while (w.CurrentPage() != w.uiDeptsPage) w.next();
    auto* p = static_cast<TValidationDeptsPage*>(w.uiDeptsPage);
    ASSERT_GT(p->memDepts->rowCount(), 0);
    // At the wizard's own width, and narrower than the longest taxation system.
    for (int width : {594, 420}) {
        w.resize(width, w.height());
        QApplication::processEvents();
        const QRect wizard(w.mapToGlobal(QPoint(0, 0)), w.size());
        for (int column : {2, 3}) {
            const QModelIndex cell = p->uiDeptView->model()->index(0, column);
            p->uiDeptView->openPersistentEditor(cell);
            auto* combo = qobject_cast<QComboBox*>(p->uiDeptView->indexWidget(cell));
            ASSERT_NE(combo, nullptr) << column;
            combo->showPopup();
            QApplication::processEvents();
            const QWidget* popup = combo->view()->window();
            EXPECT_TRUE(popup->isVisible()) << column;
            EXPECT_TRUE(wizard.contains(popup->geometry()))
                << "width " << width << ", column " << column << ": " << popup->geometry().left() << ".."
                << popup->geometry().right() << " in " << wizard.left() << ".." << wizard.right();
            combo->hidePopup();
            p->uiDeptView->closePersistentEditor(cell);
        }
    }
}

TEST_F(ScreenFit, RegistrationGridShowsItsSixColumnsWhole) {
    TFmValidation w;
    w.show();
    while (w.CurrentPage() != w.uiRegisterPage) w.next();
    auto* p = static_cast<TValidationRegisterPage*>(w.uiRegisterPage);
    QApplication::processEvents();
    platform::GridView* grid = p->uiRegisterView;
    const QAbstractItemView* view = grid;
    QHeaderView* header = grid->horizontalHeader();
    int shown = 0, total = 0;
    for (int c = 0; c < header->count(); ++c) {
        if (header->isSectionHidden(c)) continue;
        ++shown;
        total += header->sectionSize(c);
        const QString caption = header->model()->headerData(c, Qt::Horizontal).toString();
        EXPECT_GE(header->sectionSize(c), view->sizeHintForColumn(c)) << caption.toStdString();
        EXPECT_GE(header->sectionSize(c), header->sectionSizeHint(c)) << caption.toStdString();
    }
    EXPECT_EQ(shown, 6);
    EXPECT_LE(total, grid->viewport()->width());
    EXPECT_FALSE(grid->horizontalScrollBar()->isVisible());
}

// ---- about box ----------------------------------------------------------------------

TEST(AboutPanel, LoweredOuterAndRaisedInnerBevel) {
    TFmAboutBox box(nullptr);
    const QImage image = box.Panel->grab().toImage();
    const QColor dark = box.Panel->palette().color(QPalette::Dark);
    const QColor light = box.Panel->palette().color(QPalette::Light);
    const int w = image.width(), h = image.height();
    const struct {
        const char* where;
        QPoint outer, inner;
        QColor outerColor, innerColor;
    } edges[] = {
        {"left", {0, h / 2}, {1, h / 2}, dark, light},
        {"top", {w / 2, 0}, {w / 2, 1}, dark, light},
        {"right", {w - 1, h / 2}, {w - 2, h / 2}, light, dark},
        {"bottom", {w / 2, h - 1}, {w / 2, h - 2}, light, dark},
    };
    for (const auto& e : edges) {
        EXPECT_EQ(image.pixelColor(e.outer).name(), e.outerColor.name()) << e.where << " outer";
        EXPECT_EQ(image.pixelColor(e.inner).name(), e.innerColor.name()) << e.where << " inner";
    }
}

}  // namespace
