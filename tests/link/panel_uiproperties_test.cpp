/*
 * Tests UIProperties, the panel-facing property set, in four ways: the defaults of a fresh object,
 * that each setter notifies only when the stored value really changes, that the status record and
 * flags are swapped by pointer identity rather than by content, and that fillStatusFromType2
 * writes a decoded Type 2 status into the record it already holds. decodeType2 turns wire bytes
 * into a decoded status by running them through RxBuffer, Type2_RxMessageExtraction and
 * Type2_SPEEStatus::Decode. The conversion table then edits that decoded status field by field, so
 * it does not depend on the bytes.
 */
#include "codec/RxBuffer.h"
#include "codec/Type2_RxMessageExtraction.h"
#include "codec/Type2_SPEEStatus.h"
#include "link/UIProperties.h"

#include "link/state_signal_count.h"
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// EXPECT_TRUE only records a failure and lets the test go on. value_or then hands a default
// Type2_SPEERx to the decoder, so a frame that fails to extract shows up as failed field checks
// rather than a crash.
Type2_SPEEStatus decodeType2(const std::vector<uint8_t>& wire)
{
    RxBuffer buffer;
    buffer.bytes.append(wire);
    auto frame = Type2_RxMessageExtraction().Extract(buffer);
    EXPECT_TRUE(frame.has_value());
    // The status is decoded as Expert1kfaRev20, which is where the expected model text "SPE Expert
    // 1K-FA" comes from.
    Type2_SPEEStatus status(frame.value_or(Type2_SPEERx()), enumInterfaceProtocols::Expert1kfaRev20);
    status.Decode();
    return status;
}

// The operating, receiving, alarm-free status of the protocol description.
const std::vector<uint8_t> kWorkedStatus{
    0xAA, 0xAA, 0xAA, 0x1E, 0xA1, 0x92, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x41, 0x03, 0x34, 0x12, 0x12, 0x9B, 0x00, 0x2A, 0x88, 0x13, 0x64, 0x00, 0xE2, 0x01, 0xD7, 0x00, 0x4E,
};

TEST(UIProperties, FreshObject)
{
    UIProperties u;
    // ASSERT rather than EXPECT, because the following lines dereference the record and flags
    // pointers and must not run if either is null.
    ASSERT_TRUE(u.StatusMessageObj());
    EXPECT_EQ(u.StatusMessageObj()->record(), Type1_structStatusMessage{});
    EXPECT_FALSE(u.StatusMessageObj()->MsgPresent());
    ASSERT_TRUE(u.flags());
    EXPECT_EQ(u.flags()->flags(), 0);
    EXPECT_TRUE(u.unknownBytes().isEmpty());
    // All six panel colours start clear, which is what lets the colour rows below see a change on
    // their first write.
    for (Colour c :
         {u.CommsInterfaceColour(), u.OperateColour(), u.TuneColour(), u.TxRxColour(), u.AlarmColour(), u.SetColour()})
        EXPECT_EQ(c, Colour::clear());
    EXPECT_TRUE(u.LCDContent().isEmpty());
    // All seventeen button-enable flags start false.
    EXPECT_FALSE(u.bBacklightEnabled() || u.bOperateEnabled() || u.bRFPowerEnabled() || u.bTuneEnabled()
                 || u.bInputEnabled() || u.bAntennaEnabled() || u.bBandPlusEnabled() || u.bBandMinusEnabled()
                 || u.bLMinusEnabled() || u.bLPlusEnabled() || u.bCMinusEnabled() || u.bCPlusEnabled()
                 || u.bMinusEnabled() || u.bPlusEnabled() || u.bCatEnabled() || u.bDisplayEnabled() || u.bSetEnabled());
    EXPECT_EQ(u.TxMessageCount(), 0u);
    EXPECT_EQ(u.RxMessageCount(), 0u);
    EXPECT_TRUE(u.TimeOfLastResponse().isEmpty());
}

// One table row: a label printed on failure, a write that always stores the same constant, and the
// signal that SignalCount watches through a pointer to member.
struct WriteTwice {
    const char* field;
    std::function<void(UIProperties&)> write;
    void (UIProperties::*signal)();
};

