/*
 * Builds Type 1 request frames: Build resets the frame and stores the one-byte identifier both as
 * payload and as check byte, then Serialize writes preamble, length, payload and check bytes,
 * giving six bytes.
 */
#include "codec/Type1_SPEETx.h"

void Type1_SPEETx::Reset()
{
    Preamble = {0x55, 0x55, 0x55};
    PayloadLength = 0;
    Message.clear();
    Checksum.clear();
    Operation = Type1_enumRequestID::Invalid;
    MessagePresent = false;
    RequestResponse = enumRequestResponse::Request;
}

std::vector<uint8_t> Type1_SPEETx::Serialize() const
{
    std::vector<uint8_t> out;
    if (!MessagePresent)
        return out;
    out.reserve(Preamble.size() + 1 + Message.size() + Checksum.size());
    out.insert(out.end(), Preamble.begin(), Preamble.end());
    // The length byte is written as stored, not taken from Message.size(); Build sets it to 1 to
    // match its one-byte payload.
    out.push_back(PayloadLength);
    out.insert(out.end(), Message.begin(), Message.end());
    out.insert(out.end(), Checksum.begin(), Checksum.end());
    return out;
}

std::vector<uint8_t> Type1_SPEETx::Build(Type1_enumRequestID id)
{
    Reset();
    PayloadLength = 1;
    Message.push_back(rawValue(id));
    Operation = id;
    RequestResponse = enumRequestResponse::Request;
    // The check byte is the payload's sum, i.e. the single identifier byte.
    Checksum.push_back(rawValue(id));
    MessagePresent = true;
    return Serialize();
}
