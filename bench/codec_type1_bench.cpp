// Type 1 receive path costs: extraction throughput (realistic and
// adversarial streams, delivered 32 bytes at a time as a serial port does),
// extraction against a plain single-pass extractor at three read sizes, and
// status parsing and LCD decoding per frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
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

// The captured status and display frames as a polled amplifier sends them,
// alternating, with a key echo now and then and a little line noise.
Bytes capturedStream()
{
    const std::string root = QUORVANE_SOURCE_ROOT;
    setenv("QUORVANE_SOURCE_DIR", root.c_str(), 0);
    const Bytes status = readFixture("status_frame.bin");
    const Bytes display = readFixture("display_frame.bin");
    std::mt19937 rng(5);
    Bytes stream;
    while (stream.size() < 1024 * 1024) {
        stream.insert(stream.end(), status.begin(), status.end());
        stream.insert(stream.end(), display.begin(), display.end());
        if (rng() % 8 == 0) {
            const Bytes echo = shortReply(0x0D);
            stream.insert(stream.end(), echo.begin(), echo.end());
        }
        if (rng() % 16 == 0)
            stream.insert(stream.end(), {0x00, 0xFF, 0xAA, 0x13});
    }
    return stream;
}

// What anyone would write first: find the sync bytes, read the length,
// check the sum, copy the frame out. It knows the three frame shapes but
// none of the finer rules (which identifiers exist, how long a false header
// holds the search).
class NaiveExtractor {
public:
    struct Frame {
        uint8_t kind = 0;
        std::vector<uint8_t> payload;
        uint16_t sum = 0;
    };

    void append(std::span<const uint8_t> bytes) { buffer_.insert(buffer_.end(), bytes.begin(), bytes.end()); }

    bool next(Frame& out)
    {
        bool found = false;
        while (buffer_.size() - pos_ >= 6) {
            const uint8_t* p = buffer_.data() + pos_;
            const std::size_t n = buffer_.size() - pos_;
            if (p[0] != 0xAA || p[1] != 0xAA || p[2] != 0xAA) {
                ++pos_;
                continue;
            }
            std::size_t length = 0, first = 0, count = 0, sumAt = 0;
            if (p[3] == 0x01) {
                length = 6, first = 4, count = 1, sumAt = 5;
            } else if (p[3] == 0x43) {
                length = 76, first = 4, count = 67, sumAt = 71;
            } else if (p[3] == 0x6A && p[4] == 0x01) {
                length = 371, first = 7, count = 362, sumAt = 369;
            } else {
                ++pos_;
                continue;
            }
            if (n < length)
                break;
            uint32_t sum = 0;
            for (std::size_t i = 0; i < count; ++i)
                sum += p[first + i];
            const uint16_t wire = count == 1 ? p[sumAt] : static_cast<uint16_t>(p[sumAt] | (p[sumAt + 1] << 8));
            if (static_cast<uint16_t>(count == 1 ? sum & 0xFF : sum) != wire) {
                ++pos_;
                continue;
            }
            out.kind = p[3];
            out.payload.assign(p + first, p + first + count);
            out.sum = wire;
            pos_ += length;
            found = true;
            break;
        }
        if (pos_ > 0 && pos_ * 2 >= buffer_.size()) {
            buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(pos_));
            pos_ = 0;
        }
        return found;
    }

private:
    std::vector<uint8_t> buffer_;
    std::size_t pos_ = 0;
};

// Both extractors over the same stream in reads of the given size; each
// iteration times one pass of each, so the ratio is measured under the same
// load. Reports both rates and ours / naive (above 1: ours is faster).
void BM_ExtractVersusNaive(benchmark::State& state)
{
    static const Bytes stream = capturedStream();
    const auto read = static_cast<std::size_t>(state.range(0));
    using Clock = std::chrono::steady_clock;
    Clock::duration ours{}, naive{};
    std::size_t ourFrames = 0, naiveFrames = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        {
            RxBuffer buffer;
            for (std::size_t at = 0; at < stream.size(); at += read) {
                buffer.bytes.append(std::span(stream).subspan(at, std::min(read, stream.size() - at)));
                while (auto frame = Type1_RxMessageExtraction{}.Extract(buffer)) {
                    benchmark::DoNotOptimize(frame->Message.data());
                    ++ourFrames;
                }
                buffer.bytes.discardReadBytes();
            }
        }
        const auto t1 = Clock::now();
        {
            NaiveExtractor extractor;
            NaiveExtractor::Frame frame;
            for (std::size_t at = 0; at < stream.size(); at += read) {
                extractor.append(std::span(stream).subspan(at, std::min(read, stream.size() - at)));
                while (extractor.next(frame)) {
                    benchmark::DoNotOptimize(frame.payload.data());
                    ++naiveFrames;
                }
            }
        }
        const auto t2 = Clock::now();
        ours += t1 - t0;
        naive += t2 - t1;
    }
    if (ourFrames != naiveFrames)
        state.SkipWithError("the extractors disagree on the frames");
    const double mb = static_cast<double>(stream.size()) * static_cast<double>(state.iterations()) / 1e6;
    const double oursSeconds = std::chrono::duration<double>(ours).count();
    const double naiveSeconds = std::chrono::duration<double>(naive).count();
    state.counters["ours_MBps"] = mb / oursSeconds;
    state.counters["naive_MBps"] = mb / naiveSeconds;
    state.counters["ratio"] = naiveSeconds / oursSeconds;
}
BENCHMARK(BM_ExtractVersusNaive)->Arg(1)->Arg(32)->Arg(4096)->Unit(benchmark::kMillisecond);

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
