// Cost of turning one Type 2 status record into display text: decode, draw
// the screen, convert the matrix to text. A status frame takes at least
// 1.5 ms on the wire at the fastest line rate, so all three together must be
// a small fraction of that.

#include "codec/Type2_LCDProcessor.h"
#include "codec/Type2_SPEEStatus.h"
#include "codec/type2_status_records.h"

#include <benchmark/benchmark.h>

#include <initializer_list>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using type2test::Bytes;
using type2test::record;
using Proto = enumInterfaceProtocols;

struct Sample {
    Bytes payload;
    Proto protocol;
    std::int64_t counter;
};

Sample sample(int which)
{
    switch (which) {
    case 0: // standby
        return {record({{1, 0x80}, {2, 4}, {14, 0x40}, {18, 0x10}, {19, 150}, {21, 35}}), Proto::Expert1kfaRev20, 0};
    case 1: // Operate1, the decoder's worked example
        return {{0xA1, 0x92, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x41,
                 0x03, 0x34, 0x12, 0x12, 0x9B, 0x00, 0x2A, 0x88, 0x13, 0x64, 0x00, 0xE2, 0x01, 0xD7, 0x00},
                Proto::Expert1kfaRev20,
                0};
    case 2: // CAT page
        return {record({{1, 0x80},
                        {2, 3},
                        {3, 0x03},
                        {4, 0x0D},
                        {5, 0x02},
                        {6, 0x01},
                        {7, 0x01},
                        {14, 0x31},
                        {18, 0x10},
                        {21, 25}}),
                Proto::Expert1kfaRev20, 1};
    case 3: // antenna, Variant 1 (its debug line goes to a discarding sink)
        return {record({{2, 7},
                        {3, 3},
                        {4, 0x10},
                        {5, 0x21},
                        {6, 0x32},
                        {7, 0x43},
                        {8, 0x04},
                        {9, 0x15},
                        {10, 0x26},
                        {11, 0x37},
                        {12, 0x44},
                        {13, 0x00}}),
                Proto::Expert1kfaRev20v1, 0};
    case 4: // full alarm history
        return {record({{2, 29},
                        {3, 0xAF},
                        {4, 0x11},
                        {5, 0x12},
                        {6, 0x13},
                        {7, 0x14},
                        {8, 0x15},
                        {9, 0x16},
                        {10, 0x97},
                        {11, 0x18},
                        {12, 0x1B},
                        {13, 0x17}}),
                Proto::Expert1kfaRev20, 0};
    default: // manual tune
        return {record({{1, 0x90},
                        {2, 13},
                        {4, 64},
                        {5, 0x01},
                        {6, 0x02},
                        {14, 0x40},
                        {15, 7},
                        {16, 0x46},
                        {17, 0x37},
                        {18, 0x31},
                        {19, 0x0F},
                        {20, 0x27},
                        {21, 38}}),
                Proto::Expert1kfaRev20, 0};
    }
}

void discard(std::string_view, std::string_view, std::string_view, std::string_view) { }

void BM_Decode(benchmark::State& state)
{
    const Sample s = sample(static_cast<int>(state.range(0)));
    const Type2_SPEERx frame = type2test::statusFrame(s.payload);
    for (auto _ : state) {
        Type2_SPEEStatus status(frame, s.protocol);
        status.Decode();
        benchmark::DoNotOptimize(status.smp.view.displayCategory);
    }
}

void BM_Render(benchmark::State& state)
{
    const Sample s = sample(static_cast<int>(state.range(0)));
    Type2_SPEEStatus status(type2test::statusFrame(s.payload), s.protocol);
    status.Decode();
    for (auto _ : state) {
        // The alarm screen sets the status's cursor from the scroll position
        // alone, so drawing the same status again costs the same.
        Type2_LCDProcessor processor(s.protocol, discard);
        LCDMatrix matrix = processor.renderScreen(status, s.counter);
        benchmark::DoNotOptimize(matrix.data());
    }
}

void BM_Text(benchmark::State& state)
{
    const Sample s = sample(static_cast<int>(state.range(0)));
    Type2_SPEEStatus status(type2test::statusFrame(s.payload), s.protocol);
    status.Decode();
    const LCDMatrix matrix = Type2_LCDProcessor(s.protocol, discard).renderScreen(status, s.counter);
    for (auto _ : state) {
        std::string text = Type2_LCDProcessor::lcdText(matrix);
        benchmark::DoNotOptimize(text.data());
    }
}

// The whole path the link runs for each status.
void BM_DecodeRenderText(benchmark::State& state)
{
    const Sample s = sample(static_cast<int>(state.range(0)));
    const Type2_SPEERx frame = type2test::statusFrame(s.payload);
    for (auto _ : state) {
        Type2_SPEEStatus status(frame, s.protocol);
        status.Decode();
        Type2_LCDProcessor processor(s.protocol, discard);
        std::string text = Type2_LCDProcessor::lcdText(processor.renderScreen(status, s.counter));
        benchmark::DoNotOptimize(text.data());
    }
}

void screens(benchmark::internal::Benchmark* b)
{
    b->ArgName("screen"); // 0 standby, 1 Operate1, 2 CAT page, 3 antenna v1, 4 alarms, 5 manual tune
    for (int i = 0; i <= 5; ++i)
        b->Arg(i);
}

} // namespace

BENCHMARK(BM_Decode)->Apply(screens);
BENCHMARK(BM_Render)->Apply(screens);
BENCHMARK(BM_Text)->Apply(screens);
BENCHMARK(BM_DecodeRenderText)->Apply(screens);
