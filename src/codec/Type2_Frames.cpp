/*
 * Frames Type 2 requests and responses. Serialize writes the preamble, the length byte, the
 * payload and a one-byte checksum. The Rx and Tx constructors reset to their own preamble and
 * direction. Build fills a request frame from an identifier and serializes it.
 */
#include "codec/Type2_Frames.h"

std::vector<uint8_t> Type2_SPEEBase::Serialize() const
{
    if (!MessagePresent)
        return {};
    std::vector<uint8_t> bytes;
    // The two extra bytes are the length byte and the checksum.
    bytes.reserve(Preamble.size() + Message.size() + 2);
    bytes.insert(bytes.end(), Preamble.begin(), Preamble.end());
    // Written as stored, not recomputed from Message, so PayloadLength must be set to match the
    // payload before this runs.
    bytes.push_back(PayloadLength);
    bytes.insert(bytes.end(), Message.begin(), Message.end());
    bytes.push_back(Checksum);
    return bytes;
}

uint8_t Type2_SPEEBase::checksumOf(const uint8_t* data, std::size_t size)
{
    // Unsigned wrap-around keeps the low byte exact, since 2^32 is a multiple of 256.
    unsigned sum = 0;
    for (std::size_t i = 0; i < size; ++i)
        sum += data[i];
    return static_cast<uint8_t>(sum & 0xFF);
}

Type2_SPEERx::Type2_SPEERx()
{
    Type2_SPEERx::Reset();
}

void Type2_SPEERx::Reset()
{
    Preamble.assign({0xAA, 0xAA, 0xAA});
    PayloadLength = 0;
    Message.clear();
    Checksum = 0;
    MessagePresent = false;
    Operation = Type2_enumResponseID::Invalid;
    RequestResponse = enumRequestResponse::Response;
}

Type2_SPEETx::Type2_SPEETx()
{
    Type2_SPEETx::Reset();
}

void Type2_SPEETx::Reset()
{
    Preamble.assign({0x55, 0x55, 0x55});
    PayloadLength = 0;
    Message.clear();
    Checksum = 0;
    MessagePresent = false;
    Operation = Type2_enumRequestID::Invalid;
    RequestResponse = enumRequestResponse::Request;
}

std::vector<uint8_t> Type2_SPEETx::Build(Type2_enumRequestID id)
{
    Reset();
    // After the reset MessagePresent is false, so an invalid identifier gives an empty byte
    // vector.
    if (id == Type2_enumRequestID::Invalid)
        return Serialize();
    // The remote-control on/off commands are bare codes; keys go behind the
    // key prefix 0x10.
    if (id == Type2_enumRequestID::RCUOff || id == Type2_enumRequestID::RCUOn)
        Message = {rawValue(id)};
    else
        Message = {0x10, rawValue(id)};
    PayloadLength = static_cast<uint8_t>(Message.size());
    // The sum covers the payload only: if the code byte were 0xF5, 0x10 + 0xF5 = 0x105 would give
    // a checksum of 0x05.
    Checksum = checksumOf(Message.data(), Message.size());
    Operation = id;
    MessagePresent = true;
    RequestResponse = enumRequestResponse::Request;
    return Serialize();
}
