#include "link/Network.h"

#include "support/FileLogger.h"
#include "support/IPUtils.h"

#include <QMetaObject>
#include <QObject>
#include <QTcpSocket>
#include <QTimer>

#include <atomic>
#include <optional>
#include <utility>

#include <sys/socket.h>

namespace {
std::atomic<int64_t> nextNetworkId{0};
}

// Owns the socket and the retry timer, on the thread that made the
// transport. A socket that Open replaces or Close cancels is cut off from
// its signals at once, so it reports nothing more; `generation` does the
// same for a connection attempt that Open queued and a later Open or Close
// overtook.
struct Network::Impl : QObject {
    explicit Impl(FileLogger& logger) : fileLogger(logger), retry(new QTimer(this))
    {
        retry->setSingleShot(true);
        retry->setInterval(Network::kRetryInterval);
        connect(retry, &QTimer::timeout, this, &Impl::reconnect);
    }

    ~Impl() override { teardown(); }

    FileLogger& fileLogger;
    CommunicationsDelegate* delegate = nullptr;

    QString endpointAddress = QStringLiteral("127.0.0.1");
    uint16_t endpointPort = 0;
    enumNetworkProtocol ipProtocol = enumNetworkProtocol::TCP;

    bool haveConnection = false;
    bool hasConnectionObject = false;
    uint64_t generation = 0;

    QTimer* retry;
    QTcpSocket* socket = nullptr;
    QString address;
    uint16_t port = 0;
    bool connected = false;
    // The adapter went away after the connection was up; retrying. Nothing
    // is sent or reported meanwhile.
    bool outage = false;
    bool preparingReported = false;
    std::optional<std::pair<enumCMAlertLevel, QString>> lastWaiting;

    void start(uint64_t forGeneration)
    {
        // A later Open or Close has taken over since this was queued.
        if (forGeneration != generation)
            return;
        report(enumCMAlertLevel::Nominal, enumInfoMessages::Setup, QStringLiteral("Setup"));
        connectSocket();
    }

