/*
 * Turns one received status frame into decoded status fields. The constructor copies the frame's
 * header and payload, and Decode then reads the fixed-length payload into smp.view, smp.state and
 * smp.configuration. Byte 2 picks the screen, which decides how the bytes that follow it are read.
 * Bytes 14 to 29 are read on every screen. Tables map screen codes, capacitor bits and band
 * indexes, and numbers become text through a fixed-point helper that does not depend on the
 * locale.
 */
#include "codec/Type2_SPEEStatus.h"

#include "codec/Type2_CatProtocols.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string>
#include <system_error>

namespace {

using DC = Type2_LCDDisplayCategory;

// Screen code (status byte 2) to screen. The amplifier's codes do not follow
// the enumeration's order (13 and 14 are swapped, the warnings have gaps),
// so the mapping is spelled out.
constexpr std::array<DC, 31> kScreenByCode{
    DC::Standby,       // 0
    DC::Operate1,      // 1
    DC::Operate2,      // 2
    DC::CAT,           // 3
    DC::Standby,       // 4
    DC::DataStored,    // 5
    DC::Set,           // 6
    DC::SetAntenna,    // 7
    DC::SetCAT,        // 8
    DC::SetYaesu,      // 9
    DC::SetIcom,       // 10
    DC::SetTentec,     // 11
    DC::SetBaudrate,   // 12
    DC::SetManualTune, // 13
    DC::SetBacklight,  // 14
    DC::Standby,       // 15
    DC::Standby,       // 16
    DC::Warn1,         // 17
    DC::Warn2,         // 18
    DC::Warn3,         // 19
    DC::Warn4,         // 20
    DC::Warn5,         // 21
    DC::Warn6,         // 22
    DC::Warn7,         // 23
    DC::Warn8,         // 24
    DC::Standby,       // 25
    DC::Standby,       // 26
    DC::Warn9,         // 27
    DC::Warn10,        // 28
    DC::AlarmHistory,  // 29
    DC::Shutdown,      // 30
};

// Manual-tune capacitor bank, picofarads, bit 0 upward.
constexpr std::array<double, 10> kCapacitors{3.6, 6.4, 12.1, 18.9, 40.8, 81.5, 158.0, 321.5, 641.6, 1250.0};

// Indexed by the high nibble of byte 14. Values 10–15 leave the stored band unchanged.
constexpr std::array<const char*, 10> kBands{"160 m", "80 m", "40 m", "30 m", "20 m",
                                             "17 m",  "15 m", "12 m", "10 m", "6 m"};

// Fixed-point text of the float value, independent of the process locale.
std::string fixed(float value, int precision)
{
    // If conversion fails, an empty string is returned instead of partial text.
    std::array<char, 64> buffer{};
    const auto result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, precision);
    if (result.ec != std::errc{})
        return {};
    return std::string(buffer.data(), result.ptr);
}

} // namespace

// Only copies the frame. Nothing is decoded until Decode is called.
Type2_SPEEStatus::Type2_SPEEStatus(const Type2_SPEERx& frame, enumInterfaceProtocols protocol)
    : interfaceProtocol(protocol)
{
    Preamble = frame.Preamble;
    PayloadLength = frame.PayloadLength;
    Message = frame.Message;
    Checksum = frame.Checksum;
    MessagePresent = frame.MessagePresent;
    Operation = frame.Operation;
    RequestResponse = frame.RequestResponse;
}

