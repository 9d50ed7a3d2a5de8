#pragma once

// The painted LCD of a panel window: the power-off picture, the text panel
// (rows of LCD text in a colour scheme), or nothing at all (the widget then
// hides and takes no space). What it shows is set from outside; it draws
// only that, and draws again only what a change touches. LCDDisplay feeds
// it from a panel's live connection.
//
// The text is cut at line feeds only; empty pieces are dropped, so a
// trailing line feed adds no row and every other character (U+0085
// included) is a glyph of the LCD font. Rows are drawn one by one at
// height / rows x 0.822 logical pixels, with 0.08 of the height above them
// and 0.03 of the width at either side: the 40 columns fill the width
// between those margins, the cells widened to it. The text panel's colours
// are the scheme's in the light appearance and green on black in the dark
// one, which the widget follows by itself (palette changes).
//
// Main thread only, like every widget.

#include <QFont>
#include <QPixmap>
#include <QSize>
#include <QStringList>
#include <QWidget>

#include "ui/LCDColours.h"

#include <memory>
#include <vector>

class QTextLayout;

class LCDScreen : public QWidget {
    Q_OBJECT

public:
    // The window's four size parameters (logical pixels; ratios as width
    // to height).
    struct Sizes {
        QSize pictureRatio;
        QSize pictureMinimum;
        QSize textRatio;
        QSize textMinimum;
    };
    static Sizes lcdAndButtonsSizes() { return {{450, 156}, {450, 156}, {450, 154}, {450, 154}}; }
    static Sizes lcdOnlySizes() { return {{450, 156}, {144, 50}, {35, 12}, {144, 50}}; }

    enum class Showing { Picture, Text, Nothing };

    // The light scheme's two backgrounds (our own colours).
    static QColor speBackground1();
    static QColor speBackground2();

    explicit LCDScreen(Sizes sizes, QWidget* parent = nullptr);
    ~LCDScreen() override;

    // --- what the area is to show; each repaints only what differs
    void showPicture();
    // The text's rows in the scheme (the light appearance's colours).
    void showText(const QString& text, enumLCDColours scheme);
    void showNothing();

    // --- what the area shows now
    Showing showing() const { return showing_; }
    const QStringList& lines() const { return lines_; }
    bool dark() const;
    // "PowerOff-Light" or "PowerOff-Dark".
    QString pictureName() const;
    QColor textColour() const { return textColour_; }
    QColor background() const { return background_; }
    // Where the picture or the text panel is drawn inside the widget.
    QRectF contentRect() const;

    // --- the rules, for the widget and its tests
    static QStringList splitLines(const QString& text);
    static double fontPixelSize(double panelHeight, qsizetype lines);
    // The space above the rows and at either side of them in a panel.
    static double topMargin(double panelHeight);
    static double sideMargin(double panelWidth);
    // Largest rectangle of the ratio that fits the space, centred in it.
    static QRectF fitRatio(const QRectF& space, QSize ratio);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Off (the default): the area takes whatever room its window gives it
    // and centres the picture or panel in it. On: the area grows no taller
    // than the picture or panel its width allows, so the room it cannot use
    // stays with the window's layout (the keys below stay attached to it).
    void setHeightFollowsWidth(bool on);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Where the text rows stand in a text panel.
    struct RowGeometry {
        QFont font;
        double left = 0;
        double width = 0;
        double top = 0;
        double height = 0;
        // The cells' widening: the rows are drawn scaled by this across.
        double stretch = 1;
        QRectF row(qsizetype index) const { return {left, top + static_cast<double>(index) * height, width, height}; }
        // The pixels a row's text may colour: its rectangle with the edges
        // rounded to whole pixels, as a clip rectangle is, so that rows
        // never share a pixel.
        QRect pixels(qsizetype index) const
        {
            const QRectF r = row(index);
            return QRect(QPoint(qRound(r.left()), qRound(r.top())),
                         QPoint(qRound(r.right()) - 1, qRound(r.bottom()) - 1));
        }
    };

    void apply(Showing showing, QStringList lines, enumLCDColours scheme);
    void paintPicture(QPainter& painter, const QRectF& rect) const;
    void paintText(QPainter& painter, const QRectF& rect, const QRect& exposed);
    QSize coverSize(QSize ratio, QSize minimum) const;
    void followWidth();
    RowGeometry rowGeometry(const QRectF& panel);
    // The columns the rows' cells share: the display's 40, or the longest
    // row's.
    static qsizetype columnsOf(const QStringList& lines);
    // The text panel's fill and its border, drawn once per size and colour.
    void preparePanelImages(const QRectF& panel);

    Sizes sizes_;

    Showing showing_ = Showing::Picture;
    QStringList lines_;
    enumLCDColours scheme_ = enumLCDColours::CoolBlue;
    QColor textColour_;
    QColor background_;
    bool dark_ = false;
    bool heightFollowsWidth_ = false;

    // Painting cost: a new display changes a row or two, so only those rows
    // are repainted, each row is shaped once per text, and the panel's
    // fill and border (a clipped fill and a stroked path, costly to draw)
    // come from images made once per size and colour.
    std::vector<std::unique_ptr<QTextLayout>> rowTexts_; // one per line; null: not shaped yet
    QFont rowFont_;
    double rowFontPixels_ = -1;
    double rowFontDpi_ = -1;
    double rowHeight_ = 0;
    double rowCell_ = 0;
    double rowStretch_ = 0;
    QPixmap panelFill_;
    QPixmap panelBorder_;
    QRectF panelImagesRect_;
    QColor panelImagesColour_;
};
