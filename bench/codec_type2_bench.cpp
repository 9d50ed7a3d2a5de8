// Type 2 codec throughput: frame extraction on a mixed reply stream as the
// transport delivers it, extraction of one large delivery packed with
// acknowledgements (the cost per byte must not grow with the delivery), and
// decoding of one status record per screen kind.
#include "codec/Type2_RxMessageExtraction.h"
#include "codec/Type2_SPEEStatus.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Builds a Type 2 frame of payload size plus 5 bytes: the 0xAA fill leaves bytes 0 to 2 as the
// preamble, byte 3 holds the payload length, the payload starts at byte 4, and the last byte is
// the payload sum modulo 256. A 30-byte record gives a 35-byte frame with byte 3 set to 30. The
// length is cast to one byte, so only payloads of up to 255 bytes are described correctly.
Bytes frameOf(const Bytes& payload)
{
    Bytes frame(payload.size() + 5, 0xAA);
    frame[3] = static_cast<uint8_t>(payload.size());
    std::copy(payload.begin(), payload.end(), frame.begin() + 4);
    frame.back() = static_cast<uint8_t>(std::accumulate(payload.begin(), payload.end(), 0u) & 0xFF);
    return frame;
}

// The worked operate-screen record, with the screen code and screen data
// replaced as asked.
Bytes record(uint8_t screen, const Bytes& data = {})
{
    // Thirty bytes: byte 2 is the screen code and bytes 3 to 13 are the screen data that the loop
    // below may overwrite.
    Bytes r{0xA1, 0x92, 0x01, 0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0x41,
            0x03, 0x34, 0x12, 0x12, 0x9B, 0x00, 0x2A, 0x88, 0x13, 0x64, 0x00, 0xE2, 0x01, 0xD7, 0x00};
    r[2] = screen;
    // At most 11 data bytes are copied, so byte 14 onward is never touched; shorter data leaves
    // the remaining bytes at zero. kCat passes 10 bytes, so byte 13 stays 0.
    for (std::size_t i = 0; i < data.size() && i < 11; ++i)
        r[3 + i] = data[i];
    return r;
}

const Bytes kOperate = record(1);
const Bytes kCat = record(3, {0x03, 0x0D, 0x02, 0x01, 0x01, 0x00, 0x12, 0x34, 0x56, 0x42});
const Bytes kAlarms = record(29, {0x2F, 0x11, 0x12, 0x13, 0x14, 0x15, 0x96, 0x17, 0x18, 0x1B, 0x9C});

// About 64 KiB: mostly status replies and acknowledgements, with line noise,
// stray preamble bytes and frames whose sum is wrong.
Bytes mixedStream(std::size_t* frames)
{
    // A fixed seed gives the same stream and the same expected frame count on every run.
    std::mt19937 random(42);
    Bytes stream;
    *frames = 0;
    const Bytes screens[] = {kOperate, kCat, kAlarms};
    while (stream.size() < 64 * 1024) {
        // With pick in 0 to 9: six chances in ten give a status frame, two give an
        // acknowledgement, one gives a corrupted status frame and one gives noise. Only the first
        // two kinds are counted.
        const auto pick = random() % 10;
        Bytes piece;
        if (pick < 6) {
            piece = frameOf(screens[random() % 3]);
            ++*frames;
        } else if (pick < 8) {
            // An acknowledgement is the preamble, length 1, payload 0x06 and sum 0x06.
            piece = {0xAA, 0xAA, 0xAA, 0x01, 0x06, 0x06};
            ++*frames;
        } else if (pick == 8) {
            piece = frameOf(kOperate);
            // Flipping bit 6 of frame byte 12 (payload byte 8) leaves the sum byte stale, so this
            // frame must be rejected and is not counted.
            piece[12] ^= 0x40;
        } else {
            // Between 1 and 12 random bytes, then a lone 0xAA that the next piece directly
            // follows.
            for (int n = 1 + static_cast<int>(random() % 12); n > 0; --n)
                piece.push_back(static_cast<uint8_t>(random()));
            piece.push_back(0xAA);
        }
        stream.insert(stream.end(), piece.begin(), piece.end());
    }
    return stream;
}

