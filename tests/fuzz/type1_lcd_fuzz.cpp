// LCD matrix decoding and flags over any input: 360 bytes give 8 lines of 40
// characters, anything else empty text.
#include <cstddef>
#include <cstdint>
#include <span>

#include "FuzzCheck.h"
#include "codec/Type1_HWFlags.h"
#include "codec/Type1_LCD.h"

using fuzz::check;

// Fuzzes LCD decoding over a span of any size. Exactly lcd::kMatrixSize bytes must give 327 wide
// characters, with a newline at every index where i % 41 is 40: eight lines of 40 joined by seven
// newlines. The UTF-8 text must then be 327 to 967 bytes long, that is, 320 characters of up to 3
// bytes each plus 7 newlines. Any other size must give empty results. Separately, the HW flags
// must hold the complement of the first byte.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::span<const uint8_t> matrix(data, size);
    const std::string text = Type1_LCD::Decode(matrix);
    const std::u32string wide = lcdMatrixToU32(matrix);
    if (size != lcd::kMatrixSize) {
        check(text.empty() && wide.empty());
    } else {
        check(wide.size() == 327);
        for (size_t i = 0; i < wide.size(); ++i)
            check((wide[i] == U'\n') == (i % 41 == 40));
        check(text.size() >= 327 && text.size() <= 320 * 3 + 7);
    }
    if (size > 0) {
        Type1_HWFlags flags;
        flags.Update(data[0]);
        check(flags.flags == static_cast<uint8_t>(~data[0]));
    }
    return 0;
}
