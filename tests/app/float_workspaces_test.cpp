// A pinned window on an X11 desktop: under Xvfb with openbox (started for
// the run), a panel window joins every workspace from its first float change
// on, pinned or not, and one that opens floating does so from its mapping.
// Skipped when Xvfb or openbox cannot be started.

#include "router_test_support.h"
#include "xvfb_run.h"

#include "ui/FloatControl.h"
#include "ui/panels/LEDView.h"
#include "ui/panels/PanelFrame.h"

#include <QProcess>
#include <QStandardPaths>
#include <QToolButton>
#include <QWindow>

using namespace windowtest;

namespace {

class FloatOnX11 : public WindowFixture {
protected:
    // The window's _NET_WM_STATE as the window manager keeps it, on the
    // native window the window has now (Qt replaces it when the stay-on-top
    // flag changed before the window was first shown).
    static QString netWmState(const QWidget* window)
    {
        QProcess probe;
        probe.start(
            QStandardPaths::findExecutable(QStringLiteral("xprop")),
            {QStringLiteral("-id"), QString::number(window->windowHandle()->winId()), QStringLiteral("_NET_WM_STATE")});
        if (!probe.waitForFinished(10000))
            return {};
        return QString::fromLocal8Bit(probe.readAllStandardOutput());
    }
    // What the window manager says it supports, from the root window.
    static QString supported()
    {
        QProcess probe;
        probe.start(QStandardPaths::findExecutable(QStringLiteral("xprop")),
                    {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTED")});
        if (!probe.waitForFinished(10000))
            return {};
        return QString::fromLocal8Bit(probe.readAllStandardOutput());
    }
    static QString desktop(const QWidget* window)
    {
        QProcess probe;
        probe.start(QStandardPaths::findExecutable(QStringLiteral("xprop")),
                    {QStringLiteral("-id"), QString::number(window->windowHandle()->winId()),
                     QStringLiteral("_NET_WM_DESKTOP")});
        if (!probe.waitForFinished(10000))
            return {};
        return QString::fromLocal8Bit(probe.readAllStandardOutput()).trimmed();
    }
    // Whether the window manager keeps the window on every desktop: by the
    // sticky state where the manager has one, otherwise (openbox) by the
    // all-desktops number it answers instead.
    static bool sticky(const QWidget* window)
    {
        static const bool hasStickyState = supported().contains(QStringLiteral("_NET_WM_STATE_STICKY"));
        if (hasStickyState)
            return netWmState(window).contains(QStringLiteral("_NET_WM_STATE_STICKY"));
        return desktop(window) == QStringLiteral("_NET_WM_DESKTOP(CARDINAL) = 4294967295");
    }
    static std::string describe(const QWidget* window)
    {
        return (netWmState(window) + QLatin1Char(' ') + desktop(window)).toStdString();
    }

    FloatControl& floatOf(QMainWindow* window)
    {
        auto* view = qobject_cast<LEDView*>(window->centralWidget());
        EXPECT_NE(view, nullptr);
        return *view->frame().floatControl();
    }
    // Open and placed by the window manager, with nothing pending.
    static bool managed(QWidget* window)
    {
        return testsupport::waitUntil([&] { return window->isVisible() && !netWmState(window).isEmpty(); });
    }
};

TEST_F(FloatOnX11, PanelWindowJoinsEveryWorkspaceFromItsFirstFloatChange)
{
    if (!xvfbrun::onX11())
        GTEST_SKIP() << "runs on X11 only (the Xvfb test runs this part)";

    router_->open("LEDPanel");
    QMainWindow* window = router_->windows("LEDPanel").front();
    ASSERT_TRUE(managed(window));
    testsupport::spin(std::chrono::milliseconds(300));
    EXPECT_FALSE(sticky(window)) << "no float change yet: " << describe(window);

    FloatControl& control = floatOf(window);
    control.pinButton()->click();
    ASSERT_TRUE(control.floatWindow());
    EXPECT_TRUE(waitUntil([&] { return sticky(window); })) << describe(window);
    EXPECT_TRUE(netWmState(window).contains(QStringLiteral("_NET_WM_STATE_ABOVE")));

    // Unpinned, it stays on every workspace; only the level drops.
    control.pinButton()->click();
    ASSERT_FALSE(control.floatWindow());
    EXPECT_TRUE(waitUntil([&] { return !netWmState(window).contains(QStringLiteral("_NET_WM_STATE_ABOVE")); }));
    EXPECT_TRUE(sticky(window)) << describe(window);
}

TEST_F(FloatOnX11, WindowThatOpensFloatingIsOnEveryWorkspaceFromTheStart)
{
    if (!xvfbrun::onX11())
        GTEST_SKIP() << "runs on X11 only (the Xvfb test runs this part)";

    auto settings = DBModelApp::make();
    settings->setFloatWindow(true);
    context().insert(settings);
    ASSERT_TRUE(context().save().ok());

    router_->open("LEDPanel");
    QMainWindow* window = router_->windows("LEDPanel").front();
    ASSERT_TRUE(managed(window));
    EXPECT_TRUE(floatOf(window).floatWindow());
    EXPECT_TRUE(waitUntil([&] { return sticky(window); })) << describe(window);
}

TEST(FloatWorkspaces, UnderXvfbWithAWindowManager)
{
    if (xvfbrun::inChild())
        GTEST_SKIP() << "inside the X11 run";
    const xvfbrun::ChildRun run = xvfbrun::runUnderXvfb(QStringLiteral("FloatOnX11*"), xvfbrun::WindowManager::Openbox);
    if (run.skipped)
        GTEST_SKIP() << run.why.toStdString();
    ASSERT_NO_FATAL_FAILURE(xvfbrun::expectCleanRun(run));
}

} // namespace
