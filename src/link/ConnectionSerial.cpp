// A serial device that goes away while its link is open (a USB-serial
// adapter unplugged, a bridge's pseudo-terminal closed): the connection
// closes it, opens the same path again every 2 s with the line settings and
// modem lines of the first open, and goes on polling once it is back.
// Everything here runs on the main thread.

#include "link/Connection.h"

#include "link/PollScheduler.h"
#include "link/Ticker.h"
#include "support/FileLogger.h"

#include <filesystem>
#include <system_error>

void Connection::serialLost()
{
    // Only the receiver of the open link that ended by itself counts: a
    // close, a new Start or an outage already under way has dealt with it.
    if (interfaceType_ != enumInterfaceType::Serial || serialGone_ || linkClosed() || !serial.State()
        || serial.receiverState() == enumReceiverState::Running)
        return;
    const std::string path = serial.interfaceName().toStdString();
    serialGone_ = true;
    lastReopenFailure_.clear();
    log(enumLogLevel::info, "SerialReopen()",
        "Serial interface " + path + " went away, opening it again every 2 s. Connection: " + idText());
    // Let go of the device, so that the adapter plugged in again can take
    // its name back.
    serial.Close();
    state.setState(enumStateModelStates::Disconnected);
    lastReopenAttempt_ = clock->Now();
    if (!tickSource_)
        tickSource_ = Ticker::shared();
    // Every tick while the device is away: the 2 s between attempts are
    // measured on the clock.
    reopenTicks_ = tickSource_->Subscribe(this, [this](int64_t) { serialReopenTick(); });
}

void Connection::serialReopenTick()
{
    if (!serialGone_)
        return;
    const TimePoint now = clock->Now();
    // A clock set back starts the interval again rather than stall it.
    if (now < lastReopenAttempt_)
        lastReopenAttempt_ = now;
    if (now - lastReopenAttempt_ < kSerialReopenInterval)
        return;
    lastReopenAttempt_ = now;

    const std::string path = dbConnection_->interface();
    // A device that is not there yet is looked for quietly.
    std::error_code error;
    if (!std::filesystem::exists(path, error))
        return;
    if (!reopenSerial())
        return;
    endSerialReopen();
    log(enumLogLevel::info, "SerialReopen()", "Serial interface " + path + " is back. Connection: " + idText());
}

bool Connection::reopenSerial()
{
    const auto& row = *dbConnection_;
    const auto reportOnce = [this](const std::string& failure) {
        if (failure == lastReopenFailure_)
            return;
        lastReopenFailure_ = failure;
        log(enumLogLevel::error, "SerialReopen()", failure + " Connection: " + idText());
    };
    if (!serial.Open(QString::fromStdString(row.interface()), enumSerialRWMode::readWrite, false)) {
        reportOnce(serial.openFailure());
        return false;
    }
    // The settings the first open configured.
    if (!serial.Configure(serial.bitRate(), serial.dataBits(), serial.parity(), serial.stopBits(),
                          serial.flowControl())) {
        serial.Close();
        reportOnce("Configure of serial interface " + row.interface() + " failed.");
        return false;
    }
    if (row.raiseRTS() || row.raiseDTR())
        PowerCtrl(true, false);
    serial.ReceiverCtrl(enumReceiverState::Running);
    return true;
}

void Connection::endSerialReopen()
{
    serialGone_ = false;
    reopenTicks_.reset();
    lastReopenFailure_.clear();
}
