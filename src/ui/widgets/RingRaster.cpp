#include "ui/widgets/RingRaster.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace {

constexpr double kDegreesPerRadian = 180 / std::numbers::pi;

// How much of a pixel a straight edge covers whose inside begins `depth`
// from the pixel's centre (negative: the centre is outside), the edge's
// normal pointing along (nx, ny): the exact area of the unit square on the
// inside. Near a circle of some thirty pixels' radius the error of taking
// the edge as straight is far below one level of colour.
template <class Real>
Real edgeCoverage(Real depth, Real nx, Real ny)
{
    const Real length = std::sqrt(nx * nx + ny * ny);
    Real a = length > Real(0) ? std::abs(nx) / length : Real(0);
    Real b = length > Real(0) ? std::abs(ny) / length : Real(1);
    if (a > b)
        std::swap(a, b);
    // The square seen along the normal spans a + b; t is how much of that
    // span lies inside.
    const Real t = depth + (a + b) / 2;
    if (t <= Real(0))
        return Real(0);
    if (t >= a + b)
        return Real(1);
    if (a < Real(1e-6))
        return t;
    if (t < a)
        return t * t / (2 * a * b);
    if (t <= b)
        return (t - a / 2) / b;
    const Real rest = a + b - t;
    return Real(1) - rest * rest / (2 * a * b);
}

} // namespace

RingRaster::RingRaster(const Shape& shape) : shape_(shape)
{
    const double half = shape.lineWidth / 2;
    const int width = shape.image.width();
    const int height = shape.image.height();
    rowStart_.resize(static_cast<std::size_t>(std::max(height, 0)) + 1);
    for (int y = 0; y < height; ++y) {
        rowStart_[static_cast<std::size_t>(y)] = pixels_.size();
        const double dy = y + 0.5 - shape.centre.y();
        for (int x = 0; x < width; ++x) {
            const double dx = x + 0.5 - shape.centre.x();
            const double distance = std::hypot(dx, dy);
            // The line and its round ends (discs on its middle) lie within
            // half its width of the middle; up to most of a pixel more of
            // smoothing.
            if (std::abs(distance - shape.radius) >= half + 0.75)
                continue;
            const double coverage = std::min(edgeCoverage(shape.radius + half - distance, dx, dy),
                                             edgeCoverage(distance - (shape.radius - half), dx, dy));
            double degrees = std::atan2(dx, -dy) * kDegreesPerRadian;
            if (degrees < 0)
                degrees += 360;
            pixels_.push_back({static_cast<int16_t>(x),
                               static_cast<uint16_t>(std::min(std::lround(degrees * kAngleSteps), kFullTurn)),
                               static_cast<uint8_t>(std::lround(coverage * 255))});
        }
    }
    rowStart_.back() = pixels_.size();
}

std::shared_ptr<const RingRaster> RingRaster::forShape(const Shape& shape)
{
    // Main thread only, like the widgets that use it.
    static std::vector<std::weak_ptr<const RingRaster>> made;
    made.erase(std::remove_if(made.begin(), made.end(), [](const auto& weak) { return weak.expired(); }), made.end());
    for (const auto& weak : made) {
        if (auto raster = weak.lock(); raster && raster->shape() == shape)
            return raster;
    }
    auto raster = std::make_shared<const RingRaster>(shape);
    made.push_back(raster);
    return raster;
}

