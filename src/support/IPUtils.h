#pragma once

// Whether a typed text names a network endpoint, and of which kind.

#include <optional>
#include <span>
#include <string>
#include <string_view>

enum class IPDeviceIDTypeenum { IPv4, IPv6, FQDN, Invalid };

// "IPv4", "IPv6", "FQDN", "Invalid".
std::string_view rawValue(IPDeviceIDTypeenum type);
std::optional<IPDeviceIDTypeenum> ipDeviceIDTypeFromRaw(std::string_view text);
std::span<const IPDeviceIDTypeenum> allIPDeviceIDTypes();

struct ValidateNetEndpointResult {
    bool isValid = false;
    IPDeviceIDTypeenum NetIDType = IPDeviceIDTypeenum::Invalid;
    friend bool operator==(const ValidateNetEndpointResult&, const ValidateNetEndpointResult&) = default;
};

class IPUtils {
public:
    // IPv4 literal, else IPv6 literal, else a host name of two or more
    // labels ending in a part of two or more letters, else Invalid. The text
    // is examined as given (not trimmed).
    ValidateNetEndpointResult validateNetEndpoint(std::string_view endpoint) const;
};

// True exactly for the two 1K-FA (Rev 2.0) protocol texts.
bool IsRev20Protocol(std::optional<std::string_view> protocolText);
