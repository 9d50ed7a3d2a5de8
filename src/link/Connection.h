#pragma once

// The live link to one amplifier.
//
// Responsibilities: one Connection per stored connection row that has been
// started at least once, identified by the row's ConnectionID. It owns both
// transports (the serial one and the TCP one; its interfaceType picks which
// is used, and it drives that one through Transport), the receive buffer,
// the request stream and the received-message stream, the six time stamps
// that drive polling, the link state, the hardware flags and the panel state
// the windows draw. Start opens the link and launches the received-message
// processor, the request consumer and the poll scheduler; Stop ends polling
// and then either queues the amplifier's Off command or closes the link.
//
// Threads: the object lives on the Qt main thread. Start, Stop, PowerCtrl,
// the request consumer, the reply processors and every observable setter run
// there. QueueRequest may be called from any thread. The transports call the
// CommunicationsDelegate side from the serial reader thread and from the
// main thread (the TCP transport has no thread of its own and reports only
// there); those callbacks touch only the status descriptor (under its lock),
// the receive buffer (one delivering thread at a time per transport) and the
// producer end of the received-message stream, which hands every frame to
// the main thread as a queued job.
//
// A serial device that goes away while the link is open (an adapter
// unplugged) is closed and opened again by its path every 2 s, on the tick
// source and the clock, until it opens or the link is stopped; the outage
// and the recovery are reported once each and nothing is sent meanwhile
// (ConnectionSerial.cpp).
//
// Lifetime: made by the registry on a connection's first start and kept
// until the program ends. The destructor closes both transports (joining
// the serial reader thread) before anything else goes, so no transport calls
// back into a connection that is being destroyed.

#include "codec/Protocol.h"
#include "codec/RxBuffer.h"
#include "codec/Type1_HWFlags.h"
#include "link/CommunicationsDelegate.h"
#include "link/HardwareStatusFlags.h"
#include "link/MessageEnvelope.h"
#include "link/MessageStream.h"
#include "link/RxMessageEnvelope.h"
#include "link/Serial.h"
#include "link/StateModel.h"
#include "link/StatusDescriptor.h"
#include "link/UIProperties.h"
#include "store/DBSchemaV1.h"
#include "support/Clock.h"
#include "support/Counter.h"
#include "support/ThreadSafeDate.h"

#include <QObject>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>

class FileLogger;
class PollScheduler;
class TickSource;
class TickSubscription;

class Connection : public QObject, public CommunicationsDelegate {
    Q_OBJECT

public:
    using RequestStream = MessageStream<MessageEnvelope>;
    using ResponseStream = MessageStream<RxEnvelopePtr>;

    Connection(qvstore::Uuid connectionID, enumInterfaceProtocols protocol, enumInterfaceType type,
               QObject* parent = nullptr);
    // For tests: a logger other than the shared one, and a clock for the
    // time stamps.
    Connection(qvstore::Uuid connectionID, enumInterfaceProtocols protocol, enumInterfaceType type, FileLogger& logger,
               std::shared_ptr<const Clock> clock = SystemClock::instance(), QObject* parent = nullptr);
    ~Connection() override; // NOLINT(bugprone-exception-escape): see its definition

    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Equal by ConnectionID; hashed by it too (std::hash below).
    bool operator==(const Connection& other) const { return ConnectionID == other.ConnectionID; }

    // Opens the link and launches the connection's tasks; true when the link
    // opened. Main thread.
    bool Start();
    // Ends polling, then queues Off or closes the link; false when the link
    // was already closed. Main thread.
    bool Stop();
    // Wakes (on) or sleeps the amplifier by the modem lines or the Modbus
    // gateway, as the stored row says; force acts as if every line or the
    // Modbus request were asked for. Main thread.
    void PowerCtrl(bool on, bool force);
    // Queues one request; true in every case (before the first Start or
    // after Stop the request is simply dropped). Any thread.
    bool QueueRequest(enumRequestPriority priority, enumRequestMessageType request);

    // CommunicationsDelegate: any thread.
    void connectionSentData(const QByteArray& bytes) override;
    void connectionReceivedData(const QByteArray& bytes) override;
    void connectionState(enumCMAlertLevel level, enumInfoMessages state, const QString& message) override;
    // True while kRxBacklogHigh received frames wait for the main thread,
    // until it has brought them down to kRxBacklogLow.
    bool receiveBacklogged() const override;

