/*
 * Runs one amplifier link from start to stop: opening the chosen transport, closing it, waking or
 * sleeping the amplifier, turning queued requests into frames, and cutting received bytes into
 * frames. Start resets the run's counters and time stamps, bumps run_, and makes a fresh
 * received-message stream. It then opens the serial or TCP link, and only on success launches the
 * request consumer and the poll scheduler. QueueRequest feeds the request stream, whose consumer
 * builds a Type 1 or Type 2 frame and sends it through transport(). Transport reports land in
 * connectionReceivedData, which appends bytes to RxByteBuffer under rxMutex_, extracts whole
 * frames and yields them to the stream that hands them to processRxEnvelope. status_ is shared
 * under statusMutex_, and the two stream pointers under streamMutex_.
 */
#include "link/Connection.h"

#include "codec/Type1_MessageTypeTranslator.h"
#include "codec/Type1_RxMessageExtraction.h"
#include "codec/Type1_SPEETx.h"
#include "codec/Type2_MessageTypeTranslator.h"
#include "codec/Type2_RxMessageExtraction.h"
#include "link/Network.h"
#include "link/PollScheduler.h"
#include "support/FileLogger.h"

#include <QMetaObject>
#include <sys/ioctl.h>

namespace {

// Spells a flag for Stop's first log line.
std::string boolText(bool value)
{
    return value ? "true" : "false";
}

} // namespace

// The request consumer's working objects, made once per run.
struct Connection::RequestConsumer {
    // Made once per run and captured by the request stream's handler. It holds builders and
    // translators for both protocols because consumeRequest reads interfaceProtocol_ afresh for
    // every request.
    Type1_SPEETx type1Tx;
    Type2_SPEETx type2Tx;
    Type1_MessageTypeTranslator type1Translator;
    Type2_MessageTypeTranslator type2Translator;
};

// Delegates to the full constructor with the shared logger and the system clock.
Connection::Connection(qvstore::Uuid connectionID, enumInterfaceProtocols protocol, enumInterfaceType type,
                       QObject* parent)
    : Connection(connectionID, protocol, type, FileLogger::shared(), SystemClock::instance(), parent)
{
}

Connection::Connection(qvstore::Uuid connectionID, enumInterfaceProtocols protocol, enumInterfaceType type,
                       FileLogger& logger, std::shared_ptr<const Clock> clk, QObject* parent)
    : QObject(parent),
      ConnectionID(connectionID),
      fileLogger(logger),
      serial(logger),
      network(std::make_unique<Network>(logger)),
      clock(std::move(clk)),
      flags(std::make_shared<HWStatusFlags>()),
      interfaceProtocol_(protocol),
      interfaceType_(type),
      dbConnection_(DBSchemaV1::DBModelConnection::make())
{
    // Both transports report into this object from the start, though transport() drives only the
    // one interfaceType_ names.
    serial.setDelegate(this);
    // From the reader thread: the device went away.
    serial.setLostHandler([this] {
        // The lost handler runs on the serial reader thread. Queuing serialLost makes the reopen
        // logic run on the main thread, where this object and its timers live.
        QMetaObject::invokeMethod(
            this, [this] { serialLost(); }, Qt::QueuedConnection);
    });
    network->setDelegate(this);
}

// Nothing here throws but allocation failure and mutex faults, for which
// ending the program is the right answer.
Connection::~Connection() // NOLINT(bugprone-exception-escape)
{
    // Stop every transport thread before any member it reports into goes.
    endSerialReopen();
    // Serial reports State() true only while its device is open, so a link that is already closed
    // is not closed twice.
    if (serial.State())
        serial.Close();
    // From here on a late serial report has no delegate and is dropped.
    serial.setDelegate(nullptr);
    // Destroying the TCP transport ends its reporting before the streams and buffers it feeds are
    // touched.
    network.reset();
    // Streams are finished under the lock so no transport thread swaps or reads them halfway.
    std::lock_guard lock(streamMutex_);
    if (requestStream_)
        requestStream_->finish();
    if (responseStream_)
        responseStream_->finish();
}

