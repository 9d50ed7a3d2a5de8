#pragma once

// A short byte array held inside its owner, for the fixed parts of a frame
// (preamble, check bytes, the display frame's three loose bytes). Such parts
// are a few bytes long, and a frame is made for every reply, so keeping them
// out of the heap saves an allocation each. Reads like a vector of bytes and
// compares equal to one with the same bytes.

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

template <std::size_t Capacity>
class InlineBytes {
    static_assert(Capacity > 0 && Capacity < 256);

public:
    using value_type = uint8_t;
    using size_type = std::size_t;
    using iterator = uint8_t*;
    using const_iterator = const uint8_t*;

    constexpr InlineBytes() = default;
    // At most Capacity bytes.
    constexpr InlineBytes(std::initializer_list<uint8_t> bytes) { assign(bytes.begin(), bytes.end()); }

    template <class Iterator>
    constexpr void assign(Iterator first, Iterator last)
    {
        size_ = 0;
        for (; first != last; ++first)
            push_back(*first);
    }

    constexpr void assign(std::initializer_list<uint8_t> bytes) { assign(bytes.begin(), bytes.end()); }

    constexpr void push_back(uint8_t byte)
    {
        assert(size_ < Capacity);
        bytes_[size_++] = byte;
    }
    constexpr void clear() { size_ = 0; }

    constexpr std::size_t size() const { return size_; }
    constexpr bool empty() const { return size_ == 0; }
    static constexpr std::size_t capacity() { return Capacity; }

    constexpr uint8_t* data() { return bytes_.data(); }
    constexpr const uint8_t* data() const { return bytes_.data(); }
    constexpr uint8_t* begin() { return bytes_.data(); }
    constexpr uint8_t* end() { return bytes_.data() + size_; }
    constexpr const uint8_t* begin() const { return bytes_.data(); }
    constexpr const uint8_t* end() const { return bytes_.data() + size_; }
    constexpr uint8_t& operator[](std::size_t i) { return bytes_[i]; }
    constexpr const uint8_t& operator[](std::size_t i) const { return bytes_[i]; }

    friend constexpr bool operator==(const InlineBytes& a, const InlineBytes& b)
    {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }
    friend bool operator==(const InlineBytes& a, const std::vector<uint8_t>& b)
    {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    std::array<uint8_t, Capacity> bytes_{};
    uint8_t size_ = 0;
};
