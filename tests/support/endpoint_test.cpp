/*
 * Checks the endpoint helpers: validateNetEndpoint's sorting of text into IPv4, IPv6, host name or
 * invalid, its handling of very long input, the round trip between the endpoint kinds and their
 * raw text, and the protocol-name test for the 2.0 revision. In every row of the classification
 * table, isValid must agree with the kind not being Invalid.
 */
#include "support/IPUtils.h"

#include <gtest/gtest.h>

#include <vector>

TEST(EndpointTest, ValidateNetEndpoint)
{
    using T = IPDeviceIDTypeenum;
    // 63 characters is the longest label that is accepted and 64 is refused. The last label is the
    // exception: the table shows it has no upper length.
    const std::string label63(63, 'a');
    const std::string label64(64, 'a');
    // Host names need at least two labels and no empty label, trailing dot, underscore or hyphen
    // at either end of a label. The last label needs two or more letters only. Whitespace,
    // brackets, embedded NULs, non-ASCII bytes and a port suffix all make the text invalid.
    const std::vector<std::pair<std::string, T>> cases = {
        {"192.168.1.100", T::IPv4},
        {"0.0.0.0", T::IPv4},
        {"::1", T::IPv6},
        {"fe80::1", T::IPv6},
        {"::ffff:192.168.1.1", T::IPv6},
        {"shack.local", T::FQDN},
        {"Amp-1.Shack.LAN", T::FQDN},
        {"a.b.cd", T::FQDN},
        {"1host.example.org", T::FQDN},
        {label63 + ".lan", T::FQDN},
        {"host." + std::string(64, 'z'), T::FQDN}, // the last part has no upper limit
        {"192.168.1.300", T::Invalid},
        {"1.2.3", T::Invalid},
        {"host", T::Invalid},
        {"host.lan.", T::Invalid},
        {"-host.lan", T::Invalid},
        {"host-.lan", T::Invalid},
        {label64 + ".lan", T::Invalid},
        {"host.l4n", T::Invalid},
        {"host.la-n", T::Invalid},
        {"host.l", T::Invalid},
        {"my_host.lan", T::Invalid},
        {"host..lan", T::Invalid},
        {".lan", T::Invalid},
        {"", T::Invalid},
        {" shack.local", T::Invalid},
        {"shack.local ", T::Invalid},
        {"[::1]", T::Invalid},
        {"shack.local\n", T::Invalid},
        {std::string("shack.local\0", 12), T::Invalid},
        {std::string("10.0.0.1\0x", 10), T::Invalid},
        {"h\xC3\xA9.lan", T::Invalid},
        {"192.168.1.100:13013", T::Invalid},
    };
    const IPUtils utils;
    // The text is printed in quotes so leading or trailing whitespace shows in a failure.
    for (const auto& [text, type] : cases) {
        const auto result = utils.validateNetEndpoint(text);
        EXPECT_EQ(result.NetIDType, type) << '"' << text << '"';
        EXPECT_EQ(result.isValid, type != T::Invalid) << '"' << text << '"';
    }
}

TEST(EndpointTest, VeryLongInputIsScannedWithoutRecursion)
{
    std::string text;
    // 200000 copies of "ab." make 600000 characters before the last label. A final label with a
    // digit is refused, and a single 1000000-character label is over the 63 limit.
    for (int i = 0; i < 200000; ++i)
        text += "ab.";
    const IPUtils utils;
    EXPECT_EQ(utils.validateNetEndpoint(text + "lan").NetIDType, IPDeviceIDTypeenum::FQDN);
    EXPECT_EQ(utils.validateNetEndpoint(text + "l1").NetIDType, IPDeviceIDTypeenum::Invalid);
    EXPECT_EQ(utils.validateNetEndpoint(std::string(1000000, 'a')).NetIDType, IPDeviceIDTypeenum::Invalid);
}

TEST(EndpointTest, RawTextsOfTheKinds)
{
    const std::vector<std::string_view> raw = {"IPv4", "IPv6", "FQDN", "Invalid"};
    // The kinds are listed in the order IPv4, IPv6, FQDN, Invalid, and parsing raw text is
    // case-sensitive.
    ASSERT_EQ(allIPDeviceIDTypes().size(), raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        EXPECT_EQ(rawValue(allIPDeviceIDTypes()[i]), raw[i]);
        EXPECT_EQ(ipDeviceIDTypeFromRaw(raw[i]), allIPDeviceIDTypes()[i]);
    }
    EXPECT_EQ(ipDeviceIDTypeFromRaw("ipv4"), std::nullopt);
}

TEST(EndpointTest, IsRev20Protocol)
{
    // The argument is optional. Text after the marker, as in the second case, is accepted, while a
    // lower-case marker, a trailing space, empty text or no value at all are refused.
    EXPECT_TRUE(IsRev20Protocol("SPE Expert 1K-FA (Rev 2.0)"));
    EXPECT_TRUE(IsRev20Protocol("SPE Expert 1K-FA (Rev 2.0) Variant 1"));
    EXPECT_FALSE(IsRev20Protocol("SPE Expert Default"));
    EXPECT_FALSE(IsRev20Protocol(std::nullopt));
    EXPECT_FALSE(IsRev20Protocol("SPE Expert 1K-FA (rev 2.0)"));
    EXPECT_FALSE(IsRev20Protocol("SPE Expert 1K-FA (Rev 2.0) "));
    EXPECT_FALSE(IsRev20Protocol(""));
}