void RingRaster::draw(QImage& image, const QRect& area, double fraction, const QColor& colour,
                      double bottomOpacity) const
{
    if (!(fraction > 0) || image.size() != shape_.image)
        return;
    const QRect rows = area & image.rect();
    const bool whole = fraction >= 1;
    const float half = static_cast<float>(shape_.lineWidth / 2);
    // A round end covers nothing of a pixel this far from its centre.
    const float endLimit = (half + 0.75f) * (half + 0.75f);
    const double endDegrees = std::min(fraction, 1.0) * 360;
    const auto end = static_cast<int>(std::lround(endDegrees * kAngleSteps));
    const auto endX = static_cast<float>(shape_.centre.x() + shape_.radius * std::sin(endDegrees / kDegreesPerRadian));
    const auto endY = static_cast<float>(shape_.centre.y() - shape_.radius * std::cos(endDegrees / kDegreesPerRadian));
    const auto startX = static_cast<float>(shape_.centre.x());
    const auto startY = static_cast<float>(shape_.centre.y() - shape_.radius);
    // Only pixels this close to an end can lie in its round end.
    const auto reach = static_cast<int>((half + 1) / shape_.radius * kDegreesPerRadian * kAngleSteps) + 1;
    // A round end's cover of the pixel at (x, y), in 255ths.
    auto endCover = [&](int x, float y, float atX, float atY) {
        const float dx = static_cast<float>(x) + 0.5f - atX;
        const float dy = y - atY;
        const float squared = dx * dx + dy * dy;
        if (squared >= endLimit)
            return 0;
        // Coverage is never negative, so adding a half rounds.
        const float coverage = edgeCoverage(half - std::sqrt(squared), dx, dy) * 255;
        return static_cast<int>(coverage + 0.5f); // NOLINT(bugprone-incorrect-roundings)
    };

    const QColor rgb = colour.toRgb();
    // Red and blue side by side, green alone, so that one multiplication
    // blends two channels.
    const auto redBlue = static_cast<uint32_t>(rgb.red() << 16 | rgb.blue());
    const auto green = static_cast<uint32_t>(rgb.green() << 8);
    const double opacity = rgb.alphaF();

    uchar* const bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    for (int y = rows.top(); y <= rows.bottom(); ++y) {
        const double down = std::clamp((y + 0.5 - shape_.fadeTop) / shape_.fadeHeight, 0.0, 1.0);
        // The colour's opacity on this row, scaled so that a full cover
        // (255) gives 256ths after a shift by 16.
        const auto rowScale =
            static_cast<int>(std::lround(opacity * (1 - (1 - bottomOpacity) * down) * 256 * 65536 / 255));
        const float centreY = static_cast<float>(y) + 0.5f;
        auto* line = reinterpret_cast<QRgb*>(bits + y * stride);
        const auto rowEnd = pixels_.begin() + static_cast<std::ptrdiff_t>(rowStart_[static_cast<std::size_t>(y) + 1]);
        auto p = std::lower_bound(pixels_.begin() + static_cast<std::ptrdiff_t>(rowStart_[static_cast<std::size_t>(y)]),
                                  rowEnd, rows.left(), [](const Pixel& pixel, int x) { return pixel.x < x; });
        auto blend = [&](int x, int cover) {
            const auto over = static_cast<uint32_t>((rowScale * cover + 32768) >> 16);
            const uint32_t under = 256 - over;
            const QRgb below = line[x];
            const uint32_t rb = ((redBlue * over + (below & 0xff00ffu) * under + 0x800080u) >> 8) & 0xff00ffu;
            const uint32_t g = ((green * over + (below & 0xff00u) * under + 0x8000u) >> 8) & 0xff00u;
            line[x] = 0xff000000u | rb | g;
        };
        if (whole) {
            for (; p != rowEnd && p->x <= rows.right(); ++p)
                blend(p->x, p->coverage);
            continue;
        }
        for (; p != rowEnd && p->x <= rows.right(); ++p) {
            const int angle = p->angle;
            int cover = angle <= end ? p->coverage : 0;
            if (angle <= reach || angle >= kFullTurn - reach)
                cover = std::max(cover, endCover(p->x, centreY, startX, startY));
            const int fromEnd = std::abs(angle - end);
            if (fromEnd <= reach || fromEnd >= kFullTurn - reach)
                cover = std::max(cover, endCover(p->x, centreY, endX, endY));
            if (cover != 0)
                blend(p->x, cover);
        }
    }
}
