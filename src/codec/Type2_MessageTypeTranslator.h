#pragma once

// Maps generic requests to Type 2 request codes. Requests a Type 2
// amplifier has no code for (display read-out, resets, backlight) map to
// nothing, so nothing is sent for them.

#include "codec/Protocol.h"
#include "codec/Type2_Identifiers.h"

#include <optional>
#include <unordered_map>

class Type2_MessageTypeTranslator {
public:
    Type2_MessageTypeTranslator();

    std::unordered_map<enumRequestMessageType, Type2_enumRequestID> map;
    std::unordered_map<enumResponseMessageType, Type2_enumResponseID> ResponseMap;

    std::optional<Type2_enumRequestID> RequestIDForType(enumRequestMessageType type) const;
};
