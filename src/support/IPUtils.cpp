#include "support/IPUtils.h"

#include <array>
#include <string>

#include <arpa/inet.h>

namespace {

constexpr std::array<IPDeviceIDTypeenum, 4> kTypes = {IPDeviceIDTypeenum::IPv4, IPDeviceIDTypeenum::IPv6,
                                                      IPDeviceIDTypeenum::FQDN, IPDeviceIDTypeenum::Invalid};
constexpr std::array<std::string_view, 4> kRaw = {"IPv4", "IPv6", "FQDN", "Invalid"};

bool IsAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

// One or more labels of 1 to 63 letters, digits and hyphens, neither
// beginning nor ending with a hyphen, each followed by a full stop, then two
// or more letters to the end. Written out by hand: a backtracking regular
// expression recurses per character and can exhaust the stack on long input.
bool IsHostName(std::string_view text)
{
    const std::size_t lastDot = text.rfind('.');
    if (lastDot == std::string_view::npos)
        return false;
    const std::string_view top = text.substr(lastDot + 1);
    if (top.size() < 2)
        return false;
    for (char c : top)
        if (!IsAsciiLetter(c))
            return false;

    std::string_view labels = text.substr(0, lastDot + 1); // each label with its full stop
    while (!labels.empty()) {
        const std::size_t dot = labels.find('.');
        const std::string_view label = labels.substr(0, dot);
        if (label.empty() || label.size() > 63)
            return false;
        if (label.front() == '-' || label.back() == '-')
            return false;
        for (char c : label)
            if (!IsAsciiLetter(c) && !IsAsciiDigit(c) && c != '-')
                return false;
        labels.remove_prefix(dot + 1);
    }
    return true;
}

} // namespace

std::string_view rawValue(IPDeviceIDTypeenum type)
{
    return kRaw[static_cast<std::size_t>(type)];
}

std::optional<IPDeviceIDTypeenum> ipDeviceIDTypeFromRaw(std::string_view text)
{
    for (std::size_t i = 0; i < kRaw.size(); ++i)
        if (kRaw[i] == text)
            return kTypes[i];
    return std::nullopt;
}

std::span<const IPDeviceIDTypeenum> allIPDeviceIDTypes()
{
    return kTypes;
}

ValidateNetEndpointResult IPUtils::validateNetEndpoint(std::string_view endpoint) const
{
    // A NUL would cut the text short for the C parser, and a line feed must
    // not slip through at the end; neither belongs in an endpoint.
    if (endpoint.find('\0') != std::string_view::npos || endpoint.find('\n') != std::string_view::npos)
        return {false, IPDeviceIDTypeenum::Invalid};
    const std::string text(endpoint);
    unsigned char buffer[16];
    if (::inet_pton(AF_INET, text.c_str(), buffer) == 1)
        return {true, IPDeviceIDTypeenum::IPv4};
    if (::inet_pton(AF_INET6, text.c_str(), buffer) == 1)
        return {true, IPDeviceIDTypeenum::IPv6};
    if (IsHostName(endpoint))
        return {true, IPDeviceIDTypeenum::FQDN};
    return {false, IPDeviceIDTypeenum::Invalid};
}

bool IsRev20Protocol(std::optional<std::string_view> protocolText)
{
    return protocolText
        && (*protocolText == "SPE Expert 1K-FA (Rev 2.0)" || *protocolText == "SPE Expert 1K-FA (Rev 2.0) Variant 1");
}
