/*
 * Checks how Type 2 status frames decode: wire bytes or hand-built 30-byte records pass through
 * Type2_SPEEStatus::Decode, and the resulting smp (configuration, state and view) is compared
 * field by field. decodeWire first sends the bytes through Type2_RxMessageExtraction, as the link
 * does, and so also tests framing and classification. decodeRecord skips the extractor and wraps a
 * standby record, plus edits, in a frame built by frameWith. Binary fixtures come from
 * tests/fixtures/type2 under QUORVANE_SOURCE_DIR. The tests cover rejected input that must leave
 * the defaults, the screen-code table, one fixture per screen, bit fields, numeric boundaries and
 * independence from the process locale.
 */
#include "codec/Type2_RxMessageExtraction.h"
#include "codec/Type2_SPEEStatus.h"
#include "common/CommaDecimalLocale.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <numeric>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using DC = Type2_LCDDisplayCategory;
// The default protocol for both decode helpers; kRev20v1 differs only where a test passes it
// explicitly, as in the antenna-selection width check.
constexpr auto kRev20 = enumInterfaceProtocols::Expert1kfaRev20;
constexpr auto kRev20v1 = enumInterfaceProtocols::Expert1kfaRev20v1;

// Reads a whole fixture file into memory. If the file cannot be opened, EXPECT_TRUE records a
// failure but the test goes on with an empty byte vector, so the later checks fail as well instead
// of crashing.
Bytes loadFixture(const std::string& name)
{
    // getenv returns null when the variable is unset, and the path then falls back to the current
    // directory.
    const char* root = std::getenv("QUORVANE_SOURCE_DIR");
    const std::filesystem::path path =
        std::filesystem::path(root ? root : ".") / "tests" / "fixtures" / "type2" / (name + ".bin");
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    // The extra parentheses around the first iterator stop the line from parsing as a function
    // declaration.
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Runs wire bytes through the extractor and the decoder, as the link does.
Type2_StatusMessageProperties decodeWire(const Bytes& wire, enumInterfaceProtocols protocol = kRev20)
{
    // The append result is checked so that a buffer that refuses the bytes shows up as its own
    // failure, not as a missing frame.
    RxBuffer buffer;
    EXPECT_TRUE(buffer.bytes.append(wire));
    const auto frame = Type2_RxMessageExtraction{}.Extract(buffer);
    EXPECT_TRUE(frame);
    // With no frame extracted there is nothing to decode, so a default-constructed set of
    // properties is returned after the failure has been recorded.
    if (!frame)
        return {};
    // Confirms the extractor classified the frame as a status reply before the status decoder is
    // trusted with it.
    EXPECT_EQ(frame->Operation, Type2_enumResponseID::Status);
    Type2_SPEEStatus status(*frame, protocol);
    status.Decode();
    return status.smp;
}

// Builds a frame with no preamble and no request/response marker, because Type2_SPEEStatus is
// handed the frame directly. The checksum is the low byte of the payload sum: for the bare standby
// record, 0xA0 + 0x04 = 0xA4.
Type2_SPEERx frameWith(const Bytes& payload)
{
    Type2_SPEERx frame;
    frame.Message = payload;
    frame.PayloadLength = static_cast<uint8_t>(payload.size());
    // Starting the sum at 0u makes it an unsigned int, so it cannot wrap at eight bits before the
    // final mask.
    frame.Checksum = static_cast<uint8_t>(std::accumulate(payload.begin(), payload.end(), 0u) & 0xFF);
    frame.MessagePresent = true;
    frame.Operation = Type2_enumResponseID::Status;
    return frame;
}

// A 30-byte record: standby screen, everything else zero, then the edits.
Type2_StatusMessageProperties decodeRecord(const std::vector<std::pair<std::size_t, uint8_t>>& edits,
                                           enumInterfaceProtocols protocol = kRev20)
{
    Bytes payload(30, 0x00);
    // Edits are applied after these two bytes, so a test can still overwrite byte 0 or the screen
    // code in byte 2.
    payload[0] = 0xA0;
    // Screen code 4 is one of the codes the amplifier table maps to Standby, so every unedited
    // record decodes as a standby screen.
    payload[2] = 4;
    for (const auto& [index, value] : edits)
        payload[index] = value;
    Type2_SPEEStatus status(frameWith(payload), protocol);
    status.Decode();
    return status.smp;
}

// The values a decode must leave untouched when it rejects its input. A record that had actually
// been decoded would move at least some of them.
void expectDefaults(const Type2_StatusMessageProperties& smp)
{
    const auto& c = smp.configuration;
    EXPECT_EQ(smp.view.displayCategory, DC::Standby);
    EXPECT_EQ(c.band, "160 m");
    EXPECT_EQ(c.input, "1");
    EXPECT_EQ(c.antennaPort, "1");
    EXPECT_EQ(c.startInStandby, "Standby");
    EXPECT_EQ(c.temperatureScale, "C");
    EXPECT_EQ(c.keyboardBeep, "On");
    EXPECT_TRUE(c.swr.empty());
    EXPECT_TRUE(c.gain.empty());
    EXPECT_TRUE(c.temperature.empty());
    EXPECT_TRUE(c.FwdPower.empty());
    EXPECT_EQ(c.fFwdPower, 0.0f);
    EXPECT_EQ(smp.state.flags, 0);
    EXPECT_EQ(smp.state.OperateMode, enumOperateMode::Standby);
    EXPECT_EQ(smp.state.set, enumSetMode::NotSet);
    EXPECT_EQ(smp.state.alarm, Type2_enumAlarmState::NoAlarm);
}

TEST(Type2StatusDecode, WorkedExampleDecodesEveryField)
{
    const Bytes wire = loadFixture("operate1");
    ASSERT_EQ(wire.size(), 35u);
    EXPECT_EQ(wire.back(), 0x4E);
    const auto smp = decodeWire(wire);
    const auto& c = smp.configuration;

    EXPECT_EQ(c.startInStandby, "Operate");
    EXPECT_EQ(c.temperatureScale, "C");
    EXPECT_EQ(c.keyboardBeep, "Off");
    EXPECT_EQ(c.contestMode, "Off");
    EXPECT_EQ(c.RFPowerMode, "FULL");
    EXPECT_EQ(smp.state.flags, 0x92);
    EXPECT_EQ(smp.state.OperateMode, enumOperateMode::Operate);
    EXPECT_EQ(smp.state.TransmitMode, enumTransmitMode::Receive);
    EXPECT_EQ(smp.state.TuneMode, enumTuneMode::NotTune);
    EXPECT_EQ(smp.state.alarm, Type2_enumAlarmState::NoAlarm);
    EXPECT_EQ(smp.state.set, enumSetMode::NotSet);
    EXPECT_EQ(smp.view.displayCategory, DC::Operate1);
    EXPECT_EQ(c.input, "2");
    EXPECT_EQ(c.band, "20 m");
    EXPECT_EQ(c.SubBand, 3);
    EXPECT_EQ(c.Frequency, 4660);
    EXPECT_EQ(c.antennaPort, "3");
    EXPECT_EQ(c.cat2.makeID, 1);
    // Gain carries one decimal and the lower-case "db" suffix; the boundary cases further down
    // show the upper-case "dB" forms.
    EXPECT_EQ(c.gain, "15.5 db");
    EXPECT_EQ(c.swr, "Not available");
    EXPECT_EQ(c.fTemperature, 42.0f);
    EXPECT_EQ(c.temperature, "42C");
    EXPECT_EQ(c.FwdPower, "500.0 W pep");
    EXPECT_EQ(c.fFwdPower, 500.0f);
    EXPECT_EQ(c.RevPower, "10.0 W pep");
    EXPECT_EQ(c.fRevPower, 10.0f);
    EXPECT_EQ(c.Voltage, "48.2 V");
    EXPECT_FLOAT_EQ(c.fVoltage, 48.2f);
    EXPECT_EQ(c.Amps, "21.5 A");
    EXPECT_FLOAT_EQ(c.fAmps, 21.5f);

    // Nothing the operate screen does not carry may move from its default.
    EXPECT_EQ(c.cat1.makeID, 1);
    // The CAT model and rate fields, the version text, the alarm list, the antenna table and the
    // manual-tune values must keep the defaults a fresh properties object starts with.
    EXPECT_EQ(c.cat1.modelID, 1);
    EXPECT_EQ(c.cat1.dataRate, 9600u);
    EXPECT_EQ(c.cat2.modelID, 1);
    EXPECT_EQ(c.cat2.dataRate, 9600u);
    EXPECT_EQ(c.version.releaseText(), "30_10_18_s");
    EXPECT_TRUE(c.alarms.alarms.empty());
    EXPECT_TRUE(c.antennaConfiguration.empty());
    EXPECT_EQ(c.backlightLevel, 0.0);
    EXPECT_EQ(c.manualTuneCapacitance, 0.0);
    EXPECT_EQ(smp.view.topLevelMenuSelection, topMenuItems::antenna);
    EXPECT_EQ(smp.view.antennaMenuSelection, 0);
}

// There are four rejection paths: a one-byte payload, a 29-byte payload, a frame marked as
// carrying no message, and a length byte that disagrees with the message held. The filler byte
// 0x41 is used so that any field decoded by mistake would move from its default.
TEST(Type2StatusDecode, AnythingButACompleteRecordLeavesTheDefaults)
{
    // The one-byte A0 reply is classified as a status too.
    expectDefaults(decodeWire({0xAA, 0xAA, 0xAA, 0x01, 0xA0, 0xA0}));

    // One byte short of the 30-byte record, with a valid checksum, so the length alone must cause
    // the rejection.
    Bytes payload(29, 0x41);
    payload[0] = 0xA0;
    Type2_SPEEStatus shortRecord(frameWith(payload), kRev20);
    shortRecord.Decode();
    expectDefaults(shortRecord.smp);

    Bytes full(30, 0x41);
    full[0] = 0xA0;
    auto absent = frameWith(full);
    // The payload is complete and correctly summed; only the presence flag is cleared.
    absent.MessagePresent = false;
    Type2_SPEEStatus notPresent(absent, kRev20);
    notPresent.Decode();
    expectDefaults(notPresent.smp);

    // A length byte that disagrees with the payload held.
    auto mismatched = frameWith(full);
    mismatched.PayloadLength = 29;
    Type2_SPEEStatus wrongLength(mismatched, kRev20);
    wrongLength.Decode();
    expectDefaults(wrongLength.smp);
}

// Screen codes sit in byte 2. Codes 4, 15, 16, 25, 26 and 31 have no screen and decode as Standby,
// so the mapping cannot be the enumeration's declaration order.
TEST(Type2StatusDecode, ScreenCodesFollowTheAmplifiersTableNotTheEnumerationOrder)
{
    const std::vector<DC> expected{
        DC::Standby,     DC::Operate1,      DC::Operate2,     DC::CAT,      DC::Standby, DC::DataStored,
        DC::Set,         DC::SetAntenna,    DC::SetCAT,       DC::SetYaesu, DC::SetIcom, DC::SetTentec,
        DC::SetBaudrate, DC::SetManualTune, DC::SetBacklight, DC::Standby,  DC::Standby, DC::Warn1,
        DC::Warn2,       DC::Warn3,         DC::Warn4,        DC::Warn5,    DC::Warn6,   DC::Warn7,
        DC::Warn8,       DC::Standby,       DC::Standby,      DC::Warn9,    DC::Warn10,  DC::AlarmHistory,
        DC::Shutdown,    DC::Standby,
    };
    // Walks every code from 0 to 31 and uses the code as an index into expected. The set-mode
    // check requires Set for codes 6 to 14 exactly, the Set through SetBacklight entries.
    for (int code = 0; code < 32; ++code) {
        SCOPED_TRACE(code);
        const auto smp = decodeRecord({{2, static_cast<uint8_t>(code)}});
        EXPECT_EQ(smp.view.displayCategory, expected[static_cast<std::size_t>(code)]);
        EXPECT_EQ(smp.state.set, code >= 6 && code <= 14 ? enumSetMode::Set : enumSetMode::NotSet);
    }
    // A code beyond the table must fall back to Standby and must not read past the table.
    EXPECT_EQ(decodeRecord({{2, 0xFF}}).view.displayCategory, DC::Standby);
}

TEST(Type2StatusDecode, EveryScreenFixture)
{
    // Each case pairs a fixture name with a check that looks only at the fields that screen
    // carries; std::function lets the different lambdas share one vector.
    struct Case {
        const char* file;
        std::function<void(const Type2_StatusMessageProperties&)> check;
    };
    const std::vector<Case> cases{
        {"operate2",
         [](const auto& s) {
             EXPECT_EQ(s.view.displayCategory, DC::Operate2);
             EXPECT_EQ(s.state.TransmitMode, enumTransmitMode::Transmit);
             EXPECT_EQ(s.configuration.band, "10 m");
             EXPECT_EQ(s.configuration.input, "1");
             EXPECT_EQ(s.configuration.gain, "> 20 dB");
             EXPECT_EQ(s.configuration.cat1.makeID, 0);
             EXPECT_EQ(s.configuration.FwdPower, "1000.0 W pep");
         }},
        {"standby",
         [](const auto& s) {
             EXPECT_EQ(s.view.displayCategory, DC::Standby);
             EXPECT_EQ(s.configuration.swr, "1.50");
             EXPECT_EQ(s.configuration.gain, "Not available");
             EXPECT_EQ(s.configuration.keyboardBeep, "On");
             EXPECT_EQ(s.configuration.antennaPort, "2");
             EXPECT_EQ(s.configuration.temperature, "35C");
         }},
        {"cat",
         [](const auto& s) {
             const auto& c = s.configuration;
             EXPECT_EQ(s.view.displayCategory, DC::CAT);
             EXPECT_EQ(c.cat1.makeID, 3);
             EXPECT_EQ(c.cat1.modelID, 16);
             EXPECT_EQ(c.cat1.dataRate, 4800u);
             EXPECT_EQ(c.cat2.makeID, 3); // byte 18 wins over byte 6
             EXPECT_EQ(c.cat2.modelID, 2);
             EXPECT_EQ(c.cat2.dataRate, 1200u);
             EXPECT_EQ(c.version.releaseText(), "12_34_56_B");
             EXPECT_EQ(c.input, "2");
             EXPECT_EQ(c.band, "40 m");
             EXPECT_EQ(c.swr, "--.--");
         }},
        {"set_menu",
         [](const auto& s) {
             EXPECT_EQ(s.view.displayCategory, DC::Set);
             EXPECT_EQ(s.state.set, enumSetMode::Set);
             EXPECT_EQ(s.view.topLevelMenuSelection, topMenuItems::quit);
         }},
        {"set_antenna",
         [](const auto& s) {
             EXPECT_EQ(s.view.displayCategory, DC::SetAntenna);
             EXPECT_EQ(s.view.antennaMenuSelection, 0x05);
             // The ten antenna-table bytes of the set_antenna fixture, kept in the order they
             // appear.
             EXPECT_EQ(s.configuration.antennaConfiguration,
                       (Bytes{0x01, 0x02, 0x04, 0x08, 0x03, 0x05, 0x06, 0x09, 0x0A, 0x0F}));
             EXPECT_EQ(s.configuration.antennaPort, "4");
         }},
        {"set_cat",
         [](const auto& s) {
             EXPECT_EQ(s.view.displayCategory, DC::SetCAT);
             EXPECT_EQ(s.view.catMenuSelection, catMenuItems::flexradio);
         }},
        {"set_yaesu",
         [](const auto& s) {
             const auto& cat = s.configuration.cat2;
             EXPECT_EQ(s.view.catYaesuType, catYaesuType::ft757);
             EXPECT_EQ(cat.makeID, 3);
             EXPECT_EQ(cat.modelID, 0);
             // On the Yaesu screen the decoder writes this make, model, type and zero data rate
             // into cat2, while cat1 keeps its 9600 default.
             EXPECT_EQ(cat.type, 0x1F);
             EXPECT_EQ(cat.dataRate, 0u);
             EXPECT_EQ(s.configuration.cat1.dataRate, 9600u);
         }},
        {"set_icom",
         [](const auto& s) {
             const auto& cat = s.configuration.cat1;
             EXPECT_EQ(s.view.catIcomType, catIcomType::voltageBand);
             EXPECT_EQ(cat.makeID, 1);
             EXPECT_EQ(cat.modelID, 2);
             EXPECT_EQ(cat.type, 0x01);
             EXPECT_EQ(cat.dataRate, 0u);
         }},
        {"set_tentec",
         [](const auto& s) {
             const auto& cat = s.configuration.cat1;
             EXPECT_EQ(s.view.catTentecType, catTentecType::jupiter);
             EXPECT_EQ(cat.makeID, 4);
             EXPECT_EQ(cat.modelID, 20);
             EXPECT_EQ(cat.type, 0x02);
         }},
        {"set_baudrate",
         [](const auto& s) {
             EXPECT_EQ(s.view.displayCategory, DC::SetBaudrate);
             EXPECT_EQ(s.configuration.cat2.dataRate, 2400u);
             EXPECT_EQ(s.configuration.cat1.dataRate, 9600u);
         }},
        {"set_manual_tune",
         [](const auto& s) {
             EXPECT_EQ(s.view.displayCategory, DC::SetManualTune);
             EXPECT_EQ(s.configuration.manualTuneInductance, 45.0);
             EXPECT_DOUBLE_EQ(s.configuration.manualTuneCapacitance, 1253.6);
             EXPECT_EQ(s.configuration.Frequency, 14200);
             EXPECT_EQ(s.configuration.band, "20 m");
         }},
        {"set_backlight",
         [](const auto& s) {
             EXPECT_EQ(s.view.displayCategory, DC::SetBacklight);
             EXPECT_EQ(s.configuration.backlightLevel, 7.0);
         }},
        {"alarm_history",
         [](const auto& s) {
             const auto& history = s.configuration.alarms;
             EXPECT_EQ(s.view.displayCategory, DC::AlarmHistory);
             EXPECT_EQ(s.state.alarm, Type2_enumAlarmState::Alarm);
             EXPECT_EQ(history.visualIndex, 2);
             EXPECT_EQ(history.itterator, 1);
             ASSERT_EQ(history.alarms.size(), 10u);
             // alarmInfo compares the input number, the alarm code and the text; the first entry,
             // the sixth entry and the last entry cover both inputs.
             EXPECT_EQ(history.alarms.front(), (alarmInfo{1, 0x11, "POWER MANAGEMENT: V PA < 20 V"}));
             EXPECT_EQ(history.alarms[5], (alarmInfo{2, 0x16, "POWER MANAGEMENT: I PA > 50 A"}));
             EXPECT_EQ(history.alarms.back(), (alarmInfo{2, 0x1C, "P.A. MANAGEMENT: PA PROTECTION"}));
         }},
        {"data_stored", [](const auto& s) { EXPECT_EQ(s.view.displayCategory, DC::DataStored); }},
        {"shutdown", [](const auto& s) { EXPECT_EQ(s.view.displayCategory, DC::Shutdown); }},
        {"warning",
         [](const auto& s) {
             EXPECT_EQ(s.view.displayCategory, DC::Warn7);
             EXPECT_EQ(s.state.alarm, Type2_enumAlarmState::Alarm);
             EXPECT_EQ(s.configuration.temperature, "95C");
         }},
    };
    // SCOPED_TRACE labels each failure with the fixture name, since all cases share one test.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        c.check(decodeWire(loadFixture(c.file)));
    }
}

