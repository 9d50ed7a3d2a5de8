// Launching the connection's poll task (see PollScheduler.h).

#include "link/Connection.h"

#include "link/PollScheduler.h"
#include "link/Ticker.h"
#include "support/FileLogger.h"

#include <QMetaObject>

void Connection::setTickSource(std::shared_ptr<TickSource> ticks)
{
    tickSource_ = std::move(ticks);
}

void Connection::endPollScheduler()
{
    // A task of an earlier run that has not yet seen its stop flag (Stop and
    // Start in the same turn) ends here: once Start clears the flag it would
    // poll on, beside a new task or on a link that failed to open.
    if (pollScheduler_)
        pollScheduler_->end();
    pollScheduler_.reset();
}

void Connection::launchPollScheduler()
{
    endPollScheduler();

    PollContext context;
    context.id = idText();
    context.stopRequested = [this] { return stopTimedMessage_; };
    context.protocol = [this] { return interfaceProtocol_.load(); };
    context.queueRequest = [this](enumRequestMessageType request) {
        QueueRequest(enumRequestPriority::Routine, request);
    };
    context.sendType2Status = [this] {
        if (auto stream = requestMessageStream())
            stream->yield(MessageEnvelope::request(enumRequestPriority::Routine, enumRequestMessageType::GetStatus));
    };
    context.log = [this](enumLogLevel level, std::string_view function, const std::string& message) {
        log(level, function, message);
    };
    context.logs = [this](enumLogLevel level) { return logs(level); };
    context.clock = clock;
    context.timeOfLastResponse = &timeOfLastResponse;
    context.timeOfGetStatusRequest = &timeOfGetStatusRequest;
    context.timeOfGetStatusResponse = &timeOfGetStatusResponse;
    context.timeOfGetLCDRequest = &timeOfGetLCDRequest;
    context.timeOfGetLCDResponse = &timeOfGetLCDResponse;
    context.state = &state;

    auto scheduler = std::make_shared<PollScheduler>(std::move(context));
    pollScheduler_ = scheduler;
    if (!tickSource_)
        tickSource_ = Ticker::shared();

    // Like the other two tasks, the body begins after Start has returned.
    std::weak_ptr<PollScheduler> launched = scheduler;
    QMetaObject::invokeMethod(
        this,
        [this, launched] {
            auto current = launched.lock();
            if (current && current == pollScheduler_)
                current->start(*tickSource_, this);
        },
        Qt::QueuedConnection);
}
