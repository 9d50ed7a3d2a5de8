#pragma once

// A connection's receive buffer: bytes are appended at the writer position
// and the protocol family's extractor takes complete frames from the reader
// position. Owned by one connection for its whole life; appends and
// extraction run on the transport's delivery thread, one call at a time.
//
// A serial port may deliver one byte per read, and every read is followed by
// an extraction attempt, so the common calls (append into spare room, the
// positions, dropping read bytes) are inline and touch no allocator.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

class RawByteBuffer {
public:
    // Bytes between the reader and the writer position.
    std::size_t readableBytes() const { return writer_ - reader_; }

    // A view of `count` bytes starting `offset` bytes past the reader
    // position, without moving it; empty when the run would pass the writer.
    std::span<const uint8_t> peek(std::size_t offset, std::size_t count) const
    {
        if (offset > readableBytes() || count > readableBytes() - offset)
            return {};
        return {storage_.data() + reader_ + offset, count};
    }

    // The readable byte at `offset` past the reader position (offset must be
    // below readableBytes()).
    uint8_t at(std::size_t offset) const { return storage_.data()[reader_ + offset]; }

    // Appends at the writer position; false only when storage cannot grow.
    bool append(std::span<const uint8_t> bytes)
    {
        const std::size_t n = bytes.size();
        if (n > storage_.size() - writer_)
            return appendGrowing(bytes);
        if (n == 1)
            storage_.data()[writer_] = bytes[0];
        else if (n > 1)
            std::memcpy(storage_.data() + writer_, bytes.data(), n);
        writer_ += n;
        return true;
    }

    // Moves the reader position forward (clamped to the readable bytes).
    void moveReaderIndex(std::size_t count) { reader_ += count < readableBytes() ? count : readableBytes(); }

    // Drops the bytes before the reader position: the reader position
    // becomes 0 and the writer position drops by the number dropped. The
    // remaining bytes are moved to the front of the storage only once the
    // dropped ones outweigh them, so extracting every frame of one large
    // delivery costs time linear in its size.
    void discardReadBytes()
    {
        head_ = reader_;
        if (head_ == writer_) {
            head_ = reader_ = writer_ = 0;
            if (storage_.size() > kKeepCapacity)
                release();
        } else if (head_ >= kReclaimAt && head_ >= writer_ - head_) {
            reclaim();
        }
    }

    std::size_t readerIndex() const { return reader_ - head_; }
    std::size_t writerIndex() const { return writer_ - head_; }
    std::size_t capacity() const { return storage_.size(); }

private:
    // Discarded bytes are reclaimed in runs of at least this many; below it
    // the move is not worth a call.
    static constexpr std::size_t kReclaimAt = 4096;
    // Storage above this is given back once a burst has been handled.
    static constexpr std::size_t kKeepCapacity = 65536;

    bool appendGrowing(std::span<const uint8_t> bytes);
    void reclaim();
    void release();
    void compact();

    // All of storage_ is room: [0, head_) discarded but not yet reclaimed,
    // [head_, reader_) read, [reader_, writer_) readable, the rest free.
    std::vector<uint8_t> storage_;
    std::size_t head_ = 0;
    std::size_t reader_ = 0;
    std::size_t writer_ = 0;
};

// The connection's receive buffer; its one field is the byte buffer.
struct RxBuffer {
    RawByteBuffer bytes;
};
