/*
 * Checks the Type 2 codec: request frames for every request id, the raw id tables, the mapping
 * from generic requests, and extraction of replies from a byte buffer. A reply is three 0xAA
 * bytes, a length of 1 to 30, the payload and the payload's low-byte sum. The reply kind depends
 * on the payload length and first byte. Extraction tests cover edge lengths, and garbage or bad
 * sums ahead of a good frame. They also cover frames split across deliveries, noise, whole versus
 * chunked streams, and megabyte deliveries.
 */
#include "codec/Type2_Frames.h"
#include "codec/Type2_MessageTypeTranslator.h"
#include "codec/Type2_RxMessageExtraction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <optional>
#include <random>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes replyFrame(const Bytes& payload)
{
    // The length byte counts only the payload; the checksum is the low byte of the payload sum.
    Bytes frame{0xAA, 0xAA, 0xAA, static_cast<uint8_t>(payload.size())};
    frame.insert(frame.end(), payload.begin(), payload.end());
    frame.push_back(static_cast<uint8_t>(std::accumulate(payload.begin(), payload.end(), 0u) & 0xFF));
    return frame;
}

Bytes statusPayload(uint8_t seed)
{
    // 30 is the longest accepted payload; first byte 0xA0 makes it a status, and seed varies the
    // rest.
    Bytes payload(30);
    for (std::size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<uint8_t>(seed * 7 + i * 13);
    payload[0] = 0xA0;
    return payload;
}

void feed(RxBuffer& buffer, const Bytes& bytes)
{
    // ASSERT inside a void helper returns only from the helper, and the test carries on.
    ASSERT_TRUE(buffer.bytes.append(bytes));
}

std::vector<Type2_SPEERx> drain(RxBuffer& buffer)
{
    std::vector<Type2_SPEERx> frames;
    // Each call uses a new extractor, so all parsing progress must live in the buffer.
    while (auto frame = Type2_RxMessageExtraction{}.Extract(buffer))
        frames.push_back(*frame);
    return frames;
}

TEST(Type2RequestFrames, BuildGivesTheWireBytesOfEveryRequestCode)
{
    struct Case {
        Type2_enumRequestID id;
        Bytes wire;
    };
    // Key requests are the two-byte payload 0x10 plus a key code, summed into the last byte, e.g.
    // 0x10 + 0x28 = 0x38. RCUOn and RCUOff are single bytes, and Invalid builds nothing.
    const std::vector<Case> cases{
        {Type2_enumRequestID::Invalid, {}},
        {Type2_enumRequestID::Input, {0x55, 0x55, 0x55, 0x02, 0x10, 0x28, 0x38}},
        {Type2_enumRequestID::BandMinus, {0x55, 0x55, 0x55, 0x02, 0x10, 0x29, 0x39}},
        {Type2_enumRequestID::BandPlus, {0x55, 0x55, 0x55, 0x02, 0x10, 0x2A, 0x3A}},
        {Type2_enumRequestID::Antenna, {0x55, 0x55, 0x55, 0x02, 0x10, 0x2B, 0x3B}},
        {Type2_enumRequestID::LMinus, {0x55, 0x55, 0x55, 0x02, 0x10, 0x30, 0x40}},
        {Type2_enumRequestID::LPlus, {0x55, 0x55, 0x55, 0x02, 0x10, 0x31, 0x41}},
        {Type2_enumRequestID::CMinus, {0x55, 0x55, 0x55, 0x02, 0x10, 0x32, 0x42}},
        {Type2_enumRequestID::CPlus, {0x55, 0x55, 0x55, 0x02, 0x10, 0x33, 0x43}},
        {Type2_enumRequestID::Tune, {0x55, 0x55, 0x55, 0x02, 0x10, 0x34, 0x44}},
        {Type2_enumRequestID::Off, {0x55, 0x55, 0x55, 0x02, 0x10, 0x18, 0x28}},
        {Type2_enumRequestID::RFPower, {0x55, 0x55, 0x55, 0x02, 0x10, 0x1A, 0x2A}},
        {Type2_enumRequestID::Display, {0x55, 0x55, 0x55, 0x02, 0x10, 0x1B, 0x2B}},
        {Type2_enumRequestID::Operate, {0x55, 0x55, 0x55, 0x02, 0x10, 0x1C, 0x2C}},
        {Type2_enumRequestID::CAT, {0x55, 0x55, 0x55, 0x02, 0x10, 0x2C, 0x3C}},
        {Type2_enumRequestID::LeftArrow, {0x55, 0x55, 0x55, 0x02, 0x10, 0x2D, 0x3D}},
        {Type2_enumRequestID::RightArrow, {0x55, 0x55, 0x55, 0x02, 0x10, 0x2E, 0x3E}},
        {Type2_enumRequestID::Set, {0x55, 0x55, 0x55, 0x02, 0x10, 0x2F, 0x3F}},
        {Type2_enumRequestID::RCUOn, {0x55, 0x55, 0x55, 0x01, 0x80, 0x80}},
        {Type2_enumRequestID::RCUOff, {0x55, 0x55, 0x55, 0x01, 0x81, 0x81}},
        {Type2_enumRequestID::CAT232, {0x55, 0x55, 0x55, 0x02, 0x10, 0x82, 0x92}},
    };
    ASSERT_EQ(cases.size(), allType2RequestIDs().size());

    // One frame object for all requests, as the request consumer uses it:
    // nothing may carry over from one Build to the next.
    Type2_SPEETx tx;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(caseName(c.id)));
        // Build's return and a later Serialize must agree, so Build leaves the frame holding what
        // it returned.
        EXPECT_EQ(tx.Build(c.id), c.wire);
        EXPECT_EQ(tx.Serialize(), c.wire);
        // MessagePresent is false only for Invalid, the one id that builds no bytes.
        EXPECT_EQ(tx.MessagePresent, !c.wire.empty());
        EXPECT_EQ(tx.Operation, c.id);
        EXPECT_EQ(tx.RequestResponse, enumRequestResponse::Request);
    }
    // Invalid leaves a reset frame behind.
    tx.Build(Type2_enumRequestID::Operate);
    tx.Build(Type2_enumRequestID::Invalid);
    EXPECT_TRUE(tx.Message.empty());
    EXPECT_EQ(tx.PayloadLength, 0);
    EXPECT_EQ(tx.Checksum, 0);
    EXPECT_EQ(tx.Preamble, (Bytes{0x55, 0x55, 0x55}));
}

