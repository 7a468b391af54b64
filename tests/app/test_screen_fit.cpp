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

#include <cmath>
#include <functional>
#include <limits>
#include <optional>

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
    // Named objects, because the table keeps a reference to one of them in each row and borrows it
    // for as long as the loop runs.
    const QLocale c = QLocale::c();
    const QLocale ru(QLocale::Russian, QLocale::Russia);
    const struct {
        double value;
        // Counts significant digits, not places after the point: 123456.789 at 4 gives 123500, and
        // 0.000123456 at 2 gives 0.00012, where the leading zeros use up none of the precision.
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
    // EXPECT rather than ASSERT, so one wrong row does not hide the rest; the message names the
    // row by its expected text and precision.
    for (const auto& t : cases)
        EXPECT_EQ(PlainNumberText(t.value, t.precision, t.locale), QString::fromUtf8(t.text))
            << t.text << " precision " << t.precision;
}

// The count of 10^-decimals nearest a value, halves to even, taken from the
// value's exact binary fraction: a double a hair below a half rounds down.
TEST(DecimalCount, HalvesNegativesAndTheEndsOfAnExactCount) {
    // Infinities and NaN have no count and must come back empty like a count that is too large,
    // without reaching a conversion to an integer.
    constexpr double inf = std::numeric_limits<double>::infinity();
    const struct {
        double value;
        int decimals;
        // Empty where the result would pass 2^53 in magnitude or the value is not finite. At 4
        // decimals 9e11 gives 9000000000000000, below 9007199254740992, and is accepted; 1e12
        // would give 10000000000000000 and is refused. The limit applies to the count, not to the
        // value passed in.
        std::optional<qint64> count;
    } cases[] = {
        {0.125, 2, 12},  // an exact half goes to the even count
        {-0.125, 2, -12},
        {0.375, 2, 38},
        {-0.375, 2, -38},
        {2.5, 0, 2},
        {-2.5, 0, -2},
        {3.5, 0, 4},
        {0.03125, 4, 312},  // as a price is held: 312.5 units to 312
        {-0.03125, 4, -312},
        {0.09375, 4, 938},
        {1.005, 2, 100},    // the double lies below 1.005
        {2.675, 2, 267},    // below 2.675
        {12.345, 2, 1235},  // above 12.345
        {12.345, 4, 123450},
        {0.049685, 5, 4968},  // 0.04968499999999999999778: a hair below the half
        {0.083745, 5, 8374},  // 0.08374499999999999999556
        {1.5e-9, 9, 1},       // 1.49999999999999999002e-9
        {1e-18, 18, 1},
        {0.25, 15, 250000000000000},
        {0.0, 4, 0},
        {-0.0, 4, 0},
        {5e-324, 9, 0},                             // the smallest double
        {9007199254740992.0, 0, 9007199254740992},  // 2^53, the last count a double holds exactly
        {-9007199254740992.0, 0, -9007199254740992},
        {9007199254740994.0, 0, std::nullopt},
        {9e11, 4, 9000000000000000},
        {1e12, 4, std::nullopt},
        {1e300, 0, std::nullopt},
        {inf, 2, std::nullopt},
        {-inf, 2, std::nullopt},
        {std::nan(""), 2, std::nullopt},
    };
    for (const auto& k : cases) {
        const std::optional<qint64> count = DecimalCount(k.value, k.decimals);
        EXPECT_EQ(count.has_value(), k.count.has_value()) << k.value << " at " << k.decimals;
        // Only two present counts can be compared; where just one is present, the check above has
        // already failed, and dereferencing an empty optional is undefined.
        if (count && k.count) {
            EXPECT_EQ(*count, *k.count) << k.value << " at " << k.decimals;
        }
    }
}

