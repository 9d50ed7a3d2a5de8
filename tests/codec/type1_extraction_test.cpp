/*
 * Drives Type1_RxMessageExtraction over an RxBuffer, using frames built by the type1test helpers,
 * and checks which frames come out and which bytes stay readable. feed appends a whole stream and
 * drains it. drain calls Extract with a fresh extractor until it yields nothing, so nothing
 * carries over between calls except through the buffer. The cases cover accepted and rejected
 * frames, fields by frame kind, the display checksum range, splits and random chunking that must
 * not change the result, trimming of bytes that cannot start a frame, and single deliveries of
 * several megabytes.
 */
#include <gtest/gtest.h>

#include <random>

#include "codec/Type1_RxMessageExtraction.h"
#include "codec/type1_frames.h"

using namespace type1test;
using Id = Type1_enumResponseID;

namespace {

// Frames extracted from one stream, and the bytes still readable afterwards.
struct Drained {
    std::vector<Type1_SPEERx> frames;
    Bytes rest;
};

// Extracts as the connection does: a new extractor per call, until nothing.
std::vector<Type1_SPEERx> drain(RxBuffer& buffer)
{
    std::vector<Type1_SPEERx> frames;
    while (auto frame = Type1_RxMessageExtraction{}.Extract(buffer))
        frames.push_back(std::move(*frame));
    return frames;
}

Bytes readable(const RxBuffer& buffer)
{
    // Copies only the unread part, from the reader index to the writer index.
    const auto view = buffer.bytes.peek(0, buffer.bytes.readableBytes());
    return Bytes(view.begin(), view.end());
}

Drained feed(const Bytes& stream)
{
    RxBuffer buffer;
    EXPECT_TRUE(buffer.bytes.append(stream));
    Drained out;
    out.frames = drain(buffer);
    out.rest = readable(buffer);
    return out;
}

std::vector<Id> operations(const std::vector<Type1_SPEERx>& frames)
{
    std::vector<Id> ids;
    for (const auto& f : frames)
        ids.push_back(f.Operation);
    return ids;
}

// An all-zero 360-byte matrix for display frames.
Bytes zeroMatrix()
{
    return Bytes(360, 0);
}

} // namespace

