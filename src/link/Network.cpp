#include "link/Network.h"

#include "support/FileLogger.h"
#include "support/IPUtils.h"

#include <QMetaObject>
#include <QObject>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <mutex>
#include <optional>
#include <utility>

namespace {
std::atomic<int64_t> nextNetworkId{0};
}

struct Network::Impl {
    explicit Impl(FileLogger& logger)
        : fileLogger(logger)
    {
    }

    FileLogger& fileLogger;
    std::atomic<CommunicationsDelegate*> delegate{nullptr};

    mutable std::mutex fieldsMutex;
    QString endpointAddress = QStringLiteral("127.0.0.1");
    uint16_t endpointPort = 0;
    enumNetworkProtocol ipProtocol = enumNetworkProtocol::TCP;

    std::atomic_bool haveConnection{false};
    std::atomic_bool hasConnectionObject{false};
    // Set while the adapter is away after an established connection broke.
    std::atomic_bool down{false};

    // Every report checks, under this lock, that the socket it comes from
    // is still the current one; Open, Close and the destructor move to a new
    // generation under the same lock, so no stale report can slip in after
    // they return.
    std::mutex reportMutex;
    uint64_t generation = 0;

    QThread thread;
    class NetworkWorker* worker = nullptr;
};

// Lives on the transport's worker thread and owns the socket there.
class NetworkWorker : public QObject {
public:
    explicit NetworkWorker(Network::Impl& d)
        : d_(d)
        , retry_(new QTimer(this))
    {
        retry_->setSingleShot(true);
        retry_->setInterval(Network::kRetryInterval);
        connect(retry_, &QTimer::timeout, this, &NetworkWorker::reconnect);
    }

    ~NetworkWorker() override { teardown(); }

    void start(uint64_t generation, const QString& address, uint16_t port)
    {
        teardown();
        generation_ = generation;
        address_ = address;
        port_ = port;
        if (!report(enumCMAlertLevel::Nominal, enumInfoMessages::Setup, QStringLiteral("Setup")))
            return; // already superseded by a later Open or Close
        connectSocket();
    }

    void send(uint64_t generation, const QByteArray& bytes)
    {
        // While the adapter is away nothing is sent and nothing reported:
        // the outage was reported once and the retries are under way.
        if (outage_ && generation_ == generation)
            return;
        if (!socket_ || generation_ != generation || socket_->state() != QAbstractSocket::ConnectedState) {
            reportFor(generation, enumCMAlertLevel::Critical, enumInfoMessages::SentData,
                      QStringLiteral("Socket is not connected"));
            return;
        }
        const qint64 written = socket_->write(bytes);
        if (written != bytes.size()) {
            report(enumCMAlertLevel::Critical, enumInfoMessages::SentData, socket_->errorString());
            return;
        }
        withDelegate(generation_, std::nullopt,
                     [&](CommunicationsDelegate& delegate) { delegate.connectionSentData(bytes); });
    }

    void teardown()
    {
        retry_->stop();
        dropSocket();
        connected_ = false;
        outage_ = false;
        d_.down = false;
        preparingReported_ = false;
        lastWaiting_.reset();
    }

private:
    void connectSocket()
    {
        socket_ = new QTcpSocket(this);
        // Qt reads no further than this while the connection is backlogged,
        // so the kernel's buffer fills and TCP holds the adapter back.
        socket_->setReadBufferSize(Network::kMaxReceive);
        connect(socket_, &QAbstractSocket::stateChanged, this, [this](QAbstractSocket::SocketState state) {
            if ((state == QAbstractSocket::HostLookupState || state == QAbstractSocket::ConnectingState)
                && !preparingReported_) {
                preparingReported_ = true;
                report(enumCMAlertLevel::Nominal, enumInfoMessages::Preparing, QStringLiteral("Preparing"));
            }
        });
        connect(socket_, &QAbstractSocket::connected, this, &NetworkWorker::onConnected);
        connect(socket_, &QIODevice::readyRead, this, [this] { drain(); });
        connect(socket_, &QAbstractSocket::errorOccurred, this, &NetworkWorker::onError);
        socket_->connectToHost(address_, port_);
    }

