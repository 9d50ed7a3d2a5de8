/*
 * Builds Modbus TCP write requests, judges reply bytes as they arrive, and runs each request as
 * one exchange on a shared worker thread. SendModbusRequest queues the creation of a
 * ModbusExchange onto the worker's context object. The exchange connects, writes the request once
 * connected, then reads only as many bytes as CheckModbusResponse says are missing, until it
 * reaches a verdict. The precise single-shot timer, a socket error and a verdict all lead to
 * finish. finish lets only its first caller through, aborts the socket and schedules the
 * exchange's deletion. Exchanges are children of the worker's context, so shutting the worker down
 * deletes any still pending, together with their sockets.
 */
#include "link/ModbusClient.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <memory>
#include <mutex>

ModbusError ModbusError::timedOut()
{
    return {QStringLiteral("TCP"), 60, QStringLiteral("Error Domain=TCP Code=60")};
}

ModbusError ModbusError::shortHeader()
{
    return {QStringLiteral("modbus"), -1, QStringLiteral("Error Domain=modbus Code=-1")};
}

ModbusError ModbusError::exception(std::uint8_t exceptionCode)
{
    return {QStringLiteral("modbus"), exceptionCode, QStringLiteral("Modbus exception %1").arg(exceptionCode)};
}

std::uint64_t systemModbusRandom()
{
    return QRandomGenerator::system()->generate64();
}

// Worked example: unit 1, function 6, register 0x0010, value 1 and a source returning 0x1234ABCD
// give AB CD 00 00 00 06 01 06 00 10 00 01.
QByteArray BuildModbusRequest(std::uint8_t unitID, std::uint8_t function, std::uint16_t registerAddress,
                              std::uint16_t value, const ModbusRandomSource& random)
{
    // An empty source falls back to the system generator. Only the low 16 bits reach the request.
    const std::uint64_t transaction = random ? random() : systemModbusRandom();
    QByteArray request;
    request.reserve(12);
    request.append(char((transaction >> 8) & 0xFF));
    request.append(char(transaction & 0xFF));
    // Protocol identifier 0, then length 6: the unit byte plus the function, address and value
    // bytes after it.
    request.append(char(0x00));
    request.append(char(0x00));
    request.append(char(0x00));
    request.append(char(0x06));
    request.append(char(unitID));
    request.append(char(function));
    request.append(char(registerAddress >> 8));
    request.append(char(registerAddress & 0xFF));
    request.append(char(value >> 8));
    request.append(char(value & 0xFF));
    return request;
}

namespace {

// Transaction (2), protocol (2), length (2) and unit (1) bytes.
constexpr int kHeaderSize = 7;

} // namespace

ModbusResponseCheck CheckModbusResponse(const QByteArray& received)
{
    // With too few bytes for a header, it asks for exactly the rest of the header: 3 received
    // means 4 missing.
    if (received.size() < kHeaderSize)
        return {int(kHeaderSize - received.size()), std::nullopt};
    const int length = (std::uint8_t(received[4]) << 8) | std::uint8_t(received[5]);
    // The length counts the unit byte already read; a header that announces
    // nothing after it cannot hold a reply.
    if (length <= 1)
        return {0, ModbusResult{{}, ModbusError::shortHeader()}};
    // Example: a length of 6 means 7 + 5 = 12 bytes in all.
    const int total = kHeaderSize + length - 1;
    // missing never reaches past the announced end, so the reader never takes trailing bytes off
    // the socket.
    if (received.size() < total)
        return {int(total - received.size()), std::nullopt};
    const QByteArray response = received.left(total);
    const std::uint8_t function = std::uint8_t(response[kHeaderSize]);
    if (function & 0x80) {
        // An exception reply with length 2 ends right after the function byte (8 bytes), so it has
        // no code byte and 0 is used.
        const std::uint8_t code = response.size() > kHeaderSize + 1 ? std::uint8_t(response[kHeaderSize + 1]) : 0;
        return {0, ModbusResult{response, ModbusError::exception(code)}};
    }
    return {0, ModbusResult{response, std::nullopt}};
}

namespace {

// The one thread on which every exchange runs. Stopped from the
// application's post routine so that no socket outlives the event loops.
class ModbusWorker {
public:
    // A function-local static, so the thread starts on the first call and construction happens
    // only once.
    static ModbusWorker& instance()
    {
        static ModbusWorker worker;
        return worker;
    }

    // Returns null once the worker has been shut down.
    QObject* context()
    {
        std::lock_guard lock(mutex_);
        return stopped_ ? nullptr : context_;
    }

    void shutdown()
    {
        QObject* context = nullptr;
        {
            std::lock_guard lock(mutex_);
            // The post routine and the destructor may both call this. Only the first call does the
            // work.
            if (stopped_)
                return;
            stopped_ = true;
            context = context_;
            context_ = nullptr;
        }
        // Exchanges still waiting for their time-out are dropped with their
        // sockets on the thread that owns them.
        QMetaObject::invokeMethod(
            context, [context] { delete context; }, Qt::BlockingQueuedConnection);
        // quit comes only after the blocking delete has returned, and wait then holds until the
        // thread has ended.
        thread_.quit();
        thread_.wait();
    }

    // Also covers runs without a QCoreApplication, where no post routine was registered.
    ~ModbusWorker() { shutdown(); }

private:
    ModbusWorker()
    {
        thread_.setObjectName(QStringLiteral("ModbusClient"));
        context_ = new QObject;
        // Lambdas queued to this object, and every exchange parented to it, run on the worker
        // thread.
        context_->moveToThread(&thread_);
        thread_.start();
        if (QCoreApplication::instance())
            qAddPostRoutine([] { ModbusWorker::instance().shutdown(); });
    }

