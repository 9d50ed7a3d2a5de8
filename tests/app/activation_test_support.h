#pragma once

// What the activation window tests share: stored rows, a recording
// window-actions object, live connections whose clock and ticks the test
// drives, and key presses delivered the way the window system does.

#include "router_test_support.h"

#include "common/ConnectionRows.h"
#include "common/RecordingWindowActions.h"
#include "link/PollScheduler.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QToolButton>

#include <string>
#include <vector>

namespace activationtest {

using testsupport::RecordingWindowActions;
using testsupport::WindowCall;
using windowtest::settle;
using windowtest::waitUntil;

// A stored serial connection on `device`, saved.
inline std::shared_ptr<DBModelConnection> serialRow(qvstore::StoreContext& context, const std::string& name,
                                                    const std::string& device, bool enabled = true)
{
    auto row = DBModelConnection::make();
    row->setName(name);
    row->setEnabled(enabled);
    row->setCommsInterface(1);
    row->setInterface(device);
    // Never the real network defaults, whatever a test switches the kind to.
    testsupport::pointAtLoopback(*row, 9, 9);
    context.insert(row);
    EXPECT_TRUE(context.save().ok());
    return row;
}

// A stored network connection to an adapter on loopback whose Modbus
// gateway (also on loopback) wakes the amplifier, saved.
inline std::shared_ptr<DBModelConnection> modbusRow(qvstore::StoreContext& context, const std::string& name,
                                                    std::uint16_t adapterPort, std::uint16_t gatewayPort)
{
    auto row = DBModelConnection::make();
    row->setName(name);
    row->setEnabled(true);
    row->setCommsInterface(2);
    testsupport::pointAtLoopback(*row, adapterPort, gatewayPort);
    row->setModBusEnabled(true);
    row->setModBusForOn(true);
    context.insert(row);
    EXPECT_TRUE(context.save().ok());
    return row;
}

// The Modbus request that switches the amplifier on (coil 0 on), from its
// protocol identifier on.
inline const std::vector<std::uint8_t> kModbusWakeTail{0x00, 0x00, 0x00, 0x06, 0x01, 0x05, 0x00, 0x00, 0xFF, 0x00};

// A live connection made before the managers, polling only when the test
// ticks and timing its replies by its own manual clock.
struct DrivenLink {
    qvstore::Uuid id = qvstore::Uuid::random();
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(std::chrono::system_clock::now());
    std::shared_ptr<Connection> connection;

    std::shared_ptr<Connection> make(FileLogger& logger, const std::shared_ptr<ManualTickSource>& ticks)
    {
        connection = std::make_shared<Connection>(id, enumInterfaceProtocols::ExpertDefault, enumInterfaceType::Serial,
                                                  logger, clock);
        connection->setTickSource(ticks);
        return connection;
    }
    enumStateModelStates state() const { return connection->state.State(); }
};

// Ticks until `done` holds, one tick per look; each tick moves the given
// clocks on by its 100 ms, as the shared ticker and the wall clock would.
inline bool tickUntil(ManualTickSource& ticks, const std::vector<ManualClock*>& clocks,
                      const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(5))
{
    return waitUntil(
        [&] {
            if (done())
                return true;
            for (ManualClock* clock : clocks)
                clock->Advance(std::chrono::milliseconds(100));
            ticks.Tick();
            return false;
        },
        timeout);
}

// Presses a key combination in a window the way the window system delivers
// it, so the window's shortcuts decide what runs.
inline void press(QWidget* window, QKeyCombination keys)
{
    window->activateWindow();
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == window; }));
    QKeyEvent down(QEvent::KeyPress, keys.key(), keys.keyboardModifiers());
    QApplication::sendEvent(window, &down);
    QKeyEvent up(QEvent::KeyRelease, keys.key(), keys.keyboardModifiers());
    QApplication::sendEvent(window, &up);
}

// Lets a key's animated click (shortcuts press the key visibly) finish.
inline void settleClicks()
{
    testsupport::spin(std::chrono::milliseconds(250));
}

} // namespace activationtest
