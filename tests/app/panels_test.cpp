// The LCD and buttons, LCD-only and LED-only panels, opened through the
// window router: what the LCD area shows, the colour schemes, the indicator
// hints, the keys' enable rules, and the exact frames key presses put on the
// wire of a simulated amplifier.

#include "router_test_support.h"

#include "codec/type2_status_records.h"
#include "link/Connection.h"
#include "peers/ampsim/AmpSim.h"
#include "ui/panels/IndicatorRow.h"
#include "ui/panels/KeyRows.h"
#include "ui/panels/LCDButtonsView.h"
#include "ui/panels/LCDDisplay.h"
#include "ui/panels/LCDView.h"
#include "ui/panels/LEDView.h"
#include "ui/panels/PanelFrame.h"
#include "ui/widgets/BevelBox.h"
#include "ui/widgets/Colours.h"
#include "ui/widgets/StateLamp.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QLabel>
#include <QPaintEvent>
#include <QScreen>

using namespace windowtest;
using qvstore::Uuid;
using S = enumStateModelStates;
using R = enumRequestMessageType;

namespace {

// Counts the paints a widget gets, and keeps the parts they repainted.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* w) { w->installEventFilter(this); }
    int paints = 0;
    QRegion painted;

protected:
    // Returns false, so the widget still receives and handles every paint. Each paint's region is
    // added to the union in painted.
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint) {
            ++paints;
            painted += static_cast<QPaintEvent*>(e)->region();
        }
        return false;
    }
};

class PanelsTest : public WindowFixture {
protected:
    // A stored connection row (inserted and saved).
    std::shared_ptr<DBModelConnection> storedRow(const std::string& name, const std::string& protocol = "",
                                                 const std::string& device = "/dev/null-quorvane-test")
    {
        // An amplifier model is attached only when a protocol is given, so rows used for display
        // rules carry none. The save is checked with EXPECT because the function returns a value.
        auto row = DBModelConnection::make();
        row->setName(name);
        row->setEnabled(true);
        row->setCommsInterface(1);
        row->setInterface(device);
        if (!protocol.empty())
            row->setAmplifier(
                DBModelAmplifier::make(name, "", 500, 1000, 1500, 60, 60, protocol, false, true, false, false));
        context().insert(row);
        EXPECT_TRUE(context().save().ok());
        return row;
    }

    // A started connection without a link: the registry entry of a row in a
    // given state, for the display rules.
    Connection* fakeStarted(const std::shared_ptr<DBModelConnection>& row, S state)
    {
        // Registers the row's ID in the data model, attaches the stored row and forces the state
        // directly, so display rules can be driven with no link at all. The raw pointer returned
        // relies on the data model keeping the entry; the case loop below removes it after each
        // case.
        dataModel_->AppendConnection(row->ConnectionID());
        auto live = dataModel_->connectionFor(row->ConnectionID());
        live->setDbConnection(row);
        live->state.setState(state);
        return live.get();
    }

    // Returns null when no window matches the scene and value, or when its central widget is not a
    // View. Callers assert on the result.
    template <class View>
    View* open(const char* scene, const App2View& value)
    {
        router_->open(scene, value);
        QMainWindow* window = router_->findWindow(scene, value);
        return window ? qobject_cast<View*>(window->centralWidget()) : nullptr;
    }

    // A key combination delivered to the active window, as the window
    // system does, so the shortcut map decides what runs.
    static void press(QWidget* content, int key, Qt::KeyboardModifiers modifiers)
    {
        // Activation is awaited before the events are sent, because shortcuts are matched against
        // the active window. sendEvent delivers both events synchronously, so the shortcut has run
        // by the time press returns.
        QWidget* window = content->window();
        window->activateWindow();
        QApplication::setActiveWindow(window);
        ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == window; }));
        QKeyEvent down(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(window, &down);
        QKeyEvent up(QEvent::KeyRelease, key, modifiers);
        QApplication::sendEvent(window, &up);
    }

    // The Type 1 key frames (id, not a poll) the simulator has received.
    static std::vector<QByteArray> keyFrames(const ampsim::AmpSim& sim)
    {
        // Filtering keeps the order in which requests() lists the frames, and the arrow check
        // later compares that order as a sequence.
        std::vector<QByteArray> out;
        for (const auto& r : sim.requests())
            if (r.code != 0x90 && r.code != 0x80) // status and display polls
                out.push_back(r.frame);
        return out;
    }
};

