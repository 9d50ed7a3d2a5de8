#pragma once

// The windows paint with QColor; everything below them hands over the
// Qt-free Colour of support. This is the one place the two meet.

#include "support/Colour.h"

#include <QColor>

inline QColor toQColor(const Colour& colour)
{
    const Colour::Rgba c = colour.rgba();
    return QColor(c.red, c.green, c.blue, c.alpha);
}
