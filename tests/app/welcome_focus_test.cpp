// The welcome window on an X11 desktop: under Xvfb with openbox (started
// for the run) it has the keyboard once it opens, also at start-up, when
// the overview opens it while the overview itself is being shown and the
// window manager hands the keyboard to the window it maps last. Skipped
// when Xvfb or openbox cannot be started.

#include "router_test_support.h"
#include "xvfb_run.h"

#include <QApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QWindow>

using namespace windowtest;

namespace {

// The X server and the window manager answer when they do; a loaded machine
// only makes the waits longer.
constexpr std::chrono::seconds kPatience{20};

class WelcomeFocusOnX11 : public WindowFixture {
protected:
    // The window the window manager has made active (the root window's
    // _NET_ACTIVE_WINDOW), or 0.
    static WId activeWindowId()
    {
        QProcess probe;
        probe.start(QStandardPaths::findExecutable(QStringLiteral("xprop")),
                    {QStringLiteral("-root"), QStringLiteral("_NET_ACTIVE_WINDOW")});
        if (!probe.waitForFinished(10000))
            return 0;
        const QString out = QString::fromLocal8Bit(probe.readAllStandardOutput());
        const qsizetype hash = out.indexOf(QLatin1Char('#'));
        return hash < 0 ? 0 : out.mid(hash + 1).trimmed().toULongLong(nullptr, 16);
    }
    // Mapped and framed by the window manager.
    static bool placed(QWidget* window)
    {
        return waitUntil([&] { return window->isVisible() && window->frameGeometry() != window->geometry(); },
                         kPatience);
    }
    static std::string focusReport()
    {
        const QWidget* active = QApplication::activeWindow();
        const QWidget* focus = QApplication::focusWidget();
        return "active: " + (active ? active->objectName().toStdString() : std::string("none"))
            + ", focus: " + (focus ? focus->metaObject()->className() : "none");
    }
};

TEST_F(WelcomeFocusOnX11, TheWelcomeWindowHasTheKeyboardOnceItOpens)
{
    if (!xvfbrun::onX11())
        GTEST_SKIP() << "runs on X11 only (the Xvfb test runs this part)";

    auto settings = DBModelApp::make();
    settings->setFirstLaunch(true);
    context().insert(settings);
    ASSERT_TRUE(context().save().ok());

    // Start-up: the overview opens the welcome window while it is shown.
    router_->open("Main");
    QMainWindow* main = router_->findWindow("Main");
    QMainWindow* welcome = router_->findWindow("Welcome");
    ASSERT_NE(main, nullptr);
    ASSERT_NE(welcome, nullptr);
    ASSERT_TRUE(placed(main));
    ASSERT_TRUE(placed(welcome));
    // The window manager's word first, then the program's, then the window
    // manager's again: the welcome window must keep the keyboard, not only
    // have it for a moment before the overview is mapped.
    EXPECT_TRUE(waitUntil([&] { return activeWindowId() == welcome->winId(); }, kPatience)) << focusReport();
    EXPECT_TRUE(waitUntil(
        [&] {
            return welcome->isActiveWindow() && QApplication::focusWidget()
                && welcome->isAncestorOf(QApplication::focusWidget());
        },
        kPatience))
        << focusReport();
    EXPECT_EQ(activeWindowId(), welcome->winId()) << focusReport();
}

TEST(WelcomeFocus, UnderXvfbWithAWindowManager)
{
    if (xvfbrun::inChild())
        GTEST_SKIP() << "inside the X11 run";
    const xvfbrun::ChildRun run =
        xvfbrun::runUnderXvfb(QStringLiteral("WelcomeFocusOnX11*"), xvfbrun::WindowManager::Openbox);
    if (run.skipped)
        GTEST_SKIP() << run.why.toStdString();
    ASSERT_NO_FATAL_FAILURE(xvfbrun::expectCleanRun(run));
}

} // namespace
