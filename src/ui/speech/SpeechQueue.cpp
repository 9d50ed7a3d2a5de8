#include "ui/speech/SpeechQueue.h"

#include "support/FileLogger.h"

#include <iterator>

namespace {
constexpr const char* kClass = "SpeechQueue";
} // namespace

SpeechQueue::SpeechQueue(SpeakerFactory factory, FileLogger* logger, QObject* parent)
    : QObject(parent),
      factory_(std::move(factory)),
      logger_(logger ? *logger : FileLogger::shared())
{
    timer_.setSingleShot(true);
    // The pause is heard: a coarse timer may end it up to 5 % early.
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &SpeechQueue::onTimer);
}

SpeechQueue::~SpeechQueue()
{
    timer_.stop();
    if (speaker_) {
        speaker_->setStateHandler({});
        if (phase_ == Phase::Starting || phase_ == Phase::Speaking)
            speaker_->stop();
    }
}

bool SpeechQueue::ensureSpeaker()
{
    if (!made_) {
        made_ = true;
        if (factory_)
            speaker_ = factory_();
        if (speaker_)
            speaker_->setStateHandler([this](Speaker::State state) { onState(state); });
    }
    return speaker_ != nullptr;
}

void SpeechQueue::speak(const SpokenReport& report)
{
    if (report.sentences.empty() || !ensureSpeaker())
        return;
    if (report.interrupts)
        interrupt();
    pending_.insert(pending_.end(), report.sentences.begin(), report.sentences.end());
    if (phase_ == Phase::Idle)
        sayNext();
}

void SpeechQueue::interrupt()
{
    pending_.clear();
    switch (phase_) {
    case Phase::Starting:
    case Phase::Speaking:
        // A text stopped before its Speaking arrived still reports Speaking
        // and then Ready; a new say() before that Ready would be cut off or
        // mistaken for it.
        speaker_->stop();
        phase_ = Phase::Stopping;
        timer_.start(kStopGuard);
        break;
    case Phase::Pausing:
        timer_.stop();
        after_ = After::Next;
        phase_ = Phase::Idle;
        break;
    case Phase::Stopping:
    case Phase::Idle: break;
    }
}

void SpeechQueue::sayNext()
{
    timer_.stop();
    after_ = After::Next;
    if (pending_.empty()) {
        settleIdle();
        return;
    }
    current_ = std::move(pending_.front());
    pending_.pop_front();
    retries_ = 0;
    onFallback_ = false;
    say(0.0);
}

void SpeechQueue::say(double rateOffset)
{
    phase_ = Phase::Starting;
    double rate = engineRate(current_.rate) + rateOffset;
    // Nudged the other way at either end of the scale.
    if (rate > 1.0 || rate < -1.0)
        rate = engineRate(current_.rate) - rateOffset;
    speaker_->say(QString::fromStdString(current_.text), rate, static_cast<double>(current_.volume));
}

void SpeechQueue::sayWithFallback()
{
    logger_.Log(enumLogLevel::warning, kClass, "speak()",
                "The speech engine did not speak \"" + current_.text + "\"; the fallback voice says it");
    phase_ = Phase::Starting;
    onFallback_ = true;
    speaker_->sayWithFallback(QString::fromStdString(current_.text), engineRate(current_.rate),
                              static_cast<double>(current_.volume));
}

void SpeechQueue::logNotSpoken(const std::string& why, bool withWaiting)
{
    std::string texts = "\"" + current_.text + "\"";
    if (withWaiting)
        for (const Utterance& u : pending_)
            texts += ", \"" + u.text + "\"";
    logger_.Log(enumLogLevel::warning, kClass, "speak()", "Not spoken (" + why + "): " + texts);
}

void SpeechQueue::onState(Speaker::State state)
{
    switch (state) {
    case Speaker::State::Error:
        if (phase_ == Phase::Speaking) {
            // The engine failed part-way through a sentence it had started;
            // it reports Ready right after, so what comes next waits for the
            // pause.
            if (onFallback_) {
                // Only this sentence: the next one may fare better.
                logNotSpoken("the fallback voice failed part-way", false);
                after_ = After::Next;
            } else {
                after_ = retries_ < std::size(kRetryOffsets) ? After::Retry : After::Fallback;
            }
            phase_ = Phase::Pausing;
            timer_.start(kPause);
        } else if (phase_ == Phase::Stopping) {
            // Stopped all the same.
            sayNext();
        } else if (phase_ == Phase::Starting) {
            if (!onFallback_) {
                // Nothing of it was heard: no use trying the same engine again.
                sayWithFallback();
            } else {
                // Not even the fallback voice can start (no audio device):
                // the rest of the report would fare no better.
                logNotSpoken("no voice could start", true);
                pending_.clear();
                timer_.stop();
                settleIdle();
            }
        }
        return;
    case Speaker::State::Speaking:
        if (phase_ == Phase::Starting)
            phase_ = Phase::Speaking;
        return;
    case Speaker::State::Ready:
        if (phase_ == Phase::Speaking) {
            phase_ = Phase::Pausing;
            timer_.start(kPause);
        } else if (phase_ == Phase::Stopping) {
            sayNext();
        }
        // In Starting it is the late Ready of a text that was cut off.
        return;
    }
}

void SpeechQueue::onTimer()
{
    if (phase_ == Phase::Pausing) {
        const After after = after_;
        after_ = After::Next;
        switch (after) {
        case After::Retry: say(kRetryOffsets[retries_++]); return;
        case After::Fallback: sayWithFallback(); return;
        case After::Next: sayNext(); return;
        }
    }
    if (phase_ == Phase::Stopping)
        sayNext();
}

void SpeechQueue::settleIdle()
{
    const bool was = phase_ != Phase::Idle;
    phase_ = Phase::Idle;
    if (was)
        emit becameIdle();
}
