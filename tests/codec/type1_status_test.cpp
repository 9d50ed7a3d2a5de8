/*
 * Checks parsing of the Type 1 status text, a comma-separated record of 21 parts whose first part
 * is empty and whose last is the CR LF ending. Each test starts from a valid record and swaps one
 * part. It wraps the text in a received frame as extraction would, copies that into a status
 * object and parses it. The tests pin field translations and fallbacks and the rejection of wrong
 * part counts. They also cover the NUL that ends the text, replacement of bad UTF-8, and that only
 * present Status frames parse.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "codec/Type1_RxMessageExtraction.h"
#include "codec/Type1_SPEEStatus.h"
#include "codec/type1_frames.h"

using namespace type1test;

namespace {

using Parts = std::array<std::string, 21>;

Parts baseParts()
{
    // The text starts with a comma, so part 0 is empty; the parts then run in wire order from the
    // ID to the alarm, then the line ending.
    return {"",      "20K",  "O",    "T",    "A",   "1",  "05", "2a", "0r", "H",   "1200",
            " 1.25", "1.10", "48.5", "32.1", " 41", "38", "35", "N",  "N",  "\r\n"};
}

std::string join(const Parts& parts)
{
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i)
        text += (i ? "," : "") + parts[i];
    return text;
}

// The status frame as extraction hands it over.
Type1_SPEERx statusRx(std::string_view text)
{
    Type1_SPEERx frame;
    frame.Operation = Type1_enumResponseID::Status;
    // Only the fields Parse depends on are set; PayloadLength stays 67 whatever the text length.
    frame.PayloadLength = 67;
    frame.Message.assign(text.begin(), text.end());
    frame.MessagePresent = true;
    return frame;
}

// Takes the same two steps, CopyFrom then Parse, as the fixture test.
Type1_structStatusMessage parse(const Type1_SPEERx& frame)
{
    Type1_SPEEStatus status;
    status.CopyFrom(frame);
    return status.Parse();
}

// Only one part changes and the rest stay valid, so any change in the result comes from that part.
Type1_structStatusMessage parseWith(std::size_t part, const std::string& value)
{
    Parts parts = baseParts();
    parts[part] = value;
    return parse(statusRx(join(parts)));
}

} // namespace

TEST(Type1Status, FieldRulesAndFallbacks)
{
    using Field = std::string Type1_structStatusMessage::*;
    using M = Type1_structStatusMessage;
    // Each case replaces one part and reads one field through a member pointer. Letter codes are
    // case-sensitive, and an unknown one leaves most fields empty. The memory bank, band and
    // antenna use fixed fallback words instead. The ID is kept verbatim even when the model falls
    // back, and the receive antenna reads Tx/Rx only for exactly 0r.
    struct Case {
        std::size_t part;
        std::string value;
        Field field;
        std::string expected;
    };
    // A temperature part is read as one whole signed 64-bit integer after leading whitespace. A
    // plus sign and leading zeros are dropped. Trailing text, a lone sign, two signs, or a value
    // past 9223372036854775807 gives 0°. The SWR, VPA and IPA parts lose leading whitespace only
    // when something follows it, including tab, CR, LF and no-break space. Output power is kept as
    // sent.
    const Case cases[] = {
        {1, "13K", &M::Model, "SPE Expert 1.3K-FA"},
        {1, "15K", &M::Model, "SPE Expert 1.5K-FA"},
        {1, "15T", &M::Model, "SPE Expert 1.5K-Taurus"},
        {1, "20K", &M::Model, "SPE Expert 2K-FA"},
        {1, "20T", &M::Model, "SPE Expert 2K-Taurus"},
        {1, "20k", &M::Model, "Not identified"},
        {1, "20k", &M::ID, "20k"},
        {2, "O", &M::Operate, "Operate"},
        {2, "S", &M::Operate, "Standby"},
        {2, "o", &M::Operate, ""},
        {3, "R", &M::TxRx, "Receive"},
        {3, "T", &M::TxRx, "Transmit"},
        {3, "", &M::TxRx, ""},
        {4, "B", &M::MemoryBank, "B"},
        {4, "x", &M::MemoryBank, "Not available"},
        {4, "C", &M::MemoryBank, ""},
        {5, "2", &M::SignalSource, "2"},
        {5, "3", &M::SignalSource, ""},
        {6, "00", &M::Band, "160m"},
        {6, "10", &M::Band, "6m"},
        {6, "11", &M::Band, "4m"},
        {6, "12", &M::Band, "Unknown"},
        {6, "1", &M::Band, "Unknown"},
        {7, "4a", &M::Antenna, "4"},
        {7, "4a", &M::ATUStatus, "ATU Enabled"},
        {7, "7t", &M::Antenna, "Unknown"},
        {7, "7t", &M::ATUStatus, "Tunable antenna"},
        {7, "0b", &M::ATUStatus, "ATU Bypassed"},
        {7, "4", &M::Antenna, "4"},
        {7, "4", &M::ATUStatus, ""},
        {7, "", &M::Antenna, "Unknown"},
        {7, "", &M::ATUStatus, ""},
        {7, "4\u0301a", &M::Antenna, "Unknown"}, // a digit with a combining mark is another character
        {7, "4\u0301a", &M::ATUStatus, "ATU Enabled"},
        {8, "0r", &M::RxAntenna, "Tx/Rx Antenna"},
        {8, "0R", &M::RxAntenna, "Rx Only"},
        {8, "1r", &M::RxAntenna, "Rx Only"},
        {8, "", &M::RxAntenna, "Rx Only"},
        {9, "H", &M::PowerLevel, "High"},
        {9, "M", &M::PowerLevel, "Medium"},
        {9, "L", &M::PowerLevel, "Low"},
        {9, "X", &M::PowerLevel, ""},
        {10, " 500", &M::OutputPower, " 500"},
        {11, "  1.50", &M::SWRATU, "1.50"},
        {11, "   ", &M::SWRATU, "   "},
        {12, "\t\r\n1.10", &M::SWRANT, "1.10"},
        {13, "\u00A048.5", &M::VPA, "48.5"},
        {14, " 2.0 ", &M::IPA, "2.0 "},
        {15, " 27", &M::TempUpper, "27\u00B0"},
        {15, "-3", &M::TempUpper, "-3\u00B0"},
        {15, "+5", &M::TempUpper, "5\u00B0"},
        {15, "041", &M::TempUpper, "41\u00B0"},
        {15, "27 ", &M::TempUpper, "0\u00B0"},
        {15, "abc", &M::TempUpper, "0\u00B0"},
        {15, "", &M::TempUpper, "0\u00B0"},
        {15, "   ", &M::TempUpper, "0\u00B0"},
        {15, "+", &M::TempUpper, "0\u00B0"},
        {15, "+-3", &M::TempUpper, "0\u00B0"},
        {15, "9223372036854775807", &M::TempUpper, "9223372036854775807\u00B0"},
        {15, "-9223372036854775808", &M::TempUpper, "-9223372036854775808\u00B0"},
        {15, "9223372036854775808", &M::TempUpper, "0\u00B0"},
        {16, "-0", &M::TempLower, "0\u00B0"},
        {17, " 35", &M::TempCombiner, "35\u00B0"},
        {18, "T", &M::Warning, "Combiner overheating"},
        {18, "N", &M::Warning, "No warnings"},
        {18, "R", &M::Warning, "Power switch help by remote"},
        {18, "Z", &M::Warning, ""},
        {18, "", &M::Warning, ""},
        {19, "N", &M::Alarm, "No alarms"},
        {19, "H", &M::Alarm, "Excess overheating"},
        {19, "M", &M::Alarm, ""},
    };
    // An unrecognised field value still leaves MsgPresent set.
    for (const auto& c : cases) {
        const Type1_structStatusMessage record = parseWith(c.part, c.value);
        EXPECT_EQ(record.*c.field, c.expected) << "part " << c.part << " = \"" << c.value << "\"";
        EXPECT_TRUE(record.MsgPresent);
    }
}

TEST(Type1Status, WrongPartCountsGiveAnEmptyPresentRecord)
{
    const std::string full = join(baseParts());
    // Cutting the last part leaves 20 parts, a trailing comma adds an empty 22nd, and empty text
    // has one part; each gives MsgPresent with every field empty.
    const std::string twenty = full.substr(0, full.rfind(','));
    const std::string twentyTwo = full + ",";
    for (const std::string& text : {twenty, twentyTwo, std::string()}) {
        Type1_structStatusMessage expected;
        expected.MsgPresent = true;
        EXPECT_EQ(parse(statusRx(text)), expected) << text;
    }

    // A NUL ends the text: everything after it, commas included, is ignored.
    std::string withNul = full;
    // The NUL lands after the combiner temperature, leaving 18 parts before it, so the record is
    // rejected despite the commas that follow.
    withNul.insert(withNul.find(",N,N"), std::string("\0,", 2));
    const auto cut = parse(statusRx(withNul));
    EXPECT_TRUE(cut.MsgPresent);
    EXPECT_EQ(cut.Model, "");

    std::string nulAtEnd = full;
    // The last part shrinks to a lone CR and the record still parses.
    nulAtEnd.back() = '\0'; // 21 parts before the NUL
    EXPECT_EQ(parse(statusRx(nulAtEnd)).Model, "SPE Expert 2K-FA");
}

TEST(Type1Status, InvalidUtf8BecomesReplacementCharacters)
{
    // Bad bytes inside a field the parser keeps verbatim.
    const auto record = parseWith(10,
                                  "\xFF"
                                  "12\xE2\x82"
                                  "0");
    // Each bad sequence becomes one U+FFFD: the lone 0xFF, and the E2 82 pair cut short by the
    // '0'.
    EXPECT_EQ(record.OutputPower, "\uFFFD12\uFFFD0");
    // The replacement does not disturb the other parts.
    EXPECT_EQ(record.Model, "SPE Expert 2K-FA");
}

TEST(Type1Status, OnlyPresentStatusFramesParse)
{
    Type1_SPEERx display = statusRx(join(baseParts()));
    // A present frame with valid status text but the LCD operation parses to a default record,
    // MsgPresent false.
    display.Operation = Type1_enumResponseID::LCD;
    EXPECT_EQ(parse(display), Type1_structStatusMessage{});

    Type1_SPEERx absent = statusRx(join(baseParts()));
    // A Status frame with MessagePresent cleared also gives the default record.
    absent.MessagePresent = false;
    EXPECT_EQ(parse(absent), Type1_structStatusMessage{});

    // CopyFrom leaves the display-only fields alone.
    Type1_SPEERx frame = statusRx(join(baseParts()));
    // Setting these on the source shows CopyFrom does not carry them over, while Message is
    // copied.
    frame.unknownBytes = {1, 2, 3};
    frame.flags = 0x55;
    Type1_SPEEStatus status;
    status.CopyFrom(frame);
    EXPECT_TRUE(status.unknownBytes.empty());
    EXPECT_EQ(status.flags, 0);
    EXPECT_EQ(status.Message, frame.Message);
}