void Type2_SPEEStatus::Decode()
{
    // A frame of any other length leaves every decoded field as it was.
    if (!MessagePresent || PayloadLength != recordLength || Message.size() != recordLength)
        return;

    const auto& b = Message;
    // The lo and hi helpers return the low and high nibble of a byte. The word helper is
    // little-endian: bytes 0x56 and 0x37 give 0x3756, which is 14166.
    const auto lo = [&](std::size_t i) { return static_cast<uint8_t>(b[i] & 0x0F); };
    const auto hi = [&](std::size_t i) { return static_cast<uint8_t>(b[i] >> 4); };
    const auto word = [&](std::size_t i) { return static_cast<uint16_t>(b[i] | (b[i + 1] << 8)); };

    Type2_LCDInfo& view = smp.view;
    Type2_State& state = smp.state;
    Type2_Configuration& config = smp.configuration;
    const CatProtocols protocols;

    // Byte 14's low nibble names the active input. Any nonzero value selects cat2, matching the
    // input text set further down.
    CCat& currentCat = lo(14) != 0 ? config.cat2 : config.cat1;
    // What a make's own set-up screen tells of the current CAT port.
    const auto setMake = [&](int makeID) {
        currentCat.makeID = makeID;
        currentCat.modelID = protocols.modelID(makeID, lo(4));
        currentCat.type = b[4];
        // A make's screen carries no baud rate, so the rate is zeroed.
        currentCat.dataRate = 0;
    };

    config.startInStandby = (b[0] & 0x01) != 0 ? "Operate" : "Standby";
    config.temperatureScale = (b[1] & 0x80) != 0 ? "C" : "F";
    config.keyboardBeep = (b[1] & 0x40) != 0 ? "On" : "Off";
    config.contestMode = (b[1] & 0x20) != 0 ? "On" : "Off";
    config.RFPowerMode = (b[1] & 0x10) != 0 ? "FULL" : "HALF";

    state.update(b[1]);

    const uint8_t screenCode = b[2];
    // Codes 31 and above fall back to Standby.
    view.displayCategory = screenCode < kScreenByCode.size() ? kScreenByCode[screenCode] : DC::Standby;
    // Only codes 6–14, the set-up screens, count as SET mode.
    state.set = (screenCode >= 6 && screenCode <= 14) ? enumSetMode::Set : enumSetMode::NotSet;

    switch (view.displayCategory) {
    case DC::CAT:
        config.cat1.makeID = lo(3);
        config.cat1.modelID = protocols.modelID(config.cat1.makeID, lo(4));
        config.cat1.setDataRate(lo(5));
        config.cat2.makeID = lo(6);
        config.cat2.modelID = protocols.modelID(config.cat2.makeID, lo(7));
        config.cat2.setDataRate(lo(8));
        config.version.digit12 = b[9];
        config.version.digit34 = b[10];
        config.version.digit56 = b[11];
        config.version.letter = b[12];
        break;
    case DC::Set:
        // Values 1–8 are looked up; 0 or anything above 8 selects the antenna item.
        view.topLevelMenuSelection = (b[4] >= 1 && b[4] <= 8) ? *topMenuItemAt(b[4]) : topMenuItems::antenna;
        break;
    case DC::SetCAT: view.catMenuSelection = b[4] < 8 ? *catMenuItemAt(b[4]) : catMenuItems::spe; break;
    case DC::SetIcom:
        view.catIcomType = lo(4) == 1 ? catIcomType::voltageBand : catIcomType::civ;
        setMake(1);
        break;
    case DC::SetYaesu:
        view.catYaesuType = catYaesuTypeAt(lo(4)).value_or(catYaesuType::ft757);
        setMake(3);
        break;
    case DC::SetTentec:
        view.catTentecType = catTentecTypeAt(lo(4)).value_or(catTentecType::omni);
        setMake(4);
        break;
    case DC::SetBaudrate: currentCat.setDataRate(lo(4)); break;
    case DC::SetBacklight: config.backlightLevel = b[4]; break;
    case DC::SetManualTune: {
        config.manualTuneInductance = b[4];
        const uint16_t bits = word(5);
        double capacitance = 0;
        for (std::size_t bit = 0; bit < kCapacitors.size(); ++bit)
            if ((bits & (1u << bit)) != 0)
                capacitance += kCapacitors[bit];
        config.manualTuneCapacitance = capacitance;
        break;
    }
    case DC::SetAntenna:
        // The first protocol revision has only four selection bits.
        view.antennaMenuSelection =
            static_cast<uint8_t>(b[3] & (interfaceProtocol == enumInterfaceProtocols::Expert1kfaRev20 ? 0x0F : 0x1F));
        // Ten configuration bytes, 4 through 13, one per band.
        config.antennaConfiguration.assign(b.begin() + 4, b.begin() + 14);
        break;
    case DC::AlarmHistory: {
        config.alarms = CAlarmHistory{};
        config.alarms.visualIndex = hi(3);
        // The low nibble of byte 3 gives the alarm count, capped at CAlarmHistory::maxElements.
        const std::size_t count = std::min<std::size_t>(lo(3), static_cast<std::size_t>(CAlarmHistory::maxElements));
        for (std::size_t k = 0; k < count; ++k)
            config.alarms.addAlarm(b[4 + k]);
        break;
    }
    default: break;
    }

    // Input and band change only for values that name a real entry.
    if (lo(14) <= 1)
        config.input = lo(14) == 0 ? "1" : "2";
    if (hi(14) < kBands.size())
        config.band = kBands[hi(14)];

    config.SubBand = b[15];
    config.Frequency = word(16);

    // Port codes 0–3 become "1"–"4" (for example 2 becomes "3"), code 4 becomes "NA", and any
    // other code keeps the previous text.
    if (lo(18) <= 3)
        config.antennaPort = std::string(1, static_cast<char>('1' + lo(18)));
    else if (lo(18) == 4)
        config.antennaPort = "NA";
    // This runs after the switch, so the high nibble of byte 18 overrides the make set by a make's
    // screen.
    currentCat.makeID = hi(18);

    const uint16_t v = word(19);
    config.swr = "Not available";
    config.gain = "Not available";
    // With bit 1 of byte 1 set, bytes 19–20 hold gain in tenths of a dB and SWR stays "Not
    // available"; 125 gives "12.5 db". Otherwise they hold SWR in hundredths, so 150 gives "1.50".
    if ((b[1] & 0x02) != 0) {
        const float g = static_cast<float>(v) / 10.0f;
        if (g < 10.0f)
            config.gain = "< 10 dB";
        else if (g > 20.0f)
            config.gain = "> 20 dB";
        else
            config.gain = fixed(g, 1) + " db";
    } else if (v == 9999) {
        config.swr = "HIGH";
    } else if (v == 0) {
        config.swr = "--.--";
    } else {
        config.swr = fixed(static_cast<float>(v) / 100.0f, 2);
    }

    config.fTemperature = b[21];
    config.temperature = std::to_string(b[21]) + config.temperatureScale;

    // Power, voltage and current arrive in tenths. 1234 becomes 123.4, shown as "123.4 W pep".
    const auto measure = [&](std::size_t i) { return static_cast<float>(word(i)) / 10.0f; };
    config.fFwdPower = measure(22);
    config.FwdPower = fixed(config.fFwdPower, 1) + " W pep";
    config.fRevPower = measure(24);
    config.RevPower = fixed(config.fRevPower, 1) + " W pep";
    config.fVoltage = measure(26);
    config.Voltage = fixed(config.fVoltage, 1) + " V";
    config.fAmps = measure(28);
    config.Amps = fixed(config.fAmps, 1) + " A";
}
