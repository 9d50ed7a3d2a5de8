// The speech queue against a scripted engine: one engine made on first use,
// sentences in order with their rate and volume and a pause after each, an
// interrupting report that cuts off the running one, the engine's stale
// states after a stop, the fixed sentence that waits its turn, and
// sentences the engine fails to speak, which are logged and handed to its
// fallback voice.

#include "common/FakeSpeaker.h"
#include "common/QtTestSupport.h"
#include "ui/speech/SpeechQueue.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using testsupport::FakeSpeaker;
using testsupport::waitUntil;
using State = Speaker::State;

namespace {

SpokenReport report(std::initializer_list<const char*> texts, bool interrupts = true, float rate = 0.5f,
                    float volume = 0.5f)
{
    SpokenReport r;
    for (const char* t : texts)
        r.sentences.push_back({t, rate, volume});
    r.interrupts = interrupts;
    return r;
}

std::vector<QString> texts(std::initializer_list<const char*> list)
{
    return {list.begin(), list.end()};
}

class SpeechQueueTest : public ::testing::Test {
protected:
    FakeSpeaker& engine() { return *made_.speaker; }
    // Waits for the say() that follows `count` earlier ones.
    bool waitForSay(std::size_t count, std::chrono::milliseconds timeout = 20s)
    {
        return waitUntil([&] { return engine().said().size() >= count; }, timeout);
    }

    std::vector<std::string> warnings()
    {
        std::vector<std::string> out;
        for (const auto& line : log_.lines())
            if (line.rfind("WARNING", 0) == 0)
                out.push_back(line);
        return out;
    }

