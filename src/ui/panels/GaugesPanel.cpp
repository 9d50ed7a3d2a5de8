/*
 * Lays out six ring gauges: RF power, volts and amps, which always stand, and three temperatures
 * in a group that can be hidden. Selection changes, stored-row changes and a changed Amplifier or
 * ConnectionID field of the selected row rebuild the store watches through rewatchStore. A new
 * status record is handled by rewatchStatus. Each path ends in refresh, which takes readings from
 * the live status texts and ranges and temperature visibility from the stored row's amplifier.
 */
#include "ui/panels/GaugesPanel.h"

#include "link/Connection.h"
#include "ui/panels/GaugeValues.h"
#include "ui/panels/PanelFrame.h"
#include "ui/widgets/RingGauge.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

struct GaugeSpec {
    const char* label;
    const char* title;
    const char* accessibleName;
    // Only the RF and current rings move; the others change at once.
    bool animated;
};

// Entries must follow the order of GaugesPanel::Gauge, because indexOf casts an enumerator
// straight to an index into this table and into the panel's arrays.
constexpr GaugeSpec kGauges[GaugesPanel::kGaugeCount] = {
    {"RF Pwr", "RF Power", "Forward RF power", true}, {"Volts", "Volts", "Supply voltage", false},
    {"Amps", "Amps", "Supply current", true},         {"T Upper", "Upper", "Upper temperature", false},
    {"T Lower", "Lower", "Lower temperature", false}, {"T Comb", "Combiner", "Combiner temperature", false},
};

std::size_t indexOf(GaugesPanel::Gauge gauge)
{
    return static_cast<std::size_t>(gauge);
}

// The platform's caption and the one step smaller under the rings.
QFont captionFont(const QFont& base, qreal factor)
{
    QFont font = base;
    // Only point-sized fonts are scaled; a pixel-sized font reports -1 and is kept as it is. Sizes
    // stop at 7 points: a 10-point base gives 8 at 0.8, but an 8-point base gives 7 rather than
    // 6.4.
    if (font.pointSizeF() > 0)
        font.setPointSizeF(std::max<qreal>(7, font.pointSizeF() * factor));
    return font;
}

QLabel* secondaryLabel(const QString& text, const QFont& font, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

QColor tintOf(double hue)
{
    return QColor::fromHsvF(static_cast<float>(hue), static_cast<float>(gauges::kTintSaturation),
                            static_cast<float>(gauges::kTintBrightness));
}

} // namespace

