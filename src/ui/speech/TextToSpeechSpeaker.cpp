#include "ui/speech/Speaker.h"

#include <QTextToSpeech>
#include <QTimer>

namespace {

// The flite voice through Qt's text-to-speech engine.
class TextToSpeechSpeaker final : public Speaker {
public:
    TextToSpeechSpeaker() : engine_(QStringLiteral("flite"))
    {
        QObject::connect(&engine_, &QTextToSpeech::stateChanged, &engine_, [this](QTextToSpeech::State state) {
            switch (state) {
            case QTextToSpeech::Ready: reportState(State::Ready); break;
            case QTextToSpeech::Speaking: reportState(State::Speaking); break;
            case QTextToSpeech::Error: reportState(State::Error); break;
            case QTextToSpeech::Paused: break; // never paused by us
            }
        });
    }

    void say(const QString& text, double rate, double volume) override
    {
        // An engine that is already in error (no plugin, the audio device
        // gone) ignores say() and reports no new state: tell the queue
        // ourselves, after this call has returned.
        if (engine_.state() == QTextToSpeech::Error) {
            QTimer::singleShot(0, &engine_, [this] { reportState(State::Error); });
            return;
        }
        engine_.setRate(rate);
        engine_.setVolume(volume);
        engine_.say(text);
    }

    void stop() override { engine_.stop(); }

private:
    QTextToSpeech engine_;
};

} // namespace

std::unique_ptr<Speaker> makeTextToSpeechSpeaker()
{
    return std::make_unique<TextToSpeechSpeaker>();
}
