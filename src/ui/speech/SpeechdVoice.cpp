#include "ui/speech/SpeechdVoice.h"

#include <QLocale>
#include <QTextToSpeech>
#include <QVoice>

#include <utility>

SpeechdVoice::SpeechdVoice(QString engine) : engineName_(std::move(engine)) { }

SpeechdVoice::~SpeechdVoice() = default; // the engine is a child

void SpeechdVoice::start()
{
    if (!QTextToSpeech::availableEngines().contains(engineName_)) {
        emit ready(false, QStringLiteral("Qt's text-to-speech engine \"%1\" is not installed").arg(engineName_));
        return;
    }
    engine_ = new QTextToSpeech(engineName_, this);
    // Qt 6.4 tells no reason; the usual one is a service that cannot be
    // reached or started.
    if (engine_->state() == QTextToSpeech::Error) {
        emit ready(false, QStringLiteral("speech-dispatcher could not be reached"));
        return;
    }
    engine_->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    const QList<QVoice> voices = engine_->availableVoices();
    const QVoice* chosen = nullptr;
    for (const QVoice& v : voices) {
        if (v.name() == QLatin1String(kVoiceName)) {
            chosen = &v;
            break;
        }
    }
    if (!chosen) {
        for (const QVoice& v : voices) {
            if (v.locale().language() == QLocale::English) {
                chosen = &v;
                break;
            }
        }
    }
    if (!chosen) {
        emit ready(false, QStringLiteral("speech-dispatcher has no English voice"));
        return;
    }
    engine_->setVoice(*chosen);
    connect(engine_, &QTextToSpeech::stateChanged, this, [this](QTextToSpeech::State state) {
        switch (state) {
        case QTextToSpeech::Ready: emit stateChanged(Speaker::State::Ready); break;
        case QTextToSpeech::Speaking: emit stateChanged(Speaker::State::Speaking); break;
        case QTextToSpeech::Error: emit stateChanged(Speaker::State::Error); break;
        case QTextToSpeech::Paused: break; // never paused by us
        }
    });
    emit ready(true, chosen->name());
}

void SpeechdVoice::say(const QString& text, double rate, double volume)
{
    // An engine that is in error ignores say() and reports no new state.
    if (!engine_ || engine_->state() == QTextToSpeech::Error) {
        emit stateChanged(Speaker::State::Error);
        return;
    }
    // Each setting is a round trip to the service: made only when it changes.
    if (rate != rate_) {
        engine_->setRate(rate);
        rate_ = rate;
    }
    if (volume != volume_) {
        engine_->setVolume(volume);
        volume_ = volume;
    }
    engine_->say(text);
}

void SpeechdVoice::stop()
{
    if (engine_)
        engine_->stop();
}