// ---------------------------------------------------------------- fields

void Connection::setInterfaceProtocol(enumInterfaceProtocols value)
{
    // Every setter in this section returns early on an equal value, so a signal means a real
    // change. interfaceProtocol_ is atomic because the delivering thread reads it.
    if (interfaceProtocol_ == value)
        return;
    interfaceProtocol_ = value;
    // The poll task plans its ticks by protocol.
    if (pollScheduler_)
        pollScheduler_->wake();
    emit interfaceProtocolChanged();
}

void Connection::setInterfaceType(enumInterfaceType value)
{
    if (interfaceType_ == value)
        return;
    interfaceType_ = value;
    emit interfaceTypeChanged();
}

void Connection::setConnectionActive(bool value)
{
    if (connectionActive_ == value)
        return;
    connectionActive_ = value;
    emit connectionActiveChanged();
}

void Connection::setConnectAttempts(uint64_t value)
{
    if (connectAttempts_ == value)
        return;
    connectAttempts_ = value;
    emit ConnectAttemptsChanged();
}

void Connection::setStopTimedMessage(bool value)
{
    if (stopTimedMessage_ == value)
        return;
    stopTimedMessage_ = value;
    // The poll task ends at the next tick, which it may have planned to skip.
    if (value && pollScheduler_)
        pollScheduler_->wake();
    emit stopTimedMessageChanged();
}

void Connection::setKeepInterfaceOpen(bool value)
{
    if (keepInterfaceOpen_ == value)
        return;
    keepInterfaceOpen_ = value;
    emit keepInterfaceOpenChanged();
}

void Connection::setDbConnection(std::shared_ptr<DBSchemaV1::DBModelConnection> row)
{
    // Compares pointers: the same row object again is ignored, but another object with equal
    // contents still notifies.
    if (dbConnection_ == row)
        return;
    dbConnection_ = std::move(row);
    emit dbConnectionChanged();
}

StatusDescriptor Connection::status() const
{
    // Returns a copy taken under the lock, so a caller never sees a half-updated descriptor.
    std::lock_guard lock(statusMutex_);
    return status_;
}

std::shared_ptr<Connection::RequestStream> Connection::requestMessageStream() const
{
    std::lock_guard lock(streamMutex_);
    return requestStream_;
}

std::shared_ptr<Connection::ResponseStream> Connection::responseMessageStream() const
{
    std::lock_guard lock(streamMutex_);
    return responseStream_;
}

// The change runs under statusMutex_, but the signal is emitted after the lock is released. A slot
// that calls status() therefore does not block on the non-recursive mutex. The signal fires on
// whichever thread reported.
void Connection::updateStatus(const std::function<void(StatusDescriptor&)>& change)
{
    {
        std::lock_guard lock(statusMutex_);
        change(status_);
    }
    emit statusChanged();
}

void Connection::log(enumLogLevel level, std::string_view function, const std::string& message) const
{
    fileLogger.Log(level, "Connection", function, message);
}

bool Connection::logs(enumLogLevel level) const
{
    return fileLogger.writes(level);
}

void Connection::logBytes(std::string_view function, std::string_view verb, const QByteArray& bytes) const
{
    // Returns before any hex text is built when DEBUG lines are not written.
    if (!logs(enumLogLevel::debug))
        return;
    const std::string head = std::string(verb) + " " + std::to_string(bytes.size()) + " Bytes";
    // Ceiling division. For 2500 bytes, (2500 + 1023) / 1024 gives 3 parts at offsets 0, 1024 and
    // 2048, and the last hexDump clips its 1024 to the 452 bytes left. An empty read gives 0 parts
    // and takes the single-line branch with an empty dump.
    const qsizetype parts = (bytes.size() + kHexDumpBytesPerLine - 1) / kHexDumpBytesPerLine;
    if (parts <= 1) {
        log(enumLogLevel::debug, function, head + ": " + hexDump(bytes));
        return;
    }
    for (qsizetype i = 0; i < parts; ++i)
        log(enumLogLevel::debug, function,
            head + ", part " + std::to_string(i + 1) + " of " + std::to_string(parts) + ": "
                + hexDump(bytes, i * kHexDumpBytesPerLine, kHexDumpBytesPerLine));
}