TEST(Type2RequestFrames, NewFramesStartResetForTheirDirection)
{
    // Receive frames default to the 0xAA preamble and the Response direction; preambleLength
    // matches its three bytes.
    const Type2_SPEERx rx;
    EXPECT_EQ(rx.Preamble, (Bytes{0xAA, 0xAA, 0xAA}));
    EXPECT_EQ(rx.RequestResponse, enumRequestResponse::Response);
    EXPECT_EQ(rx.Operation, Type2_enumResponseID::Invalid);
    EXPECT_FALSE(rx.MessagePresent);
    EXPECT_TRUE(rx.Serialize().empty());
    EXPECT_EQ(rx.preambleLength, 3);

    const Type2_SPEETx tx;
    EXPECT_EQ(tx.Preamble, (Bytes{0x55, 0x55, 0x55}));
    EXPECT_EQ(tx.RequestResponse, enumRequestResponse::Request);
}

TEST(Type2Identifiers, RawCodesRoundTripAndNothingElseMapsBack)
{
    int requestCodes = 0;
    int responseCodes = 0;
    // Every byte value is tried; each that converts must convert back to the same byte. The counts
    // fix the tables at 21 request ids and 5 response ids.
    for (int code = 0; code < 256; ++code) {
        const auto byte = static_cast<uint8_t>(code);
        if (const auto id = type2RequestIDFromRaw(byte)) {
            ++requestCodes;
            EXPECT_EQ(rawValue(*id), byte);
        }
        if (const auto id = type2ResponseIDFromRaw(byte)) {
            ++responseCodes;
            EXPECT_EQ(rawValue(*id), byte);
        }
    }
    EXPECT_EQ(requestCodes, 21);
    EXPECT_EQ(responseCodes, 5);
    EXPECT_EQ(caseName(Type2_enumRequestID::RCUOff), "RCUOff");
    EXPECT_EQ(caseName(Type2_enumResponseID::UNK), "UNK");
}

