#pragma once

// Type 2 frames on the wire: preamble (55 55 55 towards the amplifier,
// AA AA AA from it), a length byte L of 1 to 30, L payload bytes and the
// 8-bit sum of the payload.
//
// A Type2_SPEETx is made once per run of a connection's request consumer on
// the main thread and reused; every Build starts from Reset. A Type2_SPEERx
// is made by the extractor on the transport's delivery thread, handed over
// inside its envelope and not changed afterwards.

#include "codec/InlineBytes.h"
#include "codec/Protocol.h"
#include "codec/Type2_Identifiers.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class Type2_SPEEBase {
public:
    Type2_SPEEBase() = default;
    virtual ~Type2_SPEEBase() = default;
    Type2_SPEEBase(const Type2_SPEEBase&) = default;
    Type2_SPEEBase& operator=(const Type2_SPEEBase&) = default;
    Type2_SPEEBase(Type2_SPEEBase&&) = default;
    Type2_SPEEBase& operator=(Type2_SPEEBase&&) = default;

    InlineBytes<3> Preamble{0x00, 0x00, 0x00};
    uint8_t PayloadLength = 0;
    std::vector<uint8_t> Message;
    uint8_t Checksum = 0;
    bool MessagePresent = false;
    enumRequestResponse RequestResponse = enumRequestResponse::Request;
    int preambleLength = 3;

    // Preamble, length, payload, checksum; empty unless a frame is held.
    virtual std::vector<uint8_t> Serialize() const;

    // The 8-bit sum of a payload.
    static uint8_t checksumOf(const uint8_t* data, std::size_t size);
};

// A reply frame from the amplifier.
class Type2_SPEERx : public Type2_SPEEBase {
public:
    Type2_SPEERx();

    Type2_enumResponseID Operation = Type2_enumResponseID::Invalid;

    // AA AA AA, empty, not present, Invalid, Response.
    virtual void Reset();
};

// A request frame to the amplifier.
class Type2_SPEETx : public Type2_SPEEBase {
public:
    Type2_SPEETx();

    Type2_enumRequestID Operation = Type2_enumRequestID::Invalid;

    // 55 55 55, empty, not present, Invalid, Request.
    virtual void Reset();

    // Fills the frame for one request and returns its bytes: keys as
    // 10 <code>, RCUOn and RCUOff as the single byte 80 or 81. Invalid gives
    // no bytes and leaves the frame reset.
    virtual std::vector<uint8_t> Build(Type2_enumRequestID id);
};