    // Why a link closes. The two differ only on a TCP link, in when the
    // Modbus gateway is told to sleep the amplifier: on Stop once the link
    // is closed, on the amplifier's Off reply as soon as the socket is.
    enum class CloseCause { Stop, OffReply };
    // Closes an open link (receiver, power off, transport, both streams,
    // InterfaceClosed); without a cause, the way Stop does. Main thread.
    void closeLink(CloseCause cause = CloseCause::Stop);
    // Finishes the request stream and then the received-message stream, if
    // there are any; both stay in their fields until the next Start.
    void finishStreams();

    // Reply processing, one received frame at a time on the main thread
    // (ConnectionRx.cpp).
    void RxMsgProcessorType1(const RxEnvelopePtr& envelope);
    void RxMsgProcessorType2(const RxEnvelopePtr& envelope);
    // Indicator colours and key enables from a flags byte (PanelDerivation).
    void SetUIControls(uint8_t flags, uint8_t extra);
    // Network half of PowerCtrl: the Modbus wake or sleep request
    // (ConnectionNetwork.cpp).
    void PowerCtrlNetwork(bool on, bool force);
    // Launches the poll scheduler of this run once the link is open; it ends
    // by itself at the first tick that sees stopTimedMessage (ConnectionPoll.cpp).
    void launchPollScheduler();
    void endPollScheduler();
    // Where the poll scheduler takes its ticks: the shared 100 ms Ticker
    // unless a test sets another source before Start (ConnectionPoll.cpp).
    void setTickSource(std::shared_ptr<TickSource> ticks);

    // Sees every received frame handed to the main thread, before the reply
    // processors (tests, diagnostics). Main thread.
    void setRxTap(std::function<void(const RxEnvelopePtr&)> tap) { rxTap_ = std::move(tap); }

    // --- fixed at creation
    const qvstore::Uuid ConnectionID;
    FileLogger& fileLogger;
    StateModel state;
    Serial serial;
    std::unique_ptr<NetworkTransport> network;
    // The one of the two that the interface type names.
    Transport& transport();

    // --- observable fields
    enumInterfaceProtocols interfaceProtocol() const { return interfaceProtocol_; }
    void setInterfaceProtocol(enumInterfaceProtocols value);
    enumInterfaceType interfaceType() const { return interfaceType_; }
    void setInterfaceType(enumInterfaceType value);
    bool connectionActive() const { return connectionActive_; }
    void setConnectionActive(bool value);
    uint64_t ConnectAttempts() const { return connectAttempts_; }
    void setConnectAttempts(uint64_t value);
    bool stopTimedMessage() const { return stopTimedMessage_; }
    void setStopTimedMessage(bool value);
    bool keepInterfaceOpen() const { return keepInterfaceOpen_; }
    void setKeepInterfaceOpen(bool value);
    // The stored row; a new, unstored row until the manager sets the real
    // one. Assigning the same row again notifies nobody.
    const std::shared_ptr<DBSchemaV1::DBModelConnection>& dbConnection() const { return dbConnection_; }
    void setDbConnection(std::shared_ptr<DBSchemaV1::DBModelConnection> row);
    // A copy of the latest transport event.
    StatusDescriptor status() const;

    // --- time stamps (each under its own lock)
    ThreadSafeDate timeOfLastRequest;
    ThreadSafeDate timeOfLastResponse;
    ThreadSafeDate timeOfGetStatusRequest;
    ThreadSafeDate timeOfGetStatusResponse;
    ThreadSafeDate timeOfGetLCDRequest;
    ThreadSafeDate timeOfGetLCDResponse;
    const std::shared_ptr<const Clock> clock;

    // --- receive side, touched by the delivering transport thread
    RxBuffer RxByteBuffer;

    // --- reply decoding state and panel state (main thread)
    Type1_HWFlags T1flags;
    const std::shared_ptr<HWStatusFlags> flags;
    Counter CatKeyCounter{0, 0, 2};
    UIProperties UIP;

    // --- streams: made by each successful Start, finished by the close
    std::shared_ptr<RequestStream> requestMessageStream() const;
    std::shared_ptr<ResponseStream> responseMessageStream() const;