std::string Connection::idText() const
{
    return ConnectionID.toString();
}

// QByteArray's pointer-and-size constructor copies the bytes, so the frame vector may go away
// after the call.
QByteArray Connection::toBytes(std::span<const uint8_t> bytes)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

Transport& Connection::transport()
{
    // Any interface type other than Network gives the serial transport.
    if (interfaceType_ == enumInterfaceType::Network)
        return *network;
    return serial;
}

// ---------------------------------------------------------------- Start / Stop

bool Connection::Start()
{
    // Clears everything a previous run left on the panel and in the polling time stamps, so the
    // new run's first poll and reply start from nothing.
    UIP.setTxMessageCount(0);
    UIP.setRxMessageCount(0);
    timeOfLastRequest.Clear();
    timeOfLastResponse.Clear();
    timeOfGetStatusRequest.Clear();
    timeOfGetStatusResponse.Clear();
    timeOfGetLCDRequest.Clear();
    timeOfGetLCDResponse.Clear();
    UIP.setTimeOfLastResponse(QString());
    UIP.setLCDContent(QString());
    // Ends a poll task and a serial reopen still left from an earlier run before this run starts
    // its own.
    endPollScheduler();
    endSerialReopen();
    // Cleared before launchPollScheduler, or the new poll task would end at its first tick.
    setStopTimedMessage(false);
    offAwaited_ = false;
    // A new run number makes any Off-reply guard still pending from an earlier Stop do nothing.
    ++run_;

    // The received-message processor: frames are handled one at a time on
    // this thread, in the order they were cut out of the buffer.
    auto responses = ResponseStream::make(
        this, [this](RxEnvelopePtr& envelope) { processRxEnvelope(envelope); },
        [this] {
            log(enumLogLevel::debug, "RxMsgProcessor()", "Stream terminated: finished. Connection: " + idText());
            log(enumLogLevel::debug, "RxMsgProcessor()",
                "Task exit. Stopped wating on Rx stream messages.  Connection: " + idText());
            log(enumLogLevel::debug, "Start()", "await on RxMsgProcessor() complete. Connection: " + idText());
        });
    // Once the main thread drains the backlog to kRxBacklogLow, reading is resumed on whichever
    // transport interfaceType_ names at that moment.
    responses->setBackpressure(kRxBacklogHigh, kRxBacklogLow, [this] { transport().resumeReceiving(); });
    {
        std::lock_guard lock(streamMutex_);
        responseStream_ = responses;
    }
    emit responseMessageStreamChanged();
    // Task bodies start only after Start has returned, as queued jobs.
    QMetaObject::invokeMethod(
        this,
        [this] { log(enumLogLevel::debug, "Start()", "Starting Rx message AsyncStream. Connection: " + idText()); },
        Qt::QueuedConnection);

    const bool opened = interfaceType_ == enumInterfaceType::Network ? openNetwork() : openSerial();

    // Requests and polling start only on an open link. On failure the fresh received-message
    // stream is finished at once and requestStream_ is left as it was.
    if (opened) {
        launchRequestConsumer();
        launchPollScheduler();
    } else {
        responses->finish();
    }
    return opened;
}

