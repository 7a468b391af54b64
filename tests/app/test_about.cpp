// The about box and its command in the main window.
#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include "AppTestSupport.h"
#include "dialogs/fAbout.h"
#include "test_connectparams_support.h"

namespace {

// Checks the about box in two ways. The first test opens it through the main window's command and
// copies its caption, version and default button out while it is still modal; the second builds
// the box itself and leaves it by OK.
class AboutBox : public apptest::AppFixture {};

TEST_F(AboutBox, MainWindowShowsTheVersionOfItsCaption) {
    WriteLoopbackConfig();
    auto w = NewMain();
    EXPECT_TRUE(w->windowTitle().startsWith("Vostrel Utility v3.0.34 [ ")) << w->windowTitle().toStdString();
    QString caption, version;
    bool okDefault = false;
    // The inspect lambda runs inside the box's own modal loop, before cmAboutClick returns, so the
    // values are copied out and compared later. A failed ASSERT_NE leaves just the lambda; the
    // checks below then fail on empty strings.
    const int shown = apptest::RunWithModal([&] { w->cmAboutClick(); },
                                            [&](QWidget* modal) {
                                                auto* box = qobject_cast<TFmAboutBox*>(modal);
                                                ASSERT_NE(box, nullptr);
                                                caption = box->windowTitle();
                                                version = box->Version->text();
                                                okDefault = box->OKButton->isDefault();
                                            });
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(caption, QString::fromUtf8("О программе"));
    EXPECT_EQ(version, "Vostrel Utility v3.0.34");
    EXPECT_TRUE(okDefault);
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST_F(AboutBox, OkClosesWithTheOkResultAndTheTextFitsThePanel) {
    TFmAboutBox box(nullptr);
    box.SetVersion(FormatVersion());
    EXPECT_EQ(box.OKButton->text(), "OK");
    EXPECT_LE(box.Version->geometry().right(), box.Panel->contentsRect().right());
    apptest::SaveShot(box, "about");
    box.show();
    box.OKButton->click();
    EXPECT_EQ(box.result(), QDialog::Accepted);
    EXPECT_FALSE(box.isVisible());
}

}  // namespace