    void send(const QByteArray& bytes)
    {
        if (!socket || socket->state() != QAbstractSocket::ConnectedState) {
            report(enumCMAlertLevel::Critical, enumInfoMessages::SentData, QStringLiteral("Socket is not connected"));
            return;
        }
        // While Qt holds nothing back for this socket the bytes go straight
        // to the kernel: Qt's own write would switch the socket's write
        // notifier on and off around every request, two extra wake-ups of
        // the event loop each. What the kernel does not take at once (or a
        // failure, which Qt then meets and reports itself) goes through Qt's
        // buffer, and so does everything after it until that has left.
        qint64 sent = 0;
        if (socket->bytesToWrite() == 0) {
            const ssize_t n = ::send(static_cast<int>(socket->socketDescriptor()), bytes.constData(),
                                     static_cast<std::size_t>(bytes.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
            sent = n > 0 ? n : 0;
        }
        if (sent < bytes.size()) {
            const qint64 rest = bytes.size() - sent;
            if (socket->write(bytes.constData() + sent, rest) != rest) {
                report(enumCMAlertLevel::Critical, enumInfoMessages::SentData, socket->errorString());
                return;
            }
            // Hands the bytes to the kernel now rather than on the next turn
            // of the event loop; what it cannot take yet leaves when it can.
            socket->flush();
        }
        withDelegate(std::nullopt, [&](CommunicationsDelegate& d) { d.connectionSentData(bytes); });
    }

    void teardown()
    {
        retry->stop();
        dropSocket();
        connected = false;
        outage = false;
        preparingReported = false;
        lastWaiting.reset();
    }

    // Hands on what has arrived, one chunk at a time, until the connection
    // says it has enough frames waiting; resumeReceiving calls it again.
    // `all` hands on everything regardless, for a socket about to go.
    void drain(bool all = false)
    {
        while (socket && socket->bytesAvailable() > 0) {
            if (!all && backlogged())
                return;
            const QByteArray chunk = socket->read(Network::kMaxReceive);
            if (chunk.isEmpty())
                break;
            withDelegate(std::nullopt, [&](CommunicationsDelegate& d) { d.connectionReceivedData(chunk); });
        }
    }

private:
    bool backlogged() const { return delegate != nullptr && delegate->receiveBacklogged(); }

    void connectSocket()
    {
        socket = new QTcpSocket(this);
        // Qt reads no further than this while the connection is backlogged,
        // so the kernel's buffer fills and TCP holds the adapter back.
        socket->setReadBufferSize(Network::kMaxReceive);
        connect(socket, &QAbstractSocket::stateChanged, this, [this](QAbstractSocket::SocketState state) {
            if ((state == QAbstractSocket::HostLookupState || state == QAbstractSocket::ConnectingState)
                && !preparingReported) {
                preparingReported = true;
                report(enumCMAlertLevel::Nominal, enumInfoMessages::Preparing, QStringLiteral("Preparing"));
            }
        });
        connect(socket, &QAbstractSocket::connected, this, &Impl::onConnected);
        connect(socket, &QIODevice::readyRead, this, [this] { drain(); });
        connect(socket, &QAbstractSocket::errorOccurred, this, &Impl::onError);
        socket->connectToHost(address, port);
    }

    void dropSocket()
    {
        if (!socket)
            return;
        socket->disconnect(this);
        socket->abort();
        // Not deleted here: this may run inside one of its own signals.
        socket->deleteLater();
        socket = nullptr;
    }

    void onConnected()
    {
        connected = true;
        outage = false;
        lastWaiting.reset();
        withDelegate(true, [](CommunicationsDelegate& d) {
            d.connectionState(enumCMAlertLevel::Nominal, enumInfoMessages::Connected, QStringLiteral("Connected"));
        });
        drain();
    }

    void onError(QAbstractSocket::SocketError error)
    {
        if (!socket)
            return;
        const QString text = socket->errorString();
        if (!connected) {
            // Not reached yet: report why, then try again in a while. A
            // repeat of the same reason is not reported again, and during an
            // outage nothing is: the outage itself was reported.
            const bool refused = error == QAbstractSocket::ConnectionRefusedError;
            const enumCMAlertLevel level = refused ? enumCMAlertLevel::Alarm : enumCMAlertLevel::Warning;
            const std::optional<bool> have = refused ? std::optional<bool>(false) : std::nullopt;
            if (!outage && (!lastWaiting || lastWaiting->first != level || lastWaiting->second != text)) {
                lastWaiting = std::make_pair(level, text);
                withDelegate(have, [&](CommunicationsDelegate& d) {
                    d.connectionState(level, enumInfoMessages::Waiting, text);
                });
            } else if (refused) {
                haveConnection = false;
            }
            retry->start();
            return;
        }
        // The adapter ended the stream (a reboot, a dropped radio link) or
        // the connection broke: hand on what arrived, report the outage once
        // and connect again on the retry interval until it answers or the
        // link is closed.
        drain(true);
        connected = false;
        outage = true;
        dropSocket();
        const bool closedByPeer = error == QAbstractSocket::RemoteHostClosedError;
        withDelegate(false, [&](CommunicationsDelegate& d) {
            if (closedByPeer)
                d.connectionState(enumCMAlertLevel::Warning, enumInfoMessages::Cancelled, text);
            else
                d.connectionState(enumCMAlertLevel::Critical, enumInfoMessages::Failed, text);
        });
        retry->start();
    }

    void reconnect()
    {
        if (!socket)
            connectSocket();
        else if (socket->state() == QAbstractSocket::UnconnectedState)
            socket->connectToHost(address, port);
    }

    void report(enumCMAlertLevel level, enumInfoMessages state, const QString& text)
    {
        withDelegate(std::nullopt, [&](CommunicationsDelegate& d) { d.connectionState(level, state, text); });
    }

    // Updates HaveConnection, then reports to the delegate, if any.
    template <typename Call>
    void withDelegate(std::optional<bool> have, Call&& call)
    {
        if (have)
            haveConnection = *have;
        if (delegate)
            call(*delegate);
    }
};

Network::Network() : Network(FileLogger::shared()) { }

Network::Network(FileLogger& logger) : id_(nextNetworkId.fetch_add(1)), d_(std::make_unique<Impl>(logger))
{
    d_->setObjectName(queueLabel());
}

Network::~Network() = default;

void Network::setDelegate(CommunicationsDelegate* delegate)
{
    d_->delegate = delegate;
}

bool Network::Open(const QString& address, uint16_t port, enumNetworkProtocol protocol)
{
    d_->endpointAddress = address;
    d_->endpointPort = port;
    d_->ipProtocol = protocol;
    // Port 0 names no TCP endpoint one could connect to.
    const bool valid = IPUtils().validateNetEndpoint(address.toStdString()).isValid && port != 0;
    if (valid) {
        // The earlier socket goes at once and says nothing more.
        d_->teardown();
        const uint64_t generation = ++d_->generation;
        d_->haveConnection = false;
        d_->hasConnectionObject = true;
        d_->address = address;
        d_->port = port;
        // Connecting, and every report, begins on the next turn of the event
        // loop, after Open and its caller have finished.
        Impl* impl = d_.get();
        QMetaObject::invokeMethod(
            impl, [impl, generation] { impl->start(generation); }, Qt::QueuedConnection);
    }
    d_->fileLogger.Log(enumLogLevel::debug, "Network", "Open()",
                       "Endpoint Address=" + address.toStdString() + ", TCPPort=" + std::to_string(port)
                           + ", Success=" + (valid ? "true" : "false"));
    return valid;
}

bool Network::Close()
{
    if (!d_->hasConnectionObject)
        return false;
    ++d_->generation;
    d_->teardown();
    if (d_->delegate)
        d_->delegate->connectionState(enumCMAlertLevel::Nominal, enumInfoMessages::Closed, QStringLiteral("Closed"));
    d_->haveConnection = false;
    return true;
}

bool Network::Send(const QByteArray& bytes)
{
    if (!d_->hasConnectionObject || d_->outage)
        return false;
    d_->send(bytes);
    return true;
}

void Network::resumeReceiving()
{
    // On the next turn, not inside the receiver's own step that called it.
    Impl* impl = d_.get();
    QMetaObject::invokeMethod(
        impl, [impl] { impl->drain(); }, Qt::QueuedConnection);
}

bool Network::HaveConnection() const
{
    return d_->haveConnection;
}

QString Network::EndpointAddress() const
{
    return d_->endpointAddress;
}

uint16_t Network::EndpointPort() const
{
    return d_->endpointPort;
}

enumNetworkProtocol Network::IPProtocol() const
{
    return d_->ipProtocol;
}

bool Network::hasConnectionObject() const
{
    return d_->hasConnectionObject;
}

QString Network::queueLabel() const
{
    return QStringLiteral("NetworkComms-%1").arg(id_);
}
