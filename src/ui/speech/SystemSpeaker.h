#pragma once

// The program's speech engine behind the Speaker seam: the desktop's speech
// service (speech-dispatcher, SpeechdVoice) where it works, otherwise the
// program's own flite voice (FliteVoice), which also says every sentence
// the service failed to speak.
//
// Both voices come up on threads of their own as soon as the object is
// made (the program makes it at start-up), so no window waits for them; a
// text said before they are up waits, and the latest one is said as soon
// as they are. The flite voice's thread first asks whether the system has
// an audio output: without one the speech service hangs when it speaks (it
// reports Speaking and never Ready, and its next call blocks), so it is
// not started at all. The voice in use is logged once at INFO; a fallback
// to flite with its reason, once at WARNING. A speech service that does not
// come up in time is not used; one that takes far longer than any sentence
// could to start or to finish one is taken as hung: the text reports Error,
// and flite speaks from then on.
//
// Threads: main thread only, like the seam; the voices' states reach it
// queued.
//
// Lifetime: owns both voice threads; see VoiceThread for a voice that hangs
// at the end.

#include "ui/speech/Speaker.h"
#include "ui/speech/VoiceWorker.h"

#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class FileLogger;

struct SystemSpeakerOptions {
    FileLogger* logger = nullptr; // null: FileLogger::shared()
    // Qt's engine for the speech service; tests name a missing one.
    QString engine = QStringLiteral("speechd");
    // Whether the system has an audio output, asked on a voice thread.
    // Empty: QMediaDevices reports one.
    std::function<bool()> hasAudioOutput;
    // The service is not used when it has not come up this long after it
    // was started (it takes seconds to list its voices).
    std::chrono::milliseconds upLimit{30000};
    // The service is taken as hung when a text has not started this long
    // after say(), or has not ended this long (plus kHangPerCharacter for
    // each character, at the text's rate) after it started.
    std::chrono::milliseconds startLimit{5000};
    std::chrono::milliseconds speakLimit{10000};
};

class SystemSpeaker final : public Speaker {
public:
    // The time a slowest-rate text may take per character before the
    // service is taken as hung (normal speech takes about 70 ms).
    static constexpr std::chrono::milliseconds kHangPerCharacter{200};

    explicit SystemSpeaker(SystemSpeakerOptions options = {});
    ~SystemSpeaker() override;

    void say(const QString& text, double rate, double volume) override;
    void sayWithFallback(const QString& text, double rate, double volume) override;
    void stop() override;

    // Whether a voice has been chosen; a text said before waits for it.
    bool ready() const { return chosen_ != Voice::None; }

private:
    enum class Voice { None, Speechd, Flite };
    struct Text {
        QString text;
        double rate = 0;
        double volume = 0;
        bool fallback = false;
    };

    void onFliteReady(bool audioOutput, const QString& detail);
    void onSpeechdReady(bool usable, const QString& detail);
    void choose(Voice voice, const QString& detail);
    void sayNow(const Text& text);
    void onState(Voice from, State state);
    void onHang();

    SystemSpeakerOptions options_;
    FileLogger& logger_;
    std::unique_ptr<VoiceThread> flite_;
    std::unique_ptr<VoiceThread> speechd_;
    // The voice that speaks say() (None while the voices come up), and the
    // one whose states are passed on.
    Voice chosen_ = Voice::None;
    Voice current_ = Voice::None;
    std::optional<Text> held_;
    // Watches the speech service coming up, and then for a hang.
    QTimer watchdog_;
    Text watched_;
    bool watchingSpeech_ = false; // the watched text has started
    bool fallbackLogged_ = false;
};
