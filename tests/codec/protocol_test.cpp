/*
 * Checks the protocol enumerations' raw conversions and the byte buffer the receive path reads
 * from. The first test round-trips every interface protocol through its raw text and pins the size
 * and last member of the request and response message lists. The other two drive RawByteBuffer's
 * reader and writer indices: once step by step, and once against a std::deque model through twenty
 * thousand random appends, reads and discards.
 */
#include <gtest/gtest.h>

#include "codec/Protocol.h"
#include "codec/RxBuffer.h"

#include <deque>
#include <random>
#include <vector>

TEST(Protocol, RawTextsRoundTripExactly)
{
    for (auto protocol : allInterfaceProtocols())
        EXPECT_EQ(interfaceProtocolFromRaw(rawValue(protocol)), protocol);
    // Texts outside the known set, the empty one included, give no protocol rather than a default
    // one.
    EXPECT_EQ(interfaceProtocolFromRaw("spe expert default"), std::nullopt);
    EXPECT_EQ(interfaceProtocolFromRaw(""), std::nullopt);
    EXPECT_EQ(allRequestMessageTypes().size(), 23u);
    EXPECT_EQ(caseName(allRequestMessageTypes().back()), "GetStatus");
    EXPECT_EQ(allResponseMessageTypes().size(), 26u);
    EXPECT_EQ(caseName(allResponseMessageTypes().back()), "Status");
    EXPECT_EQ(interfaceTypeFromRaw(2), enumInterfaceType::Network);
    // Raw numbers with no matching case give std::nullopt instead of a fallback value.
    EXPECT_EQ(interfaceTypeFromRaw(0), std::nullopt);
    EXPECT_EQ(tuneModeFromRaw(2), std::nullopt);
}

TEST(RawByteBuffer, PeekMoveAndDiscard)
{
    RawByteBuffer buffer;
    const uint8_t bytes[] = {1, 2, 3, 4, 5};
    ASSERT_TRUE(buffer.append(bytes));
    EXPECT_EQ(buffer.readableBytes(), 5u);
    // peek(offset, count) yields nothing when the range runs past the written bytes. With five
    // bytes, offset 3 and count 3 would need a sixth byte, so the span is empty, while count 2
    // gives {4, 5}.
    EXPECT_TRUE(buffer.peek(3, 3).empty());
    ASSERT_EQ(buffer.peek(3, 2).size(), 2u);
    EXPECT_EQ(buffer.peek(3, 2)[0], 4);
    buffer.moveReaderIndex(2);
    // at() counts from the reader index: after moving past two bytes, index 0 is the byte 3.
    EXPECT_EQ(buffer.at(0), 3);
    // Discarding drops the two read bytes, so the reader returns to 0 and the writer falls from 5
    // to 3 while the bytes keep their order.
    buffer.discardReadBytes();
    EXPECT_EQ(buffer.readerIndex(), 0u);
    EXPECT_EQ(buffer.writerIndex(), 3u);
    EXPECT_EQ(buffer.at(2), 5);
    // Moving past the end stops at the writer: ten bytes are asked for, three are readable, and
    // none are left.
    buffer.moveReaderIndex(10);
    EXPECT_EQ(buffer.readableBytes(), 0u);
}

// Appends, reads and discards in random sizes against a plain byte queue: the
// positions and the readable bytes must agree whatever the buffer does with
// its storage behind them.
TEST(RawByteBuffer, PositionsAndBytesFollowAPlainQueue)
{
    std::mt19937 random(3);
    RawByteBuffer buffer;
    std::deque<uint8_t> model;
    std::size_t modelReader = 0; // read but not yet discarded
    uint8_t next = 0;
    for (int step = 0; step < 20000; ++step) {
        switch (random() % 3) {
        case 0: {
            // Every 500th step may append up to 20000 bytes instead of up to 300, so the buffer
            // must grow its storage during the run.
            std::vector<uint8_t> bytes(random() % (step % 500 == 0 ? 20000 : 300));
            for (auto& b : bytes)
                b = next++;
            ASSERT_TRUE(buffer.append(bytes));
            model.insert(model.end(), bytes.begin(), bytes.end());
            break;
        }
        case 1: {
            const std::size_t n = random() % 400;
            buffer.moveReaderIndex(n);
            // The model stops the reader at the queue's end, and the buffer's reader index must
            // agree with it.
            modelReader = std::min(model.size(), modelReader + n);
            break;
        }
        default:
            buffer.discardReadBytes();
            model.erase(model.begin(), model.begin() + static_cast<std::ptrdiff_t>(modelReader));
            modelReader = 0;
        }
        ASSERT_EQ(buffer.readerIndex(), modelReader);
        ASSERT_EQ(buffer.writerIndex(), model.size());
        ASSERT_EQ(buffer.readableBytes(), model.size() - modelReader);
        if (buffer.readableBytes() > 0) {
            ASSERT_EQ(buffer.at(0), model[modelReader]);
            ASSERT_EQ(buffer.at(buffer.readableBytes() - 1), model.back());
        }
    }
}
