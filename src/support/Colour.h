#pragma once

// A colour below the widgets: one of the standard colours or a custom RGBA
// value. The windows map it to their own colour type.

#include <cstdint>
#include <string_view>

class Colour {
public:
    enum class Kind { clear, red, green, blue, black, white, gray, yellow, orange, custom };

    struct Rgba {
        std::uint8_t red = 0;
        std::uint8_t green = 0;
        std::uint8_t blue = 0;
        std::uint8_t alpha = 0;
        friend bool operator==(const Rgba&, const Rgba&) = default;
    };

    constexpr Colour() = default; // clear
    static constexpr Colour clear() { return Colour(Kind::clear); }
    static constexpr Colour red() { return Colour(Kind::red); }
    static constexpr Colour green() { return Colour(Kind::green); }
    static constexpr Colour blue() { return Colour(Kind::blue); }
    static constexpr Colour black() { return Colour(Kind::black); }
    static constexpr Colour white() { return Colour(Kind::white); }
    static constexpr Colour gray() { return Colour(Kind::gray); }
    static constexpr Colour yellow() { return Colour(Kind::yellow); }
    static constexpr Colour orange() { return Colour(Kind::orange); }
    static constexpr Colour custom(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t alpha = 255)
    {
        Colour c(Kind::custom);
        c.custom_ = Rgba{red, green, blue, alpha};
        return c;
    }

    constexpr Kind kind() const { return kind_; }
    // The value to paint with; for the standard colours a fixed palette.
    Rgba rgba() const;

    // A standard colour equals only itself; a custom colour equals a custom
    // colour of the same components (never a standard one).
    friend constexpr bool operator==(const Colour& a, const Colour& b)
    {
        return a.kind_ == b.kind_ && (a.kind_ != Kind::custom || a.custom_ == b.custom_);
    }

private:
    constexpr explicit Colour(Kind kind) : kind_(kind) { }
    Kind kind_ = Kind::clear;
    Rgba custom_{};
};

// "Clear", "Red", "Green", "Blue", "Black", "White", "Gray", "Yellow", else
// "Custom Color".
std::string_view ColourName(const Colour& colour);