    void dropSocket()
    {
        if (!socket_)
            return;
        socket_->disconnect(this);
        socket_->abort();
        socket_->deleteLater();
        socket_ = nullptr;
    }

    void onConnected()
    {
        connected_ = true;
        outage_ = false;
        d_.down = false;
        lastWaiting_.reset();
        withDelegate(generation_, true, [](CommunicationsDelegate& delegate) {
            delegate.connectionState(enumCMAlertLevel::Nominal, enumInfoMessages::Connected,
                                     QStringLiteral("Connected"));
        });
        drain();
    }

public:
    // Hands on what has arrived, one chunk at a time, until the connection
    // says it has enough frames waiting; resumeReceiving calls it again.
    // `all` hands on everything regardless, for a socket about to go.
    void drain(bool all = false)
    {
        while (socket_ && socket_->bytesAvailable() > 0) {
            if (!all && backlogged())
                return;
            const QByteArray chunk = socket_->read(Network::kMaxReceive);
            if (chunk.isEmpty())
                break;
            withDelegate(generation_, std::nullopt,
                         [&](CommunicationsDelegate& delegate) { delegate.connectionReceivedData(chunk); });
        }
    }

    bool backlogged() const
    {
        const CommunicationsDelegate* delegate = d_.delegate.load();
        return delegate != nullptr && delegate->receiveBacklogged();
    }

private:

    void onError(QAbstractSocket::SocketError error)
    {
        if (!socket_)
            return;
        const QString text = socket_->errorString();
        if (!connected_) {
            // Not reached yet: report why, then try again in a while. A
            // repeat of the same reason is not reported again, and during an
            // outage nothing is: the outage itself was reported.
            const bool refused = error == QAbstractSocket::ConnectionRefusedError;
            const enumCMAlertLevel level = refused ? enumCMAlertLevel::Alarm : enumCMAlertLevel::Warning;
            const std::optional<bool> have = refused ? std::optional<bool>(false) : std::nullopt;
            if (!outage_ && (!lastWaiting_ || lastWaiting_->first != level || lastWaiting_->second != text)) {
                lastWaiting_ = std::make_pair(level, text);
                withDelegate(generation_, have, [&](CommunicationsDelegate& delegate) {
                    delegate.connectionState(level, enumInfoMessages::Waiting, text);
                });
            } else if (refused) {
                d_.haveConnection = false;
            }
            retry_->start();
            return;
        }
        // The adapter ended the stream (a reboot, a dropped radio link) or
        // the connection broke: hand on what arrived, report the outage once
        // and connect again on the retry interval until it answers or the
        // link is closed.
        drain(true);
        connected_ = false;
        outage_ = true;
        dropSocket();
        const bool closedByPeer = error == QAbstractSocket::RemoteHostClosedError;
        withDelegate(generation_, false, [&](CommunicationsDelegate& delegate) {
            d_.down = true;
            if (closedByPeer)
                delegate.connectionState(enumCMAlertLevel::Warning, enumInfoMessages::Cancelled, text);
            else
                delegate.connectionState(enumCMAlertLevel::Critical, enumInfoMessages::Failed, text);
        });
        retry_->start();
    }

    void reconnect()
    {
        if (!socket_)
            connectSocket();
        else if (socket_->state() == QAbstractSocket::UnconnectedState)
            socket_->connectToHost(address_, port_);
    }

    bool report(enumCMAlertLevel level, enumInfoMessages state, const QString& text)
    {
        return reportFor(generation_, level, state, text);
    }

    bool reportFor(uint64_t generation, enumCMAlertLevel level, enumInfoMessages state, const QString& text)
    {
        return withDelegate(generation, std::nullopt, [&](CommunicationsDelegate& delegate) {
            delegate.connectionState(level, state, text);
        });
    }

    // Runs `call` (and the HaveConnection update) only while `generation`
    // is the transport's current one; false when it is not.
    template <typename Call>
    bool withDelegate(uint64_t generation, std::optional<bool> haveConnection, Call&& call)
    {
        std::lock_guard lock(d_.reportMutex);
        if (generation != d_.generation)
            return false;
        if (haveConnection)
            d_.haveConnection = *haveConnection;
        if (CommunicationsDelegate* delegate = d_.delegate.load())
            call(*delegate);
        return true;
    }

