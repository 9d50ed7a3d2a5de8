// Type 1 frame extraction: any byte stream, any chunking, gives the same
// frames; every frame's sum is valid; leftovers stay under one frame.
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <vector>

#include "FuzzCheck.h"
#include "codec/Type1_RxMessageExtraction.h"

using fuzz::check;

namespace {

// Fuzzes Type 1 frame extraction by feeding the same input once whole and then three times in
// pseudo-random chunks, and requires the same frames and the same leftover each time. run appends
// each chunk to one RxBuffer and drains every frame the extractor returns. checkFrame accepts a
// full status or LCD frame only when its 16-bit byte sum equals the wire checksum, and otherwise
// requires the one-byte short-reply form. After each chunk the buffer must be back at reader index
// 0 and hold less than one display frame.
uint16_t sum16(const std::vector<uint8_t>& bytes, uint32_t start = 0)
{
    // The sum is taken in uint32_t and then truncated to 16 bits. For example, three 0xFF bytes
    // with start 0xFFFF give 66300, which becomes 0x02FC.
    return static_cast<uint16_t>(std::accumulate(bytes.begin(), bytes.end(), start));
}

void checkFrame(const Type1_SPEERx& f)
{
    check(f.MessagePresent);
    check(f.Checksum.size() == 1 || f.Checksum.size() == 2);
    // The checksum is read low byte first, so [0x34, 0x12] gives 0x1234.
    const uint16_t wire = f.Checksum.size() == 2 ? static_cast<uint16_t>(f.Checksum[0] | (f.Checksum[1] << 8)) : 0;
    switch (f.Operation) {
    case Type1_enumResponseID::Status:
        // A status frame counts as full only with a 67-byte message and a two-byte checksum; any
        // other shape falls through to the short-reply check.
        if (f.Message.size() == 67 && f.Checksum.size() == 2) {
            check(sum16(f.Message) == wire);
            return;
        }
        break;
    case Type1_enumResponseID::LCD:
        if (f.Message.size() == 360 && f.Checksum.size() == 2) {
            check(f.unknownBytes.size() == 3);
            // The LCD sum is seeded with the third unknown byte plus flags before the 360 message
            // bytes are added.
            check(sum16(f.Message, uint32_t{f.unknownBytes[2]} + f.flags) == wire);
            return;
        }
        break;
    default: break;
    }
    // A short reply (a status or LCD identifier may also come as one).
    check(f.Message.size() == 1 && f.Checksum.size() == 1 && f.Message[0] == f.Checksum[0]);
    // A short reply carries no unknown bytes and no flags, and its payload length counts its
    // single byte.
    check(f.PayloadLength == 1 && f.unknownBytes.empty() && f.flags == 0);
}

std::vector<Type1_SPEERx> run(const uint8_t* data, size_t size, size_t chunkSeed, size_t& leftover)
{
    RxBuffer buffer;
    std::vector<Type1_SPEERx> frames;
    size_t at = 0;
    uint32_t state = static_cast<uint32_t>(chunkSeed) * 2654435761u + 1;
    while (at < size) {
        size_t n = size - at;
        // A seed of 0 leaves n at everything that is left, so that run is the whole input in one
        // append.
        if (chunkSeed != 0) {
            state = state * 1103515245u + 12345u;
            // Chunk sizes range from 1 to 97 bytes, clipped to what remains.
            n = std::min<size_t>(n, 1 + (state >> 16) % 97);
        }
        check(buffer.bytes.append({data + at, n}));
        at += n;
        // A fresh extractor is made for every call, so any partial frame must survive in the
        // buffer alone.
        while (auto frame = Type1_RxMessageExtraction{}.Extract(buffer)) {
            checkFrame(*frame);
            frames.push_back(std::move(*frame));
        }
        check(buffer.bytes.readerIndex() == 0);
        check(buffer.bytes.readableBytes() < Type1_RxMessageExtraction::kDisplayFrameLength);
    }
    leftover = buffer.bytes.readableBytes();
    return frames;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    size_t wholeRest = 0;
    const auto whole = run(data, size, 0, wholeRest);
    for (size_t seed : {1u, 2u, 3u}) {
        size_t rest = 0;
        // Every chunked run must match the whole-input run frame for frame.
        check(run(data, size, seed, rest) == whole);
        check(rest == wholeRest);
    }
    return 0;
}
