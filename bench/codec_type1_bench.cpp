// Type 1 receive path costs: extraction throughput (realistic and
// adversarial streams, delivered 32 bytes at a time as a serial port does),
// and status parsing and LCD decoding per frame.
#include <benchmark/benchmark.h>

#include <random>

#include "codec/Type1_LCD.h"
#include "codec/Type1_RxMessageExtraction.h"
#include "codec/Type1_SPEEStatus.h"
#include "codec/type1_frames.h"

using namespace type1test;

namespace {

const char* kStatusText = ",20K,O,T,A,1,05,2a,0r,H,1200, 1.25,1.10,48.5,32.1, 41,38,35,N,N,\r\n";

Bytes sampleMatrix()
{
    std::mt19937 rng(3);
    Bytes matrix(360);
    for (std::size_t i = 0; i < 320; ++i)
        matrix[i] = static_cast<uint8_t>(0x20 + rng() % 0x5F);
    for (std::size_t c = 0; c < 40; ++c)
        matrix[320 + c] = c < 8 ? 0x01 : 0x00;
    return matrix;
}

// What a polled amplifier sends: status and display replies alternating, a
// key echo now and then, and a little line noise.
Bytes mixedStream()
{
    std::mt19937 rng(11);
    const Bytes status = statusFrame(kStatusText);
    const Bytes display = displayFrame(sampleMatrix(), 0xEF);
    Bytes stream;
    while (stream.size() < 256 * 1024) {
        stream = cat({stream, status, display});
        if (rng() % 8 == 0)
            stream = cat({stream, shortReply(0x0D)});
        if (rng() % 16 == 0)
            stream = cat({stream, {0x00, 0xFF, 0xAA, 0x13}});
    }
    return stream;
}

// Every fifth byte starts a display header whose sum fails: each costs a
// 362-byte sum and then only one byte of progress.
Bytes falseHeaderStream()
{
    Bytes stream;
    while (stream.size() < 64 * 1024)
        stream = cat({stream, {0xAA, 0xAA, 0xAA, 0x6A, 0x01}});
    return stream;
}

void runExtraction(benchmark::State& state, const Bytes& stream)
{
    std::size_t frames = 0;
    for (auto _ : state) {
        RxBuffer buffer;
        for (std::size_t at = 0; at < stream.size(); at += 32) {
            const std::size_t n = std::min<std::size_t>(32, stream.size() - at);
            buffer.bytes.append(std::span(stream).subspan(at, n));
            while (auto frame = Type1_RxMessageExtraction{}.Extract(buffer)) {
                benchmark::DoNotOptimize(frame);
                ++frames;
            }
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
    state.counters["frames"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}

void BM_ExtractMixedStream32(benchmark::State& state)
{
    static const Bytes stream = mixedStream();
    runExtraction(state, stream);
}
BENCHMARK(BM_ExtractMixedStream32);

void BM_ExtractFalseHeaders32(benchmark::State& state)
{
    static const Bytes stream = falseHeaderStream();
    runExtraction(state, stream);
}
BENCHMARK(BM_ExtractFalseHeaders32);

void BM_ParseStatus(benchmark::State& state)
{
    RxBuffer buffer;
    buffer.bytes.append(statusFrame(kStatusText));
    const Type1_SPEERx frame = *Type1_RxMessageExtraction{}.Extract(buffer);
    for (auto _ : state) {
        Type1_SPEEStatus status; // one per frame, as the connection does
        status.CopyFrom(frame);
        benchmark::DoNotOptimize(status.Parse());
    }
}
BENCHMARK(BM_ParseStatus);

void BM_DecodeLCD(benchmark::State& state)
{
    const Bytes matrix = sampleMatrix();
    for (auto _ : state)
        benchmark::DoNotOptimize(Type1_LCD::Decode(matrix));
}
BENCHMARK(BM_DecodeLCD);

} // namespace
