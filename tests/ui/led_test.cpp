/*
 * Tests the small LED lamp widget by rendering it into images and sampling pixels. The checks
 * cover the fill colour for each lamp colour, the dark ring and transparent corners, and contrast
 * on a dark window for both the small lamp and the indicator row's lamp. Further checks cover the
 * fixed size inside a wide layout, hiding from screen readers and repainting after setColour.
 */
#include "ui/panels/IndicatorRow.h"
#include "ui/widgets/LED.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <gtest/gtest.h>

namespace {

QImage renderLamp(LED& led)
{
    // The sample points below assume the 10 by 10 size checked later, so (5,5) is the centre and
    // edge midpoints fall on the ring. The transparent fill lets the corners read alpha 0.
    QImage image(LED::kDiameter, LED::kDiameter, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    led.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

struct LampCase {
    Colour colour;
    QColor centre;
};

class LedColours : public ::testing::TestWithParam<LampCase> { };

TEST_P(LedColours, FillsTheDiscAndDrawsABlackRing)
{
    LED led(GetParam().colour);
    const QImage image = renderLamp(led);
    const QColor centre = image.pixelColor(5, 5);
    EXPECT_EQ(centre.alpha(), GetParam().centre.alpha());
    // A clear lamp's centre is fully transparent, so its colour channels mean nothing and are
    // skipped.
    if (GetParam().centre.alpha() > 0) {
        EXPECT_EQ(centre.red(), GetParam().centre.red());
        EXPECT_EQ(centre.green(), GetParam().centre.green());
        EXPECT_EQ(centre.blue(), GetParam().centre.blue());
    }
    // The ring crosses the middle of each edge: dark and (nearly) opaque.
    for (const QPoint edge : {QPoint(0, 5), QPoint(9, 4), QPoint(4, 0), QPoint(5, 9)}) {
        const QColor ring = image.pixelColor(edge);
        EXPECT_GT(ring.alpha(), 150) << edge.x() << "," << edge.y();
        // A channel sum under 3 times 90 keeps the ring dark whatever the lamp's fill colour.
        EXPECT_LT(ring.red() + ring.green() + ring.blue(), 3 * 90) << edge.x() << "," << edge.y();
    }
    // Corners lie outside the disc.
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(image.pixelColor(9, 9).alpha(), 0);
}

std::string lampName(const ::testing::TestParamInfo<LampCase>& lamp)
{
    static const char* const kNames[] = {"clear", "white", "green", "orange"};
    // Names are picked by index, so they must follow the order of the Values list in the
    // instantiation below.
    return kNames[lamp.index];
}

INSTANTIATE_TEST_SUITE_P(Colours, LedColours,
                         ::testing::Values(LampCase{Colour::clear(), QColor(0, 0, 0, 0)},
                                           LampCase{Colour::white(), QColor(255, 255, 255)},
                                           LampCase{Colour::green(), QColor(52, 199, 89)},
                                           LampCase{Colour::orange(), QColor(255, 149, 0)}),
                         lampName);

TEST(Led, ClearLampsStayVisibleOnADarkWindow)
{
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x32, 0x32, 0x32));
    dark.setColor(QPalette::WindowText, QColor(0xF0, 0xF0, 0xF0));
    QWidget window;
    window.setPalette(dark);
    // The small lamp beside names and the indicator row's larger one.
    auto* led = new LED(Colour::clear(), &window);
    auto* indicator = new IndicatorLamp(&window);
    for (QWidget* lamp : {static_cast<QWidget*>(led), static_cast<QWidget*>(indicator)}) {
        const int size = lamp->width();
        // The lamp on the window's own colour, as the screen shows it.
        QImage image(size, size, QImage::Format_ARGB32);
        // Filling with the window colour instead of transparency makes lightness differences
        // measure contrast against what the screen shows.
        image.fill(dark.color(QPalette::Window));
        lamp->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        const int background = dark.color(QPalette::Window).lightness();
        const int mid = size / 2;
        // Four points where the rim meets the middle of each edge; each must be more than 80
        // lighter than the background.
        for (const QPoint edge : {QPoint(0, mid), QPoint(size - 1, mid - 1), QPoint(mid - 1, 0), QPoint(mid, size - 1)})
            EXPECT_GT(image.pixelColor(edge).lightness() - background, 80)
                << size << ": " << edge.x() << "," << edge.y();
    }
}

TEST(Led, KeepsItsSizeInAWideRow)
{
    QWidget row;
    auto* layout = new QHBoxLayout(&row);
    auto* led = new LED(Colour::green());
    layout->addWidget(led);
    layout->addWidget(new QLabel(QStringLiteral("Connected to amplifier")));
    row.resize(600, 200);
    row.show();
    // Even with 600 pixels of width to share, the lamp keeps its 10 by 10 size instead of
    // stretching.
    EXPECT_EQ(led->size(), QSize(10, 10));
    EXPECT_EQ(led->sizeHint(), QSize(10, 10));
}

TEST(Led, IsSkippedByScreenReaders)
{
    LED led(Colour::green());
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&led);
    ASSERT_NE(face, nullptr);
    EXPECT_TRUE(face->state().invisible);
    EXPECT_TRUE(face->text(QAccessible::Name).isEmpty());
}

TEST(Led, ANewColourRepaintsTheDisc)
{
    LED led(Colour::clear());
    led.setColour(Colour::gray());
    EXPECT_EQ(led.colour(), Colour::gray());
    // Rendering straight after setColour already shows the new gray fill at the centre.
    EXPECT_EQ(renderLamp(led).pixelColor(5, 5), QColor(142, 142, 147));
}

} // namespace
