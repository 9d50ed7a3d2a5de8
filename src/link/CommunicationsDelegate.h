#pragma once

// What passes between a transport and the connection that owns it.
//
// A connection owns one serial transport (Serial) and one TCP transport
// (Network) and drives the one its interface type names through Transport.
// Each transport reports to its connection through CommunicationsDelegate:
//   - connectionSentData      the bytes just written (or tried),
//   - connectionReceivedData  the bytes just read,
//   - connectionState         every other link event, with a severity.
//
// Threads: a transport calls its delegate from whichever thread the event
// happens on (the serial reader thread, or the main thread for a serial
// write, the serial receiver start and everything the TCP transport
// reports), so a delegate must accept calls from several threads at once.
// The callbacks return nothing and a transport carries on whatever the
// delegate does.
//
// Lifetime: the connection creates its transports, installs itself as their
// delegate and closes them (joining their threads) before it goes away, so a
// transport never calls a delegate that is gone. A transport without a
// delegate drops its reports and carries on.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Severity of a link event; the raw value is the case's text.
enum class enumCMAlertLevel { Nominal, Warning, Alarm, Critical };

// Kind of a link event; raw values are texts (SentData is "Sent Data",
// ReceivedData is "Received Data").
enum class enumInfoMessages {
    Setup,
    Waiting,
    Preparing,
    Connected,
    Failed,
    Cancelled,
    Open,
    Closed,
    SentData,
    ReceivedData,
    RxBufferFailure,
};

std::string_view caseName(enumCMAlertLevel value);
std::string_view rawValue(enumCMAlertLevel value);
std::optional<enumCMAlertLevel> alertLevelFromRaw(std::string_view text);

std::string_view caseName(enumInfoMessages value);
std::string_view rawValue(enumInfoMessages value);
std::optional<enumInfoMessages> infoMessageFromRaw(std::string_view text);

// The transport protocol a network link is opened with; only TCP is used.
enum class enumNetworkProtocol : int { TCP = 1, UDP = 2 };
std::string_view caseName(enumNetworkProtocol value);
std::optional<enumNetworkProtocol> networkProtocolFromRaw(int value);

// Bytes as log lines and the debug panel show them: two lower-case hex
// digits and a blank per byte, so a non-empty dump ends with a blank.
std::string hexDump(const QByteArray& bytes);
// The dump of `count` bytes from `from` (clipped to the bytes there are).
std::string hexDump(const QByteArray& bytes, qsizetype from, qsizetype count);

// A log line dumps at most this many bytes; a longer read is logged in
// parts, so one large read never makes one enormous line.
inline constexpr qsizetype kHexDumpBytesPerLine = 1024;

class CommunicationsDelegate {
public:
    virtual ~CommunicationsDelegate() = default;

    virtual void connectionSentData(const QByteArray& bytes) = 0;
    virtual void connectionReceivedData(const QByteArray& bytes) = 0;
    // True while the receiver has more received frames waiting than it wants
    // queued; a transport that can hold its peer back stops reading then.
    // Any thread.
    virtual bool receiveBacklogged() const { return false; }
    virtual void connectionState(enumCMAlertLevel level, enumInfoMessages state, const QString& message) = 0;
};

// What a connection asks of the transport its interface type names, the
// same way for both (Serial in link/Serial.h, and NetworkTransport below).
// Opening is each transport's own: a serial device is opened by its path and
// then given its line settings, a TCP adapter by its endpoint and port.
// Everything here is called on the main thread unless it says otherwise.
//
// Receiving pauses by itself: before each read the transport asks its
// delegate's receiveBacklogged and, while that is true, reads nothing more
// until resumeReceiving.
class Transport {
public:
    virtual ~Transport() = default;

    // The connection installs itself once, right after making the transport.
    virtual void setDelegate(CommunicationsDelegate* delegate) = 0;

    // Ends the link; false when there was nothing to end.
    virtual bool Close() = 0;

    // Sends one request frame; true when it counts as sent. What was sent,
    // or the failure, reaches the delegate before this returns.
    virtual bool Send(const QByteArray& bytes) = 0;

    // Stops delivering received bytes ahead of Close, so that nothing more
    // arrives while the link is being taken down.
    virtual void stopReceiving() { }

    // Reading paused while the delegate was backlogged: go on. Any thread.
    virtual void resumeReceiving() { }
};

// The TCP transport (class Network in link/Network.h, made with no
// arguments). It has no thread of its own: its reports reach the delegate
// on the main thread, from the event loop, except Close's "Closed" and a
// Send's outcome, which come straight from the call. Reading ends with
// Close, so stopReceiving has nothing to do.
class NetworkTransport : public Transport {
public:
    // Stores the endpoint, checks it and starts connecting; true when a
    // connection attempt is under way (not yet established).
    virtual bool Open(const QString& address, uint16_t port, enumNetworkProtocol protocol) = 0;

    // Cancels the current connection object and reports Nominal/Closed;
    // false when there was none.
    bool Close() override = 0;

    // Sends on the current connection object. False (nothing sent) when the
    // transport has no connection object or its adapter is away after an
    // established connection ended.
    bool Send(const QByteArray& bytes) override = 0;
};
