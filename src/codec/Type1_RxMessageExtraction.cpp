#include "codec/Type1_RxMessageExtraction.h"

#include <cstring>
#include <span>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr uint8_t kPreambleByte = 0xAA;

// The wire sum is the byte sum mod 65536. It is taken once per frame, and a
// false header costs one full sum per skipped byte, so it runs sixteen bytes
// at a time where the processor can (every x86-64 can), else eight at a time
// in four 16-bit lanes.
uint16_t sum16(std::span<const uint8_t> bytes)
{
    std::size_t i = 0;
    uint64_t total = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    __m128i lanes = zero;
    for (; bytes.size() - i >= 16; i += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + i));
        // Two sums of eight bytes each, in the two 64-bit halves.
        lanes = _mm_add_epi64(lanes, _mm_sad_epu8(block, zero));
    }
    total = static_cast<uint64_t>(_mm_cvtsi128_si64(lanes))
        + static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(lanes, lanes)));
#else
    constexpr uint64_t kEvenBytes = 0x00FF00FF00FF00FFull;
    while (bytes.size() - i >= 8) {
        uint64_t lanes = 0;
        // At most 510 per lane per step: flush well before a lane overflows.
        for (int step = 0; step < 64 && bytes.size() - i >= 8; ++step, i += 8) {
            uint64_t word;
            std::memcpy(&word, bytes.data() + i, sizeof word);
            lanes += (word & kEvenBytes) + ((word >> 8) & kEvenBytes);
        }
        total += (lanes & 0xFFFF) + ((lanes >> 16) & 0xFFFF) + ((lanes >> 32) & 0xFFFF) + (lanes >> 48);
    }
#endif
    for (; i < bytes.size(); ++i)
        total += bytes[i];
    return static_cast<uint16_t>(total);
}

uint16_t readLE16(const uint8_t* bytes)
{
    return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}

// Where the next frame stands in the readable bytes, found without building
// anything; a frame object is made only once one is known to be complete.
enum class Kind : uint8_t { None, ShortReply, Status, Display };
struct Spot {
    Kind kind = Kind::None;
    std::size_t at = 0; // the frame's first byte, or how far the search got
};

Spot locate(const uint8_t* data, std::size_t size)
{
    std::size_t pos = 0;
    while (size - pos >= Type1_RxMessageExtraction::kShortReplyLength) {
        const uint8_t* rest = data + pos;
        const std::size_t n = size - pos;
        if (rest[0] != kPreambleByte || rest[1] != kPreambleByte || rest[2] != kPreambleByte) {
            ++pos;
            continue;
        }
        const uint8_t b3 = rest[3];
        const uint8_t b4 = rest[4];

        if (b3 == 0x01 && b4 == rest[5] && type1ResponseIDFromRaw(b4))
            return {Kind::ShortReply, pos};

        if (b3 == Type1_RxMessageExtraction::kStatusPayloadLength) {
            // Even a false header holds the search until it can be judged.
            if (n < Type1_RxMessageExtraction::kStatusFrameLength)
                break;
            if (sum16({rest + 4, Type1_RxMessageExtraction::kStatusPayloadLength}) == readLE16(rest + 71))
                return {Kind::Status, pos};
            ++pos;
            continue;
        }

        if (b3 == 0x6A && b4 == 0x01) {
            if (n < Type1_RxMessageExtraction::kDisplayFrameLength)
                break;
            if (sum16({rest + 7, Type1_RxMessageExtraction::kDisplayMatrixLength + 2}) == readLE16(rest + 369))
                return {Kind::Display, pos};
        }
        ++pos;
    }
    return {Kind::None, pos};
}

std::size_t lengthOf(Kind kind)
{
    switch (kind) {
    case Kind::ShortReply: return Type1_RxMessageExtraction::kShortReplyLength;
    case Kind::Status: return Type1_RxMessageExtraction::kStatusFrameLength;
    case Kind::Display: return Type1_RxMessageExtraction::kDisplayFrameLength;
    case Kind::None: break;
    }
    return 0;
}

