#pragma once

// The fuzz targets' one way to fail: a broken expectation aborts, which both
// libFuzzer and the corpus replay report as a crash with the input.

#include <cstdlib>

namespace fuzz {

inline void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace fuzz
