/*
 * Paints the LCD area in one of three states set by showPicture, showText and showNothing. Each of
 * these goes through apply, which picks the colours, works out which pixels differ from the last
 * frame and asks for only those to be repainted. contentRect places the picture or text panel
 * inside the widget from the Sizes given at construction, and coverSize gives the smallest size
 * the widget may take. Text painting keeps three caches between paints: the row font and its
 * metrics (per pixel size and DPI), one shaped QTextLayout per row, and the panel's fill and
 * border pixmaps (per rectangle, colour and device pixel ratio).
 */
#include "ui/panels/LCDScreen.h"

#include "ui/panels/LCDFont.h"
#include "ui/widgets/Colours.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

// Used for both the picture's outline and the text panel's outline.
constexpr double kCornerRadius = 10.0;
constexpr double kStrokeWidth = 2.0;
constexpr double kFontFactor = 0.822;
constexpr double kTopMargin = 0.08;
constexpr double kSideMargin = 0.03;
// The fewest columns the row cells are sized for; columnsOf only ever raises it.
constexpr qsizetype kLcdColumns = 40;

// One outline shared by the picture, the panel images and their borders, so the fill and the
// stroke follow the same curve.
QPainterPath roundedOutline(const QRectF& rect)
{
    QPainterPath path;
    path.addRoundedRect(rect, kCornerRadius, kCornerRadius);
    return path;
}

// The grey of the borders: the framework's standard grey.
QColor borderGrey()
{
    return toQColor(Colour::gray());
}

} // namespace

QColor LCDScreen::speBackground1()
{
    // A cool blue backlight.
    return QColor(0x9C, 0xC4, 0xEC);
}

QColor LCDScreen::speBackground2()
{
    // A warm white backlight.
    return QColor(0xF3, 0xEB, 0xD3);
}

