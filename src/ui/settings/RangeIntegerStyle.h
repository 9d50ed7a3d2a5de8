#pragma once

// The text form of the amplifier editor's numeric fields: an unsigned 64-bit
// value shown clamped into an allowed range, and typed text read back
// without clamping.
//
// The editor stores what the user typed even when it lies outside the range
// and only marks it (red); the field never shows more than the range allows.
// Text that is no number stores 1, which lies below every range the editor
// uses, so a slip of the keyboard is always flagged.

#include "ui/Decoded.h"

#include <QJsonObject>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The parser of typed text. Stateless: all strategies are equal.
struct RangeIntegerStrategy {
    // Digits with an optional leading "+" whose value fits in 64 bits, or "-"
    // followed by zeros only (0); anything else gives 1. Not clamped.
    std::uint64_t parse(std::string_view text) const;

    bool operator==(const RangeIntegerStrategy&) const = default;

    // An empty keyed object.
    QJsonObject encode() const { return {}; }
    static Decoded<RangeIntegerStrategy> decode(const QJsonValue& coded);
};

class RangeIntegerStyle {
public:
    // The closed range lower...upper; lower must not exceed upper.
    RangeIntegerStyle(std::uint64_t lower, std::uint64_t upper) : lower_(lower), upper_(upper) { }

    std::uint64_t lower() const { return lower_; }
    std::uint64_t upper() const { return upper_; }
    const RangeIntegerStrategy& parseStrategy() const { return parseStrategy_; }

    // The value clamped into the range, as plain decimal digits.
    std::string format(std::uint64_t value) const;
    bool contains(std::uint64_t value) const { return value >= lower_ && value <= upper_; }

    // Equal when the ranges are.
    bool operator==(const RangeIntegerStyle& other) const { return lower_ == other.lower_ && upper_ == other.upper_; }
    // Combines the lower bound, then the upper bound.
    std::size_t hash() const;

    // {"parseStrategy": {}, "range": [lower, upper]}. Bounds above 2^63 - 1
    // are written as JSON numbers too and may then lose precision.
    QJsonObject encode() const;
    // Fails on a missing key, a bound that is no whole number in 0...2^64-1,
    // a range that is not two bounds, and a lower bound above the upper one.
    static Decoded<RangeIntegerStyle> decode(const QJsonObject& coded);

private:
    RangeIntegerStrategy parseStrategy_;
    std::uint64_t lower_;
    std::uint64_t upper_;
};

template <>
struct std::hash<RangeIntegerStyle> {
    std::size_t operator()(const RangeIntegerStyle& style) const noexcept { return style.hash(); }
};