TEST(Type2Translator, MapsKeysAndStatusPollAndNothingForDisplayResetOrBacklight)
{
    const Type2_MessageTypeTranslator translator;
    // Only the front-panel keys map one to one; reset, LCD and backlight requests have no Type 2
    // form, and GetStatus goes out as RCUOff.
    const std::vector<std::pair<enumRequestMessageType, std::optional<Type2_enumRequestID>>> cases{
        {enumRequestMessageType::Input, Type2_enumRequestID::Input},
        {enumRequestMessageType::BandMinus, Type2_enumRequestID::BandMinus},
        {enumRequestMessageType::BandPlus, Type2_enumRequestID::BandPlus},
        {enumRequestMessageType::Antenna, Type2_enumRequestID::Antenna},
        {enumRequestMessageType::LMinus, Type2_enumRequestID::LMinus},
        {enumRequestMessageType::LPlus, Type2_enumRequestID::LPlus},
        {enumRequestMessageType::CMinus, Type2_enumRequestID::CMinus},
        {enumRequestMessageType::CPlus, Type2_enumRequestID::CPlus},
        {enumRequestMessageType::Tune, Type2_enumRequestID::Tune},
        {enumRequestMessageType::Off, Type2_enumRequestID::Off},
        {enumRequestMessageType::RFPower, Type2_enumRequestID::RFPower},
        {enumRequestMessageType::Display, Type2_enumRequestID::Display},
        {enumRequestMessageType::Operate, Type2_enumRequestID::Operate},
        {enumRequestMessageType::CAT, Type2_enumRequestID::CAT},
        {enumRequestMessageType::LeftArrow, Type2_enumRequestID::LeftArrow},
        {enumRequestMessageType::RightArrow, Type2_enumRequestID::RightArrow},
        {enumRequestMessageType::Set, Type2_enumRequestID::Set},
        {enumRequestMessageType::ResetFull, std::nullopt},
        {enumRequestMessageType::ResetPartial, std::nullopt},
        {enumRequestMessageType::GetLCD, std::nullopt},
        {enumRequestMessageType::BacklightOn, std::nullopt},
        {enumRequestMessageType::BacklightOff, std::nullopt},
        {enumRequestMessageType::GetStatus, Type2_enumRequestID::RCUOff},
    };
    ASSERT_EQ(cases.size(), allRequestMessageTypes().size());
    for (const auto& [generic, expected] : cases) {
        SCOPED_TRACE(std::string(caseName(generic)));
        EXPECT_EQ(translator.RequestIDForType(generic), expected);
    }
    EXPECT_EQ(translator.ResponseMap.size(), 4u);

    // The status poll on the wire.
    Type2_SPEETx tx;
    // The status poll is thus the single-byte 0x81 frame.
    EXPECT_EQ(tx.Build(*translator.RequestIDForType(enumRequestMessageType::GetStatus)),
              (Bytes{0x55, 0x55, 0x55, 0x01, 0x81, 0x81}));
}

