#pragma once

// The TCP transport of a connection: one TCP connection to a
// network-to-serial adapter that passes bytes through to the amplifier.
//
// Responsibilities: checks and stores the adapter endpoint, connects, keeps
// retrying every 2 s while the adapter cannot be reached (a Linux socket
// does not retry by itself) and, the same way, after an established
// connection ends (an adapter reboot, a dropped radio link): that outage is
// reported once, as is the recovery ("Connected"), and nothing is sent in
// between. Close ends the retries. Receives in chunks of at most 65536 bytes and
// hands them on as they come, reports every state change and the outcome of
// every send to the delegate. While the delegate says it is backlogged,
// reading stops (TCP flow control then holds the adapter back; nothing
// received is dropped) until resumeReceiving.
//
// Threads: none of its own. The transport lives on the thread that made it
// (the main thread) and is used only there; its socket is non-blocking and
// runs on that thread's event loop, so a TCP link costs no thread and a
// request no hand-over between threads. Open, Close and Send are called
// there; every report reaches the delegate there, one at a time, from the
// event loop, except the two that come straight from a call: Close's
// "Closed", and a Send's outcome (the bytes, or the failure), reported
// before Send returns. Open itself reports nothing: connecting begins on the
// next turn of the event loop. Once Close (or a later Open) has returned,
// the earlier socket reports nothing more, not even its cancellation.
//
// Lifetime: owned by its connection. The destructor drops the socket, so
// the delegate is never called after it.

#include "link/CommunicationsDelegate.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <memory>

class FileLogger;

class Network final : public NetworkTransport {
public:
    Network();
    explicit Network(FileLogger& logger);
    ~Network() override;

    Network(const Network&) = delete;
    Network& operator=(const Network&) = delete;

    void setDelegate(CommunicationsDelegate* delegate) override;

    // Stores the endpoint first, then checks it: an address that is no IP
    // literal and no host name of two or more labels, or port 0, gives false
    // and leaves any earlier socket alone. Otherwise a new socket replaces
    // the earlier one and true is returned before it has connected.
    bool Open(const QString& address, uint16_t port, enumNetworkProtocol protocol) override;

    // False when Open never made a socket. Otherwise cancels it without a
    // "Cancelled" report, reports Nominal/Closed and returns true. The
    // cancelled socket counts as the connection object until the next Open.
    bool Close() override;

    // False when there is no connection object, or while the adapter is away
    // after an established connection ended (nothing is sent or reported
    // then). Otherwise the bytes are written if the socket is connected, and
    // the outcome is reported before returning: connectionSentData, or
    // Critical/SentData.
    bool Send(const QByteArray& bytes) override;

    // Reads again, on the next turn of the event loop, after the delegate
    // said it was backlogged.
    void resumeReceiving() override;

    bool HaveConnection() const;
    QString EndpointAddress() const;
    uint16_t EndpointPort() const;
    enumNetworkProtocol IPProtocol() const;
    bool hasConnectionObject() const;

    // Number of this transport, counting every transport made since start.
    int64_t id() const { return id_; }
    // Label of the transport's event queue: "NetworkComms-" + id.
    QString queueLabel() const;

    static constexpr std::chrono::milliseconds kRetryInterval{2000};
    static constexpr qint64 kMaxReceive = 65536;

private:
    struct Impl;

    const int64_t id_;
    std::unique_ptr<Impl> d_;
};