TEST(Type1Extraction, StreamsToFramesAndLeftovers)
{
    const Bytes status = statusFrame(",13K,S,R,A,1,00,1a,0r,L,0000, 0.00, 0.00, 0.0, 0.0, 25, 25, 25,N,N,");
    Bytes badSum = status;
    // Flipping the lowest bit of byte 71 leaves the frame otherwise intact but makes its status
    // sum disagree by one.
    badSum[71] ^= 0x01;
    // A status header with nothing after it. The tests expect it to be judged only once a full
    // status frame's worth of bytes is readable.
    const Bytes falseStatusHeader = {0xAA, 0xAA, 0xAA, 0x43};
    const Bytes display = displayFrame(zeroMatrix());
    // The first 200 bytes of a display frame, too few to complete it.
    const Bytes displayStart(display.begin(), display.begin() + 200);
    // Each case holds the stream fed whole, the ids expected in order, and the bytes expected to
    // stay readable.
    struct Case {
        const char* name;
        Bytes stream;
        std::vector<Id> frames;
        Bytes rest;
    };
    // A short reply is six bytes: three 0xAA, then 0x01, the id and the id again. shortReply(0x12)
    // leaves {AA AA 01 12 12} because a rejected start drops only its first byte.
    const Case cases[] = {
        {"off reply", shortReply(0x0A), {Id::Off}, {}},
        {"invalid id still echoes", shortReply(0x00), {Id::Invalid}, {}},
        {"echo mismatch costs one byte", {0xAA, 0xAA, 0xAA, 0x01, 0x0A, 0x0B}, {}, {0xAA, 0xAA, 0x01, 0x0A, 0x0B}},
        {"unlisted id costs one byte", shortReply(0x12), {}, {0xAA, 0xAA, 0x01, 0x12, 0x12}},
        {"search goes on at the next byte",
         cat({{0xAA, 0xAA, 0xAA, 0x01, 0x0A, 0x0B}, shortReply(0x90)}),
         {Id::Status},
         {}},
        {"fewer than six bytes wait", {0xAA, 0xAA, 0xAA, 0x01, 0x0A}, {}, {0xAA, 0xAA, 0xAA, 0x01, 0x0A}},
        {"noise forming a false preamble", cat({{0x00, 0xFF, 0xAA}, shortReply(0x0A)}), {Id::Off}, {}},
        {"two frames in one delivery", cat({status, shortReply(0x80)}), {Id::Status, Id::LCD}, {}},
        {"display frame", display, {Id::LCD}, {}},
        {"display sum wraps at 16 bits", displayFrame(Bytes(360, 0xFF), 0xFF, {0xFF, 0xFF, 0xFF}), {Id::LCD}, {}},
        {"status sum off by one, then a reply", cat({badSum, shortReply(0x0D)}), {Id::Operate}, {}},
        {"false status header holds a reply until judged",
         cat({falseStatusHeader, shortReply(0x0A), Bytes(4, 0x11)}),
         {},
         cat({falseStatusHeader, shortReply(0x0A), Bytes(4, 0x11)})},
        {"false status header rejected once 76 bytes are readable",
         cat({falseStatusHeader, shortReply(0x0A), Bytes(66, 0x11)}),
         {Id::Off},
         Bytes(5, 0x11)}, // noise shrinks to below one short reply
        {"incomplete display frame waits from its preamble", cat({{0x01, 0x02}, displayStart}), {}, displayStart},
    };
    // In the 76-byte case, the 4-byte false header, the 6-byte reply and 66 noise bytes add up to
    // 76. The header is then rejected, the reply comes out, and only 5 noise bytes stay, fewer
    // than a short reply needs.
    for (const auto& c : cases) {
        const Drained result = feed(c.stream);
        EXPECT_EQ(operations(result.frames), c.frames) << c.name;
        EXPECT_EQ(result.rest, c.rest) << c.name;
    }
}

TEST(Type1Extraction, FrameFieldsByKind)
{
    const Drained reply = feed(shortReply(0x0A));
    ASSERT_EQ(reply.frames.size(), 1u);
    const Type1_SPEERx& off = reply.frames[0];
    // A short reply carries one payload byte, which is both its message and its checksum.
    EXPECT_EQ(off.PayloadLength, 1);
    EXPECT_EQ(off.Message, Bytes{0x0A});
    EXPECT_EQ(off.Checksum, Bytes{0x0A});
    EXPECT_EQ(off.Preamble, (Bytes{0xAA, 0xAA, 0xAA}));
    EXPECT_TRUE(off.MessagePresent);
    EXPECT_EQ(off.RequestResponse, enumRequestResponse::Response);
    EXPECT_TRUE(off.unknownBytes.empty());
    EXPECT_EQ(off.flags, 0);

    const Bytes text = Bytes{'a', 'b'};
    const Bytes frameBytes = statusFrame("ab", {0x77, 0x88, 0x99});
    const Drained status = feed(frameBytes);
    ASSERT_EQ(status.frames.size(), 1u);
    // The two-character text still yields 67 message bytes. The checksum reads {195, 0}: 'a' + 'b'
    // = 97 + 98, with nothing else adding to it.
    EXPECT_EQ(status.frames[0].PayloadLength, 67);
    ASSERT_EQ(status.frames[0].Message.size(), 67u);
    EXPECT_EQ(status.frames[0].Message[1], 'b');
    EXPECT_EQ(status.frames[0].Checksum, (Bytes{'a' + 'b', 0}));
    EXPECT_TRUE(status.frames[0].unknownBytes.empty());

    Bytes matrix(360);
    for (std::size_t i = 0; i < matrix.size(); ++i)
        matrix[i] = static_cast<uint8_t>(i);
    // A display frame keeps its flag byte in flags and its three extra bytes in unknownBytes. Its
    // checksum is bytes 369 and 370 of the frame.
    const Bytes lcdBytes = displayFrame(matrix, 0xA5, {0xE1, 0xE2, 0xE3});
    const Drained lcd = feed(lcdBytes);
    ASSERT_EQ(lcd.frames.size(), 1u);
    EXPECT_EQ(lcd.frames[0].Message, matrix);
    EXPECT_EQ(lcd.frames[0].PayloadLength, 360);
    EXPECT_EQ(lcd.frames[0].unknownBytes, (Bytes{0xE1, 0xE2, 0xE3}));
    EXPECT_EQ(lcd.frames[0].flags, 0xA5);
    EXPECT_EQ(lcd.frames[0].Checksum, (Bytes{lcdBytes[369], lcdBytes[370]}));
}

