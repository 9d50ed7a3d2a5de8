#include "ui/widgets/RingRaster.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <numbers>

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
            pixels_.push_back({x, static_cast<float>(degrees), static_cast<float>(coverage), static_cast<float>(dx),
                               static_cast<float>(dy)});
        }
    }
    rowStart_.back() = pixels_.size();
}

std::shared_ptr<const RingRaster> RingRaster::forShape(const Shape& shape)
{
    // Main thread only, like the widgets that use it.
    static std::vector<std::weak_ptr<const RingRaster>> made;
    made.erase(std::remove_if(made.begin(), made.end(), [](const auto& weak) { return weak.expired(); }),
               made.end());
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
    const auto end = static_cast<float>(std::min(fraction, 1.0) * 360);
    const double endRadians = end / kDegreesPerRadian;
    const auto endX = static_cast<float>(shape_.radius * std::sin(endRadians));
    const auto endY = static_cast<float>(-shape_.radius * std::cos(endRadians));
    const auto startY = static_cast<float>(-shape_.radius);
    // Only pixels this close to an end, in degrees, can lie in its round end.
    const auto endReach = static_cast<float>((half + 1) / shape_.radius * kDegreesPerRadian);
    auto endCoverage = [&](float dx, float dy) {
        const float squared = dx * dx + dy * dy;
        return squared >= endLimit ? 0.0f : edgeCoverage(half - std::sqrt(squared), dx, dy);
    };

    const QColor rgb = colour.toRgb();
    const int red = rgb.red();
    const int green = rgb.green();
    const int blue = rgb.blue();
    const auto opacity = static_cast<float>(rgb.alphaF());

    uchar* const bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    for (int y = rows.top(); y <= rows.bottom(); ++y) {
        const double down = std::clamp((y + 0.5 - shape_.fadeTop) / shape_.fadeHeight, 0.0, 1.0);
        // The colour's opacity on this row, in 256ths.
        const float rowOpacity = static_cast<float>(opacity * (1 - (1 - bottomOpacity) * down)) * 256;
        auto* line = reinterpret_cast<QRgb*>(bits + y * stride);
        const auto rowEnd = pixels_.begin() + static_cast<std::ptrdiff_t>(rowStart_[static_cast<std::size_t>(y) + 1]);
        auto p = std::lower_bound(pixels_.begin() + static_cast<std::ptrdiff_t>(rowStart_[static_cast<std::size_t>(y)]),
                                  rowEnd, rows.left(), [](const Pixel& pixel, int x) { return pixel.x < x; });
        for (; p != rowEnd && p->x <= rows.right(); ++p) {
            float cover = p->coverage;
            if (!whole) {
                if (p->degrees > end)
                    cover = 0;
                if (p->degrees <= endReach || p->degrees >= 360 - endReach)
                    cover = std::max(cover, endCoverage(p->dx, p->dy - startY));
                const float fromEnd = std::abs(p->degrees - end);
                if (fromEnd <= endReach || fromEnd >= 360 - endReach)
                    cover = std::max(cover, endCoverage(p->dx - endX, p->dy - endY));
                if (cover <= 0)
                    continue;
            }
            const int over = static_cast<int>(rowOpacity * cover + 0.5f);
            const int under = 256 - over;
            const QRgb below = line[p->x];
            line[p->x] = qRgb((red * over + qRed(below) * under + 128) >> 8,
                              (green * over + qGreen(below) * under + 128) >> 8,
                              (blue * over + qBlue(below) * under + 128) >> 8);
        }
    }
}
