#pragma once

// A 128-bit universally unique identifier as the stored records hold it.
// Its text form is the 36-character 8-4-4-4-12 grouping in upper-case
// hexadecimal, which is also how the store keeps it.

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace qvstore {

struct Uuid {
    std::array<std::uint8_t, 16> bytes{};

    // A fresh random (version 4, RFC 4122 variant) identifier.
    static Uuid random();
    // Accepts upper- or lower-case hexadecimal in the 8-4-4-4-12 grouping,
    // optionally enclosed in braces; anything else gives no value.
    static std::optional<Uuid> fromString(std::string_view text);

    std::string toString() const;
    bool isNull() const;

    friend auto operator<=>(const Uuid&, const Uuid&) = default;
    friend bool operator==(const Uuid&, const Uuid&) = default;
};

} // namespace qvstore

template <>
struct std::hash<qvstore::Uuid> {
    std::size_t operator()(const qvstore::Uuid& u) const noexcept;
};
