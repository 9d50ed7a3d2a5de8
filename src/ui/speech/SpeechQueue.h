#pragma once

// The one speech queue of the process: every spoken status report and the
// announcements window's fixed sentence go through it.
//
// Responsibilities: speaks queued sentences one after another, each with its
// own rate and volume and a pause of 0.2 s after it; a report marked as
// interrupting first stops the sentence being spoken and drops every
// sentence still waiting. It drives the engine through the Speaker seam,
// which it makes on first use (or when prepare() asks, as the program does
// at start-up) and keeps: the engine cuts off its current text on every
// say(), has no queue or pause of its own, and after a stop may still report
// states of the text it stopped, so the queue advances only on the Ready
// that follows the current sentence's own Speaking, and after a stop says
// nothing new until the engine is Ready again.
//
// No sentence is dropped silently. One the engine fails part-way is said
// again, at most twice, at a rate too close to hear the difference; one it
// still fails, or cannot start at all, is logged at WARNING with its text
// and said with the engine's fallback voice. Where that voice cannot start
// it either (no audio device), the report ends and what was not spoken is
// logged.
//
// Threads: main thread only; sentences are queued synchronously within the
// caller and spoken afterwards by the event loop.
//
// Lifetime: owned by the application object for the whole run (tests own
// their own); it is not tied to any window, so closing a window neither
// stops nor clears what is being spoken.

#include "ui/speech/Speaker.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class FileLogger;

// One sentence as a report composes it: rate and volume on the report's
// scale (0.1 to 1.0; 0.5 is the engine's normal rate).
struct Utterance {
    std::string text;
    float rate = 0.5f;
    float volume = 0.5f;
    friend bool operator==(const Utterance&, const Utterance&) = default;
};

// The sentences of one report, in speaking order.
struct SpokenReport {
    std::vector<Utterance> sentences;
    // Whether the first sentence cuts off whatever is being spoken (reports)
    // or waits behind it (the fixed sentence).
    bool interrupts = false;
};

class SpeechQueue : public QObject {
    Q_OBJECT

public:
    using SpeakerFactory = std::function<std::unique_ptr<Speaker>()>;

    // The pause after every sentence.
    static constexpr std::chrono::milliseconds kPause{200};
    // How long a stopped engine may take to report Ready before the next
    // sentence is said anyway.
    static constexpr std::chrono::milliseconds kStopGuard{1000};
    // The engine rate offsets of the second and third try of a sentence
    // that failed part-way.
    static constexpr double kRetryOffsets[] = {-0.02, 0.02};

    // factory: called once, on the first sentence or prepare(); null or a
    // null result means nothing is ever spoken. logger: where sentences
    // that were not spoken are reported; null: FileLogger::shared().
    explicit SpeechQueue(SpeakerFactory factory = makeSystemSpeaker, FileLogger* logger = nullptr,
                         QObject* parent = nullptr);
    ~SpeechQueue() override;

    SpeechQueue(const SpeechQueue&) = delete;
    SpeechQueue& operator=(const SpeechQueue&) = delete;

    // Makes the engine now, so that it is up by the first report.
    void prepare() { ensureSpeaker(); }

    // Queues the report's sentences (stopping the running speech first when
    // it interrupts). An empty report changes nothing, not even an
    // interruption.
    void speak(const SpokenReport& report);

    // The engine's rate for a sentence's rate: 0.1 to 1.0 onto -1 to 1.
    static double engineRate(float rate) { return 2.0 * static_cast<double>(rate) - 1.0; }

    // Nothing being spoken, in its pause or waiting.
    bool idle() const { return phase_ == Phase::Idle && pending_.empty(); }
    // Sentences waiting behind the one being spoken.
    std::size_t waiting() const { return pending_.size(); }
    // Whether the engine has been made (it is made once, on first use).
    bool hasSpeaker() const { return made_; }

signals:
    // The queue ran dry: the last sentence and its pause are over, or an
    // engine error ended the rest.
    void becameIdle();

private:
    enum class Phase {
        Idle,     // nothing said
        Starting, // said; waiting for the engine's Speaking
        Speaking, // the engine speaks the current sentence
        Pausing,  // the pause after a sentence
        Stopping, // stopped; waiting for the engine's Ready
    };

    bool ensureSpeaker();
    void interrupt();
    void sayNext();
    void say(double rateOffset);
    void sayWithFallback();
    // Logs the current sentence (and those waiting) at WARNING.
    void logNotSpoken(const std::string& why, bool withWaiting);
    void onState(Speaker::State state);
    void onTimer();
    void settleIdle();

    SpeakerFactory factory_;
    std::unique_ptr<Speaker> speaker_;
    bool made_ = false;
    std::deque<Utterance> pending_;
    Phase phase_ = Phase::Idle;
    QTimer timer_;
    // What the pause after a failed sentence leads to.
    enum class After { Next, Retry, Fallback };

    FileLogger& logger_;
    // The sentence last said, how often it has been tried again, and
    // whether the fallback voice says it.
    Utterance current_;
    std::size_t retries_ = 0;
    bool onFallback_ = false;
    After after_ = After::Next;
};
