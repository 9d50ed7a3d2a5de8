#pragma once

// The few text styles the windows use, scaled from the widget's own font so
// they follow the desktop's font size: a large title and a title for window
// headings, a headline (the body size, bold) for a prominent line.

#include <QFont>

class QWidget;

enum class TextStyle { LargeTitle, Title, Headline, Body };

// The style applied to a base font.
QFont styledFont(TextStyle style, const QFont& base);
// Gives the widget the style over the font it has now.
void applyTextStyle(QWidget& widget, TextStyle style);
