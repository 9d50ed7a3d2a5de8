#include "codec/RxBuffer.h"

#include <algorithm>
#include <new>

std::span<const uint8_t> RawByteBuffer::peek(std::size_t offset, std::size_t count) const
{
    if (offset > readableBytes() || count > readableBytes() - offset)
        return {};
    return {storage_.data() + reader_ + offset, count};
}

bool RawByteBuffer::append(std::span<const uint8_t> bytes)
{
    try {
        storage_.resize(writer_);
        storage_.insert(storage_.end(), bytes.begin(), bytes.end());
    } catch (const std::bad_alloc&) {
        return false;
    }
    writer_ += bytes.size();
    return true;
}

void RawByteBuffer::moveReaderIndex(std::size_t count)
{
    reader_ += std::min(count, readableBytes());
}

void RawByteBuffer::discardReadBytes()
{
    if (reader_ == 0)
        return;
    std::copy(storage_.begin() + static_cast<std::ptrdiff_t>(reader_),
              storage_.begin() + static_cast<std::ptrdiff_t>(writer_), storage_.begin());
    writer_ -= reader_;
    reader_ = 0;
    storage_.resize(writer_);
    // Keep the storage small after a burst: noise must not pin memory.
    if (storage_.capacity() > 65536 && storage_.capacity() > 4 * writer_)
        storage_.shrink_to_fit();
}