bool Connection::openSerial()
{
    // Order matters: open by path, mark InterfaceOpen, apply line settings, optionally raise modem
    // lines, and only then start the receiver. No bytes are read before the settings apply.
    const auto& row = *dbConnection_;
    log(enumLogLevel::debug, "Start()",
        "Attempting to open serial interface: " + row.interface() + " Connection: " + idText());
    if (!serial.Open(QString::fromStdString(row.interface()), enumSerialRWMode::readWrite)) {
        log(enumLogLevel::error, "Start()", "Open of serial interface failed. Connection: " + idText());
        state.setState(enumStateModelStates::InterfaceClosed);
        return false;
    }
    state.setState(enumStateModelStates::InterfaceOpen);
    // A stored rate that maps to no known bit rate falls back to 115200. The other settings are
    // always 8 data bits, no parity, 1 stop bit and no flow control.
    const auto rate = serialBitRateFromRaw(static_cast<long long>(row.bitRate())).value_or(enumSerialBitRate::B115200);
    if (!serial.Configure(rate, enumSerialDataBits::Eight, enumSerialParity::None, enumSerialStopBits::One,
                          enumSerialFlowCtrl::None)) {
        log(enumLogLevel::error, "Start()", "Configure of serial interface failed. Connection: " + idText());
        // The device is already open here, so a configure failure must close it before reporting
        // InterfaceClosed.
        serial.Close();
        state.setState(enumStateModelStates::InterfaceClosed);
        return false;
    }
    // PowerCtrl without force raises only the lines the row asks for, so the row decides which of
    // RTS and DTR go up.
    if (row.raiseRTS() || row.raiseDTR())
        PowerCtrl(true, false);
    state.setState(enumStateModelStates::Disconnected);
    setConnectAttempts(0);
    serial.ReceiverCtrl(enumReceiverState::Running);
    return true;
}

bool Connection::openNetwork()
{
    // Unlike serial, wake is asked for unconditionally before opening; PowerCtrlNetwork decides
    // from the row what that does.
    PowerCtrl(true, false);
    const auto& row = *dbConnection_;
    const std::string endpoint = row.netEndpoint();
    log(enumLogLevel::debug, "Start()",
        "Attempting to open network interface: " + endpoint + " Connection: " + idText());
    // True means a connection attempt is under way, not established, so the state goes straight on
    // to Disconnected.
    if (!network->Open(QString::fromStdString(endpoint), row.netPort(), enumNetworkProtocol::TCP)) {
        log(enumLogLevel::error, "Start()",
            "Open of network interface failed. Endpoint: " + endpoint + " Connection: " + idText());
        state.setState(enumStateModelStates::InterfaceClosed);
        return false;
    }
    state.setState(enumStateModelStates::InterfaceOpen);
    state.setState(enumStateModelStates::Disconnected);
    setConnectAttempts(0);
    log(enumLogLevel::debug, "Start()",
        "Network interface opened successfully. Endpoint: " + endpoint + " Connection: " + idText());
    return true;
}

bool Connection::Stop()
{
    const auto& row = *dbConnection_;
    log(enumLogLevel::debug, "Stop()",
        "sendOffCmd: " + boolText(row.sendOffCmd()) + ", state: " + std::string(caseName(state.State()))
            + ", Connection: " + idText());
    // Polling ends first, so no new poll request races the Off command or the close.
    setStopTimedMessage(true);

    bool result = false;
    // A link already closed does nothing and returns false.
    if (state.State() != enumStateModelStates::InterfaceClosed) {
        // TCP sends Off whenever the row asks. Serial also needs no RTS/DTR wake configured and a
        // device that has not gone. For example, sendOffCmd with raiseDTR set closes the serial
        // link at once without Off.
        bool sendOff = false;
        if (interfaceType_ == enumInterfaceType::Network) {
            sendOff = row.sendOffCmd();
        } else if (row.sendOffCmd()) {
            if (row.raiseRTS() || row.raiseDTR()) {
                log(enumLogLevel::debug, "Stop()",
                    "Connection is configured to awaken amplifier using RTS or DTR.  Sending Off is not necessary. "
                    "Connection: "
                        + idText());
            } else if (serialGone_) {
                // Nothing can reach an amplifier whose device has gone.
                log(enumLogLevel::debug, "Stop()",
                    "The serial interface is gone, Off cannot be sent. Connection: " + idText());
            } else {
                sendOff = true;
            }
        }
        if (sendOff) {
            log(enumLogLevel::debug, "Stop()", "Sending 'Off' command to amplifier. Connection: " + idText());
            // Tells the reply processors that the plain acknowledgement now expected is the answer
            // to Off.
            offAwaited_ = true;
            QueueRequest(enumRequestPriority::Urgent, enumRequestMessageType::Off);
            // The Off reply normally closes the link; a Type 2 amplifier
            // never sends one and a silent one does not either, and a link
            // left open could be neither closed nor started again.
            const uint64_t run = run_;
            QTimer::singleShot(kOffReplyGuard, Qt::PreciseTimer, this, [this, run] {
                // Does nothing if a Start ran since this Stop (run_ moved on) or the reply already
                // closed the link.
                if (run != run_ || state.State() == enumStateModelStates::InterfaceClosed)
                    return;
                log(enumLogLevel::debug, "Stop()", "Off reply not received, closing link. Connection: " + idText());
                closeLink();
            });
        } else {
            closeLink();
        }
        // True whenever the link was open, even if it is still open and waiting for the Off reply.
        result = true;
    }
    log(enumLogLevel::debug, "Stop()",
        "Connection closed. State: " + std::string(caseName(state.State())) + ", Connection: " + idText());
    return result;
}