// One row per kind of field: writing the same value twice notifies once.
TEST(UIProperties, EachFieldKindNotifiesOncePerChange)
{
    // Each value differs from the fresh default (for example yellow vs clear, true vs false, 7 vs
    // 0, three bytes vs empty). The first write is therefore a change and the second is not.
    const WriteTwice rows[] = {
        {"text", [](UIProperties& u) { u.setLCDContent("line"); }, &UIProperties::LCDContentChanged},
        {"time", [](UIProperties& u) { u.setTimeOfLastResponse("14-Dec-2026 06:00:00.000"); },
         &UIProperties::TimeOfLastResponseChanged},
        {"colour", [](UIProperties& u) { u.setOperateColour(Colour::yellow()); }, &UIProperties::OperateColourChanged},
        {"custom colour", [](UIProperties& u) { u.setSetColour(Colour::custom(1, 2, 3)); },
         &UIProperties::SetColourChanged},
        {"boolean", [](UIProperties& u) { u.setCatEnabled(true); }, &UIProperties::bCatEnabledChanged},
        {"counter", [](UIProperties& u) { u.setRxMessageCount(7); }, &UIProperties::RxMessageCountChanged},
        {"tx counter", [](UIProperties& u) { u.setTxMessageCount(1); }, &UIProperties::TxMessageCountChanged},
        // A new array with the same contents is not a change.
        {"bytes", [](UIProperties& u) { u.setUnknownBytes(QByteArray("\x01\x02\x03", 3)); },
         &UIProperties::unknownBytesChanged},
    };
    for (const auto& row : rows) {
        // A new object for each row, so signals from earlier rows are not counted.
        UIProperties u;
        SignalCount spy(&u, row.signal);
        row.write(u);
        row.write(u);
        // Exactly one notification: the first write changes the value, and the second writes an
        // equal one.
        EXPECT_EQ(spy.count(), 1) << row.field;
    }
}

TEST(UIProperties, StatusRecordAndFlagsCompareByIdentity)
{
    UIProperties u;
    SignalCount recordSpy(&u, &UIProperties::StatusMessageObjChanged);
    auto held = u.StatusMessageObj();
    // Setting the very pointer already held is not a change, so no signal.
    u.setStatusMessageObj(held);
    EXPECT_EQ(recordSpy.count(), 0);
    // Equal texts, another object: still a replacement.
    auto other = std::make_shared<ObservableStatusMessage>(held->record());
    u.setStatusMessageObj(other);
    EXPECT_EQ(recordSpy.count(), 1);
    EXPECT_EQ(u.StatusMessageObj(), other);

    SignalCount flagsSpy(&u, &UIProperties::flagsChanged);
    auto connectionFlags = std::make_shared<HWStatusFlags>();
    // The second setFlags with the same pointer raises no further signal.
    u.setFlags(connectionFlags);
    u.setFlags(connectionFlags);
    EXPECT_EQ(flagsSpy.count(), 1);
    // From now on both refer to one object.
    connectionFlags->SetAlarm(enumAlarmMode::Alarm);
    // The alarm is set through the test's own pointer and seen through u.flags(), which shows that
    // UIProperties keeps the shared object and not a copy.
    EXPECT_EQ(u.flags()->flags(), 0x80);
}