// The rounding rule differs from DecimalCount's: halves leave zero here instead of going to the
// even neighbour. So 25 / 10 would give 3, while DecimalCount turns 2.5 into 2. Signs mirror each
// other: 15 / 10 is 2 and -15 / 10 is -2.
TEST(RoundedQuotient, HalvesAwayFromZeroUpToTheEndsOf64Bits) {
    constexpr qint64 max = std::numeric_limits<qint64>::max();
    constexpr qint64 min = std::numeric_limits<qint64>::min();
    const struct {
        // The expected q is a divided by b, and every divisor in the table is positive. The rows
        // near max and min rule out shortcuts in 64 bits: adding half the divisor to max
        // overflows, and so does doubling a remainder of 2^62.
        qint64 a, b, q;
    } cases[] = {
        {5, 10, 1},
        {-5, 10, -1},
        {15, 10, 2},
        {-15, 10, -2},
        {14, 10, 1},
        {-14, 10, -1},
        {4, 10, 0},
        {-4, 10, 0},
        {0, 7, 0},
        {max, 1, max},
        {min, 1, min},
        {max, 2, 4611686018427387904},       // ...903.5
        {min + 1, 2, -4611686018427387904},  // -...903.5
        {min, 2, -4611686018427387904},
        {max, 100, 92233720368547758},   // ...58.07
        {min, 100, -92233720368547758},  // -...58.08
        {max, max, 1},
        {min, max, -1},
        {4611686018427387904, max, 1},  // 2^62 / (2^63 - 1): a hair above a half
        {4611686018427387903, max, 0},  // a hair below
    };
    for (const auto& k : cases) EXPECT_EQ(RoundedQuotient<qint64>(k.a, k.b), k.q) << k.a << " / " << k.b;
    // The sums divide 128-bit totals.
    const __int128 big = static_cast<__int128>(max) * 1000 + 500;
    // The total is max * 1000 + 500, so the quotient is max and exactly a half, which rounds to
    // max + 1. No qint64 holds that value, so it passes only if the whole calculation stays in 128
    // bits; the cast on the right comes before the addition for the same reason.
    EXPECT_TRUE(RoundedQuotient<__int128>(big, 1000) == static_cast<__int128>(max) + 1);
    EXPECT_TRUE(RoundedQuotient<__int128>(-big, 1000) == -static_cast<__int128>(max) - 1);
}

// A count is an integer number of 10^-decimals, and the text is made by placing the point among
// its digits: 123456789 at 2 is 1234567.89. Going through a double would lose the last digits of
// max and min. Negating min as a qint64 overflows, which is why it appears at several scales.
TEST(CountText, DigitForDigitUpToTheEndsOf64Bits) {
    constexpr qint64 max = std::numeric_limits<qint64>::max();
    constexpr qint64 min = std::numeric_limits<qint64>::min();
    const QLocale en(QLocale::English, QLocale::UnitedStates);
    const QLocale ru(QLocale::Russian, QLocale::Russia);
    const struct {
        qint64 count;
        // May exceed the number of digits in the count, which is then padded with zeros: 5 at 2 is
        // 0.05, and -5 keeps its sign as -0.05 although its whole part is zero. The rows at 19 and
        // 20 go past the powers of ten that fit in a qint64, whose largest is 10^18.
        int decimals;
        // Groups the whole part only, with the locale's own separator: a comma in the English
        // rows, a no-break space (U+00A0) in the Russian one. The digits after the point are never
        // grouped.
        bool grouping;
        const QLocale& locale;
        const char* text;
    } cases[] = {
        {0, 2, true, en, "0.00"},
        {5, 2, true, en, "0.05"},
        {-5, 2, true, en, "-0.05"},
        {-100, 2, true, en, "-1.00"},
        {7, 0, false, en, "7"},
        {-7, 0, false, en, "-7"},
        {1000, 0, true, en, "1,000"},
        {123456789, 2, true, en, "1,234,567.89"},
        {123456789, 2, false, en, "1234567.89"},
        {123456789, 2, true, ru, "1\u00a0234\u00a0567,89"},
        {max, 2, true, en, "92,233,720,368,547,758.07"},
        {min, 2, true, en, "-92,233,720,368,547,758.08"},
        {min, 0, false, en, "-9223372036854775808"},
        {max, 18, false, en, "9.223372036854775807"},
        {max, 19, false, en, "0.9223372036854775807"},  // every digit after the point
        {min, 19, false, en, "-0.9223372036854775808"},
        {max, 20, false, en, "0.09223372036854775807"},
        {1, 19, false, en, "0.0000000000000000001"},
    };
    // Both sides become UTF-8 std::string, so a mismatch prints as text and the no-break space is
    // compared byte for byte.
    for (const auto& k : cases)
        EXPECT_EQ(CountText(k.count, k.decimals, k.grouping, k.locale).toStdString(),
                  QString::fromUtf8(k.text).toStdString())
            << k.count << " at " << k.decimals;
}

// ---- font and captions ---------------------------------------------------------