GaugesPanel::GaugesPanel(PanelFrame& frame, qvstore::StoreContext& modelContext, QWidget* parent)
    : QWidget(parent),
      frame_(frame)
{
    setObjectName(QStringLiteral("GaugesPanel"));
    const QFont smallCaption = captionFont(font(), 0.8);
    const QFont caption = captionFont(font(), 0.9);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);

    // Builds one gauge with its title beneath it and records the gauge, title and column at index
    // i. The parent argument decides whether the column sits in the row or in the temperature
    // group.
    auto makeColumn = [&](std::size_t i, QWidget* parentWidget) {
        const GaugeSpec& spec = kGauges[i];
        auto* column = new QWidget(parentWidget);
        auto* stack = new QVBoxLayout(column);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(4);
        auto* gauge = new RingGauge(column);
        gauge->setAccessibleName(QString::fromLatin1(spec.accessibleName));
        gauge->setAnimated(spec.animated);
        stack->addWidget(gauge, 0, Qt::AlignHCenter);
        titles_[i] = secondaryLabel(QString::fromLatin1(spec.title), smallCaption, column);
        stack->addWidget(titles_[i], 0, Qt::AlignHCenter);
        gauges_[i] = gauge;
        columns_[i] = column;
        return column;
    };

    // Indices 0..2 go straight into the row and are never hidden; gaugeShown relies on this
    // boundary of 3.
    for (std::size_t i = 0; i < 3; ++i)
        row->addWidget(makeColumn(i, this), 0, Qt::AlignTop);

    temperatureColumn_ = new QWidget(this);
    auto* temperatureStack = new QVBoxLayout(temperatureColumn_);
    temperatureStack->setContentsMargins(16, 0, 0, 0);
    temperatureStack->setSpacing(8);
    auto* temperatures = new QHBoxLayout;
    temperatures->setSpacing(8);
    for (std::size_t i = 3; i < kGaugeCount; ++i)
        temperatures->addWidget(makeColumn(i, temperatureColumn_), 0, Qt::AlignVCenter);
    temperatureStack->addLayout(temperatures);
    temperatureCaption_ = secondaryLabel(QStringLiteral("Temperature"), caption, temperatureColumn_);
    temperatureCaption_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    temperatureStack->addWidget(temperatureCaption_);
    row->addWidget(temperatureColumn_, 0, Qt::AlignTop);

    // The live query reports any change to the stored connection rows. The selected row may have
    // appeared, vanished or been replaced, so its watches are rebuilt before refreshing.
    dbConnections_ = modelContext.liveQuery<DBModelConnection>();
    queryWatch_ = dbConnections_->observe([this] {
        rewatchStore();
        refresh();
    });
    // The selection's live connection is resolved when its change is
    // announced; a new live connection is always followed by its record.
    connect(&frame_, &PanelFrame::selectionChanged, this, [this] {
        rewatchStore();
        refresh();
    });
    connect(&frame_, &PanelFrame::statusRecordChanged, this, &GaugesPanel::rewatchStatus);
    // The initial attach is done by hand because the signals report only later changes;
    // rewatchStatus ends in refresh, so the gauges are filled before first display.
    rewatchStore();
    rewatchStatus(frame_.statusRecord());
}

RingGauge* GaugesPanel::gauge(Gauge gauge) const
{
    return gauges_[indexOf(gauge)];
}

QLabel* GaugesPanel::title(Gauge gauge) const
{
    return titles_[indexOf(gauge)];
}

bool GaugesPanel::gaugeShown(Gauge gauge) const
{
    const std::size_t i = indexOf(gauge);
    if (i < 3)
        return true;
    // isHidden reflects only a widget's own flag, so a temperature gauge counts as shown only when
    // both its column and the whole group are visible.
    return !temperatureColumn_->isHidden() && !columns_[i]->isHidden();
}

std::shared_ptr<DBModelConnection> GaugesPanel::selectedConnectionRow() const
{
    const std::optional<qvstore::Uuid>& selection = frame_.selectedConnectionID();
    if (!selection)
        return nullptr;
    // Null rows are skipped; with duplicate identifiers the first match wins.
    for (const auto& row : dbConnections_->rows()) {
        if (row && row->ConnectionID() == *selection)
            return row;
    }
    return nullptr;
}

void GaugesPanel::rewatchStore()
{
    // Both subscriptions are dropped even when no row is found, so a stale row or amplifier cannot
    // call refresh.
    rowWatch_.reset();
    amplifierWatch_.reset();
    const auto row = selectedConnectionRow();
    if (!row)
        return;
    // A different amplifier model (or none) is watched from now on; any
    // other assignment to the row changes nothing the gauges show.
    rowWatch_ = row->observe([this](std::string_view field) {
        // A changed ConnectionID may mean the row no longer matches the selection, and a changed
        // Amplifier means another model to watch. Either one needs the watches rebuilt before
        // refreshing.
        if (field == "Amplifier" || field == "ConnectionID") {
            rewatchStore();
            refresh();
        }
    });
    if (const auto amplifier = row->Amplifier())
        amplifierWatch_ = amplifier->observe([this](std::string_view) { refresh(); });
}

void GaugesPanel::rewatchStatus(ObservableStatusMessage* record)
{
    statusWatches_.reset();
    if (record) {
        // These are the seven texts refresh reads; changes to other fields of the record leave the
        // gauges alone.
        for (auto signal : {&ObservableStatusMessage::OutputPowerChanged, &ObservableStatusMessage::VPAChanged,
                            &ObservableStatusMessage::IPAChanged, &ObservableStatusMessage::TempUpperChanged,
                            &ObservableStatusMessage::TempLowerChanged, &ObservableStatusMessage::TempCombinerChanged,
                            &ObservableStatusMessage::PowerLevelChanged})
            statusWatches_.connect(record, signal, this, &GaugesPanel::refresh);
    }
    refresh();
}

