#pragma once

// Type 2 status records and frames as the extraction hands them on, for the
// screen tests and the render benchmark.

#include "codec/Type2_Frames.h"

#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

namespace type2test {

using Bytes = std::vector<std::uint8_t>;

// A 30-byte record: 0xA0 in byte 0, zeros elsewhere, then the given bytes.
inline Bytes record(std::initializer_list<std::pair<int, std::uint8_t>> set)
{
    Bytes r(30, 0);
    r[0] = 0xA0;
    for (const auto& [index, value] : set)
        r[static_cast<std::size_t>(index)] = value;
    return r;
}

// A complete received status frame around `payload`.
inline Type2_SPEERx statusFrame(const Bytes& payload)
{
    Type2_SPEERx frame;
    frame.Preamble = {0xAA, 0xAA, 0xAA};
    frame.PayloadLength = static_cast<std::uint8_t>(payload.size());
    frame.Message = payload;
    frame.Checksum = Type2_SPEEBase::checksumOf(payload.data(), payload.size());
    frame.MessagePresent = true;
    frame.Operation = Type2_enumResponseID::Status;
    frame.RequestResponse = enumRequestResponse::Response;
    return frame;
}

} // namespace type2test
