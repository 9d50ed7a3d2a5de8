/*
 * Maps each colour kind to its fixed palette RGBA value and to a display name. Only a custom
 * colour uses its own stored components.
 */
#include "support/Colour.h"

Colour::Rgba Colour::rgba() const
{
    switch (kind_) {
    case Kind::clear: return {0, 0, 0, 0};
    case Kind::red: return {255, 59, 48, 255};
    case Kind::green: return {52, 199, 89, 255};
    case Kind::blue: return {0, 122, 255, 255};
    case Kind::black: return {0, 0, 0, 255};
    case Kind::white: return {255, 255, 255, 255};
    case Kind::gray: return {142, 142, 147, 255};
    case Kind::yellow: return {255, 204, 0, 255};
    case Kind::orange: return {255, 149, 0, 255};
    case Kind::custom: return custom_;
    }
    // Reached only for a Kind value outside the enumerators; it falls back to the stored
    // components.
    return custom_;
}

std::string_view ColourName(const Colour& colour)
{
    switch (colour.kind()) {
    case Colour::Kind::clear: return "Clear";
    case Colour::Kind::red: return "Red";
    case Colour::Kind::green: return "Green";
    case Colour::Kind::blue: return "Blue";
    case Colour::Kind::black: return "Black";
    case Colour::Kind::white: return "White";
    case Colour::Kind::gray: return "Gray";
    case Colour::Kind::yellow: return "Yellow";
    // Orange has no name of its own here and, like a custom colour, falls through to "Custom
    // Color".
    case Colour::Kind::orange:
    case Colour::Kind::custom: break;
    }
    return "Custom Color";
}