void Connection::closeLink(CloseCause cause)
{
    // Modem lines can only drop while the port is still open. A Modbus
    // gateway is told once the socket is closed: at once when the amplifier
    // has answered Off, after the link is marked closed on Stop.
    enum class PowerOff { WhilePortOpen, OnceSocketClosed, OnceLinkClosed };
    // Examples: a serial link drops its lines before Close; a TCP link closed by Stop sleeps after
    // InterfaceClosed; a TCP link closed on the Off reply sleeps right after Close.
    PowerOff powerOff = PowerOff::OnceLinkClosed;
    if (interfaceType_ == enumInterfaceType::Serial)
        powerOff = PowerOff::WhilePortOpen;
    else if (cause == CloseCause::OffReply)
        powerOff = PowerOff::OnceSocketClosed;
    // Stops polling and any serial reopen, so neither acts on a link being taken down.
    setStopTimedMessage(true);
    endSerialReopen();
    state.setState(enumStateModelStates::Disconnected);
    Transport& link = transport();
    // Received bytes stop before power-off and Close, so nothing new is extracted while the
    // streams finish.
    link.stopReceiving();
    if (powerOff == PowerOff::WhilePortOpen)
        PowerCtrl(false, false);
    link.Close();
    if (powerOff == PowerOff::OnceSocketClosed)
        PowerCtrl(false, false);
    // Streams finish after the transport is closed, so no later delivery can yield into a stream
    // after it is finished.
    finishStreams();
    state.setState(enumStateModelStates::InterfaceClosed);
    if (powerOff == PowerOff::OnceLinkClosed)
        PowerCtrl(false, false);
}

void Connection::finishStreams()
{
    // The pointers are copied under the lock and finished outside it, so finish never runs while
    // streamMutex_ is held. Requests are finished before responses.
    std::shared_ptr<RequestStream> requests;
    std::shared_ptr<ResponseStream> responses;
    {
        std::lock_guard lock(streamMutex_);
        requests = requestStream_;
        responses = responseStream_;
    }
    if (requests)
        requests->finish();
    if (responses)
        responses->finish();
}

// ---------------------------------------------------------------- power control

void Connection::PowerCtrl(bool on, bool force)
{
    // The branch follows the interface type, not which transport is open.
    if (interfaceType_ == enumInterfaceType::Network)
        PowerCtrlNetwork(on, force);
    else
        PowerCtrlSerial(on, force);
}

void Connection::PowerCtrlSerial(bool on, bool force)
{
    // Without force, only the lines the row marks move. For example, on=false with dropRTS set and
    // dropDTR clear drops RTS and leaves DTR up. With force, both lines move.
    const auto& row = *dbConnection_;
    // RTS always goes before DTR, in both directions.
    if (!on) {
        if (force || row.dropRTS()) {
            log(enumLogLevel::debug, "PowerCtrl()", "Dropping RTS. Connection: " + idText());
            serial.setModemLine(TIOCM_RTS, false);
        }
        if (force || row.dropDTR()) {
            log(enumLogLevel::debug, "PowerCtrl()", "Dropping DTR. Connection: " + idText());
            serial.setModemLine(TIOCM_DTR, false);
        }
    } else {
        if (force || row.raiseRTS()) {
            log(enumLogLevel::debug, "PowerCtrl()", "Raising RTS. Connection: " + idText());
            serial.setModemLine(TIOCM_RTS, true);
        }
        if (force || row.raiseDTR()) {
            log(enumLogLevel::debug, "PowerCtrl()", "Raising DTR. Connection: " + idText());
            serial.setModemLine(TIOCM_DTR, true);
        }
    }
}