TEST_F(PanelsTest, LcdAreaShowsPictureTextOrNothingAsTheInputsSay)
{
    // what names both the case and its stored row. select opens the window for the row rather than
    // unnamed. rowKept false deletes the stored row before the window opens. lines are the rows
    // the area is expected to keep.
    struct Case {
        const char* what;
        bool select;
        S state;
        QString text;
        bool rowKept;
        LCDDisplay::Showing showing;
        QStringList lines;
    };
    using Sh = LCDDisplay::Showing;
    // Some worked cases: "ONE\n\nTWO\n  \n" gives ONE, TWO and a row of two spaces, because the
    // empty piece between the two line feeds is dropped while the blank-looking row is kept. A
    // lone line feed still counts as text with no lines. A Disconnected link keeps its last text,
    // but InterfaceClosed falls back to the picture.
    const std::vector<Case> cases = {
        {"no selection", false, S::Connected, "TEXT\n", true, Sh::Picture, {}},
        {"closed with old text", true, S::InterfaceClosed, "OLD\n", true, Sh::Picture, {}},
        {"disconnected keeps its text", true, S::Disconnected, "LAST\n", true, Sh::Text, {"LAST"}},
        {"open without text yet", true, S::InterfaceOpen, "", true, Sh::Picture, {}},
        {"row deleted", true, S::Connected, "TEXT\n", false, Sh::Nothing, {}},
        {"a lone line feed", true, S::Connected, "\n", true, Sh::Text, {}},
        {"blank pieces dropped, blank rows kept",
         true,
         S::Connected,
         "ONE\n\nTWO\n  \n",
         true,
         Sh::Text,
         {"ONE", "TWO", "  "}},
        {"U+0085 is a glyph, not a break",
         true,
         S::Connected,
         QStringLiteral("A\u0085B\n"),
         true,
         Sh::Text,
         {QStringLiteral("A\u0085B")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh row named after it, so no state carries over from the previous
        // case.
        auto row = storedRow(c.what);
        Connection* live = fakeStarted(row, c.state);
        // The text is set before the window opens, so the area has to read the current content
        // when it is created, not only react to changes.
        live->UIP.setLCDContent(c.text);
        // The live entry stays registered while its stored row is gone. The expected result is
        // Nothing, with the area hidden.
        if (!c.rowKept) {
            context().remove(row);
            ASSERT_TRUE(context().save().ok());
        }
        const App2View value(c.select, row->ConnectionID());
        auto* view = open<LCDView>("LCDPanel", c.select ? value : App2View::unnamed());
        ASSERT_NE(view, nullptr);
        // Cleared explicitly, so the case does not depend on what an unnamed window selects when
        // it opens.
        if (!c.select)
            view->frame().setSelectedConnectionID(std::nullopt);
        LCDDisplay& lcd = view->lcd();
        EXPECT_EQ(lcd.showing(), c.showing);
        EXPECT_EQ(lcd.lines(), c.lines);
        EXPECT_EQ(lcd.isVisible(), c.showing != Sh::Nothing);
        // The windows are closed and events settled before the live entry is removed, so no open
        // view is still following it.
        router_->closeAll();
        settle();
        dataModel_->RemoveConnection(row->ConnectionID(), false, true);
    }
}

TEST_F(PanelsTest, LcdAreaFollowsTheLinkAndRepaintsOnlyOnChange)
{
    auto row = storedRow("Linear");
    Connection* live = fakeStarted(row, S::Connected);
    auto* view = open<LCDButtonsView>("LCDButtons", App2View(true, row->ConnectionID()));
    ASSERT_NE(view, nullptr);
    LCDDisplay& lcd = view->lcd();
    // Connected but with no text yet, the area shows the picture.
    EXPECT_EQ(lcd.showing(), LCDDisplay::Showing::Picture);

    const QString eight = QStringLiteral("1\n2\n3\n4\n5\n6\n7\n8\n");
    live->UIP.setLCDContent(eight);
    ASSERT_EQ(lcd.showing(), LCDDisplay::Showing::Text);
    EXPECT_EQ(lcd.lines().size(), 8);
    // The panel never falls below 450 x 154 in this window; at that size
    // the rows are 15.8235 pixels with 12.32 above and 13.5 at the sides.
    const QRectF panel = lcd.contentRect();
    EXPECT_GE(panel.width(), 450.0 - 1e-9);
    EXPECT_GE(panel.height(), 154.0 - 1e-9);
    EXPECT_NEAR(LCDDisplay::fontPixelSize(154, 8), 15.8235, 1e-4);
    EXPECT_NEAR(LCDDisplay::topMargin(154), 12.32, 1e-9);
    EXPECT_NEAR(LCDDisplay::sideMargin(450), 13.5, 1e-9);
    // Eight rows share 0.822 of the height: 154 × 0.822 = 126.588, and 126.588 / 8 = 15.8235. With
    // zero rows the whole 126.588 is returned. The margins above match 0.08 × 154 and 0.03 × 450.
    EXPECT_NEAR(LCDDisplay::fontPixelSize(154, 0), 154 * 0.822, 1e-9);

    // The paints from opening are let through for 50 ms and then zeroed. The identical eight-line
    // text must then cause no paint at all, while a changed text must cause one.
    PaintCounter counter(&lcd);
    waitUntil([] { return false; }, std::chrono::milliseconds(50));
    counter.paints = 0;
    live->UIP.setLCDContent(eight);
    waitUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(counter.paints, 0);
    live->UIP.setLCDContent(QStringLiteral("CHANGED\n"));
    EXPECT_TRUE(waitUntil([&] { return counter.paints > 0; }));

    // Back to the picture as soon as the link closes, whatever the text.
    live->state.setState(S::InterfaceClosed);
    EXPECT_EQ(lcd.showing(), LCDDisplay::Showing::Picture);
}

// A new display usually changes a row or two: only those rows are drawn
// again, and the window then shows what drawing the whole area shows.
TEST_F(PanelsTest, LcdRepaintsOnlyTheRowsThatChanged)
{
    auto row = storedRow("Linear");
    Connection* live = fakeStarted(row, S::Connected);
    auto* view = open<LCDButtonsView>("LCDButtons", App2View(true, row->ConnectionID()));
    ASSERT_NE(view, nullptr);
    LCDDisplay& lcd = view->lcd();
    QStringList rows;
    // Eight rows that differ in their wattage and SWR digit, so every row is distinct. They are
    // joined without a trailing line feed.
    for (int i = 0; i < 8; ++i)
        rows << QStringLiteral(" OUT %1W  SWR 1.%2  TEMP 41C  PA 48.5V").arg(1200 + i).arg(i);
    live->UIP.setLCDContent(rows.join(QChar(u'\n')));
    PaintCounter counter(&lcd);
    // The first full paint is awaited and the remaining events flushed before the counters are
    // zeroed, so that painted holds only the repaint for the single changed row.
    ASSERT_TRUE(waitUntil([&] { return counter.paints > 0; }));
    QApplication::processEvents();

    counter.paints = 0;
    counter.painted = QRegion();
    rows[2] = QStringLiteral(" OUT 1302W  SWR 1.9  TEMP 44C  PA 47.9V");
    live->UIP.setLCDContent(rows.join(QChar(u'\n')));
    ASSERT_TRUE(waitUntil([&] { return counter.paints > 0; }));
    QApplication::processEvents();
    const QRectF panel = lcd.contentRect();
    const QRect painted = counter.painted.boundingRect();
    // One changed row out of eight must repaint less than a sixth of the panel height, which a
    // full repaint would exceed. Its top must lie below the top margin, so it cannot be row 0.
    EXPECT_LT(painted.height(), panel.height() / 6);
    EXPECT_GT(painted.top(), panel.top() + LCDDisplay::topMargin(panel.height()));

    // The same area made afresh draws the new text from nothing.
    QWidget host;
    // A second frame and display for the same connection, in a host that is never shown. grab()
    // renders it off screen at the live area's size.
    auto* frame = new PanelFrame(&host, *dataModel_, context(), App2View(true, row->ConnectionID()), {});
    auto* fresh = new LCDDisplay(*frame, context(), LCDDisplay::lcdAndButtonsSizes(), &host);
    frame->setSelectedConnectionID(row->ConnectionID());
    fresh->resize(lcd.size());
    ASSERT_EQ(fresh->lines(), lcd.lines());
    QWidget* window = view->window();
    const QImage onScreen = window->screen()->grabWindow(window->winId()).toImage();
    const QRect area(lcd.mapTo(window, QPoint(0, 0)), lcd.size());
    // Both images are converted to RGB32, so a difference in pixel format between the screen grab
    // and the widget grab cannot fail the comparison.
    EXPECT_EQ(onScreen.copy(area).convertToFormat(QImage::Format_RGB32),
              fresh->grab().toImage().convertToFormat(QImage::Format_RGB32));
}

TEST_F(PanelsTest, ColourSchemesAndPicturesFollowThePalette)
{
    struct Case {
        const char* stored;
        bool dark;
        QColor text;
        QColor background;
    };
    // "cool blue" in lowercase still gives the first SPE background, so the stored name is matched
    // regardless of case. Under the dark palette, both White black and Warm white become green on
    // black.
    const QColor green = toQColor(Colour::green());
    const std::vector<Case> cases = {
        {"Cool blue", false, Qt::black, LCDDisplay::speBackground1()},
        {"Warm white", false, Qt::black, LCDDisplay::speBackground2()},
        {"Green black", false, green, Qt::black},
        {"White black", false, Qt::white, Qt::black},
        {"cool blue", false, Qt::black, LCDDisplay::speBackground1()},
        {"White black", true, green, Qt::black},
        {"Warm white", true, green, Qt::black},
    };
    auto row = storedRow("Linear");
    Connection* live = fakeStarted(row, S::Connected);
    live->UIP.setLCDContent(QStringLiteral("TEXT\n"));
    auto* view = open<LCDView>("LCDPanel", App2View(true, row->ConnectionID()));
    ASSERT_NE(view, nullptr);
    LCDDisplay& lcd = view->lcd();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stored) + (c.dark ? " dark" : " light"));
        // The row object is changed without saving. The area sees the change through the same
        // object, which the live entry holds.
        row->setLCDPanelColour(c.stored);
        view->window()->setPalette(c.dark ? darkPalette() : QPalette());
        ASSERT_EQ(lcd.showing(), LCDDisplay::Showing::Text);
        EXPECT_EQ(lcd.dark(), c.dark);
        EXPECT_EQ(lcd.textColour(), c.text);
        EXPECT_EQ(lcd.background(), c.background);
    }

    // The picture swaps with the palette and nothing else changes.
    live->UIP.setLCDContent(QString());
    ASSERT_EQ(lcd.showing(), LCDDisplay::Showing::Picture);
    view->window()->setPalette(QPalette());
    EXPECT_EQ(lcd.pictureName(), QStringLiteral("PowerOff-Light"));
    // The counter is created after the light palette is applied, so only the paints caused by the
    // swap to dark are counted.
    PaintCounter counter(&lcd);
    view->window()->setPalette(darkPalette());
    EXPECT_EQ(lcd.pictureName(), QStringLiteral("PowerOff-Dark"));
    EXPECT_EQ(lcd.showing(), LCDDisplay::Showing::Picture);
    EXPECT_TRUE(waitUntil([&] { return counter.paints > 0; }));
}