    std::mutex mutex_;
    bool stopped_ = false;
    QThread thread_;
    QObject* context_ = nullptr;
};

// One request, one TCP connection, one completion.
class ModbusExchange : public QObject {
public:
    // The socket and timer are children of the exchange, created on the worker thread and deleted
    // with it.
    ModbusExchange(const QString& host, std::uint16_t port, const QByteArray& request, ModbusCompletion completion,
                   QObject* parent)
        : QObject(parent),
          host_(host),
          port_(port),
          request_(request),
          completion_(std::move(completion)),
          socket_(new QTcpSocket(this)),
          timer_(new QTimer(this))
    {
    }

    void start()
    {
        timer_->setSingleShot(true);
        // A coarse timer may fire up to 5 % early; the limit is a promise.
        timer_->setTimerType(Qt::PreciseTimer);
        connect(timer_, &QTimer::timeout, this, [this] { finish({{}, ModbusError::timedOut()}); });
        connect(socket_, &QTcpSocket::connected, this, &ModbusExchange::onConnected);
        connect(socket_, &QTcpSocket::readyRead, this, &ModbusExchange::onReadyRead);
        connect(socket_, &QTcpSocket::errorOccurred, this, &ModbusExchange::onError);
        // The timer starts before connectToHost, so the limit covers connecting, writing and
        // reading together.
        timer_->start(kModbusTimeout);
        socket_->connectToHost(host_, port_);
    }

private:
    enum class Phase { Connecting, Reading, Done };

    void onConnected()
    {
        // A connected signal in any other phase is ignored.
        if (phase_ != Phase::Connecting)
            return;
        // A partial write counts as a failure and reports the socket's own error.
        if (socket_->write(request_) != request_.size()) {
            failWithSocketError();
            return;
        }
        phase_ = Phase::Reading;
        // Bytes may already be buffered. Reading now avoids waiting for another readyRead.
        onReadyRead();
    }

    // Reads no more than the reply still needs, so whatever a gateway sends
    // after it is never looked at.
    void onReadyRead()
    {
        while (phase_ == Phase::Reading) {
            // Each pass reads at most what the check asks for: first up to 7 header bytes, then
            // the length minus one body bytes.
            const ModbusResponseCheck check = CheckModbusResponse(received_);
            if (check.result) {
                finish(*check.result);
                return;
            }
            const QByteArray more = socket_->read(check.missing);
            // Nothing buffered yet, so it waits for the next readyRead.
            if (more.isEmpty())
                return;
            received_ += more;
        }
    }

    void onError(QAbstractSocket::SocketError error)
    {
        if (phase_ == Phase::Done)
            return;
        if (error == QAbstractSocket::RemoteHostClosedError) {
            // Whatever arrived before the close still counts.
            onReadyRead();
            // A close before connecting, or before a whole header arrived, gives the short-header
            // error.
            if (phase_ == Phase::Connecting || (phase_ == Phase::Reading && received_.size() < kHeaderSize))
                finish({{}, ModbusError::shortHeader()});
            // A short body is left to the time-out.
            return;
        }
        failWithSocketError();
    }

    void failWithSocketError()
    {
        finish({{}, ModbusError{QStringLiteral("QAbstractSocket"), int(socket_->error()), socket_->errorString()}});
    }

    void finish(const ModbusResult& result)
    {
        // The atomic exchange lets only the first of the timer, a socket signal or a verdict
        // complete the exchange.
        if (completed_.exchange(true))
            return;
        phase_ = Phase::Done;
        timer_->stop();
        // The socket's signals are cut off from this object before abort, so nothing abort emits
        // reaches the handlers.
        socket_->disconnect(this);
        socket_->abort();
        if (completion_)
            completion_(result);
        // Deletion is deferred because finish may be running inside one of the socket's or timer's
        // own signals.
        deleteLater();
    }

    QString host_;
    std::uint16_t port_;
    QByteArray request_;
    ModbusCompletion completion_;
    QTcpSocket* socket_;
    QTimer* timer_;
    Phase phase_ = Phase::Connecting;
    QByteArray received_;
    std::atomic_bool completed_{false};
};

} // namespace

void SendModbusRequest(const QString& host, std::uint16_t port, const QByteArray& request, ModbusCompletion completion)
{
    // Port 0 is replaced by kModbusDefaultPort (502).
    const std::uint16_t endpointPort = port == 0 ? kModbusDefaultPort : port;
    QObject* context = ModbusWorker::instance().context();
    if (!context) {
        // Shutting down: still keep the promise of exactly one completion.
        if (completion)
            completion(
                {{}, ModbusError{QStringLiteral("QAbstractSocket"), -1, QStringLiteral("Modbus client stopped")}});
        return;
    }
    // Queued, so the exchange is built and started on the worker thread. The lambda captures the
    // host and request by value and moves the completion in.
    QMetaObject::invokeMethod(
        context,
        [context, host, endpointPort, request, completion = std::move(completion)]() mutable {
            // Parented to the context, so a worker shutdown deletes the exchange if it is still
            // pending.
            auto* exchange = new ModbusExchange(host, endpointPort, request, std::move(completion), context);
            exchange->start();
        },
        Qt::QueuedConnection);
}