TEST(Type1Extraction, DisplaySumCoversOffsetsSevenOn)
{
    const Bytes frame = displayFrame(zeroMatrix(), 0xFF, {0x10, 0x20, 0x30});
    // Flipping one bit at offset 7 or later breaks the sum, and the frame is dropped. At offsets 5
    // and 6 the frame still comes out, so those bytes lie outside the sum.
    for (std::size_t offset : {5u, 6u, 7u, 8u, 200u, 368u}) {
        Bytes changed = frame;
        changed[offset] ^= 0x01;
        const Drained result = feed(changed);
        const bool covered = offset >= 7;
        EXPECT_EQ(result.frames.size(), covered ? 0u : 1u) << offset;
    }
}

TEST(Type1Extraction, StatusFrameSplitAtEveryPosition)
{
    const Bytes frame = statusFrame(",20K,O,T,A,1,05,2a,0r,H,1200, 1.25,1.10,48.5,32.1, 41,38,35,N,N,");
    // Every cut from 1 to size minus 1 is tried. The first part alone gives no frame and consumes
    // nothing, and the rest completes exactly one status frame.
    for (std::size_t split = 1; split < frame.size(); ++split) {
        RxBuffer buffer;
        ASSERT_TRUE(buffer.bytes.append(std::span(frame).first(split)));
        EXPECT_TRUE(drain(buffer).empty()) << split;
        // Nothing of the incomplete frame is consumed.
        EXPECT_EQ(buffer.bytes.readableBytes(), split);
        ASSERT_TRUE(buffer.bytes.append(std::span(frame).subspan(split)));
        const auto frames = drain(buffer);
        ASSERT_EQ(frames.size(), 1u) << split;
        EXPECT_EQ(frames[0].Operation, Id::Status);
        EXPECT_EQ(buffer.bytes.readableBytes(), 0u);
    }
}

TEST(Type1Extraction, ChunkingNeverChangesTheFrames)
{
    // A fixed seed keeps both the stream and the chunk sizes repeatable.
    std::mt19937 rng(20261214);
    auto byte = [&] { return static_cast<uint8_t>(rng() & 0xFF); };
    Bytes stream;
    for (int i = 0; i < 300; ++i) {
        // Cases 3 and 4 add headers that start like frames; the default case adds 0 to 19 random
        // bytes.
        switch (rng() % 6) {
        case 0: stream = cat({stream, shortReply(0x0A)}); break;
        case 1:
            stream = cat({stream, statusFrame(",15K,S,R,B,2,03,1t,1r,M,0050, 1.05,1.00,48.0, 2.0, 30,31,00,N,N,")});
            break;
        case 2: {
            Bytes matrix(360);
            for (auto& b : matrix)
                b = byte();
            stream = cat({stream, displayFrame(matrix, byte())});
            break;
        }
        case 3: stream = cat({stream, {0xAA, 0xAA, 0xAA, 0x43, byte()}}); break; // false header
        case 4: stream = cat({stream, {0xAA, 0xAA, 0xAA, 0x6A, 0x01}}); break;
        default:
            for (int n = rng() % 20; n > 0; --n)
                stream.push_back(byte());
        }
    }
    const Drained whole = feed(stream);
    // More than 50 frames from the whole stream keeps the comparison below from being nearly
    // empty.
    ASSERT_GT(whole.frames.size(), 50u);

    for (int round = 0; round < 20; ++round) {
        RxBuffer buffer;
        std::vector<Type1_SPEERx> frames;
        std::size_t at = 0;
        while (at < stream.size()) {
            // Chunks of 1 to 64 bytes, each drained after it is appended, must give the same
            // frames and the same leftovers as a single feed.
            const std::size_t n = std::min<std::size_t>(1 + rng() % 64, stream.size() - at);
            ASSERT_TRUE(buffer.bytes.append(std::span(stream).subspan(at, n)));
            at += n;
            for (auto& f : drain(buffer))
                frames.push_back(std::move(f));
        }
        EXPECT_EQ(frames, whole.frames) << "round " << round;
        EXPECT_EQ(readable(buffer), whole.rest);
    }
}

