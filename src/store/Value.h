#pragma once

// The value of one stored field, and the kinds of fields a record type has.

#include "store/Uuid.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace qvstore {

enum class FieldType {
    Uuid,
    String,
    Bool,
    Int,  // signed 64-bit
    UInt, // unsigned 64-bit
    UInt8,
    UInt16,
    Float,  // 32-bit IEEE 754
    ToOne,  // optional reference to one record
    ToMany, // collection of references
};

std::string_view fieldTypeName(FieldType t);

// One attribute value. The alternative held always matches the field's type
// (std::monostate marks a relationship slot).
using Value = std::variant<std::monostate, Uuid, std::string, bool, std::int64_t, std::uint64_t, std::uint8_t,
                           std::uint16_t, float>;

// The alternative a field of type t holds.
bool valueMatches(FieldType t, const Value& v);

} // namespace qvstore