TEST_F(PanelsTest, LcdRowsFillTheWidthBetweenEqualSideMargins)
{
    // Eight rows of 40 whole inked cells (inverse blanks), white on black.
    auto row = storedRow("Linear");
    row->setLCDPanelColour("White black");
    Connection* live = fakeStarted(row, S::Connected);
    QString text;
    for (int r = 0; r < 8; ++r)
        text += QString(40, QChar(0xE0C2)) + QLatin1Char('\n');
    live->UIP.setLCDContent(text);

    struct Case {
        const char* scene;
        QSize window;
    };
    // The default LCDButtons size, the default LCDPanel size, and an LCDPanel enlarged to 900 x
    // 600. This checks the margins at more than one panel width. A default QSize is invalid, so
    // the first two cases are not resized.
    for (const Case& c : {Case{"LCDButtons", {}}, Case{"LCDPanel", {}}, Case{"LCDPanel", {900, 600}}}) {
        SCOPED_TRACE(std::string(c.scene) + " " + std::to_string(c.window.width()));
        router_->open(c.scene, App2View(true, row->ConnectionID()));
        QMainWindow* window = router_->findWindow(c.scene, App2View(true, row->ConnectionID()));
        ASSERT_NE(window, nullptr);
        if (c.window.isValid())
            window->resize(c.window);
        settle();
        auto* lcd = window->findChild<LCDDisplay*>();
        ASSERT_NE(lcd, nullptr);
        ASSERT_EQ(lcd->showing(), LCDDisplay::Showing::Text);
        const QImage image = lcd->grab().toImage();
        const QRectF panel = lcd->contentRect();
        // Along the middle of the first row, where the ink starts and ends.
        const int y = static_cast<int>(panel.top() + LCDDisplay::topMargin(panel.height())
                                       + LCDDisplay::fontPixelSize(panel.height(), 8) * 0.5);
        int first = -1;
        int last = -1;
        // Inside the 2-pixel border, whose anti-aliased edge is light.
        for (int x = static_cast<int>(panel.left()) + 2; x < static_cast<int>(panel.right()) - 2; ++x) {
            // On white-on-black, any pixel brighter than mid grey counts as ink.
            if (qGray(image.pixel(x, y)) > 128) {
                if (first < 0)
                    first = x;
                last = x;
            }
        }
        ASSERT_GE(first, 0);
        const double margin = LCDDisplay::sideMargin(panel.width());
        // The ink must start one side margin in from the left edge and end one margin in from the
        // right, within 1.5 px. last + 1 is the first pixel past the ink. At a width of 450 that
        // margin is 13.5.
        EXPECT_NEAR(first - panel.left(), margin, 1.5) << "panel " << panel.width();
        EXPECT_NEAR(panel.right() - (last + 1), margin, 1.5) << "panel " << panel.width();
        router_->closeAll();
        settle();
    }
}