TEST(UIProperties, FillStatusFromType2WorkedExample)
{
    UIProperties u;
    auto record = u.StatusMessageObj();
    // The band and present spies attach to the record fetched before the fill. They can only fire
    // if the fill writes into that same object, not a replacement.
    SignalCount replaced(&u, &UIProperties::StatusMessageObjChanged);
    SignalCount band(record.get(), &ObservableStatusMessage::BandChanged);
    SignalCount present(record.get(), &ObservableStatusMessage::MsgPresentChanged);

    const Type2_SPEEStatus status = decodeType2(kWorkedStatus);
    u.fillStatusFromType2(status);

    // Filled in place: same object, per-field signals, no replacement.
    EXPECT_EQ(u.StatusMessageObj(), record);
    EXPECT_EQ(replaced.count(), 0);
    EXPECT_EQ(band.count(), 1);
    EXPECT_EQ(present.count(), 1);

    // Values the status cannot supply become "Not available". Power, voltage and current are shown
    // with one decimal, and temperatures carry a "C" suffix.
    const Type1_structStatusMessage& r = record->record();
    EXPECT_EQ(r.ID, "1K");
    EXPECT_EQ(r.Model, "SPE Expert 1K-FA");
    EXPECT_EQ(r.Operate, "Operate");
    EXPECT_EQ(r.TxRx, "Receive");
    EXPECT_EQ(r.MemoryBank, "Not available");
    EXPECT_EQ(r.SignalSource, "2");
    EXPECT_EQ(r.Band, "20 m");
    EXPECT_EQ(r.Antenna, "3");
    EXPECT_EQ(r.ATUStatus, "Not available");
    EXPECT_EQ(r.RxAntenna, "Not available");
    EXPECT_EQ(r.PowerLevel, "FULL");
    EXPECT_EQ(r.OutputPower, "500.0");
    EXPECT_EQ(r.SWRATU, "Not available");
    EXPECT_EQ(r.SWRANT, "Not available");
    EXPECT_EQ(r.VPA, "48.2");
    EXPECT_EQ(r.IPA, "21.5");
    EXPECT_EQ(r.TempUpper, "42C");
    EXPECT_EQ(r.TempLower, "42C");
    EXPECT_EQ(r.TempCombiner, "42C");
    EXPECT_EQ(r.Warning, "Not used");
    EXPECT_EQ(r.Alarm, "No alarm");
    EXPECT_TRUE(r.MsgPresent);

    // The same status again changes nothing and notifies nobody.
    u.fillStatusFromType2(status);
    // Refilling with an identical status leaves every field equal, so the counts stay at one.
    EXPECT_EQ(band.count(), 1);
    EXPECT_EQ(present.count(), 1);
}

TEST(UIProperties, FillStatusFromType2Conversions)
{
    struct Row {
        const char* name;
        std::function<void(Type2_SPEEStatus&)> edit;
        std::function<void(const Type1_structStatusMessage&)> check;
    };
    // Each row edits the decoded status before the fill: "--.--" SWR becomes "Not available",
    // while an empty SWR stays empty. 12.34 is cut to "12.3" and 0 becomes "0.0". Standby,
    // transmit and alarm map to their texts.
    const Row rows[] = {
        {"swr placeholder", [](Type2_SPEEStatus& s) { s.smp.configuration.swr = "--.--"; },
         [](const Type1_structStatusMessage& r) {
             EXPECT_EQ(r.SWRATU, "Not available");
             EXPECT_EQ(r.SWRANT, "Not available");
         }},
        {"empty swr", [](Type2_SPEEStatus& s) { s.smp.configuration.swr = ""; },
         [](const Type1_structStatusMessage& r) {
             EXPECT_EQ(r.SWRATU, "");
             EXPECT_EQ(r.SWRANT, "");
         }},
        {"one decimal",
         [](Type2_SPEEStatus& s) {
             s.smp.configuration.fFwdPower = 12.34f;
             s.smp.configuration.fVoltage = 0;
         },
         [](const Type1_structStatusMessage& r) {
             EXPECT_EQ(r.OutputPower, "12.3");
             EXPECT_EQ(r.VPA, "0.0");
         }},
        {"standby alarm transmit",
         [](Type2_SPEEStatus& s) {
             s.smp.state.OperateMode = enumOperateMode::Standby;
             s.smp.state.TransmitMode = enumTransmitMode::Transmit;
             s.smp.state.alarm = Type2_enumAlarmState::Alarm;
         },
         [](const Type1_structStatusMessage& r) {
             EXPECT_EQ(r.Operate, "Standby");
             EXPECT_EQ(r.TxRx, "Transmit");
             EXPECT_EQ(r.Alarm, "Yes");
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Decoded afresh for each row, so one row's edits never reach the next.
        Type2_SPEEStatus status = decodeType2(kWorkedStatus);
        row.edit(status);
        UIProperties u;
        u.fillStatusFromType2(status);
        row.check(u.StatusMessageObj()->record());
    }
}

} // namespace
