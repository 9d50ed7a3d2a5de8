#pragma once

// The live copy of the amplifier's LCD in a panel window.
//
// Shows one of three things for the panel's selection: the power-off
// picture (nothing selected, no live connection, the link closed, or no LCD
// text yet), the text panel (the LCD text in the connection's stored colour
// scheme), or nothing at all when the running connection's stored row is
// gone (the widget then hides and takes no space). It is redrawn only when
// an input changes: the selection, the selected link's state or LCD text,
// the stored rows or a row's LCD colour, and the palette (light or dark).
//
// The text is cut at line feeds only; empty pieces are dropped, so a
// trailing line feed adds no row and every other character (U+0085
// included) is a glyph of the LCD font. Rows are drawn one by one at
// height / rows x 0.822 logical pixels, with 0.08 of the height above them
// and 0.03 of the width at either side: the 40 columns fill the width
// between those margins, the cells widened to it.
//
// Main thread only. A child of its panel; the frame, the registry and the
// store context outlive it.

#include <QFont>
#include <QMetaObject>
#include <QPixmap>
#include <QPointer>
#include <QSize>
#include <QStringList>
#include <QWidget>

#include "link/Connection.h"

#include "store/Store.h"

#include <memory>
#include <vector>

class PanelFrame;
class QTextLayout;

class LCDDisplay : public QWidget {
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

    LCDDisplay(PanelFrame& frame, qvstore::StoreContext& modelContext, Sizes sizes, QWidget* parent = nullptr);
    ~LCDDisplay() override;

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

    void rewatchConnection(Connection* connection);
    void rewatchRow();
    void recompute();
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

    PanelFrame& frame_;
    Sizes sizes_;
    QPointer<Connection> live_;
    std::vector<QMetaObject::Connection> liveWatches_;
    std::shared_ptr<qvstore::LiveQuery<DBSchemaV1::DBModelConnection>> dbConnections_;
    qvstore::Subscription queryWatch_;
    qvstore::Subscription rowWatch_;
    std::shared_ptr<DBSchemaV1::DBModelConnection> row_;

    Showing showing_ = Showing::Picture;
    QStringList lines_;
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