TEST(Type2Extraction, HardCases)
{
    const Bytes status = replyFrame(statusPayload(1));
    // A length byte of 0x1F (31) with a zeroed payload and sum, one past the longest accepted
    // payload.
    Bytes tooLong{0xAA, 0xAA, 0xAA, 0x1F};
    tooLong.resize(4 + 31 + 1, 0x00);

    struct Case {
        const char* name;
        Bytes input;
        std::vector<std::pair<Type2_enumResponseID, Bytes>> frames; // operation, payload
        // Frames are compared by operation and payload, and their other fields are checked in the
        // loop.
        std::size_t left;                                           // readable bytes after draining
    };
    // When a start is rejected, extraction leaves the final five bytes, fewer than the six-byte
    // minimum frame. An incomplete frame with a valid length is kept whole: 35 bytes minus one
    // leaves 34. ACK, NAK and UNK come only from one-byte payloads. A status shows up at several
    // lengths (A0 alone, A1 with another byte, A0 with 30). An unknown code still yields a frame,
    // as Invalid.
    const std::vector<Case> cases{
        {"fewer than six bytes of a valid frame", {0xAA, 0xAA, 0xAA, 0x01, 0x06}, {}, 5},
        {"ACK", {0xAA, 0xAA, 0xAA, 0x01, 0x06, 0x06}, {{Type2_enumResponseID::ACK, {0x06}}}, 0},
        {"NAK", {0xAA, 0xAA, 0xAA, 0x01, 0x15, 0x15}, {{Type2_enumResponseID::NAK, {0x15}}}, 0},
        {"UNK", {0xAA, 0xAA, 0xAA, 0x01, 0xFF, 0xFF}, {{Type2_enumResponseID::UNK, {0xFF}}}, 0},
        {"one-byte status", {0xAA, 0xAA, 0xAA, 0x01, 0xA0, 0xA0}, {{Type2_enumResponseID::Status, {0xA0}}}, 0},
        {"unknown one-byte code is accepted as Invalid",
         {0xAA, 0xAA, 0xAA, 0x01, 0x42, 0x42},
         {{Type2_enumResponseID::Invalid, {0x42}}},
         0},
        {"one-byte code with a different checksum", {0xAA, 0xAA, 0xAA, 0x01, 0x06, 0x07}, {}, 5},
        {"two-byte A1 payload is a status",
         {0xAA, 0xAA, 0xAA, 0x02, 0xA1, 0x00, 0xA1},
         {{Type2_enumResponseID::Status, {0xA1, 0x00}}},
         0},
        {"two-byte 06 payload is not an ACK",
         {0xAA, 0xAA, 0xAA, 0x02, 0x06, 0x00, 0x06},
         {{Type2_enumResponseID::Invalid, {0x06, 0x00}}},
         0},
        {"length 0 is skipped", {0xAA, 0xAA, 0xAA, 0x00, 0x00, 0x00, 0x00}, {}, 5},
        {"length 31 is skipped", tooLong, {}, 5},
        {"length 30 status", status, {{Type2_enumResponseID::Status, statusPayload(1)}}, 0},
        {"incomplete 30-byte frame stays whole", Bytes(status.begin(), status.end() - 1), {}, 34},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RxBuffer buffer;
        feed(buffer, c.input);
        const auto frames = drain(buffer);
        ASSERT_EQ(frames.size(), c.frames.size());
        for (std::size_t i = 0; i < frames.size(); ++i) {
            EXPECT_EQ(frames[i].Operation, c.frames[i].first);
            EXPECT_EQ(frames[i].Message, c.frames[i].second);
            // PayloadLength must equal the payload size taken from the length byte.
            EXPECT_EQ(frames[i].PayloadLength, c.frames[i].second.size());
            EXPECT_TRUE(frames[i].MessagePresent);
            EXPECT_EQ(frames[i].Preamble, (Bytes{0xAA, 0xAA, 0xAA}));
            EXPECT_EQ(frames[i].RequestResponse, enumRequestResponse::Response);
            // Serialize rebuilds the exact wire frame, sum included, from the extracted fields.
            EXPECT_EQ(frames[i].Serialize(), replyFrame(c.frames[i].second));
        }
        EXPECT_EQ(buffer.bytes.readableBytes(), c.left);
        // Whatever is left is the unread tail of the input.
        const auto tail = buffer.bytes.peek(0, c.left);
        // The leftover is always the end of the input, so extraction drops bytes only from the
        // front.
        EXPECT_TRUE(std::equal(tail.begin(), tail.end(), c.input.end() - static_cast<std::ptrdiff_t>(c.left)));
    }
}

