/*
 * Decodes the status text of a received Type 1 frame into display texts. Parse reads the payload
 * up to its first zero byte as lossy UTF-8, splits it on commas and, only when exactly 21 fields
 * result, maps each field through the fixed code tables and small rules here. Temperatures go
 * through temperatureValue and then temperatureText. Parse reads the frame fields that CopyFrom
 * fills, and Warnings and Alarms hand out the same code tables.
 */
#include "codec/Type1_SPEEStatus.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <string>
#include <vector>

#include "codec/Type1_TextRules.h"

namespace {

// Warning codes; a code not listed gives an empty Warning text, because Parse looks it up with no
// fall-back.
constexpr std::array<std::pair<std::string_view, std::string_view>, 13> kWarnings = {{
    {"M", "Alarm amplifier"},
    {"A", "No selected antenna"},
    {"S", "SWR antenna"},
    {"B", "No valid band"},
    {"P", "Power limit exceeded"},
    {"O", "Overheating"},
    {"Y", "ATU not available"},
    {"W", "Tuning with no power"},
    {"K", "ATU bypassed"},
    {"R", "Power switch help by remote"},
    {"T", "Combiner overheating"},
    {"C", "Combiner fault"},
    {"N", "No warnings"},
}};

// Alarm codes; as with warnings, an unknown code gives an empty text.
constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kAlarms = {{
    {"S", "SWR Exceeding limits"},
    {"A", "Amplifier protection"},
    {"D", "Input overdriving"},
    {"H", "Excess overheating"},
    {"C", "Combiner fault"},
    {"N", "No alarms"},
}};

// Keyed by the whole model field, so the field must match exactly, e.g. "15K"; anything else gets
// "Not identified".
constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kModels = {{
    {"13K", "SPE Expert 1.3K-FA"},
    {"15K", "SPE Expert 1.5K-FA"},
    {"15T", "SPE Expert 1.5K-Taurus"},
    {"20K", "SPE Expert 2K-FA"},
    {"20T", "SPE Expert 2K-Taurus"},
}};

// Two-digit band codes; "5" without its leading zero does not match "05" and gives "Unknown".
constexpr std::array<std::pair<std::string_view, std::string_view>, 12> kBands = {{
    {"00", "160m"},
    {"01", "80m"},
    {"02", "60m"},
    {"03", "40m"},
    {"04", "30m"},
    {"05", "20m"},
    {"06", "17m"},
    {"07", "15m"},
    {"08", "12m"},
    {"09", "10m"},
    {"10", "6m"},
    {"11", "4m"},
}};

template <std::size_t N>
std::string lookup(const std::array<std::pair<std::string_view, std::string_view>, N>& table, std::string_view code,
                   std::string_view fallback = {})
{
    // Linear scan; the first matching key wins and its text is copied out.
    for (const auto& [key, text] : table)
        if (key == code)
            return std::string(text);
    return std::string(fallback);
}

// A temperature as the amplifier sends it: optional "+" or "-", then decimal
// digits only, within the 64-bit range; anything else reads as 0.
int64_t temperatureValue(std::string_view part)
{
    // Only leading space is removed: " -12" reads as -12, but "35 " fails the digit check below
    // and reads as 0.
    const std::string trimmed = type1text::trimLeadingWhitespace(part);
    std::string_view text = trimmed;
    bool negative = false;
    // A lone sign leaves the text empty and so reads as 0.
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty())
        return 0;
    for (char c : text)
        if (c < '0' || c > '9')
            return 0;
    // Parse with the sign attached so that the most negative value fits.
    std::string signedDigits;
    signedDigits.reserve(text.size() + 1);
    if (negative)
        signedDigits.push_back('-');
    signedDigits.append(text);
    int64_t value = 0;
    const auto [end, ec] = std::from_chars(signedDigits.data(), signedDigits.data() + signedDigits.size(), value);
    // Values past the 64-bit range end with result_out_of_range and read as 0.
    if (ec != std::errc{} || end != signedDigits.data() + signedDigits.size())
        return 0;
    return value;
}

std::string temperatureText(int64_t value)
{
    // 24 characters hold any 64-bit value: at most 19 digits plus a sign.
    std::array<char, 24> digits{};
    const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), value);
    std::string text(digits.data(), result.ptr);
    // Appends the degree sign and no scale letter, so -12 becomes "-12°".
    text += "\u00B0";
    return text;
}

} // namespace

Type1_SPEEStatus::CodeTable Type1_SPEEStatus::Warnings()
{
    // The span views the static constexpr array, so it stays valid after the call.
    return kWarnings;
}
Type1_SPEEStatus::CodeTable Type1_SPEEStatus::Alarms()
{
    return kAlarms;
}