TEST(Type1Extraction, ReadBytesAreDroppedEveryCall)
{
    RxBuffer buffer;
    const Bytes noise = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
    ASSERT_TRUE(buffer.bytes.append(noise));
    // Eight noise bytes give no frame. After the call the reader is back at 0, and only the last
    // five bytes stay, one fewer than a short reply needs.
    EXPECT_FALSE(Type1_RxMessageExtraction{}.Extract(buffer));
    EXPECT_EQ(buffer.bytes.readerIndex(), 0u);
    EXPECT_EQ(readable(buffer), (Bytes{0x04, 0x05, 0x06, 0x07, 0x08}));
}

TEST(Type1Extraction, RandomBytesKeepTheBufferSmall)
{
    std::mt19937 rng(7);
    RxBuffer buffer;
    std::size_t largest = 0;
    Bytes chunk(48);
    // About 4 MiB in all, fed in 48-byte chunks and drained after each.
    for (int i = 0; i < 4 * 1024 * 1024 / 48; ++i) {
        for (auto& b : chunk) {
            // Lean towards preamble bytes so false headers keep turning up.
            const uint32_t r = rng();
            b = (r & 3) == 0 ? 0xAA : static_cast<uint8_t>(r >> 8);
        }
        ASSERT_TRUE(buffer.bytes.append(chunk));
        drain(buffer);
        largest = std::max(largest, buffer.bytes.capacity());
        // After each drain, fewer bytes than a display frame plus one chunk remain, and the
        // storage stays under 4096 bytes for the whole run.
        ASSERT_LT(buffer.bytes.readableBytes(), Type1_RxMessageExtraction::kDisplayFrameLength + chunk.size());
    }
    EXPECT_LT(largest, 4096u);
}

// A fast peer can hand over megabytes in one delivery: every frame comes out,
// in order, and the buffer ends empty.
TEST(Type1Extraction, OneLargeDeliveryGivesEveryFrame)
{
    const Bytes status = statusFrame("1K,S,R,A,1,10,1a,0r,L,0000, 0.00, 0.00, 0.0, 0.0, 33,000,000,N,N,");
    const Bytes off = shortReply(0x0A);
    // Deliveries of 1 MiB and 4 MiB, each built whole before a single append.
    for (const std::size_t size : {std::size_t{1} << 20, std::size_t{4} << 20}) {
        SCOPED_TRACE(size);
        Bytes delivery;
        std::size_t expected = 0;
        while (delivery.size() < size) {
            // Even counts append the short reply and odd counts the status frame, so the id
            // expected below alternates the same way.
            const Bytes& frame = expected % 2 ? status : off;
            delivery.insert(delivery.end(), frame.begin(), frame.end());
            ++expected;
        }
        RxBuffer buffer;
        ASSERT_TRUE(buffer.bytes.append(delivery));
        std::size_t count = 0;
        while (auto frame = Type1_RxMessageExtraction{}.Extract(buffer)) {
            ASSERT_EQ(frame->Operation, count % 2 ? Id::Status : Id::Off);
            ++count;
        }
        EXPECT_EQ(count, expected);
        EXPECT_EQ(readable(buffer), Bytes{});
    }
}