// Every caption of the window's visible horizontal headers shows whole: the
// style's label area of each section (less the filter button and the sort
// mark where the section has them) holds the caption's text. Returns how many
// headers it looked at.
int ExpectCaptionsFit(QWidget& window, const char* name) {
    // Pending layout and resize events have to be delivered first, or the section widths measured
    // below would not be the ones the user sees.
    QApplication::processEvents();
    int headers = 0;
    for (QHeaderView* header : window.findChildren<QHeaderView*>()) {
        // Skipped headers are not counted either, so the result covers just those whose sections
        // were measured.
        if (header->orientation() != Qt::Horizontal || !header->isVisible() || !header->model()) continue;
        ++headers;
        // Null for a view that is not a GridView; such a header is measured with its full section
        // width.
        auto* grid = qobject_cast<platform::GridView*>(header->parentWidget());
        const int button = grid && grid->FilterModel() ? platform::GridHeader::FilterButtonWidth : 0;
        for (int c = 0; c < header->count(); ++c) {
            if (header->isSectionHidden(c)) continue;
            const QString caption = header->model()->headerData(c, Qt::Horizontal).toString();
            QStyleOptionHeader opt;
            opt.initFrom(header);
            // The filter button's width comes off before the style is asked, since the style knows
            // nothing of that button. The origin does not matter because only the label's width is
            // used.
            opt.rect = QRect(0, 0, header->sectionSize(c) - button, header->height());
            opt.text = caption;
            opt.orientation = Qt::Horizontal;
            // Set for the marked section alone, so that the style keeps room for the arrow there
            // and the other captions are not judged against a narrower area.
            if (header->isSortIndicatorShown() && header->sortIndicatorSection() == c)
                opt.sortIndicator = QStyleOptionHeader::SortDown;
            const QRect label = header->style()->subElementRect(QStyle::SE_HeaderLabel, &opt, header);
            // Both widths are in pixels and the text is measured with the header's own font; a
            // caption exactly as wide as its label area still fits.
            EXPECT_LE(header->fontMetrics().horizontalAdvance(caption), label.width())
                << name << ": \"" << caption.toStdString() << "\" in " << header->sectionSize(c) << " px";
        }
    }
    // Callers that know how many headers to expect compare this number, since a window with no
    // visible header would otherwise pass without a single check.
    return headers;
}

class ScreenFit : public apptest::AppFixture {
protected:
    void SetUp() override {
        // The override replaces the base SetUp, so the base has to be called by hand, and first,
        // before the device is chosen.
        AppFixture::SetUp();
        UseDemoDevice();
    }
};

TEST_F(ScreenFit, TheWindowsUseTahomaEightPoint) {
    // fonts-wine provides it where the system has none (scripts/setup.sh).
    const QFont font = QApplication::font();
    // QFontInfo reports the font the system really matched. QFont::family() would return the
    // requested name even if another font had been substituted.
    EXPECT_EQ(QFontInfo(font).family().toStdString(), "Tahoma");
    EXPECT_EQ(font.pointSize(), 8);
    auto w = NewMain();
    // The grid is checked separately because a widget can carry a font of its own that differs
    // from the application's.
    EXPECT_EQ(QFontInfo(w->uiView->font()).family().toStdString(), "Tahoma");
}

TEST_F(ScreenFit, GridCaptionsShowWhole) {
    auto w = NewMain();
    w->show();
    // The goods are loaded before measuring; the row count asserted next shows that the download
    // really filled the table.
    w->cmDownloadClick();
    ASSERT_GT(w->dsMemTable->rowCount(), 0);
    EXPECT_EQ(ExpectCaptionsFit(*w, "goods"), 1);

    const struct {
        const char* name;
        // A pointer to member, so one loop can run each settings command on the same main window.
        void (TFmMain::*command)();
    } settings[] = {
        {"cashiers", &TFmMain::cmUsersClick},
        {"departments", &TFmMain::cmDeptsClick},
        {"job titles", &TFmMain::cmPositionsClick},
        {"taxes", &TFmMain::cmTaxesClick},
    };
    for (const auto& s : settings) {
        // The first function opens the window and the second receives it while it is modal, which
        // is when its headers are visible and can be measured.
        const int shown = apptest::RunWithModal([&] { (w.get()->*s.command)(); },
                                                [&](QWidget* modal) { ExpectCaptionsFit(*modal, s.name); });
        // If a command opened no window, the caption check would never run; this count turns that
        // case into a failure.
        EXPECT_EQ(shown, 1) << s.name;
    }

    TFmShiftLog shifts(nullptr);
    shifts.LoadFromDevice();
    // Stops the test before at(41) would throw on a missing shift.
    ASSERT_EQ(shifts.FSummaries.count(41), 1u);
    TFmOperLog log(nullptr);
    log.LoadOperations(shifts.FSummaries.at(41).journalStart, shifts.FSummaries.at(41).journalEnd);
    log.show();
    EXPECT_EQ(ExpectCaptionsFit(log, "operation journal"), 2);
    // Any message box raised along the way, such as a failed read, ends up in this list and fails
    // the test.
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join(" | ").toStdString();
}

// ---- wizard pages -----------------------------------------------------------------

