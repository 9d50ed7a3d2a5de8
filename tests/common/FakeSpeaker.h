#pragma once

// A scripted speech engine for the speech queue's seam: it records every
// say() (and whether the fallback voice was asked) and stop() with the time
// it came, and reports only the states the
// test tells it to, when the test tells it to.

#include "ui/speech/Speaker.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

class FakeSpeaker final : public Speaker {
public:
    struct Call {
        enum class Kind { Say, Stop } kind;
        QString text;
        double rate = 0;
        double volume = 0;
        std::chrono::steady_clock::time_point at;
        bool fallback = false; // said with the fallback voice
    };

    void say(const QString& text, double rate, double volume) override
    {
        calls.push_back({Call::Kind::Say, text, rate, volume, std::chrono::steady_clock::now()});
    }
    void sayWithFallback(const QString& text, double rate, double volume) override
    {
        calls.push_back({Call::Kind::Say, text, rate, volume, std::chrono::steady_clock::now(), true});
    }
    void stop() override { calls.push_back({Call::Kind::Stop, {}, 0, 0, std::chrono::steady_clock::now()}); }

    // The engine's report, as the test scripts it.
    void report(State state) { reportState(state); }
    // Speaking then Ready: the current text was spoken to its end.
    void finish()
    {
        report(State::Speaking);
        report(State::Ready);
    }

    std::vector<QString> said() const
    {
        std::vector<QString> out;
        for (const auto& c : calls)
            if (c.kind == Call::Kind::Say)
                out.push_back(c.text);
        return out;
    }
    std::size_t stops() const
    {
        std::size_t n = 0;
        for (const auto& c : calls)
            n += c.kind == Call::Kind::Stop ? 1 : 0;
        return n;
    }

    std::vector<Call> calls;
};

// Hands out one FakeSpeaker and keeps a pointer to it for the test; counts
// how often the queue asked for an engine.
struct FakeSpeakerFactory {
    FakeSpeaker* speaker = nullptr;
    int made = 0;

    std::function<std::unique_ptr<Speaker>()> factory()
    {
        return [this]() -> std::unique_ptr<Speaker> {
            ++made;
            auto s = std::make_unique<FakeSpeaker>();
            speaker = s.get();
            return s;
        };
    }
};

} // namespace testsupport
