/*
 * Converts the link enums to and from their text forms through fixed name tables, and renders
 * bytes as hex for logging. Each table is indexed by an enum's underlying value, so its entries
 * must stay in the enum's declaration order. Case names are identifiers, while raw values are the
 * texts written out. The two differ only for the sent and received data messages.
 */
#include "link/CommunicationsDelegate.h"

#include <algorithm>

#include <array>
#include <cstdio>

namespace {

constexpr std::array<std::string_view, 4> kAlertNames = {"Nominal", "Warning", "Alarm", "Critical"};

constexpr std::array<std::string_view, 11> kInfoNames = {
    "Setup", "Waiting", "Preparing", "Connected",    "Failed",          "Cancelled",
    "Open",  "Closed",  "SentData",  "ReceivedData", "RxBufferFailure",
};

constexpr std::array<std::string_view, 11> kInfoRaw = {
    "Setup", "Waiting", "Preparing", "Connected",     "Failed",          "Cancelled",
    "Open",  "Closed",  "Sent Data", "Received Data", "RxBufferFailure",
};

} // namespace

std::string_view caseName(enumCMAlertLevel value)
{
    return kAlertNames[static_cast<std::size_t>(value)];
}

std::string_view rawValue(enumCMAlertLevel value)
{
    return caseName(value);
}

std::optional<enumCMAlertLevel> alertLevelFromRaw(std::string_view text)
{
    // A linear search over four names, and the match must be exact, including case.
    for (std::size_t i = 0; i < kAlertNames.size(); ++i)
        if (kAlertNames[i] == text)
            return static_cast<enumCMAlertLevel>(i);
    return std::nullopt;
}

std::string_view caseName(enumInfoMessages value)
{
    return kInfoNames[static_cast<std::size_t>(value)];
}

std::string_view rawValue(enumInfoMessages value)
{
    return kInfoRaw[static_cast<std::size_t>(value)];
}

std::optional<enumInfoMessages> infoMessageFromRaw(std::string_view text)
{
    // Only raw texts match, so "Sent Data" parses while the case name "SentData" gives nothing.
    for (std::size_t i = 0; i < kInfoRaw.size(); ++i)
        if (kInfoRaw[i] == text)
            return static_cast<enumInfoMessages>(i);
    return std::nullopt;
}

std::string_view caseName(enumNetworkProtocol value)
{
    // Any value other than TCP reads as UDP.
    return value == enumNetworkProtocol::TCP ? "TCP" : "UDP";
}

std::optional<enumNetworkProtocol> networkProtocolFromRaw(int value)
{
    // Only 1 and 2 are recognised; 0 or any other number gives nothing.
    if (value == 1)
        return enumNetworkProtocol::TCP;
    if (value == 2)
        return enumNetworkProtocol::UDP;
    return std::nullopt;
}

std::string hexDump(const QByteArray& bytes)
{
    return hexDump(bytes, 0, bytes.size());
}

std::string hexDump(const QByteArray& bytes, qsizetype from, qsizetype count)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    from = std::clamp<qsizetype>(from, 0, bytes.size());
    // from is clamped into 0..size first, then count into what remains. A negative or too-long
    // request therefore shrinks instead of reading out of range, and a from past the end gives an
    // empty string.
    count = std::clamp<qsizetype>(count, 0, bytes.size() - from);
    std::string out;
    // Each byte takes three characters, a lowercase hex pair and a space, so bytes 0x0A 0xFF give
    // "0a ff " with a trailing space.
    out.resize(static_cast<std::size_t>(count) * 3);
    std::size_t pos = 0;
    for (const char c : QByteArrayView(bytes).sliced(from, count)) {
        const auto b = static_cast<unsigned char>(c);
        out[pos++] = kDigits[b >> 4];
        out[pos++] = kDigits[b & 0x0F];
        out[pos++] = ' ';
    }
    return out;
}