// Byte 0 carries the stored settings and byte 1 the live state. With 0x7F every state checked here
// is on: alarm, transmit, operate and tune.
TEST(Type2StatusDecode, SettingsBitsAndStateFlags)
{
    auto s = decodeRecord({{0, 0xA1}, {1, 0x7F}});
    EXPECT_EQ(s.configuration.startInStandby, "Operate");
    EXPECT_EQ(s.configuration.temperatureScale, "F");
    EXPECT_EQ(s.configuration.keyboardBeep, "On");
    EXPECT_EQ(s.configuration.contestMode, "On");
    EXPECT_EQ(s.configuration.RFPowerMode, "FULL");
    EXPECT_EQ(s.state.alarm, Type2_enumAlarmState::Alarm);
    EXPECT_EQ(s.state.TransmitMode, enumTransmitMode::Transmit);
    EXPECT_EQ(s.state.OperateMode, enumOperateMode::Operate);
    EXPECT_EQ(s.state.TuneMode, enumTuneMode::Tune);

    // The temperature in byte 21 is printed as a whole number with a unit letter. With byte 1 at
    // 0x80 the letter is C, and at 0x00 it is F.
    s = decodeRecord({{1, 0x80}, {21, 35}});
    EXPECT_EQ(s.configuration.contestMode, "Off");
    EXPECT_EQ(s.configuration.RFPowerMode, "HALF");
    EXPECT_EQ(s.configuration.temperature, "35C");
    EXPECT_EQ(decodeRecord({{1, 0x00}, {21, 35}}).configuration.temperature, "35F");
    // 255 comes out unchanged, so the byte is read unsigned and without scaling.
    EXPECT_EQ(decodeRecord({{1, 0x80}, {21, 255}}).configuration.temperature, "255C");
}

