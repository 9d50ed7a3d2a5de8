// The checked-in wire fixtures (shared with the amplifier simulator) through
// the whole receive path: extraction, status parsing, LCD text and flags.
#include <gtest/gtest.h>

#include "codec/Type1_HWFlags.h"
#include "codec/Type1_LCD.h"
#include "codec/Type1_MessageTypeTranslator.h"
#include "codec/Type1_RxMessageExtraction.h"
#include "codec/Type1_SPEEStatus.h"
#include "codec/type1_frames.h"

using namespace type1test;

namespace {

// Feeds one fixture into a fresh buffer and requires exactly one frame that consumes every byte,
// with nothing left to form a second. On failure it returns a default frame, so the caller's
// checks fail instead of crashing.
Type1_SPEERx extractOne(const Bytes& bytes)
{
    RxBuffer buffer;
    EXPECT_TRUE(buffer.bytes.append(bytes));
    auto frame = Type1_RxMessageExtraction{}.Extract(buffer);
    EXPECT_TRUE(frame.has_value());
    EXPECT_EQ(buffer.bytes.readableBytes(), 0u);
    EXPECT_FALSE(Type1_RxMessageExtraction{}.Extract(buffer));
    return frame ? std::move(*frame) : Type1_SPEERx{};
}

} // namespace

TEST(Type1Fixtures, StatusFrame)
{
    const Type1_SPEERx frame = extractOne(readFixture("status_frame.bin"));
    ASSERT_EQ(frame.Operation, Type1_enumResponseID::Status);
    // The status reply maps back to the GetStatus request type.
    EXPECT_EQ(Type1_MessageTypeTranslator{}.RequestTypeForResponseID(frame.Operation),
              enumRequestMessageType::GetStatus);

    Type1_SPEEStatus status;
    // Parse reads the copy made by CopyFrom, not the extracted frame.
    status.CopyFrom(frame);
    const Type1_structStatusMessage r = status.Parse();
    EXPECT_TRUE(r.MsgPresent);
    EXPECT_EQ(r.ID, "20K");
    EXPECT_EQ(r.Model, "SPE Expert 2K-FA");
    EXPECT_EQ(r.Operate, "Operate");
    EXPECT_EQ(r.TxRx, "Transmit");
    EXPECT_EQ(r.MemoryBank, "A");
    EXPECT_EQ(r.SignalSource, "1");
    EXPECT_EQ(r.Band, "20m");
    EXPECT_EQ(r.Antenna, "2");
    EXPECT_EQ(r.ATUStatus, "ATU Enabled");
    EXPECT_EQ(r.RxAntenna, "Tx/Rx Antenna");
    EXPECT_EQ(r.PowerLevel, "High");
    EXPECT_EQ(r.OutputPower, "1200");
    EXPECT_EQ(r.SWRATU, "1.25");
    EXPECT_EQ(r.SWRANT, "1.10");
    EXPECT_EQ(r.VPA, "48.5");
    EXPECT_EQ(r.IPA, "32.1");
    EXPECT_EQ(r.TempUpper, "41\u00B0");
    EXPECT_EQ(r.TempLower, "38\u00B0");
    EXPECT_EQ(r.TempCombiner, "35\u00B0");
    EXPECT_EQ(r.Warning, "No warnings");
    EXPECT_EQ(r.Alarm, "No alarms");
}

TEST(Type1Fixtures, DisplayFrame)
{
    const Type1_SPEERx frame = extractOne(readFixture("display_frame.bin"));
    ASSERT_EQ(frame.Operation, Type1_enumResponseID::LCD);
    // The builder splits these three bytes around the start of the summed region; extraction still
    // hands them back together.
    EXPECT_EQ(frame.unknownBytes, (Bytes{0x12, 0x34, 0x56}));
    EXPECT_EQ(frame.flags, 0xEF);

    Type1_HWFlags hw;
    // The raw byte is active low: 0xEF clears only bit 4, flags holds the inverted 0x10, and that
    // bit alone selects Operate.
    hw.Update(frame.flags);
    EXPECT_EQ(hw.flags, 0x10);
    EXPECT_EQ(hw.OperateMode, enumOperateMode::Operate);
    EXPECT_EQ(hw.TransmitMode, enumTransmitMode::Receive);
    EXPECT_EQ(hw.SetMode, enumSetMode::NotSet);
    EXPECT_EQ(hw.TuneMode, enumTuneMode::NotTune);

    // The LCD's rule code decodes to the box-drawing line, repeated across all 40 columns.
    const std::string rule = "\u2500";
    std::string ruleLine;
    for (int i = 0; i < 40; ++i)
        ruleLine += rule;
    // Eight rows of 40 characters joined by newlines, with no newline after the last. An inverse
    // glyph is 0xE100 plus the normal one, so 'O' becomes U+E14F.
    const std::string expected = "  SPE EXPERT 2K-FA        "
                                 "\uE14F\uE150\uE145\uE152\uE141\uE154\uE145" // OPERATE, inverse
                                 "       \n"
                                 " IN 1  BAND 20m  ANT 2a   PWR HIGH      \n"
                                 " TEMP 41\u00B0C                              \n"
        + ruleLine
        + "\n"
          " SWR 1.25   VPA 48.5V   IPA 32.1A       \n"
          "                                        \n"
          " OUT 1200W                              \n"
          "           \uE15B\uE153\uE145\uE154\uE15D" // [SET], inverse
          "  [TUNE]                ";
    EXPECT_EQ(Type1_LCD::Decode(frame.Message), expected);
}
