// The embedded LCD font: it loads from the program's resources, has a glyph
// that inks its cell for every character the display maps produce, and
// fits the display's 8 rows of 40 at the smallest panel.

#include "codec/LCDMaps.h"
#include "ui/panels/LCDDisplay.h"
#include "ui/panels/LCDFont.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QRawFont>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

// Dark pixels of one character drawn black on white.
int inkOf(const QFont& font, char32_t ch)
{
    QImage image(80, 80, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(QPointF(10, 60), QString::fromUcs4(&ch, 1));
    p.end();
    int ink = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ink += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
    return ink;
}

TEST(LCDFont, LoadsAndInksEveryMappedCharacter)
{
    ASSERT_TRUE(lcdfont::load());
    EXPECT_EQ(lcdfont::family(), QStringLiteral("Quorvane LCD"));
    const QFont font = lcdfont::at(40, 96);
    EXPECT_EQ(QFontInfo(font).family(), QStringLiteral("Quorvane LCD"));
    const QRawFont raw = QRawFont::fromFont(font);
    ASSERT_TRUE(raw.isValid());

    std::set<char32_t> all(MapStd.begin(), MapStd.end());
    all.insert(MapInv.begin(), MapInv.end());
    // The normal map's blank is the only character without ink.
    all.erase(U' ');
    ASSERT_TRUE(all.count(U'\u0085'));
    ASSERT_TRUE(all.count(0xE120));
    for (char32_t ch : all) {
        SCOPED_TRACE(testing::Message() << "U+" << std::hex << static_cast<unsigned>(ch));
        EXPECT_TRUE(raw.supportsCharacter(ch));
        EXPECT_GT(inkOf(font, ch), 0);
    }

    // An inverse glyph inks its whole cell but the dots of its character.
    const int blankCell = inkOf(font, 0xE120);
    EXPECT_GT(blankCell, inkOf(font, 0xE121));
    EXPECT_GT(blankCell, 5 * inkOf(font, U'!'));
}

// The longest unbroken run of ink along any row of pixels, drawn black on
// white.
int longestInkRun(const QFont& font, const QString& text)
{
    QImage image(400, 120, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(QPointF(10, 90), text);
    p.end();
    int longest = 0;
    for (int y = 0; y < image.height(); ++y) {
        int run = 0;
        for (int x = 0; x < image.width(); ++x) {
            run = qGray(image.pixel(x, y)) < 128 ? run + 1 : 0;
            longest = std::max(longest, run);
        }
    }
    return longest;
}

TEST(LCDFont, StandbyLogoCellsJoinIntoOnePictureNotDashes)
{
    ASSERT_TRUE(lcdfont::load());
    const QFont font = lcdfont::at(40, 96);
    const double cell = QFontMetricsF(font).horizontalAdvance(QChar(0xE0B3));
    // The codes the standby screen repeats along a row: three in a row make
    // one band as wide as the three cells, without the gaps of text.
    for (char32_t code : {0xE0B3, 0xE0BE, 0xE0C9, 0xE0CF, 0xE0D2}) {
        SCOPED_TRACE(testing::Message() << "U+" << std::hex << static_cast<unsigned>(code));
        const QString run = QString::fromUcs4(&code, 1).repeated(3);
        EXPECT_GE(longestInkRun(font, run), static_cast<int>(3 * cell) - 2);
    }
}

TEST(LCDFont, EightRowsOfFortyFitTheSmallestPanel)
{
    ASSERT_TRUE(lcdfont::load());
    const LCDDisplay::Sizes sizes = LCDDisplay::lcdOnlySizes();
    const double width = sizes.textMinimum.width();
    const double height = sizes.textMinimum.height();
    // Sizes are logical pixels, whatever the device's resolution.
    QImage device(1, 1, QImage::Format_RGB32);
    device.setDotsPerMeterX(5000);
    device.setDotsPerMeterY(5000);
    const QFont font = lcdfont::at(LCDDisplay::fontPixelSize(height, 8), device.logicalDpiY());
    const QFontMetricsF metrics(font, &device);
    const QString row(40, QChar(u'W'));
    EXPECT_LE(metrics.horizontalAdvance(row), width * (1.0 - 2 * 0.03));
    EXPECT_LE(8 * metrics.height() + 0.08 * height, height);
    // And the face's own proportions: 0.6 em advance, 1.10 em lines.
    const QFont big = lcdfont::at(100, device.logicalDpiY());
    const QFontMetricsF bigMetrics(big, &device);
    EXPECT_LE(bigMetrics.horizontalAdvance(QChar(u'M')), 60.0 + 0.5);
    EXPECT_LE(bigMetrics.height(), 110.0 + 0.5);
}

} // namespace
