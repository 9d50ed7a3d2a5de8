#pragma once

// The Type 1 request frame: 55 55 55 01 <id> <id>. One object serves every
// request of a connection in turn, since Build starts from a reset.
// Main thread only.

#include <cstdint>
#include <vector>

#include "codec/Type1_Identifiers.h"
#include "codec/Type1_SPEEBase.h"

class Type1_SPEETx : public Type1_SPEEBase {
public:
    Type1_SPEETx() { Reset(); }

    Type1_enumRequestID Operation = Type1_enumRequestID::Invalid;
    uint8_t PayloadLength = 0;

    void Reset();

    // The frame's wire bytes; empty until a message is present.
    std::vector<uint8_t> Serialize() const;

    // Resets, fills the frame with `id` and returns its wire bytes.
    std::vector<uint8_t> Build(Type1_enumRequestID id);
};