LCDScreen::LCDScreen(Sizes sizes, QWidget* parent) : QWidget(parent), sizes_(sizes)
{
    setObjectName(QStringLiteral("lcdDisplay"));
    setAccessibleName(QStringLiteral("LCD"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Everything is painted here, every pixel of the area.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    // Loaded here so the face is in the font database before the first text row is shaped.
    lcdfont::load();
    // The defaults of textColour_ and background_ differ from any colour chosen here, so this
    // first apply never counts as the same frame and always asks for a full repaint.
    apply(Showing::Picture, {}, scheme_);
}

LCDScreen::~LCDScreen() = default;

void LCDScreen::showPicture()
{
    apply(Showing::Picture, {}, scheme_);
}

void LCDScreen::showText(const QString& text, enumLCDColours scheme)
{
    apply(Showing::Text, splitLines(text), scheme);
}

void LCDScreen::showNothing()
{
    apply(Showing::Nothing, {}, scheme_);
}

bool LCDScreen::dark() const
{
    // Qt 6.4 has no colour-scheme query; a dark window colour is what makes
    // the desktop's appearance dark.
    return palette().color(QPalette::Window).lightness() < 128;
}

QString LCDScreen::pictureName() const
{
    return dark() ? QStringLiteral("PowerOff-Dark") : QStringLiteral("PowerOff-Light");
}

QStringList LCDScreen::splitLines(const QString& text)
{
    // Example: "AB\n\nCD\n" gives two rows, "AB" and "CD"; an empty text gives no rows.
    return text.split(QChar(u'\n'), Qt::SkipEmptyParts);
}

double LCDScreen::fontPixelSize(double panelHeight, qsizetype lines)
{
    // Zero rows counts as one, so an empty text never divides by zero. Example: a 154-pixel panel
    // with two rows gives 154 / 2 x 0.822 = 63.294 pixels.
    return panelHeight / static_cast<double>(std::max<qsizetype>(lines, 1)) * kFontFactor;
}

double LCDScreen::topMargin(double panelHeight)
{
    return kTopMargin * panelHeight;
}

double LCDScreen::sideMargin(double panelWidth)
{
    return kSideMargin * panelWidth;
}

QRectF LCDScreen::fitRatio(const QRectF& space, QSize ratio)
{
    if (ratio.isEmpty() || space.isEmpty())
        return QRectF(space.center(), QSizeF(0, 0));
    // The full width is tried first and the height second. For ratio 450x154 (r about 2.922), a
    // 600x300 space gives 600x205.3, while a 900x200 space is too low for 900x308 and gets
    // 584.4x200. An empty ratio or space gives a zero rectangle at the space's centre.
    const double r = static_cast<double>(ratio.width()) / ratio.height();
    QSizeF size(space.width(), space.width() / r);
    if (size.height() > space.height())
        size = QSizeF(space.height() * r, space.height());
    QRectF out(QPointF(0, 0), size);
    out.moveCenter(space.center());
    return out;
}

QSize LCDScreen::coverSize(QSize ratio, QSize minimum) const
{
    // The smallest size of the ratio that holds the minimum frame.
    const double r = static_cast<double>(ratio.width()) / ratio.height();
    double w = minimum.width();
    double h = w / r;
    if (h < minimum.height()) {
        h = minimum.height();
        w = h * r;
    }
    // Example with lcdOnlySizes' text values, ratio 35x12 and minimum 144x50: width 144 gives
    // height 49.37, which is under 50, so the height becomes 50 and the width 145.83, returned as
    // 146x50. Subtracting 1e-6 keeps a value that is whole apart from rounding error from going up
    // a pixel.
    return QSize(static_cast<int>(std::ceil(w - 1e-6)), static_cast<int>(std::ceil(h - 1e-6)));
}

QSize LCDScreen::minimumSizeHint() const
{
    // The larger cover size in each direction, so either content fits. With lcdOnlySizes the
    // picture needs 145x50 and the text 146x50, giving 146x50.
    return coverSize(sizes_.pictureRatio, sizes_.pictureMinimum)
        .expandedTo(coverSize(sizes_.textRatio, sizes_.textMinimum));
}

QSize LCDScreen::sizeHint() const
{
    return minimumSizeHint();
}

QRectF LCDScreen::contentRect() const
{
    const QRectF space(rect());
    if (showing_ == Showing::Text) {
        // The minimum frame first, then the proportion inside it; the panel
        // never falls below the minimum in either direction.
        QRectF frame = space;
        frame.setSize(space.size().expandedTo(QSizeF(sizes_.textMinimum)));
        frame.moveCenter(space.center());
        QRectF panel = fitRatio(frame, sizes_.textRatio);
        // When the ratio cannot meet the minimum inside the frame, for example a 144x50 frame with
        // ratio 35x12 fits only 144x49.37, the panel takes the ratio's cover size (146x50). That
        // size may be larger than the widget and is centred on it.
        if (panel.width() < sizes_.textMinimum.width() || panel.height() < sizes_.textMinimum.height()) {
            panel.setSize(QSizeF(coverSize(sizes_.textRatio, sizes_.textMinimum)));
            panel.moveCenter(space.center());
        }
        return panel;
    }
    // The picture keeps its proportion first and its minimum second.
    QRectF picture = fitRatio(space, sizes_.pictureRatio);
    if (picture.width() < sizes_.pictureMinimum.width() || picture.height() < sizes_.pictureMinimum.height()) {
        // Expanded in each direction separately, so a picture below its minimum can lose its
        // proportion.
        picture.setSize(picture.size().expandedTo(QSizeF(sizes_.pictureMinimum)));
        picture.moveCenter(space.center());
    }
    return picture;
}

void LCDScreen::setHeightFollowsWidth(bool on)
{
    heightFollowsWidth_ = on;
    // Turning it off lifts the height cap that followWidth set.
    if (on)
        followWidth();
    else
        setMaximumHeight(QWIDGETSIZE_MAX);
}

void LCDScreen::followWidth()
{
    if (!heightFollowsWidth_)
        return;
    const QSize ratio = showing_ == Showing::Text ? sizes_.textRatio : sizes_.pictureRatio;
    // The panel's height at this width, rounded up. A 450-pixel-wide widget showing text with
    // ratio 450x154 is capped at 154, but never below the minimum hint's height.
    const int tallest = static_cast<int>(std::ceil(width() * static_cast<double>(ratio.height()) / ratio.width()));
    setMaximumHeight(std::max(minimumSizeHint().height(), tallest));
}

void LCDScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A new width moves the cap.
    followWidth();
}

void LCDScreen::apply(Showing showing, QStringList lines, enumLCDColours scheme)
{
    scheme_ = scheme;
    const bool isDark = dark();
    // Black on the cool backlight is the default. It is kept for the picture, for the Nothing
    // state and for the CoolBlue scheme. The dark appearance overrides every scheme with green on
    // black.
    QColor text = Qt::black;
    QColor back = speBackground1();
    if (showing == Showing::Text) {
        if (isDark) {
            text = toQColor(Colour::green());
            back = Qt::black;
        } else {
            switch (scheme) {
            case enumLCDColours::CoolBlue: break;
            case enumLCDColours::WarmWhite: back = speBackground2(); break;
            case enumLCDColours::GreenBlack:
                text = toQColor(Colour::green());
                back = Qt::black;
                break;
            case enumLCDColours::WhiteBlack:
                text = Qt::white;
                back = Qt::black;
                break;
            }
        }
    }

    // The frame counts as the same only when the state, both colours and the appearance all match
    // the last apply. Only then can pixels outside the changed rows be kept.
    const bool sameFrame = showing == showing_ && text == textColour_ && back == background_ && isDark == dark_;
    QRegion changedRows;
    // A row-by-row repaint needs the same row count and column count, so that the font size, the
    // cell stretch and every row's rectangle stay as they were.
    if (sameFrame && showing == Showing::Text && lines.size() == lines_.size()
        && columnsOf(lines) == columnsOf(lines_)) {
        // Only rows whose text changed need drawing again.
        const RowGeometry rows = rowGeometry(contentRect());
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (lines[i] == lines_[i])
                continue;
            changedRows += rows.pixels(i);
            // rowTexts_ can be shorter than lines, or empty, after a clear. A null entry is shaped
            // on the next paint.
            if (static_cast<std::size_t>(i) < rowTexts_.size())
                rowTexts_[static_cast<std::size_t>(i)].reset();
        }
    } else if (!sameFrame || lines != lines_) {
        rowTexts_.clear();
        changedRows = rect();
    }
    showing_ = showing;
    lines_ = std::move(lines);
    textColour_ = text;
    background_ = back;
    dark_ = isDark;
    // Hidden in the Nothing state, so a layout gives it no room.
    setVisible(showing_ != Showing::Nothing);
    // Called after showing_ is set, since the cap depends on which ratio is in use.
    followWidth();
    if (!changedRows.isEmpty())
        update(changedRows);
}

