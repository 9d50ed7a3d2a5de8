// Pictures of the groups, welcome and about windows, taken on a real X
// server (Xvfb) and kept in the build folder (or $QUORVANE_SCREENSHOT_DIR) as
// groups_screenshot.png, welcome_screenshot.png and about_screenshot.png.
// Without Xvfb the test is skipped.

#include "router_test_support.h"
#include "xvfb_run.h"

#include "ui/settings/GroupView.h"
#include "ui/settings/GroupsView.h"

#include <QFile>
#include <QImage>
#include <QListWidget>
#include <QPixmap>
#include <QScreen>

using namespace windowtest;

namespace {

// Shell windows are opened by id and pictured after a short settle. Each picture goes to the
// folder xvfbrun::screenshotPath picks, so the parent test can read it back once the child run
// ends.
class ShellWindowsOnX11 : public MenuWindowFixture {
protected:
    // Builds on WindowFixture's services rather than the direct base's, and only adds a support
    // address. Everything else the windows receive is left as that base sets it.
    WindowServices services() override
    {
        WindowServices s = WindowFixture::services();
        s.supportUrl = QStringLiteral("https://quorvane.example/support");
        return s;
    }

    // Opens the window, lets it settle and keeps its picture.
    void shoot(const char* id, const QString& fileName, const std::function<void(QMainWindow&)>& prepare = {})
    {
        router_->open(id);
        QMainWindow* window = router_->findWindow(id);
        ASSERT_NE(window, nullptr) << id;
        if (prepare)
            prepare(*window);
        // Gives layout and painting time to finish, so the grab shows the settled window rather
        // than a half-drawn one.
        testsupport::spin(std::chrono::milliseconds(300));
        // Grabbing by native window id takes the picture the X server holds. When that returns
        // null, the widget's own render is used instead, which needs no server image.
        QPixmap shot = window->screen()->grabWindow(window->winId());
        if (shot.isNull())
            shot = window->grab();
        ASSERT_FALSE(shot.isNull());
        const QString path = xvfbrun::screenshotPath(fileName);
        ASSERT_TRUE(shot.save(path, "PNG")) << path.toStdString();
        // The path is printed into the child's output, which the parent attaches to a failed image
        // check.
        std::printf("Screenshot written to %s\n", path.toLocal8Bit().constData());
    }
};

TEST_F(ShellWindowsOnX11, Pictures)
{
    if (!xvfbrun::onX11())
        GTEST_SKIP() << "taken on X11 only (the Xvfb test runs this part)";

    auto settings = DBModelApp::make();
    context().insert(settings);
    ASSERT_TRUE(context().save().ok());
    // A fixed version, so whatever the windows read of the version is the same on every run.
    version_ = FixedVersionProvider("1.0.0", "34");

    // Inserts without saving; one save at the end commits all the rows together. The third
    // connection joins no group, so the groups editor has a connection that is not a member.
    auto named = [this](const std::string& name) {
        auto row = DBModelConnection::make();
        row->setName(name);
        context().insert(row);
        return row;
    };
    auto first = named("Expert 1.5K-FA shack");
    auto second = named("Expert 2K-FA contest");
    named("Expert 1K-FA portable");
    auto pair = DBModelGroup::make("Contest pair", true);
    context().insert(pair);
    context().insert(DBModelGroup::make("Portable", false));
    context().insert(DBModelGroupConnection::make(pair, first));
    context().insert(DBModelGroupConnection::make(pair, second));
    ASSERT_TRUE(context().save().ok());

    // Selecting the pair builds its editor. Row 1 of the member list is then selected, so the
    // picture shows the editor with a member chosen.
    shoot("Groups", QStringLiteral("groups_screenshot.png"), [&](QMainWindow& window) {
        auto* groups = qobject_cast<GroupsView*>(window.centralWidget());
        ASSERT_NE(groups, nullptr);
        groups->frame().select(pair);
        ASSERT_NE(groups->editor(), nullptr);
        groups->editor()->memberList()->setCurrentRow(1, QItemSelectionModel::ClearAndSelect);
    });
    shoot("Welcome", QStringLiteral("welcome_screenshot.png"));
    shoot("About", QStringLiteral("about_screenshot.png"));
}

// The old pictures are removed first, so a file left over from an earlier run cannot pass the
// check below.
TEST(ShellWindowsScreenshot, UnderXvfb)
{
    // Without this guard the child process would start another Xvfb run of itself.
    if (xvfbrun::inChild())
        GTEST_SKIP() << "inside the X11 run";
    const QStringList files{QStringLiteral("groups_screenshot.png"), QStringLiteral("welcome_screenshot.png"),
                            QStringLiteral("about_screenshot.png")};
    for (const QString& f : files)
        QFile::remove(xvfbrun::screenshotPath(f));
    // Runs the ShellWindowsOnX11 tests in a child process under Xvfb. The run comes back as
    // skipped when Xvfb cannot start.
    const xvfbrun::ChildRun run = xvfbrun::runUnderXvfb(QStringLiteral("ShellWindowsOnX11*"));
    if (run.skipped)
        GTEST_SKIP() << run.why.toStdString();
    ASSERT_NO_FATAL_FAILURE(xvfbrun::expectCleanRun(run));
    for (const QString& f : files) {
        const QImage image(xvfbrun::screenshotPath(f));
        EXPECT_FALSE(image.isNull()) << f.toStdString() << "\n" << run.output.toStdString();
    }
}

} // namespace
