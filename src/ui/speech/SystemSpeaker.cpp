/*
 * Brings up the flite voice on its own thread first and, only if that thread reports an audio
 * output, the speech service second, with the watchdog timer limiting how long the service may
 * take. The first answer, or the watchdog, chooses the voice and releases any text held meanwhile.
 * sayNow() routes each text to one voice and cuts off the other; onState() passes on only the
 * current voice's states. The same timer then times each speech-service text, and onHang()
 * switches to flite for good and reports Error.
 */
#include "ui/speech/SystemSpeaker.h"

#include "support/FileLogger.h"
#include "ui/speech/FliteVoice.h"
#include "ui/speech/SpeechdVoice.h"

#include <cmath>
#include <utility>

namespace {
constexpr const char* kClass = "SystemSpeaker";
} // namespace

std::unique_ptr<Speaker> makeSystemSpeaker()
{
    return std::make_unique<SystemSpeaker>();
}

SystemSpeaker::SystemSpeaker(SystemSpeakerOptions options)
    : options_(std::move(options)),
      logger_(options_.logger ? *options_.logger : FileLogger::shared())
{
    watchdog_.setSingleShot(true);
    // The timer is also the context of every connection below: they end
    // with it, before the threads are shut down.
    QObject::connect(&watchdog_, &QTimer::timeout, &watchdog_, [this] { onHang(); });

    // Flite is started first because its ready() also carries the audio-output answer that decides
    // whether the speech service is started at all.
    flite_ = std::make_unique<VoiceThread>(QStringLiteral("speech flite"),
                                           std::make_unique<FliteVoice>(options_.hasAudioOutput));
    QObject::connect(flite_->worker(), &VoiceWorker::ready, &watchdog_,
                     [this](bool audioOutput, const QString& detail) { onFliteReady(audioOutput, detail); });
    QObject::connect(flite_->worker(), &VoiceWorker::stateChanged, &watchdog_,
                     [this](State state) { onState(Voice::Flite, state); });
    // Posted to the worker's thread, so the constructor returns without waiting for the voice.
    flite_->post([](VoiceWorker& w) { w.start(); });
}

SystemSpeaker::~SystemSpeaker()
{
    watchdog_.stop();
    if (current_ == Voice::Flite)
        flite_->post([](VoiceWorker& w) { w.stop(); });
    else if (current_ == Voice::Speechd)
        speechd_->post([](VoiceWorker& w) { w.stop(); });
}

void SystemSpeaker::onFliteReady(bool audioOutput, const QString& detail)
{
    // Without an audio output the speech service would hang when it speaks, so flite is chosen at
    // once, with flite's detail as the logged reason.
    if (!audioOutput) {
        choose(Voice::Flite, detail);
        return;
    }
    speechd_ = std::make_unique<VoiceThread>(QStringLiteral("speech speechd"),
                                             std::make_unique<SpeechdVoice>(options_.engine));
    QObject::connect(speechd_->worker(), &VoiceWorker::ready, &watchdog_,
                     [this](bool usable, const QString& why) { onSpeechdReady(usable, why); });
    QObject::connect(speechd_->worker(), &VoiceWorker::stateChanged, &watchdog_,
                     [this](State state) { onState(Voice::Speechd, state); });
    speechd_->post([](VoiceWorker& w) { w.start(); });
    // If this runs out before onSpeechdReady(), onHang() finds no voice chosen and chooses flite.
    watchdog_.start(options_.upLimit);
}

void SystemSpeaker::onSpeechdReady(bool usable, const QString& detail)
{
    // Too late: flite speaks already.
    if (chosen_ != Voice::None)
        return;
    // Otherwise the upLimit timeout would still reach onHang() after the choice.
    watchdog_.stop();
    choose(usable ? Voice::Speechd : Voice::Flite, detail);
}

void SystemSpeaker::choose(Voice voice, const QString& detail)
{
    chosen_ = voice;
    if (voice == Voice::Speechd) {
        logger_.Log(enumLogLevel::info, kClass, "start()",
                    "Speaking with speech-dispatcher, voice " + detail.toStdString());
    } else {
        // Keeps onHang() from logging a second fallback warning.
        fallbackLogged_ = true;
        logger_.Log(enumLogLevel::warning, kClass, "start()",
                    "Not speaking with speech-dispatcher: " + detail.toStdString() + "; the flite voice speaks");
        logger_.Log(enumLogLevel::info, kClass, "start()", "Speaking with flite, voice slt");
    }
    // Only the latest text waits: say("A") then say("B") before the choice leaves just "B" in
    // held_.
    if (held_) {
        const Text text = std::move(*held_);
        held_.reset();
        sayNow(text);
    }
}

