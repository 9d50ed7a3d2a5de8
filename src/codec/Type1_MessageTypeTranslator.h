#pragma once

// Translation between the generic request/response vocabulary and the
// Type 1 identifiers, and from a reply identifier back to the request it
// answers. The tables are fixed at construction; shared() is one built
// once for the whole process, read-only and so safe from any thread.

#include <optional>
#include <unordered_map>

#include "codec/Protocol.h"
#include "codec/Type1_Identifiers.h"

class Type1_MessageTypeTranslator {
public:
    Type1_MessageTypeTranslator();

    static const Type1_MessageTypeTranslator& shared();

    std::unordered_map<enumRequestMessageType, Type1_enumRequestID> RequestMap;
    std::unordered_map<enumResponseMessageType, Type1_enumResponseID> ResponseMap;
    // The reply identifier that answers each request.
    std::unordered_map<enumRequestMessageType, Type1_enumResponseID> RequestResponseIDMap;

    std::optional<Type1_enumRequestID> RequestIDForType(enumRequestMessageType request) const;

    // The request that `id` answers; none for Invalid and Unknown1.
    std::optional<enumRequestMessageType> RequestTypeForResponseID(Type1_enumResponseID id) const;
};
