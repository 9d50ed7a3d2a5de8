#include <gtest/gtest.h>

#include "codec/Protocol.h"
#include "codec/RxBuffer.h"

TEST(Protocol, RawTextsRoundTripExactly)
{
    for (auto protocol : allInterfaceProtocols())
        EXPECT_EQ(interfaceProtocolFromRaw(rawValue(protocol)), protocol);
    EXPECT_EQ(interfaceProtocolFromRaw("spe expert default"), std::nullopt);
    EXPECT_EQ(interfaceProtocolFromRaw(""), std::nullopt);
    EXPECT_EQ(allRequestMessageTypes().size(), 23u);
    EXPECT_EQ(caseName(allRequestMessageTypes().back()), "GetStatus");
    EXPECT_EQ(allResponseMessageTypes().size(), 26u);
    EXPECT_EQ(caseName(allResponseMessageTypes().back()), "Status");
    EXPECT_EQ(interfaceTypeFromRaw(2), enumInterfaceType::Network);
    EXPECT_EQ(interfaceTypeFromRaw(0), std::nullopt);
    EXPECT_EQ(tuneModeFromRaw(2), std::nullopt);
}

TEST(RawByteBuffer, PeekMoveAndDiscard)
{
    RawByteBuffer buffer;
    const uint8_t bytes[] = {1, 2, 3, 4, 5};
    ASSERT_TRUE(buffer.append(bytes));
    EXPECT_EQ(buffer.readableBytes(), 5u);
    EXPECT_TRUE(buffer.peek(3, 3).empty());
    ASSERT_EQ(buffer.peek(3, 2).size(), 2u);
    EXPECT_EQ(buffer.peek(3, 2)[0], 4);
    buffer.moveReaderIndex(2);
    EXPECT_EQ(buffer.at(0), 3);
    buffer.discardReadBytes();
    EXPECT_EQ(buffer.readerIndex(), 0u);
    EXPECT_EQ(buffer.writerIndex(), 3u);
    EXPECT_EQ(buffer.at(2), 5);
    buffer.moveReaderIndex(10);
    EXPECT_EQ(buffer.readableBytes(), 0u);
}