void SystemSpeaker::say(const QString& text, double rate, double volume)
{
    const Text t{text, rate, volume, false};
    if (chosen_ == Voice::None)
        held_ = t;
    else
        sayNow(t);
}

void SystemSpeaker::sayWithFallback(const QString& text, double rate, double volume)
{
    const Text t{text, rate, volume, true};
    if (chosen_ == Voice::None)
        held_ = t;
    else
        sayNow(t);
}

void SystemSpeaker::sayNow(const Text& text)
{
    // A fallback text goes to flite even while the speech service is the chosen voice.
    const Voice voice = text.fallback ? Voice::Flite : chosen_;
    // Cut off the other voice, as a new say() cuts off the current text.
    if (current_ == Voice::Speechd && voice != Voice::Speechd)
        speechd_->post([](VoiceWorker& w) { w.stop(); });
    else if (current_ == Voice::Flite && voice != Voice::Flite)
        flite_->post([](VoiceWorker& w) { w.stop(); });
    current_ = voice;
    watchdog_.stop();
    const auto call = [text](VoiceWorker& w) { w.say(text.text, text.rate, text.volume); };
    if (voice == Voice::Speechd) {
        // onState() sizes the speaking limit from this copy; clearing watchingSpeech_ makes the
        // first limit the one for starting.
        watched_ = text;
        watchingSpeech_ = false;
        watchdog_.start(options_.startLimit);
        speechd_->post(call);
    } else {
        // Flite texts are not watched, since the watchdog was stopped above.
        flite_->post(call);
    }
}

void SystemSpeaker::stop()
{
    if (chosen_ == Voice::None) {
        // Nothing was said yet; Ready follows after this call, as the seam
        // has it. The watchdog keeps timing the service's start.
        held_.reset();
        QTimer::singleShot(0, &watchdog_, [this] { reportState(State::Ready); });
        return;
    }
    // A text that was stopped must not be taken as hung.
    watchdog_.stop();
    if (current_ == Voice::Speechd)
        speechd_->post([](VoiceWorker& w) { w.stop(); });
    else if (current_ == Voice::Flite)
        flite_->post([](VoiceWorker& w) { w.stop(); });
}

void SystemSpeaker::onState(Voice from, State state)
{
    // States of a voice that was cut off or given up.
    if (from != current_)
        return;
    // Worked example: a 50-character text at rate 0 gets 200 ms × 1 × 50 = 10 s plus speakLimit 10
    // s, so 20 s; at rate -1 the stretch is 2, so 30 s.
    if (from == Voice::Speechd && watchdog_.isActive()) {
        if (state == State::Speaking) {
            watchingSpeech_ = true;
            const double stretch = std::pow(2.0, -watched_.rate);
            const auto perText = std::chrono::milliseconds(static_cast<long long>(
                static_cast<double>(kHangPerCharacter.count()) * stretch * static_cast<double>(watched_.text.size())));
            watchdog_.start(options_.speakLimit + perText);
        } else if (watchingSpeech_) {
            watchdog_.stop();
        }
    }
    reportState(state);
}

void SystemSpeaker::onHang()
{
    // The service missed upLimit; a later onSpeechdReady() is then ignored because a voice is
    // chosen.
    if (chosen_ == Voice::None) {
        choose(Voice::Flite,
               QStringLiteral("speech-dispatcher did not come up within %1 s")
                   .arg(std::chrono::duration<double>(options_.upLimit).count()));
        return;
    }
    if (current_ != Voice::Speechd)
        return;
    // With current_ None, onState() drops any later state of the service, and every later text
    // goes to flite.
    chosen_ = Voice::Flite;
    current_ = Voice::None;
    if (!fallbackLogged_) {
        fallbackLogged_ = true;
        logger_.Log(enumLogLevel::warning, kClass, "say()",
                    std::string("speech-dispatcher stopped answering (\"") + watched_.text.toStdString() + "\" "
                        + (watchingSpeech_ ? "did not end" : "did not start")
                        + "); the flite voice speaks from now on");
    }
    // The queue answers this Error with a retry or its fallback, and both now reach flite.
    reportState(State::Error);
}