TEST_F(PanelsTest, IndicatorsNameTheirColoursAndTheInterface)
{
    auto row = storedRow("Linear");
    // An LED window opened unnamed while the stored row has no live entry. All six lamps are
    // expected to be Clear and the interface caption Unknown.
    auto* led = open<LEDView>("LEDPanel", App2View::unnamed());
    ASSERT_NE(led, nullptr);
    const IndicatorRow& indicators = led->indicators();
    const QStringList prefixes = {
        "Interface status indicator is: ", "Operate mode indicator is: ", "Tune mode indicator is: ",
        "Transmit indicator is: ",         "Alarm indicator is: ",        "Set mode indicator is: "};
    // Index i follows the same order as prefixes, from Interface through Set mode.
    for (int i = 0; i < IndicatorRow::Count; ++i) {
        const auto& ind = indicators.indicator(IndicatorRow::Index(i));
        EXPECT_EQ(ind.lamp->accessibleDescription(), prefixes[i] + "Clear");
        EXPECT_EQ(ind.lamp->colour(), Colour::clear());
    }
    EXPECT_EQ(indicators.indicator(IndicatorRow::Interface).caption->text(), QStringLiteral("Unknown"));
    EXPECT_EQ(indicators.indicator(IndicatorRow::Transmit).caption->text(), QStringLiteral("TX"));
    EXPECT_EQ(led->frame().lamp()->colour(), Colour::white());
    // The captions keep off the box's border on both sides.
    const QRect captions = indicators.geometry();
    // At least 4 px between the captions and the box edge on each side.
    EXPECT_GE(captions.left(), 4);
    EXPECT_LE(captions.right(), led->box().width() - 1 - 4);

    // The Disconnected entry is selected after the window opened, so the lamps have to follow a
    // selection change. Orange reads as "Custom Color" in the description, while green reads as
    // "Green".
    Connection* live = fakeStarted(row, S::Disconnected);
    led->frame().setSelectedConnectionID(row->ConnectionID());
    const auto& link = indicators.indicator(IndicatorRow::Interface);
    EXPECT_EQ(link.lamp->colour(), Colour::orange());
    EXPECT_EQ(link.lamp->accessibleDescription(), QStringLiteral("Interface status indicator is: Custom Color"));
    EXPECT_EQ(link.caption->text(), QStringLiteral("Serial"));
    live->state.setState(S::Connected);
    EXPECT_EQ(link.lamp->accessibleDescription(), QStringLiteral("Interface status indicator is: Green"));
    // Changing the interface type on the live entry updates the caption without reselecting.
    live->setInterfaceType(enumInterfaceType::Network);
    EXPECT_EQ(link.caption->text(), QStringLiteral("Network"));
    live->UIP.setTxRxColour(Colour::red());
    EXPECT_EQ(indicators.indicator(IndicatorRow::Transmit).lamp->accessibleDescription(),
              QStringLiteral("Transmit indicator is: Red"));
    // A closed link: the link circle is clear, the others keep their colours.
    live->state.setState(S::InterfaceClosed);
    EXPECT_EQ(link.lamp->colour(), Colour::clear());
    EXPECT_EQ(indicators.indicator(IndicatorRow::Transmit).lamp->colour(), Colour::red());
}

