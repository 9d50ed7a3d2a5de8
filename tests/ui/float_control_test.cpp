/*
 * Opens a real store file in a temporary folder, optionally saves one application-settings row
 * with its float flag, and builds top-level windows whose inner content widget carries a
 * FloatControl bound to the stored setting. The tests check that loading the setting and showing
 * the window raise it in either order, that a missing row means not floating, that the pin button
 * changes only the live window and never the stored row, and that each load reads the row again. A
 * last test checks that the X11 hint helpers report false on other platforms.
 */
#include "ui/FloatControl.h"
#include "ui/X11Hints.h"

#include "store/Store.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace DBSchemaV1;

namespace {

// A real store file with zero or one application-settings row.
class FloatControlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT here ends the test before its body runs, so every body that runs has a
        // valid store_.
        ASSERT_TRUE(dir_.isValid());
        auto opened = qvstore::Store::open(std::filesystem::path(dir_.path().toStdString()) / "default.store");
        ASSERT_TRUE(opened);
        store_ = opened.value();
    }

    std::shared_ptr<DBModelApp> addSettings(bool floatWindow)
    {
        auto row = DBModelApp::make();
        row->setFloatWindow(floatWindow);
        store_->mainContext().insert(row);
        // Saving here leaves the context with no pending changes, which the hasChanges check after
        // the pin clicks relies on.
        EXPECT_TRUE(store_->mainContext().save());
        return row;
    }

    // A top-level window whose content carries the control.
    struct Window {
        QWidget top;
        QWidget* content = nullptr;
        FloatControl* control = nullptr;
    };
    std::unique_ptr<Window> makeWindow()
    {
        auto w = std::make_unique<Window>();
        auto* layout = new QVBoxLayout(&w->top);
        w->content = new QWidget;
        layout->addWidget(w->content);
        w->control =
            new FloatControl(w->content, FloatControl::storedSetting(store_->mainContext()),
                             QStringLiteral("Float window"), QStringLiteral("Select to toggle window float mode"));
        return w;
    }

    // dir_ is declared before store_, so store_ is destroyed first and the store file is released
    // before the temporary folder is removed.
    QTemporaryDir dir_;
    std::shared_ptr<qvstore::Store> store_;
};

TEST_F(FloatControlTest, StoredSettingRaisesTheShownWindowInEitherOrder)
{
    addSettings(true);

    // Setting loaded before the window is on screen: showing raises it.
    auto early = makeWindow();
    // The button is already checked, but the window is not on screen yet, so the raise has to wait
    // until it is shown.
    early->control->loadFloatSetting();
    EXPECT_TRUE(early->control->pinButton()->isChecked());
    early->top.show();
    EXPECT_TRUE(early->control->windowStaysOnTop());

    // Window on screen first, setting loaded afterwards.
    auto late = makeWindow();
    late->top.show();
    // Showing alone raises nothing until the setting is loaded.
    EXPECT_FALSE(late->control->windowStaysOnTop());
    late->control->loadFloatSetting();
    EXPECT_TRUE(late->control->windowStaysOnTop());
    EXPECT_TRUE(late->top.isVisible());
}

TEST_F(FloatControlTest, NoSettingsRowMeansNotFloating)
{
    auto w = makeWindow();
    w->top.show();
    w->control->loadFloatSetting();
    EXPECT_FALSE(w->control->floatWindow());
    EXPECT_FALSE(w->control->pinButton()->isChecked());
    EXPECT_FALSE(w->control->windowStaysOnTop());
}

TEST_F(FloatControlTest, PinTogglesTheWindowAndNeverWritesTheSetting)
{
    auto settings = addSettings(false);
    auto w = makeWindow();
    w->top.show();
    w->control->loadFloatSetting();
    ASSERT_FALSE(w->control->windowStaysOnTop());
    // The stored flag is false and the control starts unpinned, so loading changes nothing and no
    // workspace hint is applied.
    EXPECT_FALSE(w->control->onAllWorkspaces()) << "loading an unchanged flag is no change";

    w->control->pinButton()->click();
    EXPECT_TRUE(w->control->floatWindow());
    EXPECT_TRUE(w->control->windowStaysOnTop());
    EXPECT_TRUE(w->control->onAllWorkspaces());
    EXPECT_TRUE(w->top.isVisible()) << "changing the level must not hide the window";

    // Unpinning lowers the window; it stays on every workspace.
    w->control->pinButton()->click();
    EXPECT_FALSE(w->control->windowStaysOnTop());
    EXPECT_TRUE(w->control->onAllWorkspaces());
    EXPECT_DOUBLE_EQ(w->top.windowOpacity(), 1.0);

    // The third click pins again, yet the stored row is still false and the context has nothing
    // pending.
    w->control->pinButton()->click();
    EXPECT_FALSE(settings->FloatWindow());
    EXPECT_FALSE(store_->mainContext().hasChanges());

    // A window shown again starts from the stored value, not its last pin.
    auto again = makeWindow();
    again->top.show();
    again->control->loadFloatSetting();
    EXPECT_FALSE(again->control->windowStaysOnTop());
}

TEST_F(FloatControlTest, SettingIsReadAgainAtEveryShowing)
{
    auto settings = addSettings(false);
    auto w = makeWindow();
    w->top.show();
    w->control->loadFloatSetting();
    EXPECT_FALSE(w->control->floatWindow());
    // The row is changed in memory without a save, and the next load still sees the new value.
    settings->setFloatWindow(true);
    w->control->loadFloatSetting();
    EXPECT_TRUE(w->control->floatWindow());
    EXPECT_TRUE(w->control->windowStaysOnTop());
}

TEST(FloatControlAspect, HintsAreSkippedWithoutX11)
{
    QWidget w;
    w.show();
    // The helpers return whether a hint was applied; only platforms other than xcb are checked
    // here.
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        GTEST_SKIP() << "checked only where no X11 hint exists";
    EXPECT_FALSE(applyAspectRatioHint(w.windowHandle(), QSize(482, 375)));
    EXPECT_FALSE(showOnAllWorkspaces(w.windowHandle()));
}

} // namespace
