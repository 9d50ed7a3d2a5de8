#pragma once

// The desktop's speech service (speech-dispatcher) through Qt's "speechd"
// text-to-speech engine, in the English (America) voice.
//
// The engine is named explicitly (the order of Qt's engines varies) and its
// voice chosen by name: with the C or en_US locale the service's default
// voice may be another language's. Making the engine lists every voice
// the service has, which takes seconds; it is done in start(), on the
// worker's thread.
//
// Threads and lifetime: those of a VoiceWorker.

#include "ui/speech/VoiceWorker.h"

#include <QString>

#include <limits>

class QTextToSpeech;

class SpeechdVoice final : public VoiceWorker {
    Q_OBJECT

public:
    // The voice asked for by name; where it is missing, the first English
    // voice speaks.
    static constexpr const char* kVoiceName = "English (America)";

    // engine: the Qt engine's name ("speechd"; tests name one that does not
    // exist).
    explicit SpeechdVoice(QString engine = QStringLiteral("speechd"));
    ~SpeechdVoice() override;

    void start() override;
    void say(const QString& text, double rate, double volume) override;
    void stop() override;

private:
    QString engineName_;
    QTextToSpeech* engine_ = nullptr;
    // The settings last given to the engine (none yet: NaN).
    double rate_ = std::numeric_limits<double>::quiet_NaN();
    double volume_ = std::numeric_limits<double>::quiet_NaN();
};