TEST_F(PanelsTest, KeysAreDisabledUnlessConnectedAndBacklightFollowsTheProtocol)
{
    auto row = storedRow("Rev 2", "SPE Expert 1K-FA (Rev 2.0)");
    auto* view = open<LCDButtonsView>("LCDButtons", App2View::unnamed());
    ASSERT_NE(view, nullptr);
    KeyRows& keys = view->keys();
    // With nothing selected, every key is disabled but the backlight key is still visible.
    EXPECT_TRUE(keys.controlsDisabled());
    for (QAbstractButton* key : keys.keys())
        EXPECT_FALSE(key->isEnabled()) << key->accessibleName().toStdString();
    EXPECT_TRUE(keys.key(R::BacklightOn)->isVisibleTo(view));
    // No status has arrived, so the power level slot is empty and the text reads "is ." with
    // nothing in between.
    EXPECT_EQ(keys.key(R::RFPower)->accessibleDescription(),
              QStringLiteral("Power level is . Keyboard shortcut Ctrl+R."));
    EXPECT_EQ(keys.key(R::CAT)->text(), QStringLiteral("Cat"));
    EXPECT_EQ(keys.key(R::CAT)->accessibleName(), QStringLiteral("CAT / Alarm history"));
    EXPECT_EQ(keys.key(R::BandMinus)->text(), QStringLiteral("\u25C0 Band"));
    EXPECT_EQ(keys.key(R::RightArrow)->text(), QStringLiteral("+ \u25B6"));

    // A closed Rev 2.0 connection: no backlight keys, everything disabled.
    Connection* live = fakeStarted(row, S::InterfaceClosed);
    // The protocol is set on the live entry before selection, so the backlight keys are hidden as
    // soon as the entry is selected.
    live->setInterfaceProtocol(enumInterfaceProtocols::Expert1kfaRev20);
    view->frame().setSelectedConnectionID(row->ConnectionID());
    EXPECT_FALSE(keys.key(R::BacklightOn)->isVisibleTo(view));
    EXPECT_FALSE(keys.key(R::BacklightOff)->isVisibleTo(view));
    for (QAbstractButton* key : keys.keys())
        EXPECT_FALSE(key->isEnabled());

    // Connected: each key by its own flag; the status texts reach the hints.
    live->state.setState(S::Connected);
    live->UIP.setTuneEnabled(true);
    // Tune and Antenna each follow only their own flag, so one can be enabled while the other is
    // disabled.
    live->UIP.setAntennaEnabled(false);
    EXPECT_TRUE(keys.key(R::Tune)->isEnabled());
    EXPECT_FALSE(keys.key(R::Antenna)->isEnabled());
    // A change to the current status object reaches the Antenna key's description directly.
    live->UIP.StatusMessageObj()->setAntenna("2b");
    EXPECT_EQ(keys.key(R::Antenna)->accessibleDescription(),
              QStringLiteral("Current antenna is 2b. Keyboard shortcut Ctrl+A."));
    // Replacing the status object rebinds the Input hint. The new object's value shows, and later
    // changes to that object still show.
    auto replaced = std::make_shared<ObservableStatusMessage>();
    replaced->setSignalSource("2");
    live->UIP.setStatusMessageObj(replaced);
    EXPECT_EQ(keys.key(R::Input)->accessibleDescription(),
              QStringLiteral("Current Input is 2. Keyboard shortcut Ctrl+I."));
    replaced->setSignalSource("1");
    EXPECT_EQ(keys.key(R::Input)->accessibleDescription(),
              QStringLiteral("Current Input is 1. Keyboard shortcut Ctrl+I."));
}