// Takes the frame locate() found out of the buffer. Kept apart from the
// search so that a call finding nothing, the usual case when bytes arrive
// one by one, runs a small function.
[[gnu::noinline]] std::optional<Type1_SPEERx> take(RawByteBuffer& raw, Spot spot)
{
    const uint8_t* rest = raw.peek(spot.at, lengthOf(spot.kind)).data();
    std::optional<Type1_SPEERx> found(std::in_place);
    Type1_SPEERx& frame = *found;
    switch (spot.kind) {
    case Kind::ShortReply:
        frame.PayloadLength = 1;
        frame.Message.assign(rest + 4, rest + 5);
        frame.Checksum = {rest[4]};
        frame.Operation = *type1ResponseIDFromRaw(rest[4]);
        break;
    case Kind::Status:
        frame.PayloadLength = static_cast<uint16_t>(Type1_RxMessageExtraction::kStatusPayloadLength);
        frame.Message.assign(rest + 4, rest + 4 + Type1_RxMessageExtraction::kStatusPayloadLength);
        frame.Checksum = {rest[71], rest[72]};
        frame.Operation = Type1_enumResponseID::Status;
        break;
    case Kind::Display:
        frame.unknownBytes = {rest[5], rest[6], rest[7]};
        frame.flags = rest[8];
        frame.PayloadLength = static_cast<uint16_t>(Type1_RxMessageExtraction::kDisplayMatrixLength);
        frame.Message.assign(rest + 9, rest + 9 + Type1_RxMessageExtraction::kDisplayMatrixLength);
        frame.Checksum = {rest[369], rest[370]};
        frame.Operation = Type1_enumResponseID::LCD;
        break;
    case Kind::None: break;
    }
    frame.MessagePresent = true;
    frame.RequestResponse = enumRequestResponse::Response;
    raw.moveReaderIndex(spot.at + lengthOf(spot.kind));
    raw.discardReadBytes();
    return found;
}

// The whole search, for calls that may find a frame or skip bytes.
[[gnu::noinline]] std::optional<Type1_SPEERx> search(RawByteBuffer& raw)
{
    const std::span<const uint8_t> data = raw.peek(0, raw.readableBytes());
    const Spot spot = locate(data.data(), data.size());
    if (spot.kind != Kind::None)
        return take(raw, spot);
    raw.moveReaderIndex(spot.at);
    // Dropped once per call, found or not: a noisy line or a wrong bit rate
    // must not make the buffer grow for ever.
    raw.discardReadBytes();
    // Not a named empty optional: that would clear the whole frame's room on
    // every call that finds nothing.
    return std::nullopt;
}

// True when the search would end at once, consuming nothing: fewer than six
// bytes, or the start of a status or display frame that has not fully
// arrived. That is every call but one per frame when bytes come one by one.
bool waitsAtReader(std::span<const uint8_t> data)
{
    const std::size_t n = data.size();
    if (n < Type1_RxMessageExtraction::kShortReplyLength)
        return true;
    if (data[0] != kPreambleByte || data[1] != kPreambleByte || data[2] != kPreambleByte)
        return false;
    if (data[3] == Type1_RxMessageExtraction::kStatusPayloadLength)
        return n < Type1_RxMessageExtraction::kStatusFrameLength;
    return data[3] == 0x6A && data[4] == 0x01 && n < Type1_RxMessageExtraction::kDisplayFrameLength;
}

} // namespace

std::optional<Type1_SPEERx> Type1_RxMessageExtraction::Extract(RxBuffer& buffer) const
{
    RawByteBuffer& raw = buffer.bytes;
    // With nothing read before the reader there is nothing to drop either.
    if (raw.readerIndex() == 0 && waitsAtReader(raw.peek(0, raw.readableBytes())))
        return std::nullopt;
    return search(raw);
}
