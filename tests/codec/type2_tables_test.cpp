/*
 * Pins the Type 2 codec's fixed tables and small decoders to known values. It covers alarm bytes
 * mapped to input, code and text, the bounded alarm history, CAT bit-rate codes, BCD release
 * texts, CAT make and model lookups, and the status model's defaults, flag decoding and
 * enumeration order. Each test builds fresh objects, so no state passes between cases. Table tests
 * loop over case lists with SCOPED_TRACE or streamed context, so a failure names the input that
 * caused it.
 */
#include "codec/CAlarmHistory.h"
#include "codec/CCat.h"
#include "codec/CReleaseSerial.h"
#include "codec/Type2_CatProtocols.h"
#include "codec/Type2_StatusMessageProperties.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(Type2AlarmHistory, AlarmByteGivesInputCodeAndText)
{
    struct Case {
        uint8_t byte;
        alarmInfo expected;
    };
    // The high bit of the byte picks input 2 over input 1 and the low seven bits are the code, so
    // 0x97 gives input 2 with code 0x17 and 0xFF gives input 2 with 0x7F; codes without a text,
    // including 0x00, read "Unknown Alarm".
    const std::vector<Case> cases{
        {0x11, {1, 0x11, "POWER MANAGEMENT: V PA < 20 V"}},
        {0x12, {1, 0x12, "POWER MANAGEMENT: V PA < 26 V"}},
        {0x13, {1, 0x13, "POWER MANAGEMENT: V PA > 50 V"}},
        {0x14, {1, 0x14, "POWER MANAGEMENT: V PA > 50 V"}},
        {0x15, {1, 0x15, "POWER MANAGEMENT: I PA > 40 A"}},
        {0x16, {1, 0x16, "POWER MANAGEMENT: I PA > 50 A"}},
        {0x97, {2, 0x17, "OVER TEMPERATURE: TEMP > 90 C"}},
        {0x18, {1, 0x18, "P.A. MANAGEMENT: OVER DRIVING"}},
        {0x19, {1, 0x19, "Unknown Alarm"}},
        {0x1A, {1, 0x1A, "Unknown Alarm"}},
        {0x9B, {2, 0x1B, "P.A. MANAGEMENT: PW REV > 300 W"}},
        {0x1C, {1, 0x1C, "P.A. MANAGEMENT: PA PROTECTION"}},
        {0x00, {1, 0x00, "Unknown Alarm"}},
        {0xFF, {2, 0x7F, "Unknown Alarm"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.byte));
        CAlarmHistory history;
        history.addAlarm(c.byte);
        ASSERT_EQ(history.alarms.size(), 1u);
        EXPECT_EQ(history.alarms[0], c.expected);
    }
}

TEST(Type2AlarmHistory, KeepsTheNewestTenInArrivalOrder)
{
    CAlarmHistory history;
    EXPECT_EQ(history.itterator, 1);
    EXPECT_EQ(history.visualIndex, 0);
    // Eleven codes, 0x11 through 0x1B, go in, one more than the ten kept, so the oldest, 0x11, is
    // dropped from the front.
    for (int i = 0; i < 11; ++i)
        history.addAlarm(static_cast<uint8_t>(0x11 + i));
    ASSERT_EQ(history.alarms.size(), 10u);
    EXPECT_EQ(history.alarms.front().code, 0x12); // the first one fell out
    EXPECT_EQ(history.alarms.back().code, 0x1B);
    // However many more alarms arrive, the size stays at ten.
    for (int i = 0; i < 25; ++i)
        history.addAlarm(0x97);
    EXPECT_EQ(history.alarms.size(), 10u);
}

TEST(Type2CatSetting, BitRateCodes)
{
    // Codes 0 to 3 double from 1200 up to 9600, and every other code, here 15 and 255, falls back
    // to 9600.
    const std::vector<std::pair<uint8_t, unsigned>> cases{{0, 1200}, {1, 2400},  {2, 4800},
                                                          {3, 9600}, {15, 9600}, {255, 9600}};
    for (const auto& [code, rate] : cases) {
        CCat cat;
        // Zeroing first shows that setDataRate stores the rate as well as returning it.
        cat.dataRate = 0;
        EXPECT_EQ(cat.setDataRate(code), rate) << int(code);
        EXPECT_EQ(cat.dataRate, rate);
    }
}

TEST(Type2ReleaseSerial, TextFromBcdBytesAndLetter)
{
    struct Case {
        uint8_t d12, d34, d56, letter;
        std::string text;
    };
    // Each byte yields two characters, high nibble then low, each added to '0', so 0xAB gives ":;"
    // and 0xF0 gives "?0"; the three pairs are joined by underscores and the letter byte follows,
    // with 0xE9 written as its two-byte UTF-8 form.
    const std::vector<Case> cases{
        {0x30, 0x10, 0x18, 0x73, "30_10_18_s"},
        {0x12, 0x34, 0x56, 0x42, "12_34_56_B"},
        {0xAB, 0xCD, 0xEF, 0x41, ":;_<=_>?_A"},        // nibbles above 9
        {0x00, 0x99, 0xF0, 0xE9, "00_99_?0_\xC3\xA9"}, // a letter above 0x7F stays valid UTF-8
    };
    for (const auto& c : cases) {
        CReleaseSerial release;
        release.digit12 = c.d12;
        release.digit34 = c.d34;
        release.digit56 = c.d56;
        release.letter = c.letter;
        EXPECT_EQ(release.releaseText(), c.text);
    }
    // A default-constructed release holds the same bytes as the first case.
    EXPECT_EQ(CReleaseSerial{}.releaseText(), "30_10_18_s");
}