TEST(Type2Extraction, SkipsGarbageAndBadSumsAndFindsTheFrameBehind)
{
    RxBuffer buffer;
    const Bytes ack{0xAA, 0xAA, 0xAA, 0x01, 0x06, 0x06};
    Bytes bad = replyFrame({0xA0, 0x01, 0x02});
    // Flipping every checksum bit makes the sum wrong while the length still reads as valid.
    bad.back() ^= 0xFF;
    // The leading noise includes a lone 0xAA, a partial preamble that must be passed over.
    Bytes input{0x00, 0xFF, 0xAA};
    input.insert(input.end(), bad.begin(), bad.end());
    input.insert(input.end(), ack.begin(), ack.end());
    feed(buffer, input);

    const auto frame = Type2_RxMessageExtraction{}.Extract(buffer);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->Operation, Type2_enumResponseID::ACK);
    EXPECT_EQ(buffer.bytes.readableBytes(), 0u);
    // With nothing left to read, the reader index is back at 0.
    EXPECT_EQ(buffer.bytes.readerIndex(), 0u);
    EXPECT_FALSE(Type2_RxMessageExtraction{}.Extract(buffer));
}

TEST(Type2Extraction, IncompleteFrameIsReturnedOnceTheRestArrives)
{
    RxBuffer buffer;
    const Bytes status = replyFrame(statusPayload(2));
    const Bytes ack{0xAA, 0xAA, 0xAA, 0x01, 0x06, 0x06};
    // The first 20 bytes hold the header but not the 30-byte payload, so nothing is returned and
    // nothing is dropped.
    feed(buffer, Bytes(status.begin(), status.begin() + 20));
    EXPECT_FALSE(Type2_RxMessageExtraction{}.Extract(buffer));
    EXPECT_EQ(buffer.bytes.readableBytes(), 20u);

    Bytes rest(status.begin() + 20, status.end());
    rest.insert(rest.end(), ack.begin(), ack.end());
    // The rest of the status and a whole ACK arrive together, and both come out in order.
    feed(buffer, rest);
    auto first = Type2_RxMessageExtraction{}.Extract(buffer);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->Operation, Type2_enumResponseID::Status);
    EXPECT_EQ(first->Message, statusPayload(2));
    auto second = Type2_RxMessageExtraction{}.Extract(buffer);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->Operation, Type2_enumResponseID::ACK);
    EXPECT_FALSE(Type2_RxMessageExtraction{}.Extract(buffer));
}

TEST(Type2Extraction, NoiseDoesNotGrowTheBuffer)
{
    // A stream that never forms a frame: every call drops what it scanned,
    // keeping at most the five bytes that could still start one.
    RxBuffer buffer;
    // A fixed seed makes the noise repeatable.
    std::mt19937 random(7);
    for (int round = 0; round < 2000; ++round) {
        Bytes chunk(64);
        for (auto& byte : chunk)
            byte = static_cast<uint8_t>(random() % 0xAA); // never a preamble byte
        feed(buffer, chunk);
        EXPECT_FALSE(Type2_RxMessageExtraction{}.Extract(buffer));
        // writerIndex itself stays bounded, so the scanned space is reclaimed, not just skipped
        // over.
        ASSERT_LE(buffer.bytes.writerIndex(), 5u);
    }
}

