// The program's own voice as samples: the rate stretches and shrinks the
// speech, the volume scales it, the pauses around the words are cut, and
// any text (the amplifier's own, with a degree sign) gives speech.

#include "ui/speech/FliteVoice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

double seconds(const FliteVoice::Samples& s)
{
    return static_cast<double>(s.pcm.size() / 2) / s.sampleRate;
}

int peak(const FliteVoice::Samples& s)
{
    const auto* v = reinterpret_cast<const int16_t*>(s.pcm.constData());
    int p = 0;
    for (qsizetype i = 0; i < s.pcm.size() / 2; ++i)
        p = std::max(p, std::abs(static_cast<int>(v[i])));
    return p;
}

// The RMS of the first or last 10 ms.
double edgeRms(const FliteVoice::Samples& s, bool front)
{
    const auto* v = reinterpret_cast<const int16_t*>(s.pcm.constData());
    const qsizetype n = s.pcm.size() / 2;
    const qsizetype w = s.sampleRate / 100;
    double sum = 0;
    for (qsizetype i = 0; i < w; ++i) {
        const double x = v[front ? i : n - w + i];
        sum += x * x;
    }
    return std::sqrt(sum / static_cast<double>(w));
}

TEST(FliteVoice, RateStretchesVolumeScalesAndThePausesAreCut)
{
    const QString text = QStringLiteral("Connection: Tower 1K-FA");
    const auto normal = FliteVoice::synthesise(text, 0.0, 1.0);
    ASSERT_EQ(normal.sampleRate, 16000);
    // The words take about 1.8 s; the synthesiser's pauses around them
    // would add 0.4 s.
    EXPECT_GT(seconds(normal), 1.5);
    EXPECT_LT(seconds(normal), 2.05);
    // Quiet at both ends, but only for a moment: 20 ms kept before and
    // after the words.
    EXPECT_LT(edgeRms(normal, true), 100);
    EXPECT_LT(edgeRms(normal, false), 100);

    struct Case {
        double rate;
        double ratio; // duration against the normal rate
    };
    for (const Case c : {Case{-1.0, 2.0}, Case{-0.5, std::sqrt(2.0)}, Case{0.5, 1 / std::sqrt(2.0)}, Case{1.0, 0.5},
                         Case{-3.0, 2.0}, Case{3.0, 0.5}}) {
        SCOPED_TRACE(c.rate);
        EXPECT_NEAR(seconds(FliteVoice::synthesise(text, c.rate, 1.0)) / seconds(normal), c.ratio, 0.1 * c.ratio);
    }

    // The voice's breath is random noise, so two takes differ a little.
    EXPECT_NEAR(peak(FliteVoice::synthesise(text, 0.0, 0.5)), peak(normal) / 2.0, peak(normal) / 20.0);
    EXPECT_EQ(peak(FliteVoice::synthesise(text, 0.0, 0.0)), 0);
}

TEST(FliteVoice, TheAmplifiersOwnTextsAreSpoken)
{
    for (const char* text : {"Upper stage temperature is 45\u00B0", "Transmit/Receive mode is: Receive",
                             "Connection selected does not exist.  Has it been deleted?", "RF Power  Watts"}) {
        SCOPED_TRACE(text);
        const auto s = FliteVoice::synthesise(QString::fromUtf8(text), 0.0, 1.0);
        EXPECT_GT(seconds(s), 0.8);
        EXPECT_GT(peak(s), 5000);
    }
}

} // namespace
