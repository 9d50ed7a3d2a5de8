#include "ui/TextStyles.h"

#include <cmath>

#include <QWidget>

QFont styledFont(TextStyle style, const QFont& base)
{
    QFont font = base;
    // Sizes relative to the body text, as desktop style guides set them
    // (a large title twice the body, a title a little smaller).
    const auto scaled = [&font](double factor) {
        if (font.pointSizeF() > 0)
            font.setPointSizeF(font.pointSizeF() * factor);
        else
            font.setPixelSize(static_cast<int>(std::lround(font.pixelSize() * factor)));
    };
    switch (style) {
    case TextStyle::LargeTitle: scaled(2.0); break;
    case TextStyle::Title: scaled(1.7); break;
    case TextStyle::Headline: font.setBold(true); break;
    case TextStyle::Body: break;
    }
    return font;
}

void applyTextStyle(QWidget& widget, TextStyle style)
{
    widget.setFont(styledFont(style, widget.font()));
}