// The same stream must give the same frames whether it arrives whole or in
// arbitrary pieces.
TEST(Type2Extraction, WholeAndChunkedStreamsGiveTheSameFrames)
{
    // For each seed, a stream of 60 random pieces: good status frames, one-byte replies, status
    // frames with a bad sum, stray 0xAA pairs and short noise.
    for (unsigned seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        Bytes stream;
        for (int i = 0; i < 60; ++i) {
            switch (random() % 5) {
            case 0: {
                const Bytes f = replyFrame(statusPayload(static_cast<uint8_t>(random())));
                stream.insert(stream.end(), f.begin(), f.end());
                break;
            }
            case 1: {
                const uint8_t code = std::array<uint8_t, 4>{0x06, 0x15, 0xFF, 0xA0}[random() % 4];
                stream.insert(stream.end(), {0xAA, 0xAA, 0xAA, 0x01, code, code});
                break;
            }
            case 2: {
                Bytes f = replyFrame(statusPayload(static_cast<uint8_t>(random())));
                // Flipping a payload bit shifts the sum by one, so the stored checksum no longer
                // matches.
                f[10] ^= 0x01; // corrupt: the sum no longer matches
                stream.insert(stream.end(), f.begin(), f.end());
                break;
            }
            // Two 0xAA bytes cannot form a preamble alone but may join the next piece's bytes.
            case 3: stream.insert(stream.end(), {0xAA, 0xAA}); break;
            default:
                for (int n = static_cast<int>(random() % 8); n > 0; --n)
                    stream.push_back(static_cast<uint8_t>(random()));
            }
        }

        RxBuffer whole;
        feed(whole, stream);
        const auto expected = drain(whole);
        // At least one frame must come out, or the comparison below proves nothing.
        ASSERT_FALSE(expected.empty());

        RxBuffer chunked;
        std::vector<Type2_SPEERx> got;
        for (std::size_t pos = 0; pos < stream.size();) {
            // Chunk sizes of 1 to 40 come from the same generator after the stream is built, so
            // they also vary by seed.
            const std::size_t size = std::min<std::size_t>(1 + random() % 40, stream.size() - pos);
            feed(chunked,
                 Bytes(stream.begin() + static_cast<std::ptrdiff_t>(pos),
                       stream.begin() + static_cast<std::ptrdiff_t>(pos + size)));
            pos += size;
            // Draining after every piece exercises splits anywhere in the header, payload or sum.
            for (auto& f : drain(chunked))
                got.push_back(f);
        }
        ASSERT_EQ(got.size(), expected.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].Operation, expected[i].Operation);
            EXPECT_EQ(got[i].Message, expected[i].Message);
        }
        // Both routes leave the same number of unread bytes.
        EXPECT_EQ(chunked.bytes.readableBytes(), whole.bytes.readableBytes());
    }
}

} // namespace

// A fast peer can hand over megabytes in one delivery: every frame comes out,
// in order, and the buffer ends empty.
TEST(Type2Extraction, OneLargeDeliveryGivesEveryFrame)
{
    const Bytes ack{0xAA, 0xAA, 0xAA, 0x01, 0x06, 0x06};
    const Bytes status = replyFrame(statusPayload(5));
    // Whole frames are appended until the size is reached, so the delivery may run a little past 1
    // MiB or 4 MiB.
    for (const std::size_t size : {std::size_t{1} << 20, std::size_t{4} << 20}) {
        SCOPED_TRACE(size);
        Bytes delivery;
        std::size_t expected = 0;
        while (delivery.size() < size) {
            // Every fourth frame is a 35-byte status and the rest are six-byte ACKs, so each
            // expected operation follows from its index.
            const Bytes& frame = expected % 4 == 3 ? status : ack;
            delivery.insert(delivery.end(), frame.begin(), frame.end());
            ++expected;
        }
        RxBuffer buffer;
        feed(buffer, delivery);
        std::size_t count = 0;
        while (auto frame = Type2_RxMessageExtraction{}.Extract(buffer)) {
            // ASSERT stops at the first mismatch instead of logging up to a million failures.
            ASSERT_EQ(frame->Operation, count % 4 == 3 ? Type2_enumResponseID::Status : Type2_enumResponseID::ACK);
            ++count;
        }
        EXPECT_EQ(count, expected);
        EXPECT_EQ(buffer.bytes.readableBytes(), 0u);
    }
}