TEST_F(PanelsTest, Type1KeysPutTheirFramesOnTheWire)
{
    ampsim::AmpSim sim(ampsim::Family::Type1);
    const std::string device = sim.startPty();
    ASSERT_FALSE(device.empty());
    auto row = storedRow("Linear", "SPE Expert Default", device);
    ASSERT_TRUE(connectionManager_->Start(row, *router_));
    auto* view = open<LCDButtonsView>("LCDButtons", App2View(true, row->ConnectionID()));
    ASSERT_NE(view, nullptr);
    Connection* live = view->frame().selectedConnection();
    ASSERT_NE(live, nullptr);
    KeyRows& keys = view->keys();
    // Up to 10 s for the link to come up and enable Tune before any key is pressed.
    ASSERT_TRUE(waitUntil([&] { return !keys.controlsDisabled() && keys.key(R::Tune)->isEnabled(); },
                          std::chrono::seconds(10)));

    // Waits until at least n key frames have arrived, then requires exactly n, so an extra frame
    // fails the check instead of being ignored.
    auto waitKeys = [&](std::size_t n) {
        return waitUntil([&] { return keyFrames(sim).size() >= n; }) && keyFrames(sim).size() == n;
    };
    const QByteArray tune = QByteArray::fromHex("555555010909");
    const QByteArray cat = QByteArray::fromHex("5555550"
                                               "10E0E");
    const QByteArray left = QByteArray::fromHex("5555550"
                                                "10F0F");
    const QByteArray right = QByteArray::fromHex("555555011010");

    // The record is cleared before each group, so each check sees only that group's frames.
    sim.clearRecord();
    press(view, Qt::Key_T, Qt::ControlModifier);
    ASSERT_TRUE(waitKeys(1));
    EXPECT_EQ(keyFrames(sim)[0], tune);

    sim.clearRecord();
    // The counter is zeroed before the clicks and checked afterwards. Three CAT clicks must send
    // three identical frames and leave the counter at 0.
    live->CatKeyCounter.value = 0;
    for (int i = 0; i < 3; ++i)
        keys.key(R::CAT)->click();
    ASSERT_TRUE(waitKeys(3));
    for (const QByteArray& frame : keyFrames(sim))
        EXPECT_EQ(frame, cat);
    EXPECT_EQ(live->CatKeyCounter.value, 0);

    // The arrows work in Set mode (its flag active, the byte active-low).
    sim.setType1DisplayFrame(ampsim::AmpSim::type1DisplayFrame(0xDF));
    ASSERT_TRUE(waitUntil([&] { return keys.key(R::LeftArrow)->isEnabled() && keys.key(R::RightArrow)->isEnabled(); }));
    sim.clearRecord();
    // Ctrl+Minus steps left. Ctrl+Plus, Ctrl+Shift+Plus, Ctrl+Equal and keypad Ctrl+Plus must each
    // step right, so plus works typed with or without Shift and from the keypad.
    press(view, Qt::Key_Minus, Qt::ControlModifier);
    press(view, Qt::Key_Plus, Qt::ControlModifier);
    press(view, Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier);
    press(view, Qt::Key_Equal, Qt::ControlModifier);
    press(view, Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier);
    ASSERT_TRUE(waitKeys(5));
    EXPECT_EQ(keyFrames(sim), (std::vector<QByteArray>{left, right, right, right, right}));
    EXPECT_EQ(live->CatKeyCounter.value, 0);

    // Disabled keys send nothing, by click or by shortcut. The state is set
    // here and the presses follow before any reply can restore it.
    sim.clearRecord();
    live->state.setState(S::Disconnected);
    ASSERT_FALSE(keys.key(R::Tune)->isEnabled());
    keys.key(R::Tune)->click();
    press(view, Qt::Key_T, Qt::ControlModifier);
    press(view, Qt::Key_C, Qt::ControlModifier);
    // A fixed 400 ms pause, then the record must still hold no key frame.
    waitUntil([] { return false; }, std::chrono::milliseconds(400));
    EXPECT_TRUE(keyFrames(sim).empty());
    EXPECT_EQ(live->CatKeyCounter.value, 0);
    ASSERT_TRUE(connectionManager_->Stop(row, *router_));
}