TEST(Type2CatProtocols, ModelLookups)
{
    const CatProtocols protocols;
    struct Case {
        int make;
        uint8_t bits;
        int model;
    };
    // Make 1 maps bits 0 and 1 to models 1 and 2, make 3 maps bits 0 to 14 to models 3 to 17, and
    // make 4 maps bits 0 to 3 to models 18 to 21; any other make or bit pattern gives model 0.
    const std::vector<Case> cases{
        {1, 0, 1},  {1, 1, 2},  {1, 2, 0}, {3, 0, 3}, {3, 13, 16}, {3, 14, 17}, {3, 15, 0},
        {4, 0, 18}, {4, 3, 21}, {4, 4, 0}, {2, 0, 0}, {0, 0, 0},   {7, 7, 0},   {15, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(protocols.modelID(c.make, c.bits), c.model) << c.make << "/" << int(c.bits);

    EXPECT_EQ(protocols.shortName(4), "TTEC");
    EXPECT_EQ(protocols.longName(4), "TEN-TEC");
    EXPECT_EQ(protocols.shortName(2), "KENWD");
    EXPECT_EQ(protocols.longName(5), "FLEX-RADIO");
    // Names outside the table, such as make 8, make -1, model 0 or model 22, come back empty.
    EXPECT_EQ(protocols.shortName(8), "");
    EXPECT_EQ(protocols.longName(-1), "");
    EXPECT_EQ(protocols.modelName(21), "ARGONAUT");
    EXPECT_EQ(protocols.modelName(16), "FT9000D");
    EXPECT_EQ(protocols.modelName(0), "");
    EXPECT_EQ(protocols.modelName(22), "");

    // Each make's model rows follow the order of its menu enumeration.
    for (const auto& row : CatProtocols::catMakeModels) {
        // Makes other than 1 and 3 are checked against the Tentec enumeration's count.
        const auto expected = row.makeID == 1 ? allCatIcomTypes().size()
            : row.makeID == 3                 ? allCatYaesuTypes().size()
                                              : allCatTentecTypes().size();
        EXPECT_LT(row.idBits, expected) << row.modelName;
    }
}

TEST(Type2StatusModel, FreshHolderDefaults)
{
    const Type2_StatusMessageProperties smp;
    const auto& c = smp.configuration;
    EXPECT_EQ(c.startInStandby, "Standby");
    EXPECT_EQ(c.temperatureScale, "C");
    EXPECT_EQ(c.keyboardBeep, "On");
    EXPECT_EQ(c.contestMode, "Off");
    EXPECT_EQ(c.RFPowerMode, "HALF");
    EXPECT_EQ(c.band, "160 m");
    EXPECT_EQ(c.input, "1");
    EXPECT_EQ(c.antennaPort, "1");
    // Measurement texts start empty, and their numeric forms are checked as sums that come to zero
    // when every term is zero.
    for (const auto* text : {&c.swr, &c.gain, &c.temperature, &c.FwdPower, &c.RevPower, &c.Voltage, &c.Amps})
        EXPECT_TRUE(text->empty());
    EXPECT_EQ(c.fTemperature + c.fFwdPower + c.fRevPower + c.fVoltage + c.fAmps, 0.0f);
    EXPECT_EQ(c.backlightLevel + c.manualTuneInductance + c.manualTuneCapacitance, 0.0);
    EXPECT_EQ(c.Frequency, 0);
    EXPECT_EQ(c.SubBand, 0);
    EXPECT_TRUE(c.antennaConfiguration.empty());
    // Both CAT ports start as make 1, model 1 at 9600 baud, and are separate objects.
    for (const CCat* cat : {&c.cat1, &c.cat2}) {
        EXPECT_EQ(cat->makeID, 1);
        EXPECT_EQ(cat->modelID, 1);
        EXPECT_EQ(cat->type, 1);
        EXPECT_EQ(cat->dataRate, 9600u);
    }
    EXPECT_NE(&c.cat1, &c.cat2);
    EXPECT_EQ(c.version.releaseText(), "30_10_18_s");
    EXPECT_EQ(c.alarms.maxElements, 10);
    EXPECT_TRUE(c.alarms.alarms.empty());

    EXPECT_EQ(smp.view.displayCategory, Type2_LCDDisplayCategory::Standby);
    EXPECT_EQ(smp.view.topLevelMenuSelection, topMenuItems::antenna);
    EXPECT_EQ(smp.view.catMenuSelection, catMenuItems::spe);
    EXPECT_EQ(smp.view.catIcomType, catIcomType::civ);
    EXPECT_EQ(smp.view.catTentecType, catTentecType::omni);
    EXPECT_EQ(smp.view.catYaesuType, catYaesuType::ft100);
    EXPECT_EQ(smp.view.antennaMenuSelection, 0);
    // The antenna table starts with one row per band, numbered 0 to 9 from 160 m down to 6 m.
    const std::vector<antennasConfiguration> rows{{0, "160 m"}, {1, "80 m"}, {2, "40 m"}, {3, "30 m"}, {4, "20 m"},
                                                  {5, "17 m"},  {6, "15 m"}, {7, "12 m"}, {8, "10 m"}, {9, "6 m"}};
    EXPECT_EQ(smp.view.antennas, rows);

    EXPECT_EQ(smp.state.flags, 0);
    EXPECT_EQ(smp.state.alarm, Type2_enumAlarmState::NoAlarm);
    EXPECT_EQ(smp.state.TransmitMode, enumTransmitMode::Receive);
    EXPECT_EQ(smp.state.OperateMode, enumOperateMode::Standby);
    EXPECT_EQ(smp.state.TuneMode, enumTuneMode::NotTune);
    EXPECT_EQ(smp.state.set, enumSetMode::NotSet);
}

TEST(Type2StatusModel, StateUpdateReadsTheLowFourBitsActiveHigh)
{
    Type2_State state;
    state.set = enumSetMode::Set;
    // update stores the whole byte in flags but reads only bits 0 to 3, each set bit selecting the
    // active state; 0x0F turns all four on.
    state.update(0x0F);
    EXPECT_EQ(state.alarm, Type2_enumAlarmState::Alarm);
    EXPECT_EQ(state.TransmitMode, enumTransmitMode::Transmit);
    EXPECT_EQ(state.OperateMode, enumOperateMode::Operate);
    EXPECT_EQ(state.TuneMode, enumTuneMode::Tune);
    EXPECT_EQ(state.set, enumSetMode::Set); // not the flags byte's business

    // 0xF0 leaves the low four bits clear, so every state returns to its inactive value even
    // though flags keeps the high bits.
    state.update(0xF0);
    EXPECT_EQ(state.flags, 0xF0);
    EXPECT_EQ(state.alarm, Type2_enumAlarmState::NoAlarm);
    EXPECT_EQ(state.TransmitMode, enumTransmitMode::Receive);
    EXPECT_EQ(state.OperateMode, enumOperateMode::Standby);
    EXPECT_EQ(state.TuneMode, enumTuneMode::NotTune);

    // 0x04 sets only bit 2, which selects transmit, so operate stays in standby.
    state.update(0x04);
    EXPECT_EQ(state.TransmitMode, enumTransmitMode::Transmit);
    EXPECT_EQ(state.OperateMode, enumOperateMode::Standby);
}

TEST(Type2StatusModel, EnumerationOrderAndRawTexts)
{
    // Positions are part of the status format.
    EXPECT_EQ(allLCDDisplayCategories().size(), 26u);
    // These casts fix the numeric position of each case, which the status format relies on.
    EXPECT_EQ(static_cast<int>(Type2_LCDDisplayCategory::AlarmHistory), 13);
    EXPECT_EQ(static_cast<int>(Type2_LCDDisplayCategory::Warn10), 25);
    EXPECT_EQ(caseName(Type2_LCDDisplayCategory::SetManualTune), "SetManualTune");
    EXPECT_EQ(allCatYaesuTypes().size(), 15u);
    EXPECT_EQ(catYaesuTypeAt(14), catYaesuType::banddata);
    // A position past the end gives nullopt rather than a value.
    EXPECT_EQ(catYaesuTypeAt(15), std::nullopt);
    EXPECT_EQ(topMenuItemAt(8), topMenuItems::quit);

    // Raw texts must match exactly, including case and hyphens, so lowercase or unhyphenated
    // spellings are rejected.
    EXPECT_EQ(topMenuItemsFromRaw("MANUAL TUNE"), topMenuItems::manualTune);
    EXPECT_EQ(topMenuItemsFromRaw("manual tune"), std::nullopt);
    EXPECT_EQ(catMenuItemsFromRaw("TEN-TEC"), catMenuItems::tentec);
    EXPECT_EQ(catMenuItemsFromRaw("TENTEC"), std::nullopt);
    EXPECT_EQ(catIcomTypeFromRaw("VOLTAGE_BAND"), catIcomType::voltageBand);
    // Every item survives a round trip through its raw text.
    for (const auto item : allTopMenuItems())
        EXPECT_EQ(topMenuItemsFromRaw(rawValue(item)), item);
    for (const auto item : allCatMenuItems())
        EXPECT_EQ(catMenuItemsFromRaw(rawValue(item)), item);
    EXPECT_EQ(rawValue(catMenuItems::flexradio), "FLEX-RADIO");
}

} // namespace
