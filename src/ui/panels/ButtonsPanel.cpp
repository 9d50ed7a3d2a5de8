/*
 * Shows a five-key panel for the frame's selected connection, with each column driven by one kKeys
 * entry. The constructor builds, for each entry, a value label or LED above a push button, then
 * connects the frame's two change signals. rewatch and rewatchStatus each rebuild their own signal
 * set for the new connection or status record and then call refresh. refresh recomputes every
 * text, colour, hint and enabled state from the current connection, so any watched signal leads to
 * the same full recompute. Keys start disabled and are enabled only while the connection is
 * Connected and that key's UIP flag is set.
 */
#include "ui/panels/ButtonsPanel.h"

#include "link/Connection.h"
#include "ui/ShortcutText.h"
#include "ui/panels/ButtonValues.h"
#include "ui/panels/PanelFrame.h"
#include "ui/panels/PanelKeys.h"
#include "ui/panels/TransmitBadge.h"
#include "ui/widgets/BevelBox.h"
#include "ui/widgets/LED.h"

#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The fixed data of one column. lamp chooses an LED indicator instead of a value label.
struct KeySpec {
    const char* title;
    const char* accessibleName;
    // The hint is prefix + the record's text + lead, followed by the
    // shortcut; a key without a varying part has only the lead.
    const char* hintPrefix;
    const char* hintLead;
    Qt::Key shortcut;
    enumRequestMessageType request;
    bool lamp;
};

// indexOf uses a Key's numeric value as the array index, so entry i is the column for the Key
// whose value is i. The varying and flags arrays in refresh follow the same order. Tune has no
// hintPrefix, so its hint never changes.
constexpr KeySpec kKeys[ButtonsPanel::kKeyCount] = {
    {"Input", "Input", "Current Input is ", ".", Qt::Key_I, enumRequestMessageType::Input, false},
    {"Antenna", "Antenna", "Current antenna is ", ".", Qt::Key_A, enumRequestMessageType::Antenna, false},
    {"Tune", "Tune", nullptr, "Select to commence automatic Tuning.", Qt::Key_T, enumRequestMessageType::Tune, true},
    {"Operate", "Operate", "Current mode is ", ".", Qt::Key_O, enumRequestMessageType::Operate, true},
    {"RF Power", "RF Power selection", "Power level is ", ".", Qt::Key_R, enumRequestMessageType::RFPower, false},
};

std::size_t indexOf(ButtonsPanel::Key key)
{
    return static_cast<std::size_t>(key);
}

} // namespace

ButtonsPanel::ButtonsPanel(PanelFrame& frame, QWidget* parent) : QWidget(parent), frame_(frame)
{
    setObjectName(QStringLiteral("ButtonsPanel"));
    badge_ = new TransmitBadge(this);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 5, 0, 0);
    auto* box = new BevelBox(this);
    outer->addWidget(box);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(6, 6, 6, 6);

    // Applies to the value labels only; the lamps and keys keep their default fonts.
    QFont valueFont(QStringLiteral("Helvetica Neue"));
    valueFont.setStyleHint(QFont::SansSerif);
    valueFont.setPixelSize(12);

    for (std::size_t i = 0; i < kKeyCount; ++i) {
        const KeySpec& spec = kKeys[i];
        Column& column = columns_[i];
        auto* stack = new QVBoxLayout;
        stack->setSpacing(2);

        auto* indicator = new QWidget(box);
        indicator->setFixedHeight(kIndicatorHeight);
        auto* indicatorLayout = new QHBoxLayout(indicator);
        indicatorLayout->setContentsMargins(0, 0, 0, 0);
        // Exactly one of lamp or value is created per column: a lamp for Tune and Operate, a label
        // for the other three.
        if (spec.lamp) {
            column.lamp = new LED(Colour::clear(), indicator);
            indicatorLayout->addWidget(column.lamp, 0, Qt::AlignCenter);
        } else {
            // Texts from the amplifier: never rich text.
            column.value = new QLabel(indicator);
            column.value->setTextFormat(Qt::PlainText);
            column.value->setFont(valueFont);
            column.value->setAlignment(Qt::AlignCenter);
            indicatorLayout->addWidget(column.value, 0, Qt::AlignCenter);
        }
        stack->addWidget(indicator);

        column.key = new QPushButton(QString::fromLatin1(spec.title), box);
        column.key->setAccessibleName(QString::fromLatin1(spec.accessibleName));
        column.key->setShortcut(QKeySequence(Qt::CTRL | spec.shortcut));
        // A disabled button ignores its shortcut too.
        column.key->setEnabled(false);
        const enumRequestMessageType request = spec.request;
        connect(column.key, &QPushButton::clicked, this, [this, request] { sendRequest(request); });
        stack->addWidget(column.key, 0, Qt::AlignHCenter);

        row->addLayout(stack);
        // Top alignment keeps columns with a label and columns with a lamp level with each other.
        row->setAlignment(stack, Qt::AlignTop);
    }

    connect(&frame_, &PanelFrame::selectedConnectionChanged, this, &ButtonsPanel::rewatch);
    connect(&frame_, &PanelFrame::statusRecordChanged, this, &ButtonsPanel::rewatchStatus);
    // Applies the current connection and record right away, since the frame's signals report only
    // later changes.
    rewatch(frame_.selectedConnection());
    rewatchStatus(frame_.statusRecord());
}

QPushButton* ButtonsPanel::key(Key key) const
{
    return columns_[indexOf(key)].key;
}

QLabel* ButtonsPanel::valueLabel(Key key) const
{
    return columns_[indexOf(key)].value;
}

