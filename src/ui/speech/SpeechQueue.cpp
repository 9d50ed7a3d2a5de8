#include "ui/speech/SpeechQueue.h"

SpeechQueue::SpeechQueue(SpeakerFactory factory, QObject* parent) : QObject(parent), factory_(std::move(factory))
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
        phase_ = Phase::Idle;
        break;
    case Phase::Stopping:
    case Phase::Idle:
        break;
    }
}

void SpeechQueue::sayNext()
{
    timer_.stop();
    if (pending_.empty()) {
        settleIdle();
        return;
    }
    const Utterance next = std::move(pending_.front());
    pending_.pop_front();
    phase_ = Phase::Starting;
    speaker_->say(QString::fromStdString(next.text), engineRate(next.rate), static_cast<double>(next.volume));
}

void SpeechQueue::onState(Speaker::State state)
{
    switch (state) {
    case Speaker::State::Error:
        if (phase_ == Phase::Speaking) {
            // The engine failed part-way through a sentence it had started
            // (a streaming error, which some texts provoke); it is Ready
            // again afterwards, so the report goes on with the next one.
            phase_ = Phase::Pausing;
            timer_.start(kPause);
        } else if (phase_ == Phase::Stopping) {
            // Stopped all the same.
            sayNext();
        } else {
            // No engine or no audio device: what was queued will not be
            // heard.
            pending_.clear();
            timer_.stop();
            settleIdle();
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
    if (phase_ == Phase::Pausing || phase_ == Phase::Stopping)
        sayNext();
}

void SpeechQueue::settleIdle()
{
    const bool was = phase_ != Phase::Idle;
    phase_ = Phase::Idle;
    if (was)
        emit becameIdle();
}
