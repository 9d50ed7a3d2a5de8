// The shared panel frame: the automatic choice, the picker's entries, the
// clearing rule and the lamp, on a real registry and, end to end, on
// connections started against the amplifier simulator.

#include "panel_test_support.h"

#include "link/Connection.h"
#include "peers/ampsim/AmpSim.h"
#include "ui/FloatControl.h"
#include "ui/panels/PanelFrame.h"
#include "ui/widgets/StateLamp.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QShowEvent>
#include <QVBoxLayout>

// Marks an event as coming from the window system (QEvent befriends this
// name for test tools).
class QSpontaneKeyEvent {
public:
    // Lets a show event sent by hand look like a restore from minimised, which the frame must not
    // take as a new showing.
    static void setSpontaneous(QEvent* event) { event->setSpontaneous(); }
};

using namespace paneltest;

namespace {

using qvstore::Uuid;
using Entries = std::vector<std::pair<QString, std::optional<Uuid>>>;

// A panel as the windows build it: the frame on top of the content.
struct Panel {
    // Owns the panel's top widget; the layout and frame are its children and are destroyed with
    // it.
    std::unique_ptr<QWidget> widget = std::make_unique<QWidget>();
    // Not owned; set in the constructor and valid while widget lives.
    PanelFrame* frame = nullptr;

    Panel(DMRoot& model, qvstore::StoreContext& context, App2View value, PanelFrame::Options options = {})
    {
        auto* layout = new QVBoxLayout(widget.get());
        // The frame gets the value the window was opened for; it makes its automatic choice when
        // the widget is shown, as the tests below check.
        frame = new PanelFrame(widget.get(), model, context, value, options);
        layout->addWidget(frame);
    }
};

// Adds helpers that put started connections straight into a registry, bypassing the connection
// manager, and a saved serial row for the end-to-end test.
class PanelFrameTest : public PanelWorld {
protected:
    // A started connection in a given link state, named by its stored row.
    Uuid started(const std::string& name, enumStateModelStates state) { return started(*dataModel_, name, state); }

    // Static so a case can fill its own DMRoot instead of the fixture's.
    static Uuid started(DMRoot& model, const std::string& name, enumStateModelStates state)
    {
        const Uuid id = Uuid::random();
        startedWith(model, id, name, state);
        return id;
    }

    static void startedWith(DMRoot& model, const Uuid& id, const std::string& name, enumStateModelStates state)
    {
        // The identifier is registered first so connectionFor finds a live object. That object
        // gets an unsaved row only so the picker has a name to show.
        model.AppendConnection(id);
        auto live = model.connectionFor(id);
        auto row = DBModelConnection::make();
        row->setName(name);
        live->setDbConnection(row);
        live->state.setState(state);
    }

