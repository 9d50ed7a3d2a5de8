#pragma once

// The panel tests' surroundings: the window fixture plus stored connection
// rows with amplifier models, started against the amplifier simulator on
// pseudo-terminals, and key presses delivered the way the window system
// delivers them.

#include "router_test_support.h"

#include "support/ampsim/AmpSim.h"
#include "ui/panels/PanelFrame.h"

#include <QApplication>
#include <QKeyEvent>
#include <QVBoxLayout>

#include <memory>
#include <optional>
#include <string>

namespace paneltest {

using namespace windowtest;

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
          frame(new PanelFrame(&window, dataModel, context, App2View::unnamed(),
                               {PanelFrame::IdleLamp::White, false}))
    {
        frame->hide();
    }
    void select(std::optional<qvstore::Uuid> id) { frame->setSelectedConnectionID(std::move(id)); }

    QWidget window;
    QVBoxLayout* layout;
    PanelFrame* frame;
};

class PanelFixture : public WindowFixture {
protected:
    // A stored row (serial, enabled) with an amplifier model of the family.
    std::shared_ptr<DBModelConnection> storedRow(const std::string& name, const std::string& protocol,
                                                 const std::string& device, const ModelSpec& m = {})
    {
        auto model = DBModelAmplifier::make(name + " model", "", m.low, m.mid, m.high, m.volts, m.amps, protocol,
                                            false, m.upper, m.lower, m.combiner);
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
        if (!connectionManager_->Start(row, *router_))
            return nullptr;
        Connection* live = dataModel_->connectionFor(row->ConnectionID()).get();
        if (!live || !waitUntil([&] { return live->state.State() == enumStateModelStates::Connected; },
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
        WindowFixture::TearDown();
        sims_.clear();
    }

    std::vector<std::unique_ptr<ampsim::AmpSim>> sims_;
    std::vector<std::shared_ptr<DBModelConnection>> rows_;
};

} // namespace paneltest