TEST(Type2StatusDecode, InputBandAntennaAndCatMakeCodes)
{
    struct Case {
        uint8_t byte14;
        uint8_t byte18;
        const char* input;
        const char* band;
        const char* port;
        int cat1Make;
        int cat2Make;
    };
    // Each case sets only bytes 14 and 18 on the standby record. For example, 0x01 and 0xF2 give
    // input 2, antenna port 3, CAT 1 make 1 and CAT 2 make 15.
    const std::vector<Case> cases{
        // Input code 2 is out of range: the input keeps its default while CAT 2 is current.
        {0x12, 0x00, "1", "80 m", "1", 1, 0},  {0x11, 0x00, "2", "80 m", "1", 1, 0},
        {0xA2, 0x00, "1", "160 m", "1", 1, 0}, // out-of-range input and band keep defaults, CAT 2 still current
        {0x90, 0x03, "1", "6 m", "4", 0, 1},   {0x00, 0x34, "1", "160 m", "NA", 3, 1},
        {0x00, 0x05, "1", "160 m", "1", 0, 1}, {0x01, 0xF2, "2", "160 m", "3", 1, 15},
    };
    for (const auto& c : cases) {
        // The trace prints both bytes in hex so that a failing case can be matched to its row.
        SCOPED_TRACE(testing::Message() << std::hex << int(c.byte14) << " " << int(c.byte18));
        const auto s = decodeRecord({{14, c.byte14}, {18, c.byte18}});
        EXPECT_EQ(s.configuration.input, c.input);
        EXPECT_EQ(s.configuration.band, c.band);
        EXPECT_EQ(s.configuration.antennaPort, c.port);
        EXPECT_EQ(s.configuration.cat1.makeID, c.cat1Make);
        EXPECT_EQ(s.configuration.cat2.makeID, c.cat2Make);
    }
}

