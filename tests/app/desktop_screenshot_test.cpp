// Pictures of windows as a desktop shows them: on a real X server (Xvfb)
// under a window manager (openbox), each in the light and the dark palette,
// kept in the build folder as artefacts: the gauges window with nothing
// selected, the LCD-only window at its smallest, the LED window, the LCD and
// buttons window enlarged, the overview with a disconnected row and a long
// name, both managers, the RF combiner of a group with a long name and a
// panel whose picker shows a long name. Skipped when Xvfb or openbox cannot start.

#include "router_test_support.h"
#include "xvfb_run.h"

#include "peers/ampsim/AmpSim.h"
#include "ui/activation/ConnectionManagerView.h"
#include "ui/panels/LCDButtonsView.h"
#include "ui/panels/LCDDisplay.h"
#include "ui/panels/PanelFrame.h"

#include <QImage>
#include <QMainWindow>
#include <QPalette>
#include <QPixmap>

using namespace windowtest;

namespace {

const std::string kLongName = "A connection whose name goes on and on " + std::string(160, 'x');

class DesktopOnX11 : public MenuWindowFixture {
protected:
    std::shared_ptr<DBModelConnection> amplifier(const std::string& name, const std::string& device)
    {
        auto model =
            DBModelAmplifier::make(name, "", 500, 1000, 1500, 60, 60, "SPE Expert Default", false, true, false, false);
        auto row = DBModelConnection::make();
        row->setName(name);
        row->setEnabled(true);
        row->setCommsInterface(1);
        row->setInterface(device);
        row->setAmplifier(model);
        context().insert(row);
        EXPECT_TRUE(context().save().ok());
        return row;
    }
};

TEST_F(DesktopOnX11, Pictures)
{
    if (!xvfbrun::onX11())
        GTEST_SKIP() << "taken on X11 only (the Xvfb test runs this part)";

    ampsim::AmpSim type1(ampsim::Family::Type1);
    const std::string device = type1.startPty();
    ASSERT_FALSE(device.empty());
    auto running = amplifier("Expert 1.5K-FA", device);
    ASSERT_TRUE(connectionManager_->Start(running, *router_));
    // A row whose amplifier falls silent: Disconnected.
    ampsim::AmpSim silent(ampsim::Family::Type1);
    silent.setSilent(true);
    const std::string quiet = silent.startPty();
    ASSERT_FALSE(quiet.empty());
    auto lost = amplifier("Expert 2K-FA", quiet);
    ASSERT_TRUE(connectionManager_->Start(lost, *router_));
    auto longRow = amplifier(kLongName, "/dev/null-quorvane-test");
    auto group = DBModelGroup::make("Contest station " + std::string(120, 'g'), false);
    context().insert(group);
    ASSERT_TRUE(context().save().ok());

    router_->open("Gauges");
    QMainWindow* gauges = router_->windows("Gauges").front();
    qobject_cast<QWidget*>(gauges->centralWidget())->findChild<PanelFrame*>()->setSelectedConnectionID(std::nullopt);
    saveLightAndDark(gauges, QStringLiteral("desktop_gauges_none"));

    router_->open("LCDPanel", App2View(true, running->ConnectionID()));
    QMainWindow* lcd = router_->windows("LCDPanel").front();
    lcd->resize(1, 1);
    saveLightAndDark(lcd, QStringLiteral("desktop_lcdonly_minimum"));

    router_->open("LEDPanel", App2View(true, running->ConnectionID()));
    saveLightAndDark(router_->windows("LEDPanel").front(), QStringLiteral("desktop_led"));

    router_->open("LCDButtons", App2View(true, running->ConnectionID()));
    QMainWindow* big = router_->windows("LCDButtons").front();
    ASSERT_TRUE(waitUntil([&] { return big->findChild<LCDDisplay*>()->showing() == LCDDisplay::Showing::Text; },
                          std::chrono::seconds(10)));
    big->resize(big->size() * 2);
    saveLightAndDark(big, QStringLiteral("desktop_lcdbuttons_enlarged"));

    router_->open("Main");
    saveLightAndDark(router_->windows("Main").front(), QStringLiteral("desktop_overview"));
    router_->open("Announcements");
    saveLightAndDark(router_->windows("Announcements").front(), QStringLiteral("desktop_announcements"));
    router_->open("ConnectionManager");
    saveLightAndDark(router_->windows("ConnectionManager").front(), QStringLiteral("desktop_connection_manager"));
    router_->open("GroupManager");
    saveLightAndDark(router_->windows("GroupManager").front(), QStringLiteral("desktop_group_manager"));
    router_->open("RFCombiner", WindowValue(group->GroupID()));
    saveLightAndDark(router_->windows("RFCombiner").front(), QStringLiteral("desktop_rf_combiner"));
    // A panel whose picker holds the long name.
    dataModel_->AppendConnection(longRow->ConnectionID());
    auto longLive = dataModel_->connectionFor(longRow->ConnectionID());
    longLive->setDbConnection(longRow);
    longLive->state.setState(enumStateModelStates::Disconnected);
    router_->open("LEDPanel", App2View(true, longRow->ConnectionID()));
    saveLightAndDark(router_->findWindow("LEDPanel", App2View(true, longRow->ConnectionID())),
                     QStringLiteral("desktop_led_long_name"));

    ASSERT_TRUE(connectionManager_->Stop(running, *router_));
    ASSERT_TRUE(connectionManager_->Stop(lost, *router_));
}

TEST(DesktopScreenshot, UnderXvfbWithAWindowManager)
{
    if (xvfbrun::inChild())
        GTEST_SKIP() << "inside the X11 run";
    const xvfbrun::ChildRun run =
        xvfbrun::runUnderXvfb(QStringLiteral("DesktopOnX11*"), xvfbrun::WindowManager::Openbox);
    if (run.skipped)
        GTEST_SKIP() << run.why.toStdString();
    ASSERT_NO_FATAL_FAILURE(xvfbrun::expectCleanRun(run));
    for (const char* name : {"desktop_gauges_none_light.png", "desktop_lcdonly_minimum_dark.png",
                             "desktop_lcdbuttons_enlarged_light.png", "desktop_overview_light.png"}) {
        const QImage image(xvfbrun::screenshotPath(QString::fromLatin1(name)));
        EXPECT_FALSE(image.isNull()) << name;
    }
}

} // namespace