void LCDScreen::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // A palette change can switch between the light and dark appearance. Reapplying the same state
    // recolours the widget, and repaints all of it when dark() has changed.
    if (event->type() == QEvent::PaletteChange)
        apply(showing_, lines_, scheme_);
}

void LCDScreen::paintEvent(QPaintEvent* event)
{
    if (showing_ == Showing::Nothing)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = contentRect();
    if (showing_ == Showing::Picture)
        paintPicture(painter, area);
    else
        paintText(painter, area, event->rect());
}

void LCDScreen::paintPicture(QPainter& painter, const QRectF& rect) const
{
    // Our own power-off pictures: the unlit display with the power symbol,
    // pale in the light appearance and dark in the dark one.
    const bool isDark = dark_;
    const QPainterPath outline = roundedOutline(rect);
    painter.save();
    painter.setClipPath(outline);
    QLinearGradient glass(rect.topLeft(), rect.bottomLeft());
    glass.setColorAt(0.0, isDark ? QColor(0x2A, 0x2C, 0x30) : QColor(0xD9, 0xDE, 0xE3));
    glass.setColorAt(1.0, isDark ? QColor(0x17, 0x18, 0x1B) : QColor(0xC3, 0xCA, 0xD1));
    painter.fillRect(rect, glass);

    // The symbol's size is the smaller of 42% of the height and 30% of the width, so it fits a
    // wide area as well as a tall one.
    const double size = std::min(rect.height() * 0.42, rect.width() * 0.3);
    const QPointF centre = rect.center();
    const QColor symbol = isDark ? QColor(0x6E, 0x72, 0x78) : QColor(0x8A, 0x93, 0x9C);
    // The pen is at least 1.5 pixels wide, so a small symbol stays visible.
    QPen pen(symbol, std::max(1.5, size * 0.11), Qt::SolidLine, Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const QRectF ring(centre.x() - size / 2, centre.y() - size / 2 + size * 0.06, size, size);
    // The ring opens at the top, where the bar stands.
    painter.drawArc(ring, (90 + 40) * 16, (360 - 80) * 16);
    // The bar runs from just above the ring's top down to the ring's centre.
    painter.drawLine(QPointF(centre.x(), ring.top() - size * 0.08), QPointF(centre.x(), ring.center().y()));

    // The border stroke is clipped to the same outline, so only its inner half shows, as on the
    // text panel's border image.
    painter.setClipping(false);
    painter.setClipPath(outline);
    painter.setPen(QPen(borderGrey(), kStrokeWidth));
    painter.drawPath(outline);
    painter.restore();
}

LCDScreen::RowGeometry LCDScreen::rowGeometry(const QRectF& panel)
{
    // The row count and the columns come from lines_, not from any text that has yet to be
    // applied.
    const double pixels = fontPixelSize(panel.height(), lines_.size());
    const double dpi = logicalDpiY();
    if (pixels != rowFontPixels_ || dpi != rowFontDpi_) {
        // Kept while the size holds: a font made afresh is looked up in the
        // font database again, and every row would be shaped again.
        rowFont_ = lcdfont::at(pixels, dpi);
        const QFontMetricsF metrics(rowFont_, this);
        rowHeight_ = metrics.height();
        // The advance of a "0" is taken as one cell's width for every character.
        rowCell_ = metrics.horizontalAdvance(QChar(u'0'));
        rowFontPixels_ = pixels;
        rowFontDpi_ = dpi;
        // Rows shaped with the old font are dropped.
        rowTexts_.clear();
    }
    RowGeometry rows;
    rows.font = rowFont_;
    rows.left = panel.left() + sideMargin(panel.width());
    rows.width = panel.width() - 2 * sideMargin(panel.width());
    rows.top = panel.top() + topMargin(panel.height());
    rows.height = rowHeight_;
    // Example: a panel 450 wide has 13.5-pixel side margins, so rows.width is 423; with 40
    // columns, stretch is 423 / (40 x the cell advance). A zero advance leaves stretch at 1.
    const double natural = static_cast<double>(columnsOf(lines_)) * rowCell_;
    const double stretch = natural > 0 ? rows.width / natural : 1.0;
    if (stretch != rowStretch_) {
        // The rows were shaped for the cells' former width.
        rowStretch_ = stretch;
        rowTexts_.clear();
    }
    rows.stretch = stretch;
    return rows;
}

qsizetype LCDScreen::columnsOf(const QStringList& lines)
{
    qsizetype columns = kLcdColumns;
    // Counts UTF-16 units. A 50-unit row makes every row share 50 narrower cells.
    for (const QString& line : lines)
        columns = std::max(columns, line.size());
    return columns;
}

void LCDScreen::preparePanelImages(const QRectF& panel)
{
    const qreal ratio = devicePixelRatioF();
    // Reused while the rectangle, the colour and the device pixel ratio all match the last images.
    if (!panelFill_.isNull() && panel == panelImagesRect_ && background_ == panelImagesColour_
        && panelFill_.devicePixelRatio() == ratio)
        return;
    // The images cover the panel's whole-pixel bounds, with the outline drawn at the panel's
    // fractional offset inside them. paintText places them at the same aligned corner, so the
    // outline lands exactly where the panel is.
    const QRect cover = panel.toAlignedRect();
    const QRectF local = panel.translated(-cover.topLeft());
    const QPainterPath outline = roundedOutline(local);
    auto blank = [&] {
        // Sized in device pixels so the edges stay sharp on high-density screens.
        QPixmap image(cover.size() * ratio);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        return image;
    };
    panelFill_ = blank();
    {
        QPainter painter(&panelFill_);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setClipPath(outline);
        painter.fillRect(local, background_);
    }
    // Inside the outline only, as the fill.
    panelBorder_ = blank();
    {
        QPainter painter(&panelBorder_);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setClipPath(outline);
        painter.setPen(QPen(borderGrey(), kStrokeWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(outline);
    }
    panelImagesRect_ = panel;
    panelImagesColour_ = background_;
}

void LCDScreen::paintText(QPainter& painter, const QRectF& rect, const QRect& exposed)
{
    preparePanelImages(rect);
    const QPointF corner = rect.toAlignedRect().topLeft();
    // The fill is drawn first and the border last, so text drawn between them can never cover the
    // border.
    painter.drawPixmap(corner, panelFill_);

    if (!lines_.isEmpty()) {
        const RowGeometry rows = rowGeometry(rect);
        // Keeps the rows already shaped, adds null entries for new rows and drops any extras.
        rowTexts_.resize(static_cast<std::size_t>(lines_.size()));
        painter.save();
        // The text is kept inside the panel.
        painter.setClipRect(rect, Qt::IntersectClip);
        painter.setFont(rows.font);
        painter.setPen(textColour_);
        // The font's size follows the panel's height; its cells are then
        // widened (or narrowed) so that the display's 40 columns, or a
        // longer row, fill the width between the two side margins.
        painter.translate(rows.left, 0);
        painter.scale(rows.stretch, 1.0);
        for (qsizetype i = 0; i < lines_.size(); ++i) {
            // One row at a time, never wrapped (a blank row of spaces is a
            // row like any other), each cut at its own rectangle.
            if (!rows.pixels(i).intersects(exposed))
                continue;
            auto& text = rowTexts_[static_cast<std::size_t>(i)];
            if (!text) {
                // Laid out as a line drawn into its row's rectangle is, so
                // it lands on the same pixels.
                text = std::make_unique<QTextLayout>(lines_[i], rows.font);
                QTextOption option;
                option.setWrapMode(QTextOption::ManualWrap);
                text->setTextOption(option);
                text->setCacheEnabled(true);
                text->beginLayout();
                QTextLine line = text->createLine();
                // Divided by stretch because the painter's scaling multiplies the width back to
                // rows.width.
                line.setLineWidth(rows.width / rows.stretch);
                line.setPosition(QPointF(0, std::ceil(QFontMetricsF(rows.font, this).leading())));
                text->endLayout();
            }
            // In the scaled coordinates x 0 is the row's left edge, after the translation. The y
            // coordinates are not scaled.
            const QRectF row(0, rows.row(i).top(), rows.width / rows.stretch, rows.height);
            painter.save();
            painter.setClipRect(row, Qt::IntersectClip);
            text->draw(&painter, row.topLeft());
            painter.restore();
        }
        painter.restore();
    }

    painter.drawPixmap(corner, panelBorder_);
}
