#pragma once

// The program's own voice: libflite synthesises each text into samples and
// a QAudioSink plays them on the default audio output.
//
// It speaks where the desktop's speech service cannot, and says a sentence
// that service failed to speak. Rate stretches or shrinks the speech
// (2 ** -rate: half speed at -1, double at 1); volume scales the samples.
// The synthesiser's silence before and after the words is cut to a few
// milliseconds, so the sound starts soon after say().
//
// Threads and lifetime: those of a VoiceWorker. libflite is used by one
// thread at a time.

#include "ui/speech/VoiceWorker.h"

#include <QAudio>
#include <QByteArray>
#include <QElapsedTimer>
#include <QTimer>

#include <functional>
#include <memory>

class QAudioSink;

class FliteVoice final : public VoiceWorker {
    Q_OBJECT

public:
    // Mono 16-bit samples at the voice's rate.
    struct Samples {
        QByteArray pcm;
        int sampleRate = 0;
    };

    // hasAudioOutput: whether the system reports an audio output; called by
    // start() on the worker's thread. Empty: QMediaDevices is asked.
    explicit FliteVoice(std::function<bool()> hasAudioOutput = {});
    ~FliteVoice() override;

    // Ready (usable) when an audio output is reported.
    void start() override;
    void say(const QString& text, double rate, double volume) override;
    void stop() override;

    // The samples say() plays for a text, without the quiet tail that lets
    // the audio output drain. Any thread.
    static Samples synthesise(const QString& text, double rate, double volume);

    // The audio output's buffer, and how often it is topped up.
    static constexpr int kBufferMs = 100;
    static constexpr int kFeedMs = 10;
    // An output that takes nothing for this long is stuck: the text ends
    // with Error.
    static constexpr int kStuckMs = 5000;

private:
    void feed();
    void onSinkState(QAudio::State state);
    void finish(Speaker::State report);

    std::function<bool()> hasAudioOutput_;
    // One sink per text: Qt 6.4's PulseAudio sink does not always start
    // again after a stop.
    std::unique_ptr<QAudioSink> sink_;
    QIODevice* output_ = nullptr;
    QTimer feeder_;
    // The words and the quiet tail behind them, and how much was written.
    QByteArray pcm_;
    qsizetype written_ = 0;
    QElapsedTimer sinceWritten_;
    bool speaking_ = false;
};
