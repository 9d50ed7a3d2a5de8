/*
 * Tests applyPanelDerivation, which writes a UIProperties' 17 key enables, its
 * Tune/Set/Operate/TxRx colours and its alarm colour from a flags byte and an extra byte. In the
 * flags byte, bits 3 to 6 carry a case number and bit 7 is the alarm. A golden table gives the
 * expected enables and colours for each of the 16 cases, with the X positions following bit 7 of
 * the extra byte. The other tests check that bytes the table does not cover leave earlier values
 * and signals untouched, and that repeating the same input notifies nobody.
 */
#include "link/PanelDerivation.h"
#include "link/UIProperties.h"

#include "link/state_signal_count.h"
#include <gtest/gtest.h>
#include <string>

namespace {

// The 17 enables in field order as a string of 0/1.
std::string enables(const UIProperties& u)
{
    // The order of this array fixes the position of each character in the strings of the golden
    // table.
    const bool values[] = {
        u.bBacklightEnabled(), u.bOperateEnabled(),  u.bRFPowerEnabled(),   u.bTuneEnabled(),   u.bInputEnabled(),
        u.bAntennaEnabled(),   u.bBandPlusEnabled(), u.bBandMinusEnabled(), u.bLMinusEnabled(), u.bLPlusEnabled(),
        u.bCMinusEnabled(),    u.bCPlusEnabled(),    u.bMinusEnabled(),     u.bPlusEnabled(),   u.bCatEnabled(),
        u.bDisplayEnabled(),   u.bSetEnabled(),
    };
    std::string s;
    for (bool v : values)
        s += v ? '1' : '0';
    return s;
}

// Tune, Set, Operate, TxRx colours as their names.
std::string colours(const UIProperties& u)
{
    return std::string(ColourName(u.TuneColour())) + "/" + std::string(ColourName(u.SetColour())) + "/"
        + std::string(ColourName(u.OperateColour())) + "/" + std::string(ColourName(u.TxRxColour()));
}

} // namespace

