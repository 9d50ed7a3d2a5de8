/*
 * Builds the panel's eighteen keys from one table and keeps their enabled state, hints and
 * visibility in step with the frame's selected connection and status record. The constructor
 * creates one button per table entry in its row, adds Ctrl shortcuts where the table names one,
 * and works out the fixed tail of each hint. rewatch and rewatchStatus replace their subscriptions
 * when the selection or the status record changes, and both end in refresh, which rereads
 * everything. Clicks and shortcuts both go through press, which passes the entry's request to
 * sendPanelKey. The table index identifies a key everywhere: buttons_, hintTails_, shortcuts_ and
 * the backlight constants all use it.
 */
#include "ui/panels/KeyRows.h"

#include "link/Connection.h"
#include "support/IPUtils.h"
#include "ui/ShortcutText.h"
#include "ui/panels/PanelFrame.h"
#include "ui/panels/PanelKeys.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeySequence>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <string>

namespace {

using R = enumRequestMessageType;
using Flag = bool (UIProperties::*)() const;
using FlagSignal = void (UIProperties::*)();
using StatusText = const std::string& (ObservableStatusMessage::*)() const;

// One entry of the key table. Its position in kKeys is the index used by buttons_, hintTails_,
// shortcuts_ and press.
struct KeySpec {
    // Must be 1, 2 or 3, because the constructor uses it as rows[row - 1].
    int row;
    const char* face; // null: a backlight key
    // The request that sendPanelKey receives when the key is pressed. Its caseName also becomes
    // the button's object name.
    R request;
    // The button's accessible name.
    const char* label;
    // A fixed hint, or a prefix before the status text and a suffix; the
    // shortcut is named after it. Null: no hint.
    const char* hint;
    // Getter on the status record whose text goes between hint and suffix. It is null for a fixed
    // hint.
    StatusText status;
    const char* suffix;
    // Ctrl and this key; 0: none.
    int shortcut;
    // The enable flag that refresh reads. flagSignal is the flag's change signal, and rewatch
    // connects each distinct signal only once.
    Flag flag;
    FlagSignal flagSignal;
};

// In table order; row 1 has a stretch before CAT, row 2 before "◀ Band",
// row 3 before "◀ L" and before the backlight keys.
const std::array<KeySpec, KeyRows::kKeyCount> kKeys = {{
    {1, "Input", R::Input, "Input", "Current Input is ", &ObservableStatusMessage::SignalSource, ".", Qt::Key_I,
     &UIProperties::bInputEnabled, &UIProperties::bInputEnabledChanged},
    {1, "Antenna", R::Antenna, "Antenna", "Current antenna is ", &ObservableStatusMessage::Antenna, ".", Qt::Key_A,
     &UIProperties::bAntennaEnabled, &UIProperties::bAntennaEnabledChanged},
    {1, "Tune", R::Tune, "Tune", "Select to commence automatic Tuning.", nullptr, nullptr, Qt::Key_T,
     &UIProperties::bTuneEnabled, &UIProperties::bTuneEnabledChanged},
    {1, "Cat", R::CAT, "CAT / Alarm history", "Show CAT / Alarm history.", nullptr, nullptr, Qt::Key_C,
     &UIProperties::bCatEnabled, &UIProperties::bCatEnabledChanged},
    {1, "Display", R::Display, "Display", "Toggle display.", nullptr, nullptr, Qt::Key_D,
     &UIProperties::bDisplayEnabled, &UIProperties::bDisplayEnabledChanged},
    {1, "Set", R::Set, "Set mode", "", nullptr, nullptr, Qt::Key_S, &UIProperties::bSetEnabled,
     &UIProperties::bSetEnabledChanged},
    {2, "Operate", R::Operate, "Operate", "Current mode is ", &ObservableStatusMessage::Operate, ".", Qt::Key_O,
     &UIProperties::bOperateEnabled, &UIProperties::bOperateEnabledChanged},
    {2, "RF Power", R::RFPower, "RF Power selection", "Power level is ", &ObservableStatusMessage::PowerLevel, ".",
     Qt::Key_R, &UIProperties::bRFPowerEnabled, &UIProperties::bRFPowerEnabledChanged},
    {2, "\u25C0 Band", R::BandMinus, "Band selection Down", nullptr, nullptr, nullptr, 0,
     &UIProperties::bBandMinusEnabled, &UIProperties::bBandMinusEnabledChanged},
    {2, "Band \u25B6", R::BandPlus, "Band selection Up", nullptr, nullptr, nullptr, 0, &UIProperties::bBandPlusEnabled,
     &UIProperties::bBandPlusEnabledChanged},
    {3, "\u25C0 L", R::LMinus, "Inductance Down", nullptr, nullptr, nullptr, 0, &UIProperties::bLMinusEnabled,
     &UIProperties::bLMinusEnabledChanged},
    {3, "L \u25B6", R::LPlus, "Inductance Up", nullptr, nullptr, nullptr, 0, &UIProperties::bLPlusEnabled,
     &UIProperties::bLPlusEnabledChanged},
    {3, "\u25C0 C", R::CMinus, "Capacitance Down", nullptr, nullptr, nullptr, 0, &UIProperties::bCMinusEnabled,
     &UIProperties::bCMinusEnabledChanged},
    {3, "C \u25B6", R::CPlus, "Capacitance Up", nullptr, nullptr, nullptr, 0, &UIProperties::bCPlusEnabled,
     &UIProperties::bCPlusEnabledChanged},
    {3, "\u25C0 -", R::LeftArrow, "Down", "", nullptr, nullptr, Qt::Key_Minus, &UIProperties::bMinusEnabled,
     &UIProperties::bMinusEnabledChanged},
    {3, "+ \u25B6", R::RightArrow, "Up", "", nullptr, nullptr, Qt::Key_Plus, &UIProperties::bPlusEnabled,
     &UIProperties::bPlusEnabledChanged},
    {3, nullptr, R::BacklightOn, "Backlight on", "Select to turn backlight on", nullptr, nullptr, 0,
     &UIProperties::bBacklightEnabled, &UIProperties::bBacklightEnabledChanged},
    {3, nullptr, R::BacklightOff, "Backlight off", "Select to turn backlight off", nullptr, nullptr, 0,
     &UIProperties::bBacklightEnabled, &UIProperties::bBacklightEnabledChanged},
}};

// A push button as wide as its face needs: the style's usual minimum width
// would not let 18 keys fit the panel.
class KeyButton final : public QPushButton {
public:
    using QPushButton::QPushButton;
    // The width is the text's advance plus 10 pixels on each side, so a face 40 pixels wide asks
    // for 60. The height stays the style's.
    QSize sizeHint() const override
    {
        QSize hint = QPushButton::sizeHint();
        hint.setWidth(fontMetrics().horizontalAdvance(text()) + 2 * 10);
        return hint;
    }
    // The minimum equals the hint, so a layout cannot squeeze a key below its face.
    QSize minimumSizeHint() const override { return sizeHint(); }
};

// Table indices of the two backlight keys. They must stay equal to the positions of the
// BacklightOn and BacklightOff entries in kKeys, because paintBulbs and refresh reach those
// buttons through them.
constexpr std::size_t kBacklightOn = 16;
constexpr std::size_t kBacklightOff = 17;

// Our own bulb pictures for the two borderless backlight keys: a filled
// bulb, and the same bulb struck through.
QPixmap bulbPixmap(bool struck, const QColor& ink)
{
    // The bulb is drawn in 16-unit logical coordinates on a 32-pixel pixmap at a device pixel
    // ratio of 2, so the icon stays sharp on high-density screens.
    const int size = 16;
    QPixmap pixmap(size * 2, size * 2);
    pixmap.setDevicePixelRatio(2.0);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    // QPainterPath fills with the odd-even rule by default, which would leave the overlap of globe
    // and neck empty. simplified() merges the two shapes into one outline.
    QPainterPath bulb;
    bulb.addEllipse(QRectF(3.5, 1, 9, 9));
    bulb.addRoundedRect(QRectF(5.5, 7.5, 5, 4), 1, 1);
    p.drawPath(bulb.simplified());
    // Two bands for the base under the neck; the lower band is narrower.
    p.drawRoundedRect(QRectF(5.5, 12.2, 5, 1.4), 0.6, 0.6);
    p.drawRoundedRect(QRectF(6.2, 14.2, 3.6, 1.4), 0.6, 0.6);
    if (struck) {
        // Clear mode with the wider 3.2 pen first erases a channel through the bulb. The 1.4 ink
        // line is then drawn inside it, so the strike stays apart from the fill on each side.
        p.setPen(QPen(Qt::transparent, 3.2));
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        p.drawLine(QPointF(2, 1.5), QPointF(14, 15));
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        p.setPen(QPen(ink, 1.4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(2, 1.5), QPointF(14, 15));
    }
    // Painting ends before the pixmap is handed back.
    p.end();
    return pixmap;
}

QIcon bulbIcon(bool struck, const QPalette& palette)
{
    // The normal pixmap uses the active button-text colour. The Disabled pixmap in the disabled
    // colour is used instead of Qt's generated greyed version.
    QIcon icon(bulbPixmap(struck, palette.color(QPalette::Active, QPalette::ButtonText)));
    icon.addPixmap(bulbPixmap(struck, palette.color(QPalette::Disabled, QPalette::ButtonText)), QIcon::Disabled);
    return icon;
}

} // namespace

KeyRows::KeyRows(PanelFrame& frame, QWidget* parent) : QWidget(parent), frame_(frame)
{
    setObjectName(QStringLiteral("keyRows"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The gap above the first row is 2 pixels, and the gap between rows is 5.
    std::array<QHBoxLayout*, 3> rows{};
    for (std::size_t r = 0; r < rows.size(); ++r) {
        column->addSpacing(r == 0 ? 2 : 5);
        rows[r] = new QHBoxLayout();
        column->addLayout(rows[r]);
    }

    for (std::size_t i = 0; i < kKeys.size(); ++i) {
        const KeySpec& spec = kKeys[i];
        QHBoxLayout* row = rows[static_cast<std::size_t>(spec.row - 1)];
        // A stretch is added only before these four keys. Each one opens the gap that takes the
        // row's spare width and splits the row into the groups named above the table.
        if (spec.request == R::CAT || spec.request == R::BandMinus || spec.request == R::LMinus
            || spec.request == R::BacklightOn)
            row->addStretch(1);

        QAbstractButton* button = nullptr;
        // Entries without a face become icon-only auto-raise tool buttons. paintBulbs gives them
        // their bulb icons after the loop.
        if (spec.face) {
            button = new KeyButton(QString::fromUtf8(spec.face), this);
        } else {
            auto* tool = new QToolButton(this);
            tool->setAutoRaise(true);
            tool->setIconSize(QSize(16, 16));
            tool->setContentsMargins(0, 0, 5, 0);
            button = tool;
        }
        button->setObjectName(
            QString::fromLatin1(caseName(spec.request).data(), static_cast<qsizetype>(caseName(spec.request).size())));
        button->setAccessibleName(QString::fromLatin1(spec.label));
        // Tab focus only, so clicking a key does not take keyboard focus.
        button->setFocusPolicy(Qt::TabFocus);
        // The lambda captures the table index rather than the button, so a click takes the same
        // path through press as a shortcut.
        connect(button, &QAbstractButton::clicked, this, [this, i] { press(i); });
        buttons_[i] = button;
        row->addWidget(button, 0, Qt::AlignVCenter);

        if (spec.shortcut) {
            // The first sequence is the one the hint names. "+" is also taken
            // where it needs Shift, as it does on most layouts, and from the
            // unshifted key that carries it there ("="); the keypad's "+"
            // arrives as Ctrl++ already.
            std::vector<QKeySequence> sequences{QKeySequence(Qt::CTRL | Qt::Key(spec.shortcut))};
            if (spec.shortcut == Qt::Key_Plus) {
                sequences.emplace_back(Qt::CTRL | Qt::SHIFT | Qt::Key_Plus);
                sequences.emplace_back(Qt::CTRL | Qt::Key_Equal);
            }
            for (const QKeySequence& sequence : sequences) {
                auto* shortcut = new QShortcut(sequence, this);
                // WindowShortcut lets the sequence fire while any widget of this key row's window
                // has focus.
                shortcut->setContext(Qt::WindowShortcut);
                // A disabled key ignores its shortcut.
                connect(shortcut, &QShortcut::activated, this, [this, i] {
                    // Enabled and visible are checked when the shortcut fires, because refresh
                    // changes them after the shortcut was created.
                    if (buttons_[i]->isEnabled() && buttons_[i]->isVisible())
                        press(i);
                });
                // Each shortcut is paired with its table index. Ten keys get shortcuts and "+"
                // gets three, so the list holds twelve pairs, in insertion order, with the
                // Ctrl+key sequence first.
                shortcuts_.emplace_back(shortcut, i);
            }
        }
    }
    // What follows the status text in each hint (the whole hint for keys
    // without one): fixed for the key's life.
    for (std::size_t i = 0; i < kKeys.size(); ++i) {
        const KeySpec& spec = kKeys[i];
        // A key with a null hint gets no tooltip or description. An empty hint still goes through
        // withShortcut together with its shortcut.
        if (!spec.hint)
            continue;
        const std::vector<QKeySequence> keys = shortcuts(i);
        // For keys with a status getter the tail is the suffix; for the others it is the whole
        // fixed hint. Input's tail, for example, is "." passed with Ctrl+I, and refresh later puts
        // "Current Input is " and the status text in front of it.
        hintTails_[i] = withShortcut(QString::fromUtf8(spec.status ? spec.suffix : spec.hint),
                                     keys.empty() ? QKeySequence() : keys.front());
    }
    // The icons are made before the first refresh; changeEvent makes them again when the palette
    // changes.
    paintBulbs();
    connect(&frame_, &PanelFrame::selectedConnectionChanged, this, &KeyRows::rewatch);
    connect(&frame_, &PanelFrame::statusRecordChanged, this, &KeyRows::rewatchStatus);
    // These first calls cover the current selection and status record. Each one ends in refresh,
    // so the keys are fully set up when the constructor returns.
    rewatch(frame_.selectedConnection());
    rewatchStatus(frame_.statusRecord());
}

void KeyRows::paintBulbs()
{
    // In the palette's text colour, so the bulbs show on light and dark
    // windows alike.
    buttons_[kBacklightOn]->setIcon(bulbIcon(false, palette()));
    buttons_[kBacklightOff]->setIcon(bulbIcon(true, palette()));
}

void KeyRows::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // A palette change, such as a switch between light and dark, would otherwise leave the bulbs
    // in the old text colour.
    if (event->type() == QEvent::PaletteChange)
        paintBulbs();
}

std::vector<QKeySequence> KeyRows::shortcuts(std::size_t index) const
{
    std::vector<QKeySequence> out;
    // Linear scan over the twelve shortcut pairs, keeping their order.
    for (const auto& [shortcut, key] : shortcuts_)
        if (key == index)
            out.push_back(shortcut->key());
    return out;
}

QAbstractButton* KeyRows::key(enumRequestMessageType request) const
{
    // Returns the first key in table order whose request matches; every request appears only once
    // in kKeys.
    for (std::size_t i = 0; i < kKeys.size(); ++i)
        if (kKeys[i].request == request)
            return buttons_[i];
    return nullptr;
}

void KeyRows::rewatch(Connection* connection)
{
    watches_.reset();
    if (connection) {
        watches_.connect(&connection->state, &StateModel::StateChanged, this, &KeyRows::refresh);
        watches_.connect(connection, &Connection::interfaceProtocolChanged, this, &KeyRows::refresh);
        // The two backlight keys share one flag signal. Tracking the signals already connected
        // keeps it from being connected twice, so one change triggers only one refresh.
        std::vector<FlagSignal> seen;
        for (const KeySpec& spec : kKeys) {
            if (std::find(seen.begin(), seen.end(), spec.flagSignal) != seen.end())
                continue;
            seen.push_back(spec.flagSignal);
            watches_.connect(&connection->UIP, spec.flagSignal, this, &KeyRows::refresh);
        }
    }
    refresh();
}

void KeyRows::rewatchStatus(ObservableStatusMessage* record)
{
    statusWatches_.reset();
    if (record) {
        // These are the change signals of the four status texts the hints use: Input, Antenna,
        // Operate and RF Power.
        for (auto signal : {&ObservableStatusMessage::SignalSourceChanged, &ObservableStatusMessage::AntennaChanged,
                            &ObservableStatusMessage::OperateChanged, &ObservableStatusMessage::PowerLevelChanged})
            statusWatches_.connect(record, signal, this, &KeyRows::refresh);
    }
    refresh();
}

bool KeyRows::controlsDisabled() const
{
    const Connection* c = frame_.selectedConnection();
    // Any state other than Connected disables the keys, and so does having no selection.
    return !c || c->state.State() != enumStateModelStates::Connected;
}

bool KeyRows::backlightOffered() const
{
    const Connection* c = frame_.selectedConnection();
    // With no selection the backlight keys stay offered; a connection hides them only when its
    // protocol is a Rev 2.0 one.
    return !c || !IsRev20Protocol(rawValue(c->interfaceProtocol()));
}

void KeyRows::refresh()
{
    const Connection* c = frame_.selectedConnection();
    const bool disabled = controlsDisabled();
    // The status record comes from the connection's panel state. Without a connection it is null,
    // and the status hints then carry empty status text.
    const ObservableStatusMessage* status = c ? c->UIP.StatusMessageObj().get() : nullptr;
    const bool backlight = backlightOffered();
    for (std::size_t i = 0; i < kKeys.size(); ++i) {
        const KeySpec& spec = kKeys[i];
        QAbstractButton* button = buttons_[i];
        // When c is null, disabled is true and the && stops before the flag is read through c.
        button->setEnabled(!disabled && (c->UIP.*spec.flag)());
        if (spec.hint) {
            QString hint = hintTails_[i];
            if (spec.status) {
                // The hint is built from prefix, status text and tail, for example "Current
                // antenna is " plus the antenna text plus the "." tail.
                const QString value = status ? QString::fromStdString((status->*spec.status)()) : QString();
                hint = QString::fromUtf8(spec.hint) + value + hint;
            }
            if (button->accessibleDescription() != hint) {
                button->setAccessibleDescription(hint);
                button->setToolTip(hint);
            }
        }
        // Visibility is set on every refresh, so an interfaceProtocolChanged on the same
        // connection can show or hide the backlight keys.
        if (i == kBacklightOn || i == kBacklightOff)
            button->setVisible(backlight);
    }
}

void KeyRows::press(std::size_t index)
{
    // Passes the table entry's request, the frame's data model and the selected connection's ID to
    // the shared panel-key sender.
    sendPanelKey(frame_.dataModel(), frame_.selectedConnectionID(), kKeys[index].request);
}
