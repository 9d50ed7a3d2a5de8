#pragma once

// One voice of the program's speech engine, run on a thread of its own.
//
// A VoiceWorker comes up with start(), which may take seconds (the desktop's
// speech service lists thousands of voices) and ends with ready(); then it
// says one text at a time and reports the states of the Speaker seam. A
// VoiceThread owns the thread and the worker: the main thread only posts
// calls to it, so a worker that blocks (a speech service that stopped
// answering) never blocks a window.
//
// Threads: a worker's functions run on its thread; its signals reach the
// main thread queued. VoiceThread is used on the main thread only.
//
// Lifetime: the VoiceThread owns both. Its destructor lets the worker go
// on its own thread; a worker still blocked after the time given to it is
// left to the end of the process rather than freed under it.

#include "ui/speech/Speaker.h"

#include <QObject>
#include <QString>
#include <QThread>

#include <chrono>
#include <functional>
#include <memory>

class VoiceWorker : public QObject {
    Q_OBJECT

public:
    // All three run on the worker's thread.
    virtual void start() = 0;
    // rate -1 to 1, volume 0 to 1, as on the Speaker seam.
    virtual void say(const QString& text, double rate, double volume) = 0;
    virtual void stop() = 0;

signals:
    // The worker is up: usable, or not with the reason in detail; when
    // usable, detail says what speaks (a voice name).
    void ready(bool usable, const QString& detail);
    void stateChanged(Speaker::State state);
};

class VoiceThread {
public:
    // name: the thread's name, as a debugger shows it.
    VoiceThread(const QString& name, std::unique_ptr<VoiceWorker> worker);
    ~VoiceThread();

    VoiceThread(const VoiceThread&) = delete;
    VoiceThread& operator=(const VoiceThread&) = delete;

    VoiceWorker* worker() const { return worker_; }
    // Runs call on the worker's thread, after the calls posted before it.
    void post(std::function<void(VoiceWorker&)> call);

    // How long the destructor waits for the worker's thread to end.
    static constexpr std::chrono::milliseconds kShutdownLimit{3000};

private:
    QThread* thread_;
    VoiceWorker* worker_;
};
