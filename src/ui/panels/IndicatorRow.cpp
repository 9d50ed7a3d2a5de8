/*
 * Builds and maintains a row of six status lamps with captions, all driven by the frame's selected
 * connection. The constructor lays out each lamp and its bold caption in a fixed-width column
 * between equal stretches, then follows the frame's selection changes. rewatch replaces the
 * subscriptions to the current connection, and refresh rereads every colour and the interface
 * kind. refresh passes colours to IndicatorLamp, which repaints only on a change, and rewrites
 * hints and the interface caption only when their text differs. That keeps the frequent refreshes
 * from many signals cheap.
 */
#include "ui/panels/IndicatorRow.h"

#include "link/Connection.h"
#include "ui/panels/PanelFrame.h"
#include "ui/widgets/Colours.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// Width of every lamp-and-caption column. It is fixed so that captions of different lengths do not
// shift the lamps, and the stretches then space the columns evenly.
constexpr int kColumnWidth = 65;

// Fixed texts per indicator, indexed by IndicatorRow::Index: the caption under the lamp, the
// lamp's accessible name, and the start of the hint that refresh completes with the colour name.
struct Texts {
    const char* caption;
    const char* label;
    const char* hintPrefix;
};

// The order must match IndicatorRow::Index. The first caption is only the starting text, because
// refresh replaces the Interface caption with the interface kind.
constexpr std::array<Texts, IndicatorRow::Count> kTexts = {{
    {"Unknown", "Interface indicator", "Interface status indicator is: "},
    {"Operate", "Operate indicator", "Operate mode indicator is: "},
    {"Tune", "Tune indicator", "Tune mode indicator is: "},
    {"TX", "Transmit indicator", "Transmit indicator is: "},
    {"Alarm", "Alarm indicator", "Alarm indicator is: "},
    {"Set", "Set mode indicator", "Set mode indicator is: "},
}};

} // namespace

IndicatorLamp::IndicatorLamp(QWidget* parent) : QWidget(parent)
{
    setFixedSize(kDiameter, kDiameter);
    setAttribute(Qt::WA_TranslucentBackground);
}

void IndicatorLamp::setColour(Colour colour)
{
    // An equal colour skips update(), so refreshes that change nothing cause no repaint.
    if (colour == colour_)
        return;
    colour_ = colour;
    update();
}

void IndicatorLamp::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The ring straddles the circle's edge, so the circle is inset by half
    // the ring to keep its outer half inside the 20-pixel frame.
    const QRectF circle = QRectF(rect()).adjusted(1, 1, -1, -1);
    // The circle is filled first with no outline, then the ring is stroked with no brush, so the
    // ring lies over the edge of the fill.
    painter.setPen(Qt::NoPen);
    painter.setBrush(toQColor(colour_));
    painter.drawEllipse(circle);
    painter.setPen(QPen(lampRing(palette()), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(circle);
}

IndicatorRow::IndicatorRow(PanelFrame& frame, QWidget* parent) : QWidget(parent), frame_(frame)
{
    setObjectName(QStringLiteral("indicatorRow"));
    // There is a stretch before the first column and one after each column, which makes seven
    // stretches around six columns and gives equal gaps.
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    for (int i = 0; i < Count; ++i) {
        auto* column = new QWidget(this);
        column->setFixedWidth(kColumnWidth);
        auto* stack = new QVBoxLayout(column);
        stack->setContentsMargins(0, 0, 0, 0);
        // The loop uses an int because Count is an enum value; the casts index the std::arrays
        // with size_t.
        Indicator& ind = indicators_[static_cast<std::size_t>(i)];
        ind.lamp = new IndicatorLamp(column);
        ind.lamp->setAccessibleName(QString::fromLatin1(kTexts[static_cast<std::size_t>(i)].label));
        ind.caption = new QLabel(QString::fromLatin1(kTexts[static_cast<std::size_t>(i)].caption), column);
        ind.caption->setTextFormat(Qt::PlainText);
        QFont bold = ind.caption->font();
        bold.setBold(true);
        ind.caption->setFont(bold);
        stack->addWidget(ind.lamp, 0, Qt::AlignHCenter);
        stack->addWidget(ind.caption, 0, Qt::AlignHCenter);
        row->addWidget(column);
        row->addStretch(1);
    }
    // The connection is made before the first rewatch so that later selection changes are
    // followed; the explicit call covers the selection that already exists.
    connect(&frame_, &PanelFrame::selectedConnectionChanged, this, &IndicatorRow::rewatch);
    rewatch(frame_.selectedConnection());
}

void IndicatorRow::rewatch(Connection* connection)
{
    // The old connection's subscriptions are dropped first, so its signals can no longer refresh
    // this row after the selection moves.
    watches_.reset();
    if (connection) {
        // StateChanged drives the Interface lamp's colour, and interfaceTypeChanged drives its
        // caption.
        watches_.connect(&connection->state, &StateModel::StateChanged, this, &IndicatorRow::refresh);
        watches_.connect(connection, &Connection::interfaceTypeChanged, this, &IndicatorRow::refresh);
        const UIProperties* uip = &connection->UIP;
        // These are the five panel-state colour signals, one for each lamp after Interface; each
        // of them triggers a full refresh.
        for (auto signal :
             {&UIProperties::OperateColourChanged, &UIProperties::TuneColourChanged, &UIProperties::TxRxColourChanged,
              &UIProperties::AlarmColourChanged, &UIProperties::SetColourChanged})
            watches_.connect(uip, signal, this, &IndicatorRow::refresh);
    }
    // refresh runs even for a null connection, so the lamps clear and the caption goes back to
    // "Unknown" when the selection disappears.
    refresh();
}

void IndicatorRow::refresh()
{
    const Connection* c = frame_.selectedConnection();
    // The array is value-initialised, so without a selection each lamp takes Colour's default
    // value and each hint names that colour.
    std::array<Colour, Count> colours{};
    QString interfaceCaption = QStringLiteral("Unknown");
    if (c) {
        colours[Interface] = c->state.colour();
        colours[Operate] = c->UIP.OperateColour();
        colours[Tune] = c->UIP.TuneColour();
        colours[Transmit] = c->UIP.TxRxColour();
        colours[Alarm] = c->UIP.AlarmColour();
        colours[Set] = c->UIP.SetColour();
        // Any interface type other than Network is shown as "Serial".
        interfaceCaption =
            c->interfaceType() == enumInterfaceType::Network ? QStringLiteral("Network") : QStringLiteral("Serial");
    }
    for (std::size_t i = 0; i < indicators_.size(); ++i) {
        Indicator& ind = indicators_[i];
        ind.lamp->setColour(colours[i]);
        // The hint is the prefix followed by the colour's name, for example "Transmit indicator
        // is: " plus the name of the Transmit colour.
        const QString hint = QString::fromLatin1(kTexts[i].hintPrefix)
            + QString::fromLatin1(ColourName(colours[i]).data(), static_cast<qsizetype>(ColourName(colours[i]).size()));
        // The comparison keeps unchanged hints from resetting the description and tooltip on every
        // refresh; the tooltip always holds the same text as the description.
        if (ind.lamp->accessibleDescription() != hint) {
            ind.lamp->setAccessibleDescription(hint);
            ind.lamp->setToolTip(hint);
        }
    }
    // The caption is rewritten only when the interface kind actually changes.
    if (indicators_[Interface].caption->text() != interfaceCaption)
        indicators_[Interface].caption->setText(interfaceCaption);
}
