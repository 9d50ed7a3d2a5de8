#pragma once

// The ring of a ring gauge, drawn pixel by pixel into an opaque image: a
// circular line of fixed width, whole or filled clockwise from 12 o'clock
// with round ends, in one colour whose opacity may fade towards the bottom.
//
// Why not QPainter: its antialiased stroke spends about a thousand
// instructions per degree of such a line, so recolouring a gauge's ring
// after every status cost more than everything else the gauges window does.
// The ring's shape is fixed for a size, so the angle of every pixel near it
// and how much of the pixel the line covers are worked out once; a drawing
// then only weighs them, at a few dozen instructions per pixel, and only for
// the pixels of the part being repainted.
//
// Immutable once made, so gauges of one size share one.

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRect>
#include <QSize>

#include <cstdint>
#include <memory>
#include <vector>

class RingRaster {
public:
    // All in device pixels: the image size, the ring's centre, the radius of
    // the line's middle, the line's width, and the top and height of the
    // span over which the opacity fades.
    struct Shape {
        QSize image;
        QPointF centre;
        double radius = 0;
        double lineWidth = 0;
        double fadeTop = 0;
        double fadeHeight = 1;
        bool operator==(const Shape&) const = default;
    };

    explicit RingRaster(const Shape& shape);

    // One shared raster per shape, made on first use.
    static std::shared_ptr<const RingRaster> forShape(const Shape& shape);

    // Blends the ring over the pixels of `image` (Format_RGB32, of the
    // shape's size) inside `area`: filled from 12 o'clock clockwise over
    // `fraction` of the circle (0 draws nothing, 1 or more the whole ring,
    // anything between with round ends), in `colour`, whose opacity falls
    // linearly to `bottomOpacity` of itself from the fade's top to its
    // bottom.
    void draw(QImage& image, const QRect& area, double fraction, const QColor& colour,
              double bottomOpacity = 1.0) const;

    const Shape& shape() const { return shape_; }

private:
    // Angles in 128ths of a degree, clockwise from 12 o'clock.
    static constexpr int kAngleSteps = 128;
    static constexpr long kFullTurn = 360L * kAngleSteps;

    // Small, as a drawing walks many of them.
    struct Pixel {
        int16_t x;
        uint16_t angle;
        uint8_t coverage; // of the whole ring's line, in 255ths
    };

    Shape shape_;
    // Every pixel the line touches, row by row; rowStart_[y] indexes the
    // first pixel of row y (one more entry marks the end).
    std::vector<Pixel> pixels_;
    std::vector<std::size_t> rowStart_;
};
