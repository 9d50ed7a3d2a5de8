#pragma once

// The seam between the speech queue and a speech engine.
//
// A Speaker says one text at a time: say() starts it at once, cutting off
// whatever the engine was saying, and the engine has no queue and no pause
// of its own (the queue supplies both). The engine reports its states
// through the handler the queue installs; a stop or a new say() may be
// followed by states that still belong to the text it cut off, so the queue
// does not take them at face value.
//
// Threads: main thread only; states are reported on the main thread, never
// from inside say(), sayWithFallback() or stop().
//
// Lifetime: made by the queue's factory and kept by the queue.

#include <QString>

#include <functional>
#include <memory>
#include <utility>

class FileLogger;

class Speaker {
public:
    enum class State {
        Ready,    // not speaking (a text ended or was stopped)
        Speaking, // a text is being spoken
        // The engine cannot speak: before Speaking, it has no voice or no
        // audio device; after it, the text failed part-way (and the engine
        // is Ready for the next one).
        Error,
    };

    virtual ~Speaker() = default;

    // rate on the engine's scale, -1 (slowest) to 1 (fastest), 0 normal;
    // volume 0 to 1.
    virtual void say(const QString& text, double rate, double volume) = 0;
    // Says a text the engine failed to speak with the last-resort voice, in
    // the same way as say(). An engine with no other voice says it again.
    virtual void sayWithFallback(const QString& text, double rate, double volume) { say(text, rate, volume); }
    // Stops speaking at once.
    virtual void stop() = 0;

    void setStateHandler(std::function<void(State)> handler) { handler_ = std::move(handler); }

protected:
    void reportState(State state)
    {
        if (handler_)
            handler_(state);
    }

private:
    std::function<void(State)> handler_;
};

// Makes the program's engine (SystemSpeaker with its defaults), logging to
// the shared logger.
std::unique_ptr<Speaker> makeSystemSpeaker();
