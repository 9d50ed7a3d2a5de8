#include "codec/Type2_RxMessageExtraction.h"

namespace {

constexpr std::size_t kHeaderLength = 4; // preamble and length byte
constexpr std::size_t kMinFrame = 6;
constexpr uint8_t kMaxPayload = 30;
constexpr uint8_t kPreamble = 0xAA;

Type2_enumResponseID classifyOneByte(uint8_t code)
{
    switch (code) {
    case 0x06: return Type2_enumResponseID::ACK;
    case 0x15: return Type2_enumResponseID::NAK;
    case 0xA0: return Type2_enumResponseID::Status;
    case 0xFF: return Type2_enumResponseID::UNK;
    default: return Type2_enumResponseID::Invalid;
    }
}

} // namespace

std::optional<Type2_SPEERx> Type2_RxMessageExtraction::Extract(RxBuffer& buffer) const
{
    RawByteBuffer& bytes = buffer.bytes;

    while (bytes.readableBytes() >= kMinFrame) {
        if (bytes.at(0) != kPreamble || bytes.at(1) != kPreamble || bytes.at(2) != kPreamble) {
            bytes.moveReaderIndex(1);
            continue;
        }
        const uint8_t length = bytes.at(3);
        if (length == 0 || length > kMaxPayload) {
            bytes.moveReaderIndex(1);
            continue;
        }
        if (bytes.readableBytes() < std::size_t{length} + 5)
            break; // the rest of this frame has not arrived yet

        const auto payload = bytes.peek(kHeaderLength, length);
        const uint8_t checksum = bytes.at(kHeaderLength + length);
        Type2_enumResponseID operation;
        if (length == 1) {
            // A one-byte reply code is its own checksum.
            if (payload[0] != checksum) {
                bytes.moveReaderIndex(1);
                continue;
            }
            operation = classifyOneByte(payload[0]);
        } else {
            if (Type2_SPEEBase::checksumOf(payload.data(), payload.size()) != checksum) {
                bytes.moveReaderIndex(1);
                continue;
            }
            operation = (payload[0] & 0xFE) == 0xA0 ? Type2_enumResponseID::Status : Type2_enumResponseID::Invalid;
        }

        std::optional<Type2_SPEERx> frame(std::in_place);
        frame->Operation = operation;
        frame->MessagePresent = true;
        frame->PayloadLength = length;
        frame->Message.assign(payload.begin(), payload.end());
        frame->Checksum = checksum;
        bytes.moveReaderIndex(std::size_t{length} + 5);
        bytes.discardReadBytes();
        return frame;
    }

    // Drop whatever was read, skipped noise included, so a stream that never
    // forms a frame cannot grow the buffer. Unread bytes stay as they are.
    bytes.discardReadBytes();
    // Not a named empty optional: that would clear the whole frame's room on
    // every call that finds nothing.
    return std::nullopt;
}
