#pragma once

// A count that wraps from above its ceiling back to its floor. No lock: its
// users step and read it on the main thread.

#include <cstdint>

class Counter {
public:
    Counter(std::int64_t start, std::int64_t lowest, std::int64_t highest)
        : value(start),
          floor(lowest),
          ceiling(highest)
    {
    }

    void Increment()
    {
        // Checked before adding, so a value at the top of the range wraps
        // instead of overflowing.
        if (value >= ceiling)
            value = floor;
        else
            ++value;
    }

    std::int64_t value;
    std::int64_t floor;
    std::int64_t ceiling;
};