// ---------------------------------------------------------------- request path

bool Connection::QueueRequest(enumRequestPriority priority, enumRequestMessageType request)
{
    // Without a stream (before the first Start) the request is dropped. The return value does not
    // tell whether it went anywhere.
    if (auto stream = requestMessageStream())
        stream->yield(MessageEnvelope::request(priority, request));
    return true;
}

void Connection::launchRequestConsumer()
{
    // One consumer per run, owned jointly by the handler lambda through the shared pointer.
    auto consumer = std::make_shared<RequestConsumer>();
    auto requests = RequestStream::make(
        this, [this, consumer](MessageEnvelope& envelope) { consumeRequest(*consumer, envelope); },
        [this] {
            log(enumLogLevel::debug, "asyncStreamConsumer()", "Stream terminated: finished. Connection: " + idText());
            log(enumLogLevel::debug, "asyncStreamConsumer()",
                "Task exit. Stopped waiting on Tx stream objects, Connection: " + idText());
            log(enumLogLevel::debug, "Start()", "await on asyncStreamConsumer() complete. Connection: " + idText());
        });
    {
        std::lock_guard lock(streamMutex_);
        // Stored under the lock because QueueRequest may read requestStream_ from any thread.
        requestStream_ = requests;
    }
    emit requestMessageStreamChanged();
    QMetaObject::invokeMethod(
        this,
        [this] {
            log(enumLogLevel::debug, "Start()",
                "Starting AsyncStream Producer/Consumer stream. Connection: " + idText());
        },
        Qt::QueuedConnection);
}

void Connection::consumeRequest(RequestConsumer& consumer, MessageEnvelope& envelope)
{
    // ExpertDefault builds Type 1 frames and every other protocol Type 2. A request that the
    // translator has no code for is dropped without a log line.
    const enumRequestMessageType request = envelope.effectiveRequest();
    std::vector<uint8_t> frame;
    std::string_view codeName;
    if (interfaceProtocol_ == enumInterfaceProtocols::ExpertDefault) {
        const auto code = consumer.type1Translator.RequestIDForType(request);
        if (!code)
            return;
        frame = consumer.type1Tx.Build(*code);
        codeName = caseName(*code);
    } else {
        const auto code = consumer.type2Translator.RequestIDForType(request);
        if (!code)
            return;
        frame = consumer.type2Tx.Build(*code);
        codeName = caseName(*code);
    }
    log(enumLogLevel::debug, "asyncStreamConsumer()",
        [&] { return "Sending message: " + std::string(codeName) + ", Connection: " + idText(); });
    // An empty built frame is logged as sending but goes nowhere, and does not touch the time
    // stamp or the count.
    if (frame.empty())
        return;
    // Stamped before the gone-device check, so the request time moves even when nothing reaches
    // the device.
    timeOfLastRequest.Set(clock->Now());
    // A serial device that has gone takes nothing until it is back.
    if (serialGone_)
        return;
    // TxMessageCount counts only frames the transport reports as sent.
    if (transport().Send(toBytes(frame)))
        UIP.setTxMessageCount(UIP.TxMessageCount() + 1);
}

// ---------------------------------------------------------------- receive path

void Connection::processRxEnvelope(RxEnvelopePtr& envelope)
{
    // The tap sees each frame before either reply processor.
    if (rxTap_)
        rxTap_(envelope);
    // Frames still queued when the link closed are logged and counted by the
    // processors, which keep the link closed and drop their contents.
    if (interfaceProtocol_ == enumInterfaceProtocols::ExpertDefault)
        RxMsgProcessorType1(envelope);
    else
        RxMsgProcessorType2(envelope);
}