// Byte 1 at 0x02 selects the operating branch, where the little-endian word in bytes 19 and 20 is
// a gain in tenths of a dB and SWR is not available. At 0x00 the same word is an SWR in hundredths
// and gain is not available.
TEST(Type2StatusDecode, GainAndSwrBoundaries)
{
    struct Case {
        bool operating;
        uint16_t value;
        const char* gain;
        const char* swr;
    };
    // Worked values: 155 gives "15.5 db", and 99 and 201 fall outside the 100 to 200 range that is
    // printed with digits. In the SWR branch, 150 gives "1.50", 0 gives "--.--" and 9999 gives
    // "HIGH".
    const std::vector<Case> cases{
        {true, 0, "< 10 dB", "Not available"},    {true, 99, "< 10 dB", "Not available"},
        {true, 100, "10.0 db", "Not available"},  {true, 155, "15.5 db", "Not available"},
        {true, 200, "20.0 db", "Not available"},  {true, 201, "> 20 dB", "Not available"},
        {true, 9999, "> 20 dB", "Not available"}, {false, 9999, "Not available", "HIGH"},
        {false, 0, "Not available", "--.--"},     {false, 150, "Not available", "1.50"},
        {false, 1, "Not available", "0.01"},      {false, 0xFFFF, "Not available", "655.35"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.operating << " " << c.value);
        // The value is split little-endian, with its low byte in 19 and its high byte in 20.
        const auto s = decodeRecord({{1, static_cast<uint8_t>(c.operating ? 0x02 : 0x00)},
                                     {19, static_cast<uint8_t>(c.value & 0xFF)},
                                     {20, static_cast<uint8_t>(c.value >> 8)}});
        EXPECT_EQ(s.configuration.gain, c.gain);
        EXPECT_EQ(s.configuration.swr, c.swr);
    }
}