LED* ButtonsPanel::lamp(Key key) const
{
    return columns_[indexOf(key)].lamp;
}

void ButtonsPanel::rewatch(Connection* connection)
{
    // Drops the previous connection's signals so a deselected connection no longer triggers
    // refresh.
    watches_.reset();
    if (connection) {
        watches_.connect(&connection->state, &StateModel::StateChanged, this, &ButtonsPanel::refresh);
        const UIProperties* uip = &connection->UIP;
        // Any change to a lamp colour or to a key's enabled flag leads to a full refresh.
        for (auto signal : {&UIProperties::TuneColourChanged, &UIProperties::OperateColourChanged,
                            &UIProperties::bInputEnabledChanged, &UIProperties::bAntennaEnabledChanged,
                            &UIProperties::bTuneEnabledChanged, &UIProperties::bOperateEnabledChanged,
                            &UIProperties::bRFPowerEnabledChanged})
            watches_.connect(uip, signal, this, &ButtonsPanel::refresh);
    }
    refresh();
}

void ButtonsPanel::rewatchStatus(ObservableStatusMessage* record)
{
    // A new record object means new texts and new per-field signals.
    statusWatches_.reset();
    if (record) {
        for (auto signal : {&ObservableStatusMessage::TxRxChanged, &ObservableStatusMessage::SignalSourceChanged,
                            &ObservableStatusMessage::AntennaChanged, &ObservableStatusMessage::ATUStatusChanged,
                            &ObservableStatusMessage::OperateChanged, &ObservableStatusMessage::PowerLevelChanged})
            statusWatches_.connect(record, signal, this, &ButtonsPanel::refresh);
    }
    refresh();
}

bool ButtonsPanel::controlsDisabled() const
{
    const Connection* connection = frame_.selectedConnection();
    // With no selection, or any state other than Connected, all five keys are disabled whatever
    // their flags say.
    return !connection || connection->state.State() != enumStateModelStates::Connected;
}

void ButtonsPanel::sendRequest(enumRequestMessageType request)
{
    sendPanelKey(frame_.dataModel(), frame_.selectedConnectionID(), request);
}

void ButtonsPanel::refresh()
{
    const Connection* connection = frame_.selectedConnection();
    // The record is read from the connection's UIP each time. It is null when there is no
    // connection or no status object.
    const ObservableStatusMessage* record = connection ? connection->UIP.StatusMessageObj().get() : nullptr;
    // A static empty string lets the text lambda return a reference even when there is no record.
    static const std::string kNone;
    auto text = [&](const std::string& (ObservableStatusMessage::*field)() const) -> const std::string& {
        return record ? (record->*field)() : kNone;
    };

    // With no connection the badge is absent. With a connection but no record the text is empty,
    // so transmitBadge also returns no badge.
    badge_->setBadge(buttons::transmitBadge(
        connection ? std::optional<std::string>(text(&ObservableStatusMessage::TxRx)) : std::nullopt));

    const QString dash = QStringLiteral("-");
    // Skips setText when the value is unchanged.
    auto setValue = [](QLabel* label, const QString& value) {
        if (label->text() != value)
            label->setText(value);
    };
    setValue(columns_[indexOf(Key::Input)].value,
             connection ? QString::fromStdString(text(&ObservableStatusMessage::SignalSource)) : dash);
    // There is no connection check here. Without one, both texts are empty and antennaValue gives
    // "-". Antenna "2" with "ATU Enabled" shows "2a".
    setValue(columns_[indexOf(Key::Antenna)].value,
             QString::fromStdString(buttons::antennaValue(text(&ObservableStatusMessage::Antenna),
                                                          text(&ObservableStatusMessage::ATUStatus))));
    setValue(columns_[indexOf(Key::RFPower)].value,
             connection ? QString::fromStdString(text(&ObservableStatusMessage::PowerLevel)) : dash);
    columns_[indexOf(Key::Tune)].lamp->setColour(connection ? connection->UIP.TuneColour() : Colour::clear());
    columns_[indexOf(Key::Operate)].lamp->setColour(connection ? connection->UIP.OperateColour() : Colour::clear());

    // The pointers refer to record fields or kNone and stay valid for this call. Tune's entry is
    // null because its spec has no prefix.
    const std::string* varying[kKeyCount] = {
        &text(&ObservableStatusMessage::SignalSource), &text(&ObservableStatusMessage::Antenna), nullptr,
        &text(&ObservableStatusMessage::Operate), &text(&ObservableStatusMessage::PowerLevel)};
    const bool flags[kKeyCount] = {
        connection && connection->UIP.bInputEnabled(), connection && connection->UIP.bAntennaEnabled(),
        connection && connection->UIP.bTuneEnabled(), connection && connection->UIP.bOperateEnabled(),
        connection && connection->UIP.bRFPowerEnabled()};
    const bool disabled = controlsDisabled();
    for (std::size_t i = 0; i < kKeyCount; ++i) {
        const KeySpec& spec = kKeys[i];
        QString hint = QString::fromLatin1(spec.hintLead);
        if (spec.hintPrefix)
            hint = QString::fromLatin1(spec.hintPrefix) + QString::fromStdString(*varying[i]) + hint;
        QPushButton* key = columns_[i].key;
        hint = withShortcut(hint, key->shortcut());
        // The description and the tooltip are written only when the hint has changed, and both are
        // kept equal.
        if (key->accessibleDescription() != hint) {
            key->setAccessibleDescription(hint);
            key->setToolTip(hint);
        }
        // A key is enabled only when the link is Connected and its own UIP flag is set.
        key->setEnabled(!disabled && flags[i]);
    }
}
