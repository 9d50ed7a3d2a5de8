/*
 * Implements the range style: parsing of typed text, clamped formatting, hashing, and a JSON form.
 * parse never clamps and returns kUnreadable for any text it cannot read. encode and decode write
 * and read the bounds through boundToJson and boundFromJson, which keep whole numbers up to
 * INT64_MAX exact and fall back to doubles above that. decode checks the strategy first, then the
 * range's shape, bounds and order.
 */
#include "ui/settings/RangeIntegerStyle.h"

#include <QJsonArray>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>

std::uint64_t RangeIntegerStrategy::parse(std::string_view text) const
{
    constexpr std::uint64_t kUnreadable = 1;
    // Empty text is not all digits, so an empty field stores kUnreadable.
    auto allDigits = [](std::string_view s) {
        return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    // Example: "-0" and "-000" give 0, while "-5" and a bare "-" give kUnreadable.
    if (!text.empty() && text.front() == '-') {
        const std::string_view rest = text.substr(1);
        const bool zeros = allDigits(rest) && rest.find_first_not_of('0') == std::string_view::npos;
        return zeros ? 0 : kUnreadable;
    }
    // Example: "+42" gives 42. A bare "+" leaves empty text, which fails the digit check.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (!allDigits(text))
        return kUnreadable;
    std::uint64_t value = 0;
    // from_chars reports out-of-range on overflow, so "18446744073709551616" gives kUnreadable.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size())
        return kUnreadable;
    return value;
}

Decoded<RangeIntegerStrategy> RangeIntegerStrategy::decode(const QJsonValue& coded)
{
    if (!coded.isObject())
        return DecodingError{DecodingErrorKind::TypeMismatch, QStringLiteral("parseStrategy is not a keyed object")};
    return RangeIntegerStrategy{};
}

std::string RangeIntegerStyle::format(std::uint64_t value) const
{
    // Example: with range 10...100, 5 shows "10", 500 shows "100" and 42 shows "42".
    const std::uint64_t shown = std::min(std::max(value, lower_), upper_);
    return std::to_string(shown);
}

std::size_t RangeIntegerStyle::hash() const
{
    std::size_t seed = std::hash<std::uint64_t>{}(lower_);
    // Mixes the upper bound's hash into the lower bound's, with shifts of the seed, so swapped
    // bounds usually hash differently.
    seed ^= std::hash<std::uint64_t>{}(upper_) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    return seed;
}

namespace {

QJsonValue boundToJson(std::uint64_t bound)
{
    // Integers up to INT64_MAX stay exact. Larger bounds become doubles and may round.
    if (bound <= static_cast<std::uint64_t>(INT64_MAX))
        return QJsonValue(static_cast<qint64>(bound));
    return QJsonValue(static_cast<double>(bound));
}

bool boundFromJson(const QJsonValue& v, std::uint64_t& out)
{
    if (!v.isDouble())
        return false;
    // Whole numbers that fit in 63 bits are kept exactly by the JSON value.
    const qint64 exact = v.toInteger(-1);
    // toInteger returns -1 when the value is not a whole qint64. The double check makes sure the
    // stored number was that integer.
    if (exact >= 0 && static_cast<double>(exact) == v.toDouble()) {
        out = static_cast<std::uint64_t>(exact);
        return true;
    }
    const double d = v.toDouble();
    // !(d >= 0.0) also rejects NaN. The next test rejects the first value past the 64-bit range,
    // and the floor test rejects fractions.
    if (!(d >= 0.0) || d >= 18446744073709551616.0 || std::floor(d) != d)
        return false;
    out = static_cast<std::uint64_t>(d);
    return true;
}

} // namespace

QJsonObject RangeIntegerStyle::encode() const
{
    QJsonObject out;
    out.insert(QStringLiteral("parseStrategy"), parseStrategy_.encode());
    out.insert(QStringLiteral("range"), QJsonArray{boundToJson(lower_), boundToJson(upper_)});
    return out;
}

Decoded<RangeIntegerStyle> RangeIntegerStyle::decode(const QJsonObject& coded)
{
    const auto strategyIt = coded.find(QStringLiteral("parseStrategy"));
    if (strategyIt == coded.end())
        return DecodingError{DecodingErrorKind::KeyNotFound, QStringLiteral("No value for the key parseStrategy")};
    // A bad strategy fails before the range is looked at.
    if (auto strategy = RangeIntegerStrategy::decode(strategyIt.value()); !strategy)
        return strategy.error();

    const auto rangeIt = coded.find(QStringLiteral("range"));
    if (rangeIt == coded.end())
        return DecodingError{DecodingErrorKind::KeyNotFound, QStringLiteral("No value for the key range")};
    if (!rangeIt.value().isArray())
        return DecodingError{DecodingErrorKind::TypeMismatch, QStringLiteral("range is not an array")};
    const QJsonArray range = rangeIt.value().toArray();
    if (range.size() != 2)
        return DecodingError{DecodingErrorKind::DataCorrupted, QStringLiteral("range does not hold two bounds")};
    std::uint64_t lower = 0;
    std::uint64_t upper = 0;
    if (!boundFromJson(range.at(0), lower) || !boundFromJson(range.at(1), upper))
        return DecodingError{DecodingErrorKind::TypeMismatch,
                             QStringLiteral("A bound of range is not an unsigned 64-bit whole number")};
    // Equal bounds are accepted as a one-value range.
    if (lower > upper)
        return DecodingError{DecodingErrorKind::DataCorrupted,
                             QStringLiteral("Cannot decode a range whose lower bound exceeds its upper bound")};
    return RangeIntegerStyle(lower, upper);
}