    // The row is inserted and saved so the connection manager can start it; a failed save is
    // reported but the row is still returned.
    std::shared_ptr<DBModelConnection> serialRow(const std::string& name, const std::string& device)
    {
        auto r = DBModelConnection::make();
        r->setName(name);
        r->setEnabled(true);
        r->setCommsInterface(1);
        r->setInterface(device);
        context().insert(r);
        EXPECT_TRUE(context().save().ok());
        return r;
    }
};

TEST_F(PanelFrameTest, ChoosesOnShowAsTheRulesSay)
{
    using S = enumStateModelStates;
    // One case of the automatic choice: the started connections, the connection the panel was
    // opened for, and the expected pick.
    struct Case {
        const char* what;
        // Started connections: name and link state; a null name is an
        // entry without a live object.
        std::vector<std::pair<const char*, S>> running;
        // Index of the connection the window was opened for (-1: none).
        int openedFor;
        // Index expected selected (-1: none).
        int expected;
    };
    // Read from the cases: a value naming an active entry wins even if its link is closed.
    // Otherwise a single running entry is picked, and two running, none, or only closed ones pick
    // nothing. An entry without a live object counts as running, and a value naming an unlisted
    // identifier falls back to these rules.
    const std::vector<Case> cases = {
        {"nothing started", {}, -1, -1},
        {"opened for a started but closed connection", {{"A", S::InterfaceClosed}, {"B", S::Connected}}, 0, 0},
        {"two running, no value", {{"A", S::Connected}, {"B", S::Disconnected}}, -1, -1},
        {"one running", {{"A", S::InterfaceOpen}}, -1, 0},
        {"one running, one closed", {{"A", S::InterfaceClosed}, {"B", S::Connected}}, -1, 1},
        {"only closed", {{"A", S::InterfaceClosed}}, -1, -1},
        {"entry without a live object counts", {{nullptr, S::InterfaceClosed}, {"B", S::InterfaceClosed}}, -1, 0},
        {"opened for one not started: the only running one", {{"B", S::Connected}}, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh registry per case, so no case sees another's connections.
        DMRoot model(*logger_);
        std::vector<Uuid> ids;
        std::vector<activeConnection> entries;
        for (const auto& [name, state] : c.running) {
            if (name) {
                ids.push_back(started(model, name, state));
            } else {
                // An identifier listed as active with no live object behind it.
                ids.push_back(Uuid::random());
            }
            entries.push_back(activeConnection{ids.back()});
        }
        model.setActiveConnections(entries);
        // An index past the list, like 5 in the last case, makes the value name a random
        // identifier that no entry has.
        const App2View value = c.openedFor < 0           ? App2View::unnamed()
            : c.openedFor < static_cast<int>(ids.size()) ? App2View(true, ids[c.openedFor])
                                                         : App2View(true, Uuid::random());
        Panel panel(model, context(), value);
        // The automatic choice happens on this show.
        panel.widget->show();
        const std::optional<Uuid> expected =
            c.expected < 0 ? std::nullopt : std::optional<Uuid>(ids[static_cast<std::size_t>(c.expected)]);
        EXPECT_EQ(panel.frame->selectedConnectionID(), expected);
    }
}

TEST_F(PanelFrameTest, PickerListsLiveStartedEntriesAndRebuildsOnlyOnChange)
{
    const Uuid a = started("Alpha", enumStateModelStates::Connected);
    const Uuid missing = Uuid::random();
    // One started connection, an identifier with no live object and a repeat of the first; the
    // picker drops the missing one but keeps both copies.
    dataModel_->setActiveConnections({{a}, {missing}, {a}});
    Panel panel(*dataModel_, context(), App2View::unnamed());
    QComboBox* picker = panel.frame->picker();
    EXPECT_EQ(picker->accessibleDescription(), QStringLiteral("Select an active Connection"));
    // The duplicated entry gives two equal options and is counted twice, so
    // a valueless window selects nothing.
    EXPECT_EQ(panel.frame->pickerEntries(), (Entries{{"None", std::nullopt}, {"Alpha", a}, {"Alpha", a}}));
    ASSERT_EQ(picker->count(), 3);
    EXPECT_EQ(picker->itemText(1), QStringLiteral("Alpha"));
    panel.widget->show();
    EXPECT_EQ(panel.frame->selectedConnectionID(), std::nullopt);
    // Index 0 is the None entry.
    EXPECT_EQ(picker->currentIndex(), 0);

    int inserted = 0;
    // Rows inserted into the picker's model mark a rebuild.
    QObject::connect(picker->model(), &QAbstractItemModel::rowsInserted, [&] { ++inserted; });
    // Registry traffic that leaves identifiers and names alone rebuilds
    // nothing: a change call that changed nothing, a live object that was
    // never started.
    emit dataModel_->activeConnectionsChanged();
    auto list = dataModel_->connections();
    list.push_back(std::make_shared<Connection>(Uuid::random(), enumInterfaceProtocols::ExpertDefault,
                                                enumInterfaceType::Serial, *logger_));
    dataModel_->setConnections(list);
    EXPECT_EQ(inserted, 0);
    // A rename is.
    dataModel_->connectionFor(a)->dbConnection()->setName("Alpha 2");
    EXPECT_GT(inserted, 0);
    EXPECT_EQ(picker->itemText(1), QStringLiteral("Alpha 2"));

    // Choosing an entry selects its connection.
    picker->setCurrentIndex(1);
    // setCurrentIndex alone does not emit activated, the signal for a user's choice, so the test
    // emits it as a click would.
    emit picker->activated(1);
    EXPECT_EQ(panel.frame->selectedConnectionID(), a);
}

TEST_F(PanelFrameTest, ReportsConnectionStatusAndFlagsOfTheSelection)
{
    const Uuid a = started("Alpha", enumStateModelStates::Connected);
    // With the second option false, the show below chooses nothing and no float control exists, as
    // the next checks confirm.
    Panel panel(*dataModel_, context(), App2View::unnamed(), {PanelFrame::IdleLamp::Clear, false});
    std::vector<Connection*> connections;
    std::vector<ObservableStatusMessage*> records;
    std::vector<HWStatusFlags*> flags;
    QObject::connect(panel.frame, &PanelFrame::selectedConnectionChanged,
                     [&](Connection* c) { connections.push_back(c); });
    QObject::connect(panel.frame, &PanelFrame::statusRecordChanged, [&](auto* r) { records.push_back(r); });
    QObject::connect(panel.frame, &PanelFrame::flagsObjectChanged, [&](auto* f) { flags.push_back(f); });
    // Whoever hears of a new selection finds its live connection already.
    std::vector<Connection*> liveOnSelection;
    QObject::connect(panel.frame, &PanelFrame::selectionChanged,
                     [&] { liveOnSelection.push_back(panel.frame->selectedConnection()); });

    // Without the whole frame a show chooses nothing.
    panel.widget->show();
    EXPECT_EQ(panel.frame->selectedConnectionID(), std::nullopt);
    EXPECT_EQ(panel.frame->floatControl(), nullptr);
    EXPECT_TRUE(connections.empty());

    Connection* live = dataModel_->connectionFor(a).get();
    // Selecting emits each object signal once, carrying the live connection's own status record
    // and flags, and the Connected link lights the lamp green.
    panel.frame->setSelectedConnectionID(a);
    EXPECT_EQ(connections, std::vector<Connection*>{live});
    EXPECT_EQ(liveOnSelection, std::vector<Connection*>{live});
    EXPECT_EQ(records, std::vector<ObservableStatusMessage*>{live->UIP.StatusMessageObj().get()});
    EXPECT_EQ(flags, std::vector<HWStatusFlags*>{live->UIP.flags().get()});
    EXPECT_EQ(panel.frame->lamp()->colour(), Colour::green());

    auto record = std::make_shared<ObservableStatusMessage>();
    // Replacing the record on the live connection is passed on as statusRecordChanged without a
    // new selectedConnectionChanged.
    live->UIP.setStatusMessageObj(record);
    EXPECT_EQ(records.back(), record.get());
    EXPECT_EQ(connections.size(), 1u);

    // A selection whose live object appears later is reported then.
    const Uuid later = Uuid::random();
    // later is listed as active but has no live object yet, so the picker shows no row (index -1),
    // the lamp is clear and the reported connection is null.
    dataModel_->setActiveConnections({{a}, {later}});
    panel.frame->setSelectedConnectionID(later);
    EXPECT_EQ(connections.back(), nullptr);
    EXPECT_EQ(panel.frame->picker()->currentIndex(), -1);
    EXPECT_EQ(panel.frame->lamp()->colour(), Colour::clear());
    // Creating the live object afterwards reports it at once; InterfaceOpen shows gray, not green.
    startedWith(*dataModel_, later, "Later", enumStateModelStates::InterfaceOpen);
    EXPECT_EQ(connections.back(), dataModel_->connectionFor(later).get());
    EXPECT_EQ(panel.frame->lamp()->colour(), Colour::gray());
}

TEST_F(PanelFrameTest, FollowsStartAndStopOfTheSelectedConnection)
{
    ampsim::AmpSim sim(ampsim::Family::Type1);
    // The simulator opens a pseudo-terminal and returns its device path; an empty path means it
    // failed.
    const std::string device = sim.startPty();
    ASSERT_FALSE(device.empty());
    auto settings = DBModelApp::make();
    // The stored app setting with float window on is what the lcd panel's float control reports in
    // the check below.
    settings->setFloatWindow(true);
    context().insert(settings);
    auto amp = serialRow("Linear", device);

    // The window actions open no windows here, so only the two panels below follow the connection.
    ASSERT_TRUE(connectionManager_->Start(amp, windowActions()));
    const Uuid id = amp->ConnectionID();
    // lcd is opened for the started connection; led has no value but finds the only running
    // connection. Both select it on show.
    Panel lcd(*dataModel_, context(), App2View(true, id), {PanelFrame::IdleLamp::Clear, true});
    Panel led(*dataModel_, context(), App2View::unnamed(), {PanelFrame::IdleLamp::White, true});
    lcd.widget->show();
    led.widget->show();
    EXPECT_TRUE(lcd.frame->floatControl()->floatWindow());
    for (Panel* p : {&lcd, &led}) {
        EXPECT_EQ(p->frame->selectedConnectionID(), id);
        EXPECT_EQ(p->frame->pickerEntries(), (Entries{{"None", std::nullopt}, {"Linear", id}}));
        // The link reaches Connected over time, so the test waits for the lamp to turn green.
        ASSERT_TRUE(waitUntil([&] { return p->frame->lamp()->colour() == Colour::green(); }));
    }

    // The operator's choice in one panel leaves the other alone.
    led.frame->setSelectedConnectionID(std::nullopt);
    EXPECT_EQ(lcd.frame->selectedConnectionID(), id);
    EXPECT_EQ(led.frame->lamp()->colour(), Colour::white());
    led.frame->setSelectedConnectionID(id);

    // Restoring a minimised window is no new showing.
    lcd.frame->setSelectedConnectionID(std::nullopt);
    QShowEvent restored;
    QSpontaneKeyEvent::setSpontaneous(&restored);
    // Sent straight to the widget as a spontaneous show, as after a restore; the frame keeps the
    // operator's None.
    static_cast<QObject*>(lcd.widget.get())->event(&restored);
    EXPECT_EQ(lcd.frame->selectedConnectionID(), std::nullopt);
    lcd.widget->hide();
    // A real hide and show is a new showing, so the rules choose the connection again.
    lcd.widget->show();
    EXPECT_EQ(lcd.frame->selectedConnectionID(), id);

    ASSERT_TRUE(connectionManager_->Stop(amp, windowActions()));
    // Stopping empties the active list over time; once it is empty, each panel drops its selection
    // and lists only None.
    ASSERT_TRUE(waitUntil([&] { return dataModel_->activeConnections().empty(); }));
    for (Panel* p : {&lcd, &led}) {
        EXPECT_EQ(p->frame->selectedConnectionID(), std::nullopt);
        EXPECT_EQ(p->frame->picker()->currentText(), QStringLiteral("None"));
        EXPECT_EQ(p->frame->pickerEntries(), (Entries{{"None", std::nullopt}}));
    }
    // With nothing selected, each lamp shows the idle colour from its panel's options: clear for
    // lcd, white for led.
    EXPECT_EQ(lcd.frame->lamp()->colour(), Colour::clear());
    EXPECT_EQ(led.frame->lamp()->colour(), Colour::white());

    // A restart is not re-selected.
    ASSERT_TRUE(connectionManager_->Start(amp, windowActions()));
    // The restarted entry is listed again, but neither panel selects it by itself.
    EXPECT_EQ(lcd.frame->pickerEntries().size(), 2u);
    EXPECT_EQ(lcd.frame->selectedConnectionID(), std::nullopt);
    EXPECT_EQ(led.frame->selectedConnectionID(), std::nullopt);
    ASSERT_TRUE(connectionManager_->Stop(amp, windowActions()));
}

} // namespace
