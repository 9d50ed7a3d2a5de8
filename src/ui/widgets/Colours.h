#pragma once

// The windows paint with QColor; everything below them hands over the
// Qt-free Colour of support. This is the one place the two meet.

#include "support/Colour.h"

#include <QColor>
#include <QPalette>

inline QColor toQColor(const Colour& colour)
{
    const Colour::Rgba c = colour.rgba();
    return QColor(c.red, c.green, c.blue, c.alpha);
}

// The ring around a lamp: black on a light window; on a dark one a black
// ring would vanish, and a clear lamp with it, so it takes the window's
// text colour there.
inline QColor lampRing(const QPalette& palette)
{
    const bool darkWindow = palette.color(QPalette::Window).lightness() < 128;
    return darkWindow ? palette.color(QPalette::WindowText) : QColor(Qt::black);
}
