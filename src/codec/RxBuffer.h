#pragma once

// A connection's receive buffer: bytes are appended at the writer position
// and the protocol family's extractor takes complete frames from the reader
// position. Owned by one connection for its whole life; appends and
// extraction run on the transport's delivery thread, one call at a time.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

class RawByteBuffer {
public:
    // Bytes between the reader and the writer position.
    std::size_t readableBytes() const { return writer_ - reader_; }

    // A view of `count` bytes starting `offset` bytes past the reader
    // position, without moving it; empty when the run would pass the writer.
    std::span<const uint8_t> peek(std::size_t offset, std::size_t count) const;

    // The readable byte at `offset` past the reader position (offset must be
    // below readableBytes()).
    uint8_t at(std::size_t offset) const { return storage_[reader_ + offset]; }

    // Appends at the writer position; false only when storage cannot grow.
    bool append(std::span<const uint8_t> bytes);

    // Moves the reader position forward (clamped to the readable bytes).
    void moveReaderIndex(std::size_t count);

    // Drops the bytes before the reader position: the reader position
    // becomes 0 and the writer position drops by the number dropped. The
    // remaining bytes are moved to the front of the storage only once the
    // dropped ones outweigh them, so extracting every frame of one large
    // delivery costs time linear in its size.
    void discardReadBytes();

    std::size_t readerIndex() const { return reader_ - head_; }
    std::size_t writerIndex() const { return writer_ - head_; }
    std::size_t capacity() const { return storage_.capacity(); }

private:
    void compact();

    // storage_[0, head_) has been discarded but not yet reclaimed;
    // storage_.size() is always writer_.
    std::vector<uint8_t> storage_;
    std::size_t head_ = 0;
    std::size_t reader_ = 0;
    std::size_t writer_ = 0;
};

// The connection's receive buffer; its one field is the byte buffer.
struct RxBuffer {
    RawByteBuffer bytes;
};