void Connection::connectionSentData(const QByteArray& bytes)
{
    // A send report always marks the link Nominal and Connected; failures come through
    // connectionState instead.
    updateStatus([&](StatusDescriptor& s) {
        s.AlertLevel = enumCMAlertLevel::Nominal;
        s.State = enumInfoMessages::Connected;
        s.EventID = enumInfoMessages::SentData;
        s.EventMsg = QStringLiteral("Sent Data");
        s.txByteCount = bytes.size();
        s.txData = bytes;
    });
    logBytes("connectionSentData()", "Sent", bytes);
}

void Connection::connectionReceivedData(const QByteArray& bytes)
{
    // The status update takes only statusMutex_, never rxMutex_, so observers run without the
    // buffer lock held.
    updateStatus([&](StatusDescriptor& s) {
        s.AlertLevel = enumCMAlertLevel::Nominal;
        s.State = enumInfoMessages::Connected;
        s.EventID = enumInfoMessages::ReceivedData;
        s.EventMsg = QStringLiteral("Received Data");
        s.rxByteCount = bytes.size();
        s.rxData = bytes;
    });

    // Observers hear of status changes outside the buffer lock.
    std::unique_lock rxLock(rxMutex_);
    bool appended = false;
    if (!bytes.isEmpty())
        appended = RxByteBuffer.bytes.append(
            std::span(reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())));
    rxLock.unlock();
    if (!appended) {
        updateStatus([](StatusDescriptor& s) {
            s.AlertLevel = enumCMAlertLevel::Alarm;
            s.EventID = enumInfoMessages::RxBufferFailure;
            s.EventMsg = QStringLiteral("Appending to RxByteBuffer failed");
        });
        log(enumLogLevel::debug, "connectionReceivedData()", "Appending to RxByteBuffer failed");
    }
    logBytes("connectionReceivedData()", "Received", bytes);

    // The stream is fetched before re-taking rxMutex_, so streamMutex_ is never taken inside the
    // buffer lock.
    const auto stream = responseMessageStream();
    rxLock.lock();
    if (interfaceProtocol_ == enumInterfaceProtocols::ExpertDefault) {
        // Extracts whole frames until none is left, each stamped with the clock's time at
        // extraction. Without a stream, frames are still cut out of the buffer and then dropped.
        while (auto frame = Type1_RxMessageExtraction{}.Extract(RxByteBuffer)) {
            auto envelope = std::make_shared<const RxMessageEnvelope>(std::move(*frame), clock->Now());
            if (stream)
                stream->yield(std::move(envelope));
        }
    } else {
        while (auto frame = Type2_RxMessageExtraction{}.Extract(RxByteBuffer)) {
            auto envelope = std::make_shared<const RxMessageEnvelope>(std::move(*frame), clock->Now());
            if (stream)
                stream->yield(std::move(envelope));
        }
    }
    // Whatever the extractors passed over goes, so noise cannot pin memory.
    RxByteBuffer.bytes.discardReadBytes();
}

bool Connection::receiveBacklogged() const
{
    // No stream means no backlog, so a transport keeps reading before the first Start.
    const auto stream = responseMessageStream();
    return stream && stream->backlogged();
}

void Connection::connectionState(enumCMAlertLevel level, enumInfoMessages kind, const QString& message)
{
    // Both State and EventID take the event kind, unlike the data callbacks, which keep State at
    // Connected.
    updateStatus([&](StatusDescriptor& s) {
        s.AlertLevel = level;
        s.State = kind;
        s.EventID = kind;
        s.EventMsg = message;
    });
    // The lambda builds the line only when DEBUG is written, keeping frequent state reports cheap.
    log(enumLogLevel::debug, "connectionState()", [&] {
        return "AlertLevel: " + std::string(caseName(level)) + ", State: " + std::string(caseName(kind))
            + ", EventID: " + std::string(caseName(kind)) + ", EventMsg: " + message.toStdString();
    });
}
