#pragma once

// The panel tests' surroundings: stored connection rows with amplifier
// models, started against the amplifier simulator on pseudo-terminals; a
// frame out of sight for a panel part to follow; key presses delivered the
// way the window system delivers them; and the fixture the panel parts are
// tested in, with a real store file, log, registry and connection manager
// and no window router.

#include "common/NullServices.h"
#include "common/QtTestSupport.h"
#include "common/TestSupport.h"
#include "control/ConnectionManager.h"
#include "control/DMRoot.h"
#include "control/WindowActions.h"
#include "peers/ampsim/AmpSim.h"
#include "store/Store.h"
#include "support/FileLogger.h"
#include "ui/panels/PanelFrame.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace paneltest {

using testsupport::waitUntil;

inline constexpr const char* kType1 = "SPE Expert Default";
inline constexpr const char* kType2 = "SPE Expert 1K-FA (Rev 2.0)";

struct ModelSpec {
    std::uint64_t low = 500, mid = 1000, high = 1500, volts = 60, amps = 60;
    bool upper = true, lower = false, combiner = false;
};

// A window of its own for a panel part, and the frame that drives it. The
// frame stays out of sight and chooses nothing by itself: the test selects
// through it, as the operator does with the picker.
struct FramedHost {
    FramedHost(DMRoot& dataModel, qvstore::StoreContext& context)
        : layout(new QVBoxLayout(&window)),
          frame(new PanelFrame(&window, dataModel, context, App2View::unnamed(), {PanelFrame::IdleLamp::White, false}))
    {
        frame->hide();
    }
    void select(std::optional<qvstore::Uuid> id) { frame->setSelectedConnectionID(std::move(id)); }

    QWidget window;
    QVBoxLayout* layout;
    PanelFrame* frame;
};

// Simulated amplifiers for a fixture `World` that has context(),
// dataModel_, connectionManager_ and windowActions() (what a starting
// connection opens its windows through).
template <class World>
class WithSimulatedAmps : public World {
protected:
    // A stored row (serial, enabled) with an amplifier model of the family.
    std::shared_ptr<DBModelConnection> storedRow(const std::string& name, const std::string& protocol,
                                                 const std::string& device, const ModelSpec& m = {})
    {
        auto model = DBModelAmplifier::make(name + " model", "", m.low, m.mid, m.high, m.volts, m.amps, protocol, false,
                                            m.upper, m.lower, m.combiner);
        auto row = DBModelConnection::make();
        row->setName(name);
        row->setEnabled(true);
        row->setCommsInterface(1);
        row->setInterface(device);
        row->setAmplifier(model);
        this->context().insert(row);
        EXPECT_TRUE(this->context().save().ok());
        return row;
    }

    // Starts a simulated amplifier of the family and its connection, and
    // waits until the link is Connected. Null on failure.
    Connection* startSimulated(ampsim::Family family, const std::string& name = "Amp", const ModelSpec& m = {})
    {
        sims_.push_back(std::make_unique<ampsim::AmpSim>(family));
        const std::string device = sims_.back()->startPty();
        if (device.empty())
            return nullptr;
        auto row = storedRow(name, family == ampsim::Family::Type1 ? kType1 : kType2, device, m);
        rows_.push_back(row);
        if (!this->connectionManager_->Start(row, this->windowActions()))
            return nullptr;
        Connection* live = this->dataModel_->connectionFor(row->ConnectionID()).get();
        if (!live
            || !waitUntil([&] { return live->state.State() == enumStateModelStates::Connected; },
                          std::chrono::seconds(10)))
            return nullptr;
        return live;
    }

    ampsim::AmpSim& sim(std::size_t i = 0) { return *sims_.at(i); }

    // The request frames the simulator received that equal `frame`.
    static std::size_t framesReceived(const ampsim::AmpSim& s, const QByteArray& frame)
    {
        std::size_t n = 0;
        for (const auto& r : s.requests())
            n += r.frame == frame ? 1 : 0;
        return n;
    }

    // A key combination in the window, through the shortcut map.
    static void press(QWidget* window, int key, Qt::KeyboardModifiers modifiers)
    {
        window->activateWindow();
        QApplication::setActiveWindow(window);
        ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == window; }));
        QKeyEvent down(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(window, &down);
        QKeyEvent up(QEvent::KeyRelease, key, modifiers);
        QApplication::sendEvent(window, &up);
    }

    void TearDown() override
    {
        World::TearDown();
        sims_.clear();
    }

    std::vector<std::unique_ptr<ampsim::AmpSim>> sims_;
    std::vector<std::shared_ptr<DBModelConnection>> rows_;
};

// A real store file and log in a temporary folder, the registry and the
// connection manager; the windows a starting connection would open are
// not opened (the panel parts are tested on their own).
class PanelWorld : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        const std::string base = dir_.path().toStdString();
        testsupport::pointXdgAt(base, base);
        logger_ = std::make_unique<FileLogger>(std::filesystem::path(base), SystemClock::instance());
        logger_->Configure("test.log", true, enumLogLevel::debug, 100, 2);
        auto opened = qvstore::Store::open(std::filesystem::path(base) / "Quorvane" / "default.store");
        ASSERT_TRUE(opened);
        store_ = opened.value();
        dataModel_ = std::make_unique<DMRoot>(*logger_);
        connectionManager_ = std::make_unique<ConnectionManager>(*dataModel_, context(), *logger_,
                                                                 std::make_shared<testsupport::NoActivity>());
    }

    void TearDown() override
    {
        // Links close before the registry goes.
        if (dataModel_) {
            for (const auto& c : dataModel_->connections())
                c->closeLink();
        }
        connectionManager_.reset();
        dataModel_.reset();
        store_.reset();
    }

    qvstore::StoreContext& context() { return store_->mainContext(); }
    WindowActions& windowActions() { return windows_; }

    QTemporaryDir dir_;
    std::unique_ptr<FileLogger> logger_;
    std::shared_ptr<qvstore::Store> store_;
    std::unique_ptr<DMRoot> dataModel_;
    std::unique_ptr<ConnectionManager> connectionManager_;

private:
    testsupport::NoWindows windows_;
};

using PanelFixture = WithSimulatedAmps<PanelWorld>;

} // namespace paneltest
