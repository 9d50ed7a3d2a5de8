/*
 * Checks the Type 1 request side. Every generic request maps to a request id and builds a six-byte
 * frame: preamble 0x55 0x55 0x55, length 1, the id, and the id again as the sum. The reply id with
 * the same byte leads back to that request. It also checks reset frames and reply ids that answer
 * no request. Finally, request and response ids accept the same 25 byte values and have readable
 * case names.
 */
#include <gtest/gtest.h>

#include <set>

#include "codec/Type1_Identifiers.h"
#include "codec/Type1_MessageTypeTranslator.h"
#include "codec/Type1_SPEETx.h"

using Req = enumRequestMessageType;

TEST(Type1Request, FrameForEveryGenericRequest)
{
    // Each row pairs a generic request with its wire byte; the size check makes a request type
    // missing from the table fail here.
    const std::pair<Req, uint8_t> table[] = {
        {Req::Input, 0x01},       {Req::BandMinus, 0x02},    {Req::BandPlus, 0x03},     {Req::Antenna, 0x04},
        {Req::LMinus, 0x05},      {Req::LPlus, 0x06},        {Req::CMinus, 0x07},       {Req::CPlus, 0x08},
        {Req::Tune, 0x09},        {Req::Off, 0x0A},          {Req::RFPower, 0x0B},      {Req::Display, 0x0C},
        {Req::Operate, 0x0D},     {Req::CAT, 0x0E},          {Req::LeftArrow, 0x0F},    {Req::RightArrow, 0x10},
        {Req::Set, 0x11},         {Req::ResetFull, 0x20},    {Req::ResetPartial, 0x21}, {Req::GetLCD, 0x80},
        {Req::BacklightOn, 0x82}, {Req::BacklightOff, 0x83}, {Req::GetStatus, 0x90},
    };
    ASSERT_EQ(std::size(table), allRequestMessageTypes().size());
    const Type1_MessageTypeTranslator translator;
    // Reusing one object shows that Build overwrites everything left by the previous request.
    Type1_SPEETx tx; // one frame object serves every request in turn
    for (const auto& [request, id] : table) {
        const auto requestId = translator.RequestIDForType(request);
        ASSERT_TRUE(requestId) << caseName(request);
        // With a one-byte payload, the checksum equals the payload byte.
        EXPECT_EQ(tx.Build(*requestId), (std::vector<uint8_t>{0x55, 0x55, 0x55, 0x01, id, id})) << caseName(request);
        EXPECT_EQ(tx.Operation, *requestId);
        EXPECT_EQ(tx.PayloadLength, 1);
        EXPECT_EQ(tx.Message, std::vector<uint8_t>{id});
        EXPECT_EQ(tx.Checksum, std::vector<uint8_t>{id});
        EXPECT_TRUE(tx.MessagePresent);
        EXPECT_EQ(tx.RequestResponse, enumRequestResponse::Request);

        // The reply identifier leads back to the request it answers.
        const auto replyId = type1ResponseIDFromRaw(id);
        ASSERT_TRUE(replyId);
        EXPECT_EQ(translator.RequestTypeForResponseID(*replyId), request);
    }
}

TEST(Type1Request, ResetFrameSerializesToNothing)
{
    Type1_SPEETx tx;
    // A default frame serializes to nothing even though its preamble is already set.
    EXPECT_TRUE(tx.Serialize().empty());
    EXPECT_EQ(tx.Preamble, (std::vector<uint8_t>{0x55, 0x55, 0x55}));
    tx.Build(Type1_enumRequestID::Status);
    // Reset after Build returns the frame to an empty, Invalid state.
    tx.Reset();
    EXPECT_TRUE(tx.Serialize().empty());
    EXPECT_TRUE(tx.Message.empty());
    EXPECT_EQ(tx.Operation, Type1_enumRequestID::Invalid);
}

TEST(Type1Request, ReplyIdentifiersWithoutRequest)
{
    const Type1_MessageTypeTranslator translator;
    EXPECT_EQ(translator.RequestTypeForResponseID(Type1_enumResponseID::Invalid), std::nullopt);
    // Invalid and Unknown1 replies answer no request, so the lookup gives nullopt.
    EXPECT_EQ(translator.RequestTypeForResponseID(Type1_enumResponseID::Unknown1), std::nullopt);
    // ResponseMap is keyed by generic response type; ACK has no Type 1 id here.
    EXPECT_EQ(translator.ResponseMap.count(enumResponseMessageType::ACK), 0u);
    EXPECT_EQ(translator.ResponseMap.at(enumResponseMessageType::LCD), Type1_enumResponseID::LCD);
    EXPECT_EQ(translator.ResponseMap.size(), 23u);
}

TEST(Type1Identifiers, RawBytesAndCaseNames)
{
    std::set<int> named;
    for (auto id : allType1ResponseIDs())
        named.insert(rawValue(id));
    ASSERT_EQ(named.size(), 25u);
    // Every byte value is tried: only the named ids convert, in both directions, and all others
    // give nullopt.
    for (int raw = 0; raw < 256; ++raw) {
        const bool known = named.count(raw) != 0;
        EXPECT_EQ(type1ResponseIDFromRaw(static_cast<uint8_t>(raw)).has_value(), known) << raw;
        EXPECT_EQ(type1RequestIDFromRaw(static_cast<uint8_t>(raw)).has_value(), known) << raw;
    }
    EXPECT_EQ(type1ResponseIDFromRaw(0x00), Type1_enumResponseID::Invalid);
    EXPECT_EQ(type1ResponseIDFromRaw(0x81), Type1_enumResponseID::Unknown1);
    EXPECT_EQ(caseName(Type1_enumResponseID::Unknown1), "Unknown1");
    EXPECT_EQ(caseName(Type1_enumRequestID::ResetPartial), "ResetPartial");
    EXPECT_EQ(caseName(Type1_enumResponseID::Status), "Status");
    // The id lists run from Invalid first to Status last.
    EXPECT_EQ(caseName(allType1RequestIDs().front()), "Invalid");
    EXPECT_EQ(caseName(allType1RequestIDs().back()), "Status");
}