void BM_Type2ExtractMixedStream32ByteDeliveries(benchmark::State& state)
{
    std::size_t expectedFrames = 0;
    // The stream is built once, outside the timed loop.
    const Bytes stream = mixedStream(&expectedFrames);
    std::size_t frames = 0;
    for (auto _ : state) {
        RxBuffer buffer;
        // Reset on each pass, so after the loop it holds the count from the last pass only.
        frames = 0;
        for (std::size_t pos = 0; pos < stream.size(); pos += 32) {
            const std::size_t n = std::min<std::size_t>(32, stream.size() - pos);
            buffer.bytes.append({stream.data() + pos, n});
            // A fresh extractor is used for each call, so everything carried between calls lives
            // in the buffer.
            while (auto frame = Type2_RxMessageExtraction{}.Extract(buffer)) {
                benchmark::DoNotOptimize(frame->Operation);
                ++frames;
            }
        }
    }
    // Only a shortfall fails the run; a count above the expected one is accepted.
    if (frames < expectedFrames)
        state.SkipWithError("frames lost");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * frames));
    state.counters["frames"] = static_cast<double>(frames);
}
BENCHMARK(BM_Type2ExtractMixedStream32ByteDeliveries);

// One append of range(0) bytes of acknowledgements, then every frame out.
void BM_Type2ExtractOneDeliveryOfAcknowledgements(benchmark::State& state)
{
    const Bytes ack{0xAA, 0xAA, 0xAA, 0x01, 0x06, 0x06};
    Bytes delivery;
    // Whole 6-byte acknowledgements up to range(0) bytes: 64 << 10 is 65536, which gives 10922
    // acknowledgements and 65532 bytes.
    while (delivery.size() + ack.size() <= static_cast<std::size_t>(state.range(0)))
        delivery.insert(delivery.end(), ack.begin(), ack.end());
    std::size_t frames = 0;
    for (auto _ : state) {
        RxBuffer buffer;
        frames = 0;
        // The whole delivery goes in with one append and is then drained, so the cost per byte can
        // be compared across 64 KiB, 1 MiB and 4 MiB.
        buffer.bytes.append(delivery);
        while (auto frame = Type2_RxMessageExtraction{}.Extract(buffer)) {
            benchmark::DoNotOptimize(frame->Operation);
            ++frames;
        }
    }
    // There is no noise here, so the count must match exactly.
    if (frames != delivery.size() / ack.size())
        state.SkipWithError("frames lost");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * delivery.size()));
    // Seconds per byte ("2.5n" is 2.5 ns).
    state.counters["per_byte"] = benchmark::Counter(static_cast<double>(state.iterations() * delivery.size()),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Type2ExtractOneDeliveryOfAcknowledgements)
    ->Arg(64 << 10)
    ->Arg(1 << 20)
    ->Arg(4 << 20)
    ->Unit(benchmark::kMillisecond);

// The frame is filled in by hand, so only construction and Decode are timed, not extraction.
void decodeOne(benchmark::State& state, const Bytes& payload)
{
    Type2_SPEERx frame;
    frame.Message = payload;
    frame.PayloadLength = static_cast<uint8_t>(payload.size());
    frame.MessagePresent = true;
    frame.Operation = Type2_enumResponseID::Status;
    for (auto _ : state) {
        // A new status is built on each iteration, so any state Decode leaves behind is never
        // reused.
        Type2_SPEEStatus status(frame, enumInterfaceProtocols::Expert1kfaRev20);
        status.Decode();
        benchmark::DoNotOptimize(status.smp.configuration.Amps.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

void BM_Type2DecodeStatusOperate(benchmark::State& state)
{
    decodeOne(state, kOperate);
}
void BM_Type2DecodeStatusCat(benchmark::State& state)
{
    decodeOne(state, kCat);
}
void BM_Type2DecodeStatusAlarmHistory(benchmark::State& state)
{
    decodeOne(state, kAlarms);
}
BENCHMARK(BM_Type2DecodeStatusOperate);
BENCHMARK(BM_Type2DecodeStatusCat);
BENCHMARK(BM_Type2DecodeStatusAlarmHistory);

} // namespace