TEST_F(PanelsTest, Type2CatPressesStepThroughItsScreens)
{
    ampsim::AmpSim sim(ampsim::Family::Type2);
    const auto payload = type2test::record({{1, 0x80},
                                            {2, 3},
                                            {3, 0x03},
                                            {4, 0x0D},
                                            {5, 0x02},
                                            {6, 0x01},
                                            {7, 0x01},
                                            {8, 0x00},
                                            {9, 0x12},
                                            {10, 0x34},
                                            {11, 0x56},
                                            {12, 0x42},
                                            {14, 0x31},
                                            {18, 0x10},
                                            {21, 25}});
    // The status payload is set before the simulator starts, so it is in place from the first
    // exchange.
    sim.setType2StatusPayload(
        QByteArray(reinterpret_cast<const char*>(payload.data()), static_cast<qsizetype>(payload.size())));
    const std::string device = sim.startPty();
    ASSERT_FALSE(device.empty());
    auto row = storedRow("Rev 2", "SPE Expert 1K-FA (Rev 2.0)", device);
    ASSERT_TRUE(connectionManager_->Start(row, *router_));
    auto* view = open<LCDButtonsView>("LCDButtons", App2View(true, row->ConnectionID()));
    ASSERT_NE(view, nullptr);
    KeyRows& keys = view->keys();
    const LCDDisplay& lcd = view->lcd();
    // The lines are joined with line feeds, so a phrase is found on any row of the area.
    auto shows = [&](const char* text) {
        return waitUntil([&] { return lcd.lines().join('\n').contains(QString::fromUtf8(text)); },
                         std::chrono::seconds(10));
    };
    ASSERT_TRUE(shows("Solid State"));
    // The Type 2 connection shows no backlight key once its text is up.
    EXPECT_FALSE(keys.key(R::BacklightOn)->isVisibleTo(view));
    ASSERT_TRUE(waitUntil([&] { return keys.key(R::CAT)->isEnabled(); }));

    // Three CAT clicks cycle through the "CAT :" screen and the "SYSTEM INFO" screen, then back to
    // the "Solid State" screen.
    keys.key(R::CAT)->click();
    EXPECT_TRUE(shows("CAT :"));
    keys.key(R::CAT)->click();
    EXPECT_TRUE(shows("SYSTEM INFO"));
    keys.key(R::CAT)->click();
    EXPECT_TRUE(shows("Solid State"));
    ASSERT_TRUE(connectionManager_->Stop(row, *router_));
}