    // A peer that sends frames faster than the main thread handles them is
    // held back (the TCP transport stops reading) while this many wait.
    static constexpr std::size_t kRxBacklogHigh = 256;
    static constexpr std::size_t kRxBacklogLow = 64;

    // How long Stop waits for the Off reply before closing the link itself.
    static constexpr std::chrono::milliseconds kOffReplyGuard{2000};

    // How often a serial device that went away is opened again.
    static constexpr std::chrono::milliseconds kSerialReopenInterval{2000};
    // True while the serial device has gone away and is being opened again.
    bool serialDeviceGone() const { return serialGone_; }

signals:
    void interfaceProtocolChanged();
    void interfaceTypeChanged();
    void connectionActiveChanged();
    void ConnectAttemptsChanged();
    void stopTimedMessageChanged();
    void keepInterfaceOpenChanged();
    void dbConnectionChanged();
    void statusChanged();
    void requestMessageStreamChanged();
    void responseMessageStreamChanged();

private:
    void log(enumLogLevel level, std::string_view function, const std::string& message) const;
    // For lines on every frame or tick: the text is built only when the
    // line will be written.
    template <std::invocable Text>
    void log(enumLogLevel level, std::string_view function, Text&& text) const
    {
        if (logs(level))
            log(level, function, std::string(text()));
    }
    bool logs(enumLogLevel level) const;
    // "<verb> <n> Bytes: <dump>" at DEBUG; a read longer than one line's
    // share is logged in parts ("<verb> <n> Bytes, part i of k: ...").
    void logBytes(std::string_view function, std::string_view verb, const QByteArray& bytes) const;
    std::string idText() const;
    static QByteArray toBytes(std::span<const uint8_t> bytes);
    bool openSerial();
    bool openNetwork();
    void launchRequestConsumer();
    struct RequestConsumer;
    void consumeRequest(RequestConsumer& consumer, MessageEnvelope& envelope);
    void processRxEnvelope(RxEnvelopePtr& envelope);
    void PowerCtrlSerial(bool on, bool force);
    void updateStatus(const std::function<void(StatusDescriptor&)>& change);
    // Reply processing helpers (ConnectionRx.cpp).
    void finishReply();
    void markConnected();
    bool linkClosed() const;
    // A serial device that went away (ConnectionSerial.cpp).
    void serialLost();
    void serialReopenTick();
    bool reopenSerial();
    void endSerialReopen();

    // Read by the delivering transport thread.
    std::atomic<enumInterfaceProtocols> interfaceProtocol_;
    enumInterfaceType interfaceType_;
    bool connectionActive_ = false;
    uint64_t connectAttempts_ = 0;
    bool stopTimedMessage_ = false;
    bool keepInterfaceOpen_ = false;
    std::shared_ptr<DBSchemaV1::DBModelConnection> dbConnection_;

    mutable std::mutex statusMutex_;
    StatusDescriptor status_;

    // Read by the delivering transport thread, swapped on the main thread.
    mutable std::mutex streamMutex_;
    std::shared_ptr<RequestStream> requestStream_;
    std::shared_ptr<ResponseStream> responseStream_;

    std::function<void(const RxEnvelopePtr&)> rxTap_;

    // Serialises deliveries into the receive buffer.
    std::mutex rxMutex_;

    // Counts runs, so an Off-reply guard armed in one run never closes a
    // later one.
    uint64_t run_ = 0;

    // Set when Stop queued the Off command, cleared by Start: a Type 2
    // amplifier answers it with a plain acknowledgement, which then closes
    // the link.
    bool offAwaited_ = false;

    // The poll task of the current run and its tick source (ConnectionPoll.cpp).
    std::shared_ptr<TickSource> tickSource_;
    std::shared_ptr<PollScheduler> pollScheduler_;

    // The serial device went away and is being opened again: when it was
    // last tried, the last failure reported, and the ticks that drive it.
    bool serialGone_ = false;
    TimePoint lastReopenAttempt_{};
    std::string lastReopenFailure_;
    std::unique_ptr<TickSubscription> reopenTicks_;
};

template <>
struct std::hash<Connection> {
    std::size_t operator()(const Connection& c) const noexcept { return std::hash<qvstore::Uuid>{}(c.ConnectionID); }
};
