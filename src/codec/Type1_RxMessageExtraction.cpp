#include "codec/Type1_RxMessageExtraction.h"

#include <cstring>
#include <span>

namespace {

constexpr uint8_t kPreambleByte = 0xAA;

// The wire sum is the byte sum mod 65536. A false header costs one full sum
// per skipped byte run, so add eight bytes at a time in four 16-bit lanes.
uint16_t sum16(std::span<const uint8_t> bytes)
{
    constexpr uint64_t kEvenBytes = 0x00FF00FF00FF00FFull;
    uint32_t total = 0;
    std::size_t i = 0;
    while (bytes.size() - i >= 8) {
        uint64_t lanes = 0;
        // At most 510 per lane per step: flush well before a lane overflows.
        for (int step = 0; step < 64 && bytes.size() - i >= 8; ++step, i += 8) {
            uint64_t word;
            std::memcpy(&word, bytes.data() + i, sizeof word);
            lanes += (word & kEvenBytes) + ((word >> 8) & kEvenBytes);
        }
        total += static_cast<uint32_t>((lanes & 0xFFFF) + ((lanes >> 16) & 0xFFFF) + ((lanes >> 32) & 0xFFFF)
                                       + (lanes >> 48));
    }
    for (; i < bytes.size(); ++i)
        total += bytes[i];
    return static_cast<uint16_t>(total);
}

uint16_t readLE16(std::span<const uint8_t> bytes, std::size_t at)
{
    return static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

} // namespace

std::optional<Type1_SPEERx> Type1_RxMessageExtraction::Extract(RxBuffer& buffer) const
{
    RawByteBuffer& raw = buffer.bytes;
    const std::span<const uint8_t> data = raw.peek(0, raw.readableBytes());
    std::size_t pos = 0; // reader position, relative to the readable bytes
    std::optional<Type1_SPEERx> found;

    while (data.size() - pos >= kShortReplyLength) {
        const std::span<const uint8_t> rest = data.subspan(pos);
        const std::size_t n = rest.size();
        if (rest[0] != kPreambleByte || rest[1] != kPreambleByte || rest[2] != kPreambleByte) {
            ++pos;
            continue;
        }
        const uint8_t b3 = rest[3];
        const uint8_t b4 = rest[4];
        const uint8_t b5 = rest[5];

        if (b3 == 0x01 && b4 == b5) {
            if (const auto id = type1ResponseIDFromRaw(b4)) {
                Type1_SPEERx frame;
                frame.PayloadLength = 1;
                frame.Message = {b4};
                frame.Checksum = {b4};
                frame.Operation = *id;
                frame.MessagePresent = true;
                frame.RequestResponse = enumRequestResponse::Response;
                pos += kShortReplyLength;
                found = std::move(frame);
                break;
            }
        }

        if (b3 == kStatusPayloadLength) {
            // Even a false header holds the search until it can be judged.
            if (n < kStatusFrameLength)
                break;
            const auto payload = rest.subspan(4, kStatusPayloadLength);
            const uint16_t wire = readLE16(rest, 71);
            if (sum16(payload) == wire) {
                Type1_SPEERx frame;
                frame.PayloadLength = static_cast<uint16_t>(kStatusPayloadLength);
                frame.Message.assign(payload.begin(), payload.end());
                frame.Checksum = {rest[71], rest[72]};
                frame.Operation = Type1_enumResponseID::Status;
                frame.MessagePresent = true;
                frame.RequestResponse = enumRequestResponse::Response;
                pos += kStatusFrameLength;
                found = std::move(frame);
                break;
            }
            ++pos;
            continue;
        }

        if (b3 == 0x6A && b4 == 0x01) {
            if (n < kDisplayFrameLength)
                break;
            const auto summed = rest.subspan(7, kDisplayMatrixLength + 2);
            const uint16_t wire = readLE16(rest, 369);
            if (sum16(summed) == wire) {
                Type1_SPEERx frame;
                frame.unknownBytes = {rest[5], rest[6], rest[7]};
                frame.flags = rest[8];
                frame.PayloadLength = static_cast<uint16_t>(kDisplayMatrixLength);
                frame.Message.assign(summed.begin() + 2, summed.end());
                frame.Checksum = {rest[369], rest[370]};
                frame.Operation = Type1_enumResponseID::LCD;
                frame.MessagePresent = true;
                frame.RequestResponse = enumRequestResponse::Response;
                pos += kDisplayFrameLength;
                found = std::move(frame);
                break;
            }
        }
        ++pos;
    }

    raw.moveReaderIndex(pos);
    // Dropped once per call, found or not: a noisy line or a wrong bit rate
    // must not make the buffer grow for ever.
    raw.discardReadBytes();
    return found;
}