namespace {

// The key strings are split into groups of 8, 6 and 3 characters to keep them readable; joined
// together they are the 17 characters.
struct Golden {
    const char* keys;    // 17 characters, X for the extra bit
    const char* colours; // Tune/Set/Operate/TxRx
};

// Index: case number (transmit 1, operate 2, set 4, tune 8); null keys mean
// nothing but the alarm colour is written.
const Golden kGolden[16] = {
    /* 0  */ {"11111111"
              "0000XX"
              "111",
              "Clear/Clear/Clear/Clear"},
    /* 1  */
    {"00010000"
     "000000"
     "010",
     "Clear/Clear/Clear/Red"},
    /* 2  */
    {"11111000"
     "000011"
     "010",
     "Clear/Clear/Yellow/Clear"},
    /* 3  */
    {"00010000"
     "000000"
     "010",
     "Clear/Clear/Yellow/Red"},
    /* 4  */
    {"00011000"
     "111111"
     "011",
     "Clear/Green/Clear/Clear"},
    /* 5  */
    {"00010000"
     "111111"
     "001",
     "Clear/Green/Clear/Red"},
    /* 6  */ {nullptr, nullptr},
    /* 7  */ {nullptr, nullptr},
    /* 8  */
    {"00010000"
     "000000"
     "000",
     "Yellow/Clear/Clear/Clear"},
    /* 9  */
    {"00010000"
     "000000"
     "000",
     "Yellow/Clear/Clear/Red"},
    /* 10 */ {nullptr, nullptr},
    /* 11 */
    {"00010000"
     "000000"
     "000",
     "Yellow/Clear/Yellow/Red"},
    /* 12 */
    {"00011000"
     "111111"
     "001",
     "Yellow/Green/Clear/Clear"},
    /* 13 */
    {"00011000"
     "111111"
     "001",
     "Yellow/Green/Clear/Red"},
    /* 14 */ {nullptr, nullptr},
    /* 15 */
    {"00011000"
     "111111"
     "001",
     "Yellow/Green/Yellow/Red"},
};

std::string expectedKeys(const char* golden, bool extraBit)
{
    // Every X takes the value of the extra byte's bit 7, e.g. the case 0 keys with extra 0x80
    // become "11111111000011111".
    std::string s(golden);
    for (char& c : s) {
        if (c == 'X')
            c = extraBit ? '1' : '0';
    }
    return s;
}

TEST(PanelDerivation, GoldenTableOverEveryCaseExtraAndAlarm)
{
    for (int caseNumber = 0; caseNumber < 16; ++caseNumber) {
        // The extras are none, bit 7 alone, all but bit 7, and all bits, so only bit 7 may change
        // the result.
        for (uint8_t extra : {uint8_t(0x00), uint8_t(0x80), uint8_t(0x7F), uint8_t(0xFF)}) {
            for (bool alarm : {false, true}) {
                // For example, case 5 with the alarm gives (5 << 3) | 0x80 = 0xA8.
                const uint8_t flags = static_cast<uint8_t>((caseNumber << 3) | (alarm ? 0x80 : 0));
                SCOPED_TRACE(testing::Message() << "flags=0x" << std::hex << int(flags) << " extra=0x" << int(extra));
                UIProperties u;
                applyPanelDerivation(u, flags, extra);
                EXPECT_EQ(u.AlarmColour(), alarm ? Colour::red() : Colour::clear());
                // The comms interface colour stays Clear in every case.
                EXPECT_EQ(u.CommsInterfaceColour(), Colour::clear());
                const Golden& g = kGolden[caseNumber];
                if (g.keys == nullptr) {
                    // A null row writes nothing but the alarm, so a new UIProperties keeps its
                    // defaults: all enables off and all colours Clear.
                    EXPECT_EQ(enables(u), std::string(17, '0'));
                    EXPECT_EQ(colours(u), "Clear/Clear/Clear/Clear");
                } else {
                    EXPECT_EQ(enables(u), expectedKeys(g.keys, (extra & 0x80) != 0));
                    EXPECT_EQ(colours(u), g.colours);
                }
            }
        }
    }
}

TEST(PanelDerivation, NonWritingBytesKeepPreviousValues)
{
    // Among these bytes are cases 6, 7, 10 and 14, bytes with any of bits 0 to 2 set, and both
    // kinds again with the alarm bit set.
    for (uint8_t flags : {uint8_t(0x30), uint8_t(0x38), uint8_t(0x50), uint8_t(0x70), uint8_t(0x01), uint8_t(0x02),
                          uint8_t(0x04), uint8_t(0x1F), uint8_t(0xB0), uint8_t(0x81)}) {
        SCOPED_TRACE(testing::Message() << "flags=0x" << std::hex << int(flags));
        UIProperties u;
        // 0x18 is case 3 (transmit plus operate); row 3 has no X, so the extra byte does not
        // matter for this starting state.
        applyPanelDerivation(u, 0x18, 0); // operate while transmitting
        const std::string keysBefore = enables(u);
        const std::string coloursBefore = colours(u);
        ASSERT_EQ(keysBefore, "00010000000000010");
        ASSERT_EQ(coloursBefore, "Clear/Clear/Yellow/Red");

        SignalCount tune(&u, &UIProperties::bTuneEnabledChanged);
        SignalCount txrx(&u, &UIProperties::TxRxColourChanged);
        // Extra 0x80 would turn the X keys on if anything were written, which makes an unwanted
        // write visible.
        applyPanelDerivation(u, flags, 0x80);
        EXPECT_EQ(enables(u), keysBefore);
        EXPECT_EQ(colours(u), coloursBefore);
        EXPECT_EQ(tune.count(), 0);
        EXPECT_EQ(txrx.count(), 0);
        // The alarm colour is written whatever the other bits say.
        EXPECT_EQ(u.AlarmColour(), (flags & 0x80) ? Colour::red() : Colour::clear());
    }
}

TEST(PanelDerivation, SteadyStateNotifiesNobody)
{
    UIProperties u;
    // 0x78 is case 15. Applying it again emits no change signal; 0xF8 adds only the alarm bit, so
    // only the alarm colour signals, once.
    applyPanelDerivation(u, 0x78, 0);
    SignalCount tuneColour(&u, &UIProperties::TuneColourChanged);
    SignalCount setKey(&u, &UIProperties::bSetEnabledChanged);
    SignalCount alarm(&u, &UIProperties::AlarmColourChanged);
    applyPanelDerivation(u, 0x78, 0);
    EXPECT_EQ(tuneColour.count() + setKey.count() + alarm.count(), 0);
    applyPanelDerivation(u, 0xF8, 0);
    EXPECT_EQ(alarm.count(), 1);
    EXPECT_EQ(tuneColour.count() + setKey.count(), 0);
}

TEST(PanelDerivation, BinaryDigits)
{
    // Eight characters with the most significant bit first, leading zeros kept.
    EXPECT_EQ(binaryDigits(0x10), "00010000");
    EXPECT_EQ(binaryDigits(0x05), "00000101");
    EXPECT_EQ(binaryDigits(0xEF), "11101111");
    EXPECT_EQ(binaryDigits(0x00), "00000000");
}

} // namespace
