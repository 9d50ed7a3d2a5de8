#include "codec/RxBuffer.h"

#include <algorithm>
#include <new>

namespace {

// Discarded bytes are reclaimed in runs of at least this many; below it the
// move is not worth a call.
constexpr std::size_t kReclaimAt = 4096;
// Storage above this is given back once a burst has been handled.
constexpr std::size_t kKeepCapacity = 65536;

} // namespace

std::span<const uint8_t> RawByteBuffer::peek(std::size_t offset, std::size_t count) const
{
    if (offset > readableBytes() || count > readableBytes() - offset)
        return {};
    return {storage_.data() + reader_ + offset, count};
}

bool RawByteBuffer::append(std::span<const uint8_t> bytes)
{
    // Reuse the discarded front before growing, when that moves no more
    // bytes than it frees.
    if (head_ > 0 && storage_.size() + bytes.size() > storage_.capacity() && head_ >= writer_ - head_)
        compact();
    try {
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
    head_ = reader_;
    if (head_ == writer_) {
        storage_.clear();
        head_ = reader_ = writer_ = 0;
    } else if (head_ >= kReclaimAt && head_ >= writer_ - head_) {
        // Every byte moved here is matched by at least one byte consumed
        // since the last move, so the moves stay linear in the traffic.
        compact();
    } else {
        return;
    }
    // Keep the storage small after a burst: noise must not pin memory.
    if (storage_.capacity() > kKeepCapacity && storage_.capacity() > 4 * storage_.size())
        storage_.shrink_to_fit();
}

void RawByteBuffer::compact()
{
    std::copy(storage_.begin() + static_cast<std::ptrdiff_t>(head_), storage_.end(), storage_.begin());
    reader_ -= head_;
    writer_ -= head_;
    head_ = 0;
    storage_.resize(writer_);
}
