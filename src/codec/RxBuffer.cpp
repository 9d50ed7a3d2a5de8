#include "codec/RxBuffer.h"

#include <algorithm>
#include <new>
#include <stdexcept>

namespace {

// The first storage, enough for a few frames of either family.
constexpr std::size_t kInitialCapacity = 1024;

} // namespace

bool RawByteBuffer::appendGrowing(std::span<const uint8_t> bytes)
{
    const std::size_t kept = writer_ - head_;
    const std::size_t n = bytes.size();
    if (head_ > 0 && head_ >= kept && n <= storage_.size() - kept) {
        // The discarded front makes room, and reusing it moves no more
        // bytes than it frees.
        compact();
    } else {
        // Grow to twice what is needed, taking only the kept bytes along.
        std::vector<uint8_t> bigger;
        try {
            if (n > bigger.max_size() / 2 - kept)
                return false;
            bigger.resize(std::max(2 * (kept + n), kInitialCapacity));
        } catch (const std::bad_alloc&) {
            return false;
        } catch (const std::length_error&) {
            return false;
        }
        std::copy(storage_.begin() + static_cast<std::ptrdiff_t>(head_),
                  storage_.begin() + static_cast<std::ptrdiff_t>(writer_), bigger.begin());
        storage_.swap(bigger);
        reader_ -= head_;
        writer_ = kept;
        head_ = 0;
    }
    std::copy(bytes.begin(), bytes.end(), storage_.begin() + static_cast<std::ptrdiff_t>(writer_));
    writer_ += n;
    return true;
}

void RawByteBuffer::reclaim()
{
    // Every byte moved here is matched by at least one byte consumed since
    // the last move, so the moves stay linear in the traffic.
    compact();
    // Keep the storage small after a burst: noise must not pin memory.
    if (storage_.size() > kKeepCapacity && storage_.size() > 4 * writer_) {
        std::vector<uint8_t> smaller(std::max(2 * writer_, kInitialCapacity));
        std::copy(storage_.begin(), storage_.begin() + static_cast<std::ptrdiff_t>(writer_), smaller.begin());
        storage_.swap(smaller);
    }
}

void RawByteBuffer::release()
{
    std::vector<uint8_t>().swap(storage_);
}

void RawByteBuffer::compact()
{
    std::copy(storage_.begin() + static_cast<std::ptrdiff_t>(head_),
              storage_.begin() + static_cast<std::ptrdiff_t>(writer_), storage_.begin());
    reader_ -= head_;
    writer_ -= head_;
    head_ = 0;
}