TEST_F(ScreenFit, EveryWizardControlLiesInsideItsPage) {
    TFmValidation w;
    w.show();
    for (int index = 0; index < w.pageIds().size(); ++index) {
        // show() already stands on the first page, so next() is needed only from the second on.
        if (index > 0) w.next();
        // A page that refuses to be left keeps the wizard where it is; without this stop the same
        // page would be measured again under the next index.
        ASSERT_EQ(w.currentId(), w.pageIds().at(index));
        QApplication::processEvents();
        QWidget* page = w.currentPage();
        SCOPED_TRACE(w.CurrentPage()->Title().toStdString());
        EXPECT_TRUE(w.rect().contains(QRect(page->mapTo(&w, QPoint(0, 0)), page->size())));
        // The search is recursive, so controls nested in group boxes or grids are included; mapTo
        // therefore converts from any depth to the page's coordinates.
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
    // The editors below open on row 0, which must exist for the index to be valid.
    ASSERT_GT(p->memDepts->rowCount(), 0);
    // At the wizard's own width, and narrower than the longest taxation system.
    for (int width : {594, 420}) {
        w.resize(width, w.height());
        QApplication::processEvents();
        // In screen coordinates, because the popup is a window of its own and its geometry is
        // given in those.
        const QRect wizard(w.mapToGlobal(QPoint(0, 0)), w.size());
        for (int column : {2, 3}) {
            const QModelIndex cell = p->uiDeptView->model()->index(0, column);
            // A persistent editor exists as soon as this returns and indexWidget can find it, with
            // no click or key press to simulate.
            p->uiDeptView->openPersistentEditor(cell);
            auto* combo = qobject_cast<QComboBox*>(p->uiDeptView->indexWidget(cell));
            ASSERT_NE(combo, nullptr) << column;
            combo->showPopup();
            QApplication::processEvents();
            // The list view sits inside a popup container; window() climbs to that container,
            // whose frame must fit as well.
            const QWidget* popup = combo->view()->window();
            EXPECT_TRUE(popup->isVisible()) << column;
            EXPECT_TRUE(wizard.contains(popup->geometry()))
                << "width " << width << ", column " << column << ": " << popup->geometry().left() << ".."
                << popup->geometry().right() << " in " << wizard.left() << ".." << wizard.right();
            combo->hidePopup();
            // The editor is closed so that the pass at the next width builds a new one instead of
            // measuring a combo box made for the old width.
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
    // sizeHintForColumn is public in QAbstractItemView but protected in QTableView, so the call
    // goes through the base pointer and still reaches the override.
    const QAbstractItemView* view = grid;
    QHeaderView* header = grid->horizontalHeader();
    int shown = 0, total = 0;
    for (int c = 0; c < header->count(); ++c) {
        if (header->isSectionHidden(c)) continue;
        ++shown;
        total += header->sectionSize(c);
        const QString caption = header->model()->headerData(c, Qt::Horizontal).toString();
        // Two needs are checked for each column: here its cells, on the next line its caption. A
        // column wide enough for one may still cut off the other.
        EXPECT_GE(header->sectionSize(c), view->sizeHintForColumn(c)) << caption.toStdString();
        EXPECT_GE(header->sectionSize(c), header->sectionSizeHint(c)) << caption.toStdString();
    }
    EXPECT_EQ(shown, 6);
    // Hidden columns are left out of the total. The six visible ones must fit side by side in the
    // viewport, which excludes the frame and the vertical header.
    EXPECT_LE(total, grid->viewport()->width());
    EXPECT_FALSE(grid->horizontalScrollBar()->isVisible());
}

// ---- about box ----------------------------------------------------------------------

TEST(AboutPanel, LoweredOuterAndRaisedInnerBevel) {
    TFmAboutBox box(nullptr);
    // grab() renders the panel into a pixmap without the box being shown, so the test needs no
    // visible window.
    const QImage image = box.Panel->grab().toImage();
    const QColor dark = box.Panel->palette().color(QPalette::Dark);
    const QColor light = box.Panel->palette().color(QPalette::Light);
    const int w = image.width(), h = image.height();
    const struct {
        const char* where;
        // Samples are taken at the middle of each edge, away from the corners where light and dark
        // lines meet. The inner point lies one pixel further in: for an image 200 wide the right
        // edge is read at x = 199 and x = 198.
        QPoint outer, inner;
        // Dark on the left and top with light on the right and bottom looks lowered; the inner
        // line swaps the colours and looks raised.
        QColor outerColor, innerColor;
    } edges[] = {
        {"left", {0, h / 2}, {1, h / 2}, dark, light},
        {"top", {w / 2, 0}, {w / 2, 1}, dark, light},
        {"right", {w - 1, h / 2}, {w - 2, h / 2}, light, dark},
        {"bottom", {w / 2, h - 1}, {w / 2, h - 2}, light, dark},
    };
    for (const auto& e : edges) {
        // name() gives the colour as #rrggbb, so the comparison ignores alpha and how the colour
        // is stored, and a failure prints readable values.
        EXPECT_EQ(image.pixelColor(e.outer).name(), e.outerColor.name()) << e.where << " outer";
        EXPECT_EQ(image.pixelColor(e.inner).name(), e.innerColor.name()) << e.where << " inner";
    }
}

}  // namespace