void GaugesPanel::refresh()
{
    const Connection* connection = frame_.selectedConnection();
    // The record is taken from the connection on every refresh, so without a connection every
    // status text is empty.
    const ObservableStatusMessage* record = connection ? connection->UIP.StatusMessageObj().get() : nullptr;
    const auto row = selectedConnectionRow();
    const auto amplifierRow = row ? row->Amplifier() : nullptr;
    const DBModelAmplifier* amplifier = amplifierRow.get();

    // The lambdas below return references to these, so they must be static.
    static const std::string kEmpty;
    static const std::string kZero = "0";
    auto text = [&](const std::string& (ObservableStatusMessage::*field)() const) -> const std::string& {
        return record ? (record->*field)() : kEmpty;
    };
    // Without a selected connection the temperatures read the text "0".
    auto temperatureText = [&](const std::string& (ObservableStatusMessage::*field)() const) -> const std::string& {
        return connection ? text(field) : kZero;
    };

    // Example: OutputPower " 1200 " with PowerLevel "FULL" and no amplifier gives maximum 2500,
    // value 1200, centre text "1200 W" and hue (1 - 0.48) x 0.33, about 0.17.
    const gauges::Reading readings[kGaugeCount] = {
        gauges::rfReading(text(&ObservableStatusMessage::OutputPower), text(&ObservableStatusMessage::PowerLevel),
                          amplifier),
        gauges::voltsReading(text(&ObservableStatusMessage::VPA), amplifier),
        gauges::ampsReading(text(&ObservableStatusMessage::IPA), amplifier),
        gauges::temperatureReading(temperatureText(&ObservableStatusMessage::TempUpper)),
        gauges::temperatureReading(temperatureText(&ObservableStatusMessage::TempLower)),
        gauges::temperatureReading(temperatureText(&ObservableStatusMessage::TempCombiner)),
    };
    for (std::size_t i = 0; i < kGaugeCount; ++i) {
        const gauges::Reading& r = readings[i];
        RingGauge* gauge = gauges_[i];
        // Only the RF power ring shows end labels, 0 and its maximum; the other rings get empty
        // ones.
        const QString maximumText = i == indexOf(Gauge::RFPower) ? QString::fromStdString(r.maximumText) : QString();
        const QString minimumText = i == indexOf(Gauge::RFPower) ? QStringLiteral("0") : QString();
        // Labels are rewritten only when the maximum text changes, or on the first refresh while
        // the ring's label is still empty.
        if (gauge->maximumText() != maximumText || gauge->label().isEmpty())
            gauge->setLabels(QString::fromLatin1(kGauges[i].label), minimumText, maximumText);
        gauge->setReading(r.value, r.maximum, QString::fromStdString(r.centreText), tintOf(r.hue));
    }

    // Temperature visibility follows the amplifier model's flags; without a model all three gauges
    // are hidden along with the group.
    const bool shown[3] = {amplifier && amplifier->upperTemperature(), amplifier && amplifier->lowerTemperature(),
                           amplifier && amplifier->combinerTemperature()};
    const bool any = shown[0] || shown[1] || shown[2];
    for (std::size_t i = 0; i < 3; ++i) {
        // An isHidden value equal to shown means the state is out of date, so setVisible is called
        // only for an actual change.
        if (columns_[3 + i]->isHidden() == shown[i])
            columns_[3 + i]->setVisible(shown[i]);
    }
    if (temperatureCaption_->isHidden() == any)
        temperatureCaption_->setVisible(any);
    // Hiding the whole group when no temperature is shown also removes its margin and caption from
    // the row.
    if (temperatureColumn_->isHidden() == any)
        temperatureColumn_->setVisible(any);
}