TEST_F(PanelsTest, LcdAndButtonsWindowKeepsItsMinimumSize)
{
    auto* view = open<LCDButtonsView>("LCDButtons", App2View::unnamed());
    ASSERT_NE(view, nullptr);
    QWidget* window = view->window();
    // The view opens at 482 x 375, and a smaller window size must not shrink it below that.
    EXPECT_EQ(view->size(), QSize(482, 375));
    window->resize(300, 200);
    QCoreApplication::processEvents();
    EXPECT_GE(view->width(), 482);
    EXPECT_GE(view->height(), 375);
    // The bevelled box holds the keys only.
    EXPECT_EQ(view->keys().parentWidget(), &view->keyBox());
    EXPECT_NE(view->lcd().parentWidget(), &view->keyBox());
    // With nothing selected, this window's frame lamp is Clear.
    EXPECT_EQ(view->frame().lamp()->colour(), Colour::clear());
}

TEST_F(PanelsTest, EnlargedLcdAndButtonsWindowGrowsItsLcdWithTheKeysRightBelow)
{
    auto row = storedRow("Linear");
    Connection* live = fakeStarted(row, S::Connected);
    auto* view = open<LCDButtonsView>("LCDButtons", App2View(true, row->ConnectionID()));
    ASSERT_NE(view, nullptr);
    QWidget* window = view->window();
    const QSize opened = window->size();
    // Checked once with the picture showing and once with text, since the two can lay out
    // differently.
    for (bool text : {false, true}) {
        SCOPED_TRACE(text ? "text" : "picture");
        live->UIP.setLCDContent(text ? QStringLiteral("LINE\n") : QString());
        // Doubled from the opened size, then restored after each pass.
        window->resize(opened * 2);
        settle();
        LCDDisplay& lcd = view->lcd();
        ASSERT_EQ(lcd.showing(), text ? LCDDisplay::Showing::Text : LCDDisplay::Showing::Picture);
        const QRect panel = lcd.contentRect().toAlignedRect().translated(lcd.pos());
        // The panel takes the column's whole width ...
        EXPECT_GE(panel.width(), view->width() - 2 * 12) << panel.width() << " of " << view->width();
        // ... and the indicators above it and the keys below it stay close.
        const QRect keys = view->keyBox().geometry();
        EXPECT_LE(keys.top() - panel.bottom(), 12) << "keys at " << keys.top() << ", panel ends at " << panel.bottom();
        const QRect indicators = view->indicators().geometry();
        EXPECT_LE(panel.top() - indicators.bottom(), 12);
        window->resize(opened);
        settle();
    }
}

} // namespace