    testsupport::TempFolderLog log_;
    testsupport::FakeSpeakerFactory made_;
    SpeechQueue queue_{made_.factory(), &log_.logger()};
};

TEST_F(SpeechQueueTest, OneEngineOnFirstUseSpeaksInOrderWithRateVolumeAndPause)
{
    int idle = 0;
    QObject::connect(&queue_, &SpeechQueue::becameIdle, [&idle] { ++idle; });
    queue_.speak(SpokenReport{});
    EXPECT_EQ(made_.made, 0);
    EXPECT_FALSE(queue_.hasSpeaker());

    SpokenReport three;
    three.sentences = {{"First", 1.0f, 1.0f}, {"Second", 0.1f, 0.1f}, {"Third", 0.5f, 0.5f}};
    three.interrupts = true;
    queue_.speak(three);
    ASSERT_EQ(made_.made, 1);
    ASSERT_EQ(engine().said(), texts({"First"}));
    EXPECT_DOUBLE_EQ(engine().calls[0].rate, 1.0);
    EXPECT_DOUBLE_EQ(engine().calls[0].volume, 1.0);
    EXPECT_EQ(queue_.waiting(), 2u);

    // Nothing was speaking, so nothing was stopped.
    EXPECT_EQ(engine().stops(), 0u);

    for (std::size_t next = 2; next <= 3; ++next) {
        // Taken before the Ready that starts the pause: a time taken after
        // it may lag by however long the test was kept off the processor.
        const auto ended = std::chrono::steady_clock::now();
        engine().finish();
        ASSERT_TRUE(waitForSay(next));
        EXPECT_GE(engine().calls.back().at - ended, SpeechQueue::kPause);
    }
    EXPECT_EQ(engine().said(), texts({"First", "Second", "Third"}));
    // 0.1 → -0.8 and 0.5 → 0 on the engine's scale; volume passes through.
    EXPECT_NEAR(engine().calls[1].rate, -0.8, 1e-6);
    EXPECT_NEAR(engine().calls[1].volume, 0.1, 1e-6);
    EXPECT_DOUBLE_EQ(engine().calls[2].rate, 0.0);

    engine().finish();
    EXPECT_FALSE(queue_.idle()); // its pause
    ASSERT_TRUE(waitUntil([&] { return queue_.idle(); }));
    EXPECT_EQ(idle, 1);

    queue_.speak(report({"Again"}));
    EXPECT_EQ(made_.made, 1);
    EXPECT_EQ(engine().said().back(), QStringLiteral("Again"));
}

TEST_F(SpeechQueueTest, InterruptingReportStopsTheRunningOneAndDropsItsRest)
{
    queue_.speak(report({"A1", "A2", "A3"}));
    engine().report(State::Speaking);

    queue_.speak(report({"B1", "B2"}));
    ASSERT_EQ(engine().stops(), 1u);
    EXPECT_EQ(engine().calls.back().kind, FakeSpeaker::Call::Kind::Stop);
    // The next text waits for the stopped engine to be Ready, then starts
    // without a pause.
    EXPECT_EQ(engine().said(), texts({"A1"}));
    engine().report(State::Ready);
    EXPECT_EQ(engine().said(), texts({"A1", "B1"}));

    engine().finish();
    ASSERT_TRUE(waitForSay(3));
    engine().finish();
    ASSERT_TRUE(waitUntil([&] { return queue_.idle(); }));
    EXPECT_EQ(engine().said(), texts({"A1", "B1", "B2"}));

    // During a pause the engine is silent: nothing to stop, the new report
    // starts at once.
    queue_.speak(report({"C1", "C2"}));
    engine().finish();
    queue_.speak(report({"D1"}));
    EXPECT_EQ(engine().stops(), 1u);
    EXPECT_EQ(engine().said().back(), QStringLiteral("D1"));
    engine().finish();
    ASSERT_TRUE(waitUntil([&] { return queue_.idle(); }));
    EXPECT_EQ(engine().said(), texts({"A1", "B1", "B2", "C1", "D1"}));
}

TEST_F(SpeechQueueTest, StaleStatesOfAStoppedTextDoNotAdvance)
{
    // Stopped before its Speaking arrived: the engine still reports Speaking
    // and then Ready for the stopped text.
    queue_.speak(report({"A1", "A2"}));
    queue_.speak(report({"B1", "B2"}));
    EXPECT_EQ(engine().stops(), 1u);
    engine().report(State::Speaking);
    EXPECT_EQ(engine().said(), texts({"A1"}));
    engine().report(State::Ready);
    ASSERT_EQ(engine().said(), texts({"A1", "B1"}));

    // A Ready that comes after the next say() but before its Speaking is
    // the stopped text's too.
    engine().report(State::Ready);
    waitUntil([] { return false; }, SpeechQueue::kPause + 100ms);
    EXPECT_EQ(engine().said(), texts({"A1", "B1"}));

    engine().finish();
    ASSERT_TRUE(waitForSay(3));
    EXPECT_EQ(engine().said(), texts({"A1", "B1", "B2"}));
}

TEST_F(SpeechQueueTest, AStoppedEngineThatNeverReportsReadyDoesNotStallTheQueue)
{
    queue_.speak(report({"A1"}));
    engine().report(State::Speaking);
    const auto stopped = std::chrono::steady_clock::now();
    queue_.speak(report({"B1"}));
    ASSERT_TRUE(waitForSay(2, SpeechQueue::kStopGuard + 10s));
    EXPECT_GE(engine().calls.back().at - stopped, SpeechQueue::kStopGuard);
    EXPECT_EQ(engine().said(), texts({"A1", "B1"}));
}

TEST_F(SpeechQueueTest, FixedSentenceWaitsBehindTheRunningReport)
{
    queue_.speak(report({"A1", "A2"}));
    engine().report(State::Speaking);
    queue_.speak(report({"Fixed"}, false));
    EXPECT_EQ(engine().stops(), 0u);
    EXPECT_EQ(queue_.waiting(), 2u);
    engine().report(State::Ready);
    ASSERT_TRUE(waitForSay(2));
    engine().finish();
    ASSERT_TRUE(waitForSay(3));
    EXPECT_EQ(engine().said(), texts({"A1", "A2", "Fixed"}));

    // A report that comes while the fixed sentence is spoken cuts it off.
    engine().report(State::Speaking);
    queue_.speak(report({"B1"}));
    EXPECT_EQ(engine().stops(), 1u);
}

TEST_F(SpeechQueueTest, ASentenceTheEngineCannotStartIsLoggedAndSaidByTheFallbackVoice)
{
    int idle = 0;
    QObject::connect(&queue_, &SpeechQueue::becameIdle, [&idle] { ++idle; });
    queue_.speak(report({"A1", "A2"}, true, 1.0f, 0.7f));
    engine().report(State::Error);
    // At once, with the sentence's own rate and volume; no retries.
    ASSERT_EQ(engine().said(), texts({"A1", "A1"}));
    EXPECT_FALSE(engine().calls[0].fallback);
    EXPECT_TRUE(engine().calls[1].fallback);
    EXPECT_DOUBLE_EQ(engine().calls[1].rate, 1.0);
    EXPECT_NEAR(engine().calls[1].volume, 0.7, 1e-6);
    EXPECT_EQ(warnings(),
              (std::vector<std::string>{"WARNING Main SpeechQueue speak(): The speech engine did not "
                                        "speak \"A1\"; the fallback voice says it"}));
    // The next sentence goes to the engine again, after the pause.
    engine().finish();
    ASSERT_TRUE(waitForSay(3));
    EXPECT_FALSE(engine().calls.back().fallback);
    engine().finish();
    ASSERT_TRUE(waitUntil([&] { return queue_.idle(); }));
    EXPECT_EQ(idle, 1);

    // Neither voice can start (no audio device): the report ends, and what
    // it did not say is logged.
    queue_.speak(report({"B1", "B2"}));
    engine().report(State::Error);
    engine().report(State::Error);
    EXPECT_TRUE(queue_.idle());
    EXPECT_EQ(idle, 2);
    EXPECT_EQ(engine().said(), texts({"A1", "A1", "A2", "B1", "B1"}));
    EXPECT_EQ(warnings().back(), "WARNING Main SpeechQueue speak(): Not spoken (no voice could start): \"B1\", \"B2\"");

    // The next report tries the engine again.
    queue_.speak(report({"C1"}));
    EXPECT_EQ(engine().said().back(), QStringLiteral("C1"));
    EXPECT_FALSE(engine().calls.back().fallback);
    EXPECT_EQ(made_.made, 1);
}

TEST_F(SpeechQueueTest, ASentenceThatFailsPartWayIsTriedTwiceMoreThenSaidByTheFallbackVoice)
{
    const auto failPartWay = [&] {
        engine().report(State::Speaking);
        engine().report(State::Error);
        engine().report(State::Ready);
    };
    SpokenReport three;
    three.sentences = {{"A1", 0.5f, 0.5f}, {"A2", 1.0f, 0.5f}, {"A3", 0.5f, 0.5f}};
    three.interrupts = true;
    queue_.speak(three);

    // A1 fails once, then comes through at a rate a hair slower.
    const auto failed = std::chrono::steady_clock::now();
    failPartWay();
    EXPECT_FALSE(queue_.idle());
    ASSERT_TRUE(waitForSay(2));
    EXPECT_GE(engine().calls.back().at - failed, SpeechQueue::kPause);
    EXPECT_NEAR(engine().calls.back().rate, -0.02, 1e-9);
    engine().finish();
    ASSERT_TRUE(waitForSay(3));
    EXPECT_EQ(engine().said(), texts({"A1", "A1", "A2"}));
    EXPECT_TRUE(warnings().empty());

    // A2 (at the top of the scale) fails three times; the fallback voice
    // says it at its own rate.
    failPartWay();
    ASSERT_TRUE(waitForSay(4));
    EXPECT_NEAR(engine().calls.back().rate, 0.98, 1e-9);
    failPartWay();
    ASSERT_TRUE(waitForSay(5));
    EXPECT_NEAR(engine().calls.back().rate, 0.98, 1e-9);
    failPartWay();
    ASSERT_TRUE(waitForSay(6));
    EXPECT_TRUE(engine().calls.back().fallback);
    EXPECT_DOUBLE_EQ(engine().calls.back().rate, 1.0);
    EXPECT_EQ(warnings().size(), 1u);

    // The fallback voice fails part-way too: logged, and the report goes on.
    failPartWay();
    ASSERT_TRUE(waitForSay(7));
    EXPECT_FALSE(engine().calls.back().fallback);
    EXPECT_EQ(warnings().back(),
              "WARNING Main SpeechQueue speak(): Not spoken (the fallback voice failed part-way): \"A2\"");
    engine().finish();
    ASSERT_TRUE(waitUntil([&] { return queue_.idle(); }));
    EXPECT_EQ(engine().said(), texts({"A1", "A1", "A2", "A2", "A2", "A2", "A3"}));
}

TEST(SpeechQueueWithoutEngine, SpeaksNothingAndStaysUsable)
{
    int asked = 0;
    SpeechQueue queue([&asked]() -> std::unique_ptr<Speaker> {
        ++asked;
        return nullptr;
    });
    queue.speak(report({"A1"}));
    queue.speak(report({"B1"}, false));
    EXPECT_TRUE(queue.idle());
    EXPECT_EQ(asked, 1);
}

} // namespace