// Forward power, reflected power, voltage and current are little-endian words in tenths, at bytes
// 22, 24, 26 and 28. 0x03 and 0x14 make 0x1403 = 5123, read as 512.3, and 0xFFFF = 65535 gives
// 6553.5.
TEST(Type2StatusDecode, MeasurementFormats)
{
    struct Case {
        uint8_t low;
        uint8_t high;
        float value;
        const char* text;
    };
    const std::vector<Case> cases{
        {0x00, 0x00, 0.0f, "0.0"},
        {0x03, 0x14, 512.3f, "512.3"},
        {0xFF, 0xFF, 6553.5f, "6553.5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::pair<std::size_t, uint8_t>> edits;
        // Gives all four words the same pair, so that one row checks every measurement field and
        // its unit suffix.
        for (std::size_t at : {22u, 24u, 26u, 28u}) {
            edits.push_back({at, c.low});
            edits.push_back({at + 1, c.high});
        }
        const auto cfg = decodeRecord(edits).configuration;
        EXPECT_FLOAT_EQ(cfg.fFwdPower, c.value);
        EXPECT_FLOAT_EQ(cfg.fRevPower, c.value);
        EXPECT_FLOAT_EQ(cfg.fVoltage, c.value);
        EXPECT_FLOAT_EQ(cfg.fAmps, c.value);
        EXPECT_EQ(cfg.FwdPower, std::string(c.text) + " W pep");
        EXPECT_EQ(cfg.RevPower, std::string(c.text) + " W pep");
        EXPECT_EQ(cfg.Voltage, std::string(c.text) + " V");
        EXPECT_EQ(cfg.Amps, std::string(c.text) + " A");
    }
}

TEST(Type2StatusDecode, ScreenDataEdgeCases)
{
    // Set-up menu position out of range.
    EXPECT_EQ(decodeRecord({{2, 6}, {4, 9}}).view.topLevelMenuSelection, topMenuItems::antenna);
    EXPECT_EQ(decodeRecord({{2, 6}, {4, 0}}).view.topLevelMenuSelection, topMenuItems::antenna);
    EXPECT_EQ(decodeRecord({{2, 6}, {4, 3}}).view.topLevelMenuSelection, topMenuItems::backlight);
    // On the CAT screen (code 8), 8 selects the last item and 7 gives none.
    EXPECT_EQ(decodeRecord({{2, 8}, {4, 8}}).view.catMenuSelection, catMenuItems::spe);
    EXPECT_EQ(decodeRecord({{2, 8}, {4, 7}}).view.catMenuSelection, catMenuItems::none);
    EXPECT_EQ(decodeRecord({{2, 11}, {4, 0x04}}).view.catTentecType, catTentecType::omni);
    EXPECT_EQ(decodeRecord({{2, 9}, {4, 0x0E}}).view.catYaesuType, catYaesuType::banddata);
    // The Yaesu band-data selection also writes model 17 into cat1.
    EXPECT_EQ(decodeRecord({{2, 9}, {4, 0x0E}}).configuration.cat1.modelID, 17);
    EXPECT_EQ(decodeRecord({{2, 10}, {4, 0x02}}).view.catIcomType, catIcomType::civ);

    // The antenna selection has four bits in the first protocol revision, five in its variant.
    EXPECT_EQ(decodeRecord({{2, 7}, {3, 0x35}}, kRev20).view.antennaMenuSelection, 0x05);
    EXPECT_EQ(decodeRecord({{2, 7}, {3, 0x35}}, kRev20v1).view.antennaMenuSelection, 0x15);

    // Capacitor word: bits above 9 do not count.
    auto s = decodeRecord({{2, 13}, {5, 0xFF}, {6, 0xFF}});
    EXPECT_DOUBLE_EQ(s.configuration.manualTuneCapacitance, 2534.4);
    s = decodeRecord({{2, 13}, {5, 0x00}, {6, 0xFC}});
    EXPECT_EQ(s.configuration.manualTuneCapacitance, 0.0);

    // An alarm history that announces none holds none.
    s = decodeRecord({{2, 29}, {3, 0x20}, {4, 0x11}});
    EXPECT_TRUE(s.configuration.alarms.alarms.empty());
    EXPECT_EQ(s.configuration.alarms.visualIndex, 2);
    EXPECT_EQ(s.configuration.alarms.itterator, 1);
    // A byte 3 of 0x03 announces three entries. An unrecognised code reads "Unknown Alarm", and
    // the third entry reports input 2.
    s = decodeRecord({{2, 29}, {3, 0x03}, {4, 0x11}, {5, 0x19}, {6, 0x9B}, {7, 0x12}});
    ASSERT_EQ(s.configuration.alarms.alarms.size(), 3u);
    EXPECT_EQ(s.configuration.alarms.alarms[1].text, "Unknown Alarm");
    EXPECT_EQ(s.configuration.alarms.alarms[2].input, 2);

    // Screen data bytes are read only on their own screen.
    s = decodeRecord({{2, 1}, {3, 0x03}, {4, 0x05}, {5, 0x00}});
    EXPECT_EQ(s.configuration.cat1.dataRate, 9600u);
    EXPECT_EQ(s.view.topLevelMenuSelection, topMenuItems::antenna);
    EXPECT_TRUE(s.configuration.antennaConfiguration.empty());
}

// Number texts must keep their decimal point whatever the process locale.
TEST(Type2StatusDecode, CommaDecimalLocaleStillPrintsPoints)
{
    // Builds a locale whose decimal separator is a comma. Both fixtures are decoded while it is in
    // force, and the assertions run only after restore().
    testsupport::CommaDecimalLocale locale;
    if (!locale.available())
        GTEST_SKIP() << "no comma-decimal locale can be built here";
    const auto s = decodeWire(loadFixture("operate1"));
    const auto standby = decodeWire(loadFixture("standby"));
    locale.restore();

    ASSERT_TRUE(locale.switched());
    // probe() shows that 1.5 really printed as "1,5", so the dots checked below prove that the
    // decoder's formatting ignores the process locale.
    ASSERT_EQ(locale.probe(), "1,5"); // the locale really was in force
    EXPECT_EQ(s.configuration.gain, "15.5 db");
    EXPECT_EQ(s.configuration.FwdPower, "500.0 W pep");
    EXPECT_EQ(s.configuration.Voltage, "48.2 V");
    EXPECT_EQ(standby.configuration.swr, "1.50");
}

} // namespace