    Network::Impl& d_;
    QTimer* retry_;
    QTcpSocket* socket_ = nullptr;
    uint64_t generation_ = 0;
    QString address_;
    uint16_t port_ = 0;
    bool connected_ = false;
    // The adapter went away after the connection was up; retrying.
    bool outage_ = false;
    bool preparingReported_ = false;
    std::optional<std::pair<enumCMAlertLevel, QString>> lastWaiting_;
};

Network::Network()
    : Network(FileLogger::shared())
{
}

Network::Network(FileLogger& logger)
    : id_(nextNetworkId.fetch_add(1))
    , d_(std::make_unique<Impl>(logger))
{
    // The worker thread starts with the first Open: a connection owns a TCP
    // transport whatever its interface, and most never open it.
    d_->thread.setObjectName(queueLabel());
    d_->worker = new NetworkWorker(*d_);
    d_->worker->moveToThread(&d_->thread);
}

Network::~Network()
{
    {
        std::lock_guard lock(d_->reportMutex);
        ++d_->generation;
    }
    NetworkWorker* worker = d_->worker;
    if (!d_->thread.isRunning()) {
        // Never opened: the worker has handled nothing and holds no socket.
        delete worker;
        return;
    }
    QMetaObject::invokeMethod(worker, [worker] { delete worker; }, Qt::BlockingQueuedConnection);
    d_->thread.quit();
    d_->thread.wait();
}

void Network::setDelegate(CommunicationsDelegate* delegate)
{
    d_->delegate.store(delegate);
}

bool Network::Open(const QString& address, uint16_t port, enumNetworkProtocol protocol)
{
    {
        std::lock_guard lock(d_->fieldsMutex);
        d_->endpointAddress = address;
        d_->endpointPort = port;
        d_->ipProtocol = protocol;
    }
    // Port 0 names no TCP endpoint one could connect to.
    const bool valid = IPUtils().validateNetEndpoint(address.toStdString()).isValid && port != 0;
    if (valid) {
        uint64_t generation = 0;
        {
            std::lock_guard lock(d_->reportMutex);
            generation = ++d_->generation;
            d_->haveConnection = false;
            d_->down = false;
        }
        d_->hasConnectionObject = true;
        if (!d_->thread.isRunning())
            d_->thread.start();
        NetworkWorker* worker = d_->worker;
        QMetaObject::invokeMethod(
            worker, [worker, generation, address, port] { worker->start(generation, address, port); },
            Qt::QueuedConnection);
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
    {
        std::lock_guard lock(d_->reportMutex);
        ++d_->generation;
        d_->down = false;
    }
    NetworkWorker* worker = d_->worker;
    QMetaObject::invokeMethod(worker, [worker] { worker->teardown(); }, Qt::QueuedConnection);
    if (CommunicationsDelegate* delegate = d_->delegate.load())
        delegate->connectionState(enumCMAlertLevel::Nominal, enumInfoMessages::Closed, QStringLiteral("Closed"));
    d_->haveConnection = false;
    return true;
}

bool Network::Send(const QByteArray& bytes)
{
    if (!d_->hasConnectionObject || d_->down)
        return false;
    uint64_t generation = 0;
    {
        std::lock_guard lock(d_->reportMutex);
        generation = d_->generation;
    }
    NetworkWorker* worker = d_->worker;
    QMetaObject::invokeMethod(
        worker, [worker, generation, bytes] { worker->send(generation, bytes); }, Qt::QueuedConnection);
    return true;
}

void Network::resumeReceiving()
{
    NetworkWorker* worker = d_->worker;
    QMetaObject::invokeMethod(worker, [worker] { worker->drain(); }, Qt::QueuedConnection);
}

bool Network::HaveConnection() const
{
    return d_->haveConnection;
}

QString Network::EndpointAddress() const
{
    std::lock_guard lock(d_->fieldsMutex);
    return d_->endpointAddress;
}

uint16_t Network::EndpointPort() const
{
    std::lock_guard lock(d_->fieldsMutex);
    return d_->endpointPort;
}

enumNetworkProtocol Network::IPProtocol() const
{
    std::lock_guard lock(d_->fieldsMutex);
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