void Type1_SPEEStatus::CopyFrom(const Type1_SPEERx& frame)
{
    Preamble = frame.Preamble;
    PayloadLength = frame.PayloadLength;
    Message = frame.Message;
    Checksum = frame.Checksum;
    MessagePresent = frame.MessagePresent;
    Operation = frame.Operation;
    RequestResponse = frame.RequestResponse;
}

Type1_structStatusMessage Type1_SPEEStatus::Parse() const
{
    Type1_structStatusMessage record;
    // Any other frame leaves every text empty and MsgPresent false.
    if (!MessagePresent || Operation != Type1_enumResponseID::Status)
        return record;

    std::size_t length = 0;
    // Only the bytes before the first zero byte are read; a payload with no zero byte is read
    // whole.
    while (length < Message.size() && Message[length] != 0)
        ++length;
    // Ill-formed bytes become U+FFFD, so a field that holds them matches no code below.
    const std::string text = type1text::decodeUtf8Lossy({Message.data(), length});

    std::vector<std::string_view> parts;
    std::size_t start = 0;
    // Running to i == size closes the last field as well: n commas give n + 1 parts, and an empty
    // text gives one empty part. The views point into text, which lives until Parse returns.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == ',') {
            parts.emplace_back(text.data() + start, i - start);
            start = i + 1;
        }
    }

    // Needs exactly 20 commas; with any other count every text stays empty, yet MsgPresent is
    // still set below. parts[0] and parts[20] are not read.
    if (parts.size() == 21) {
        record.ID = std::string(parts[1]);
        record.Model = lookup(kModels, parts[1], "Not identified");

        const std::string_view operate = parts[2];
        // Here and in the lines below, a code outside the listed ones gives an empty text.
        record.Operate = operate == "O" ? "Operate" : operate == "S" ? "Standby" : "";
        const std::string_view txrx = parts[3];
        record.TxRx = txrx == "R" ? "Receive" : txrx == "T" ? "Transmit" : "";
        const std::string_view bank = parts[4];
        record.MemoryBank = bank == "A" ? "A" : bank == "B" ? "B" : bank == "x" ? "Not available" : "";
        const std::string_view source = parts[5];
        record.SignalSource = (source == "1" || source == "2") ? std::string(source) : "";
        record.Band = lookup(kBands, parts[6], "Unknown");

        // The field holds the antenna digit and then the ATU code: "3b" gives Antenna "3" and "ATU
        // Bypassed", while "3" alone gives "3" and an empty ATU text.
        const auto antennaChars = type1text::firstCharacters(parts[7], 2);
        const std::string_view first = antennaChars.size() > 0 ? antennaChars[0] : std::string_view{};
        const std::string_view second = antennaChars.size() > 1 ? antennaChars[1] : std::string_view{};
        // The size check admits only a one-byte character, so a multi-byte first character gives
        // "Unknown".
        record.Antenna = (first.size() == 1 && first[0] >= '0' && first[0] <= '6') ? std::string(first) : "Unknown";
        record.ATUStatus = second == "t" ? "Tunable antenna"
            : second == "b"              ? "ATU Bypassed"
            : second == "a"              ? "ATU Enabled"
                                         : "";

        // Only the exact text "0r" counts as Tx/Rx; any other value, including an empty one, shows
        // "Rx Only".
        record.RxAntenna = parts[8] == "0r" ? "Tx/Rx Antenna" : "Rx Only";
        const std::string_view level = parts[9];
        record.PowerLevel = level == "H" ? "High" : level == "M" ? "Medium" : level == "L" ? "Low" : "";
        // Output power is kept untrimmed; the next four fields lose only their leading space.
        record.OutputPower = std::string(parts[10]);
        record.SWRATU = std::string(type1text::trimLeadingWhitespace(parts[11]));
        record.SWRANT = std::string(type1text::trimLeadingWhitespace(parts[12]));
        record.VPA = std::string(type1text::trimLeadingWhitespace(parts[13]));
        record.IPA = std::string(type1text::trimLeadingWhitespace(parts[14]));

        const int64_t upper = temperatureValue(parts[15]);
        const int64_t lower = temperatureValue(parts[16]);
        const int64_t combiner = temperatureValue(parts[17]);
        record.TempUpper = temperatureText(upper);
        record.TempLower = temperatureText(lower);
        record.TempCombiner = temperatureText(combiner);

        record.Warning = lookup(kWarnings, parts[18]);
        record.Alarm = lookup(kAlarms, parts[19]);
    }
    record.MsgPresent = true;
    return record;
}
