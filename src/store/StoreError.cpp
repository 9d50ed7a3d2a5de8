/*
 * Gives readable names for error kinds and field types, used in error messages. Also checks
 * whether a value's alternative fits a field type.
 */
#include "store/StoreError.h"
#include "store/Value.h"

namespace qvstore {

// A value outside the listed kinds yields "unknown".
std::string_view errorKindName(StoreErrorKind k)
{
    switch (k) {
    case StoreErrorKind::Corrupt: return "corrupt";
    case StoreErrorKind::NotAStore: return "not a store";
    case StoreErrorKind::UnsupportedVersion: return "unsupported version";
    case StoreErrorKind::Busy: return "busy";
    case StoreErrorKind::IO: return "I/O";
    case StoreErrorKind::DiskFull: return "disk full";
    case StoreErrorKind::Constraint: return "constraint";
    case StoreErrorKind::InvalidRequest: return "invalid request";
    }
    return "unknown";
}

std::string_view fieldTypeName(FieldType t)
{
    switch (t) {
    case FieldType::Uuid: return "UUID";
    case FieldType::String: return "String";
    case FieldType::Bool: return "Bool";
    case FieldType::Int: return "Int";
    case FieldType::UInt: return "UInt";
    case FieldType::UInt8: return "UInt8";
    case FieldType::UInt16: return "UInt16";
    case FieldType::Float: return "Float";
    case FieldType::ToOne: return "to-one";
    case FieldType::ToMany: return "to-many";
    }
    return "?";
}

// Matching is by exact alternative, with no conversion. For example, a uint64 value 5 does not
// match an Int field. Relationship types accept only the empty value. Fetch uses this to reject
// predicate values of the wrong type.
bool valueMatches(FieldType t, const Value& v)
{
    switch (t) {
    case FieldType::Uuid: return std::holds_alternative<Uuid>(v);
    case FieldType::String: return std::holds_alternative<std::string>(v);
    case FieldType::Bool: return std::holds_alternative<bool>(v);
    case FieldType::Int: return std::holds_alternative<std::int64_t>(v);
    case FieldType::UInt: return std::holds_alternative<std::uint64_t>(v);
    case FieldType::UInt8: return std::holds_alternative<std::uint8_t>(v);
    case FieldType::UInt16: return std::holds_alternative<std::uint16_t>(v);
    case FieldType::Float: return std::holds_alternative<float>(v);
    case FieldType::ToOne:
    case FieldType::ToMany: return std::holds_alternative<std::monostate>(v);
    }
    return false;
}

} // namespace qvstore
