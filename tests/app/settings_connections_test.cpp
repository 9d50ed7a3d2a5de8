// The connections window and its editor on a real store file, with the
// logger at DEBUG; the lock test runs a real link against the simulator.

#include "operator_test_support.h"
#include "router_test_support.h"

#include "common/CommaDecimalLocale.h"
#include "peers/ampsim/AmpSim.h"
#include "ui/settings/ConnectionInterfacing.h"
#include "ui/settings/ConnectionSections.h"
#include "ui/settings/ConnectionView.h"
#include "ui/settings/ConnectionsView.h"
#include "ui/widgets/LCDColourPicker.h"
#include "ui/widgets/RadioButtonField.h"
#include "ui/widgets/Stepper.h"
#include "ui/widgets/Switch.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QAccessible>
#include <QAccessibleInterface>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <set>

using namespace windowtest;

namespace {

// Protocol names given to amplifier models; kRev20 and its variant are the ones that drive the
// 9600 bit-rate rule and hide report boxes, and kType1 is the default model protocol.
constexpr const char* kRev20 = "SPE Expert 1K-FA (Rev 2.0)";
constexpr const char* kRev20v1 = "SPE Expert 1K-FA (Rev 2.0) Variant 1";
constexpr const char* kType1 = "SPE Expert Default";

// The connections window on the fixture's store file, with the serial device list taken from
// devices_ each time the editor asks.
class ConnectionsWindowTest : public WindowFixture {
protected:
    WindowServices services() override
    {
        WindowServices s = WindowFixture::services();
        s.serialDevices = [this] { return devices_; };
        return s;
    }

    std::filesystem::path storeFile() const
    {
        // The same file WindowFixture::SetUp opened, so sql below reads the store the window
        // writes.
        return std::filesystem::path(dir_.path().toStdString()) / "Quorvane" / "default.store";
    }

    // A query on a second handle: what really is on disk.
    std::string sql(const std::string& query)
    {
        SQLite::Database db(storeFile().string(), SQLite::OPEN_READONLY);
        SQLite::Statement st(db, query);
        if (!st.executeStep())
            return "<none>";
        return st.getColumn(0).getText();
    }

    // Inserts four window types and keeps them in types_ in insertion order: types_[0] is LEDPanel
    // and types_[2] is LCDPanel.
    void windowTypes()
    {
        // Added out of name order: the editor lists them by humanName.
        for (const auto& [machine, human] :
             std::vector<std::pair<std::string, std::string>>{{"LEDPanel", "4. LED panel only"},
                                                              {"LCDButtons", "1. LCD panel and all buttons"},
                                                              {"LCDPanel", "2. LCD panel only"},
                                                              {"Buttons", "3. Frequently used buttons only"}}) {
            auto t = DBModelWindowType::make(machine, human);
            context().insert(t);
            types_.push_back(t);
        }
        ASSERT_TRUE(context().save());
    }

    std::shared_ptr<DBModelAmplifier> amplifier(const std::string& name, const std::string& protocol = kType1)
    {
        // Every model shares the same figures; only the name and the protocol change.
        auto a = DBModelAmplifier::make(name, "", 500, 1000, 1500, 60, 60, protocol, false, true, false, false);
        context().insert(a);
        EXPECT_TRUE(context().save());
        return a;
    }

    // A stored connection with its announcement row.
    std::shared_ptr<DBModelConnection> connection(const std::string& name,
                                                  const std::shared_ptr<DBModelAmplifier>& amp = nullptr)
    {
        // Each connection gets the same interface path, which no test device list contains, and an
        // announcement linked in both directions.
        auto c = DBModelConnection::make();
        c->setName(name);
        c->setInterface("/dev/ttyTEST0");
        auto a = DBModelAnnounce::make();
        c->setAnnounce(a);
        a->setConnection(c);
        if (amp)
            c->setAmplifier(amp);
        // Only the announcement is inserted; the connection reaches the store through its link, as
        // the later queries on DBModelConnection show.
        context().insert(a);
        EXPECT_TRUE(context().save());
        return c;
    }

    ConnectionsView* openWindow()
    {
        router_->open("Connections");
        const auto windows = router_->windows("Connections");
        // nullptr when no window opened or its central widget is not a ConnectionsView.
        return windows.empty() ? nullptr : qobject_cast<ConnectionsView*>(windows.front()->centralWidget());
    }

    ConnectionView* select(ConnectionsView* view, const std::shared_ptr<DBModelConnection>& row)
    {
        // Selecting a row builds that row's editor in the view; the result can be null if none was
        // made.
        view->frame().select(row);
        return view->editor();
    }

    // Returns, in log order, the text after the marker of each log line that contains it.
    std::vector<std::string> linesOf(const std::string& classAndFunction)
    {
        std::vector<std::string> out;
        for (const auto& line : logLines()) {
            const auto at = line.find(classAndFunction);
            if (at != std::string::npos)
                out.push_back(line.substr(at + classAndFunction.size()));
        }
        return out;
    }

    std::vector<std::string> devices_;
    std::vector<std::shared_ptr<DBModelWindowType>> types_;
};

// --- the window

TEST_F(ConnectionsWindowTest, AddMakesOneFullyLinkedConnectionWithTheLogLinesInOrder)
{
    windowTypes();
    amplifier("B");
    auto a = amplifier("A");
    amplifier("C");
    // Devices in an unsorted order: the new connection is expected to take the first one listed,
    // /dev/ttyUSB3.
    devices_ = {"/dev/ttyUSB3", "/dev/ttyUSB0"};
    ConnectionsView* view = openWindow();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(router_->windows("Connections").front()->windowTitle(), "Connection");
    EXPECT_EQ(view->frame().headingLabel()->text(), "Connections");
    ASSERT_NE(view->frame().promptLabel(), nullptr);
    EXPECT_EQ(view->frame().promptLabel()->text(), "Select a Connection from the List on the left");
    EXPECT_TRUE(view->frame().addAction()->isVisible());
    EXPECT_FALSE(view->frame().deleteAction()->isVisible());

    // Models were added as B, A, C; the new connection is expected to get A, so it picks the first
    // by name rather than by insertion.
    view->frame().addAction()->trigger();

    EXPECT_EQ(sql("SELECT count(*) FROM DBModelConnection"), "1");
    EXPECT_EQ(sql("SELECT name FROM DBModelConnection"), "New Connection");
    EXPECT_EQ(sql("SELECT a.name FROM DBModelConnection c JOIN DBModelAmplifier a ON c.Amplifier = a.id"), "A");
    EXPECT_EQ(sql("SELECT interface FROM DBModelConnection"), "/dev/ttyUSB3");
    EXPECT_EQ(sql("SELECT count(*) FROM DBModelAnnounce WHERE Connection IS NOT NULL"), "1");
    // One default-window row per window type, with only LCDButtons switched on.
    EXPECT_EQ(sql("SELECT count(*) FROM DBModelDefaultWindow"), "4");
    EXPECT_EQ(sql("SELECT group_concat(t.machineName) FROM DBModelDefaultWindow w JOIN DBModelWindowType t "
                  "ON w.WindowType = t.id WHERE w.selected = 1"),
              "LCDButtons");
    // Listed, not selected.
    ASSERT_EQ(view->frame().rows().size(), 1u);
    // The added row joins the list but the selection stays empty.
    EXPECT_EQ(view->frame().selected(), nullptr);

    const auto row = std::static_pointer_cast<DBModelConnection>(view->frame().rows().front());
    const std::string id = row->ConnectionID().toString();
    const std::vector<std::string> expected{
        "Creating data to represent new Connection: " + id,
        R"(The following list of interfaces are known to the system: ["/dev/ttyUSB3", "/dev/ttyUSB0"])",
        "Inserting new Annouce row: " + row->Announce()->AnnounceID().toString(),
        "Inserting new DefaultWindows",
        "Commiting new data to database for Connection: " + id,
        "Database commit successful for Connection: " + id,
    };
    // The marker includes the level and source, so only ConnectionsView DEBUG lines count, and the
    // six must come exactly in this order.
    EXPECT_EQ(linesOf(" DEBUG Main ConnectionsView body: "), expected);
    // The amplifier's own list of connections gains the new row.
    EXPECT_EQ(a->Connections().size(), 1u);
}

TEST_F(ConnectionsWindowTest, AddWithoutDevicesStoresNoInterfacesFound)
{
    ConnectionsView* view = openWindow();
    view->addConnection();
    view->addConnection();
    // With no devices the interface is the text 'No interfaces found', and with no models the
    // amplifier stays null; both adds log the empty device list.
    EXPECT_EQ(sql("SELECT count(*) FROM DBModelConnection WHERE interface = 'No interfaces found' AND Amplifier "
                  "IS NULL"),
              "2");
    EXPECT_EQ(sql("SELECT count(*) FROM DBModelAnnounce"), "2");
    EXPECT_EQ(logCount("The following list of interfaces are known to the system: []"), 2u);
}

TEST_F(ConnectionsWindowTest, DeleteCascadesKeepsTheAmplifierAndShowsThePromptAgain)
{
    windowTypes();
    auto amp = amplifier("A");
    ConnectionsView* view = openWindow();
    view->addConnection();
    auto row = std::static_pointer_cast<DBModelConnection>(view->frame().rows().front());
    // A group membership row is added, so the delete must remove it too while leaving the group.
    auto group = DBModelGroup::make("G", false);
    context().insert(group);
    context().insert(DBModelGroupConnection::make(group, row));
    ASSERT_TRUE(context().save());
    ASSERT_NE(select(view, row), nullptr);
    EXPECT_TRUE(view->frame().deleteAction()->isVisible());
    EXPECT_TRUE(view->frame().deleteAction()->isEnabled());

    view->frame().deleteAction()->trigger();

    // The connection's announcement, default windows and group memberships all go with it.
    for (const char* table : {"DBModelConnection", "DBModelAnnounce", "DBModelDefaultWindow", "DBModelGroupConnection"})
        EXPECT_EQ(sql(std::string("SELECT count(*) FROM ") + table), "0") << table;
    EXPECT_EQ(sql("SELECT count(*) FROM DBModelAmplifier"), "1");
    EXPECT_EQ(sql("SELECT count(*) FROM DBModelGroup"), "1");
    EXPECT_EQ(view->frame().selected(), nullptr);
    ASSERT_NE(view->frame().promptLabel(), nullptr);
    EXPECT_FALSE(view->frame().deleteAction()->isVisible());
    const std::string id = row->ConnectionID().toString();
    const auto lines = linesOf(" DEBUG Main ConnectionsView body: ");
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "Attempting delete of Connection: " + id);
    // The last log line ends in a space, and the comparison expects it exactly.
    EXPECT_EQ(lines.back(), "Deletion of Connection successfull: " + id + " ");
}

// Every control a user can operate, without the stepper's own arrows.
std::vector<QWidget*> operableControls(ConnectionView* editor)
{
    // Collects buttons, combo boxes, line edits, sliders and steppers among all the editor's
    // descendants.
    std::vector<QWidget*> out;
    for (QWidget* w : editor->findChildren<QWidget*>()) {
        bool inStepper = false;
        // Walks the ancestors up to the editor; any Stepper among them marks the widget as one of
        // its arrows, which is skipped, while the Stepper itself is kept.
        for (QWidget* up = w->parentWidget(); up && up != editor; up = up->parentWidget())
            inStepper = inStepper || qobject_cast<Stepper*>(up);
        if (inStepper)
            continue;
        if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QLineEdit*>(w)
            || qobject_cast<QSlider*>(w) || qobject_cast<Stepper*>(w))
            out.push_back(w);
    }
    return out;
}

TEST_F(ConnectionsWindowTest, ARunningLinkLocksExactlyTheLinkSettingsAndDeleteUntilItStops)
{
    windowTypes();
    amplifier("Expert 1.5K-FA");
    ampsim::AmpSim sim(ampsim::Family::Type1);
    const std::string device = sim.startPty();
    // startPty returns the pseudo-terminal path the simulator answers on; empty means it did not
    // start.
    ASSERT_FALSE(device.empty());
    devices_ = {device};
    ConnectionsView* view = openWindow();
    view->addConnection();
    auto row = std::static_pointer_cast<DBModelConnection>(view->frame().rows().front());
    // Turned on before the editor is built, though the gateway controls are made either way.
    row->setModBusEnabled(true); // the gateway controls exist either way
    ConnectionView* editor = select(view, row);
    ASSERT_NE(editor, nullptr);
    const InterfacingSection* interfacing = editor->interfacing();
    const EndpointRow* adapter = interfacing->network()->adapter();
    const EndpointRow* gateway = interfacing->network()->modbus()->gateway();
    // The exact controls and order the editor reports as locked while the link runs.
    const std::vector<QWidget*> lockTable{editor->identity()->enableSwitch(),
                                          editor->amplifierPicker(),
                                          interfacing->serialButton(),
                                          interfacing->networkButton(),
                                          interfacing->serial()->interfacePicker(),
                                          interfacing->serial()->bitRatePicker(),
                                          adapter->addressField(),
                                          adapter->portStepper(),
                                          gateway->addressField(),
                                          gateway->portStepper()};
    EXPECT_EQ(editor->lockedControls(), lockTable);
    const std::set<QWidget*> locked(lockTable.begin(), lockTable.end());
    // Every operable control is enabled unless the lock is on and the control is in the table; the
    // warning shows and Delete is disabled exactly while locked.
    auto expectLock = [&](bool on) {
        for (QWidget* w : operableControls(editor))
            EXPECT_EQ(w->isEnabled(), !(on && locked.count(w)))
                << w->metaObject()->className() << " " << w->accessibleName().toStdString();
        EXPECT_EQ(editor->lockWarning()->isHidden(), !on);
        EXPECT_EQ(view->frame().deleteAction()->isEnabled(), !on);
    };
    expectLock(false);
    EXPECT_EQ(editor->lockWarning()->text(), "Some settings may not be changed whilst connected");
    EXPECT_EQ(editor->lockWarning()->palette().color(QPalette::WindowText), QColor(Qt::red));

    ASSERT_TRUE(connectionManager_->Start(row, *router_));
    ASSERT_TRUE(waitUntil([&] { return dataModel_->stateOf(row->ConnectionID()) == enumStateModelStates::Connected; },
                          std::chrono::seconds(10)));
    EXPECT_EQ(view->editor(), editor); // the lock never rebuilds the editor
    expectLock(true);
    // The name stays editable while connected and the list follows it.
    QLineEdit* name = editor->identity()->nameField();
    name->setText(QStringLiteral("Renamed"));
    // setText alone does not emit textEdited, which fires only on user edits, so the signal is
    // emitted by hand as typing would.
    emit name->textEdited(QStringLiteral("Renamed"));
    EXPECT_EQ(row->name(), "Renamed");

    ASSERT_TRUE(connectionManager_->Stop(row, *router_));
    ASSERT_TRUE(
        waitUntil([&] { return dataModel_->stateOf(row->ConnectionID()) == enumStateModelStates::InterfaceClosed; }));
    // Stopping keeps the same editor and selection, and the lock comes off.
    EXPECT_EQ(view->editor(), editor);
    EXPECT_EQ(view->frame().selected(), row);
    expectLock(false);

    // Deleting the stopped connection leaves its live object registered with
    // a safe handle on the deleted row; the registry and windows go on.
    view->frame().deleteAction()->trigger();
    EXPECT_EQ(sql("SELECT count(*) FROM DBModelConnection"), "0");
    const auto live = dataModel_->connectionFor(row->ConnectionID());
    ASSERT_NE(live, nullptr);
    EXPECT_TRUE(row->isDeleted());
    EXPECT_EQ(dataModel_->stateOf(row->ConnectionID()), enumStateModelStates::InterfaceClosed);
    router_->open("Main");
    view->addConnection();
    settle();
    // One row: the newly added connection, since the deleted one left the list.
    EXPECT_EQ(view->frame().rows().size(), 1u);
    EXPECT_FALSE(router_->windows("Main").empty());
}

// --- the editor's loading step

TEST_F(ConnectionsWindowTest, LoadDataRepairsRowsKeepsAVanishedDeviceAndChecksBothEndpoints)
{
    windowTypes();
    auto a = amplifier("A");
    // A connection with no model, a device no longer present, an IPv6 gateway address and only two
    // of the four default-window rows (LEDPanel and LCDPanel).
    auto row = connection("Half", nullptr);
    row->setInterface("/dev/ttyGONE");
    row->setModBusTcpEndpoint("::1");
    for (std::size_t i : {0u, 2u}) {
        auto w = DBModelDefaultWindow::make(row, types_[i]);
        context().insert(w);
    }
    // Another connection's missing rows are not this one's business.
    connection("Other", a);
    ASSERT_TRUE(context().save());
    devices_ = {"/dev/ttyA", "/dev/ttyB"};

    ConnectionsView* view = openWindow();
    ConnectionView* editor = select(view, row);
    ASSERT_NE(editor, nullptr);

    // Loading assigns the only model to a row that has none.
    EXPECT_EQ(row->Amplifier(), a);
    // Loading fills the missing rows, and the added ones are not switched on; the two made above
    // were not either.
    EXPECT_EQ(sql("SELECT count(*) FROM DBModelDefaultWindow w JOIN DBModelConnection c ON w.Connection = c.id "
                  "WHERE c.name = 'Half'"),
              "4");
    EXPECT_EQ(sql("SELECT count(*) FROM DBModelDefaultWindow WHERE selected = 1"), "0");
    // Only the selected connection is loaded, so Other keeps no default-window rows at all.
    EXPECT_EQ(sql("SELECT count(*) FROM DBModelDefaultWindow w JOIN DBModelConnection c ON w.Connection = c.id "
                  "WHERE c.name = 'Other'"),
              "0");
    // The vanished device is appended after the present ones, stays selected, and the row keeps
    // it.
    EXPECT_EQ(editor->interfaces(), (std::vector<std::string>{"/dev/ttyA", "/dev/ttyB", "/dev/ttyGONE"}));
    EXPECT_EQ(editor->interfacing()->serial()->interfacePicker()->currentText(), "/dev/ttyGONE");
    EXPECT_EQ(row->interface(), "/dev/ttyGONE");

    // The repair pair appears twice, yet Half ends with exactly four rows.
    const std::vector<std::string> expected{
        "INFO Main ConnectionView LoadData(): Found connection with missing defaultWindow rows.  Attempting to add",
        "INFO Main ConnectionView LoadData(): Missing defaultWindow rows added to connection",
        "INFO Main ConnectionView LoadData(): Found connection with missing defaultWindow rows.  Attempting to add",
        "INFO Main ConnectionView LoadData(): Missing defaultWindow rows added to connection",
        R"(DEBUG Main ConnectionView LoadData(): The following list of interfaces are known to the system: ["/dev/ttyA", "/dev/ttyB"])",
        "INFO Main ConnectionView LoadData(): Existing selected interface is not known to this system.  Perhaps its "
        "been removed.",
        "INFO Main ConnectionView LoadData(): Adding existing interface to list of valid interfaces: /dev/ttyGONE",
    };
    std::vector<std::string> got;
    for (const auto& line : logLines()) {
        const auto at = line.find(" ConnectionView LoadData(): ");
        if (at == std::string::npos)
            continue;
        // Takes the level as well: finds " Main" before the marker, then the space in front of the
        // word before it, so "... INFO Main ConnectionView LoadData(): x" yields "INFO Main
        // ConnectionView LoadData(): x".
        const auto levelAt = line.rfind(' ', line.rfind(" Main", at) - 1);
        got.push_back(line.substr(levelAt + 1));
    }
    EXPECT_EQ(got, expected);

    // The editor's rows for the default windows, by humanName.
    QStringList shown;
    // Shown by humanName, whatever order the types were inserted in.
    for (const auto& [label, sw] : editor->miscellaneous()->defaultWindows())
        shown << label->text();
    EXPECT_EQ(shown,
              (QStringList{"1. LCD panel and all buttons", "2. LCD panel only", "3. Frequently used buttons only",
                           "4. LED panel only"}));

    // The endpoints, as stored and after each edit.
    using T = IPDeviceIDTypeenum;
    // The adapter address connection() never set is read as IPv4 and the stored "::1" as IPv6; an
    // empty address is invalid and turns the field's text red, and a host name counts as FQDN.
    EXPECT_EQ(editor->validNetID(), (ValidateNetEndpointResult{true, T::IPv4}));
    EXPECT_EQ(editor->validModBusEndpoint(), (ValidateNetEndpointResult{true, T::IPv6}));
    row->setNetEndpoint("");
    EXPECT_EQ(editor->validNetID(), (ValidateNetEndpointResult{false, T::Invalid}));
    EXPECT_EQ(editor->interfacing()->network()->adapter()->addressField()->palette().color(QPalette::Text),
              QColor(Qt::red));
    row->setNetEndpoint("adapter.example.net");
    EXPECT_EQ(editor->validNetID(), (ValidateNetEndpointResult{true, T::FQDN}));
}

TEST_F(ConnectionsWindowTest, ASecondOpeningAddsNothingAndLogsOnlyTheDeviceList)
{
    windowTypes();
    ConnectionsView* view = openWindow();
    // Devices are set before the add, so the added row already has all its default-window rows and
    // a known device, and selecting it repairs nothing.
    devices_ = {"/dev/ttyA"};
    view->addConnection();
    auto row = std::static_pointer_cast<DBModelConnection>(view->frame().rows().front());
    ASSERT_NE(select(view, row), nullptr);
    EXPECT_EQ(logCount("missing defaultWindow"), 0u);
    EXPECT_EQ(logCount("not known to this system"), 0u);
    EXPECT_EQ(view->editor()->interfaces(), std::vector<std::string>{"/dev/ttyA"});
}

TEST_F(ConnectionsWindowTest, ADeviceTheUserMayNotOpenIsMarkedWithItsGroupAndStillChoosable)
{
    windowTypes();
    amplifier("A");
    auto row = connection("Locked");
    // A stand-in for a device node that belongs to the serial ports' group.
    const group* owners = ::getgrnam("dialout");
    if (owners == nullptr)
        GTEST_SKIP() << "there is no dialout group to give the device to";
    const std::string locked = dir_.filePath("ttyLOCKED").toStdString();
    std::ofstream(locked).put('\n');
    if (::chown(locked.c_str(), ::geteuid(), owners->gr_gid) != 0)
        GTEST_SKIP() << "cannot give a file to the dialout group here";
    ASSERT_EQ(::chmod(locked.c_str(), 0660), 0);

    // The editor built directly: store context, registry and logger, a device list of /dev/ttyA
    // and the file, and a last callable that answers true only for the file, the entry the picker
    // marks.
    ConnectionView editor(row, row->Announce(),
                          {context(), *dataModel_, *logger_,
                           [&] {
                               return std::vector<std::string>{"/dev/ttyA", locked};
                           },
                           [&](const std::string& path) { return path == locked; }});
    // Built outside the window, so the load has to be called by hand.
    editor.LoadData();
    QComboBox* picker = editor.interfacing()->serial()->interfacePicker();
    // The two listed devices plus the stored /dev/ttyTEST0, which is not among them.
    ASSERT_EQ(picker->count(), 3); // with the stored device, which is gone
    EXPECT_EQ(picker->itemText(0), "/dev/ttyA");
    // A device without the mark carries no tooltip at all.
    EXPECT_FALSE(picker->itemData(0, Qt::ToolTipRole).isValid());
    EXPECT_EQ(picker->itemText(1).toStdString(), locked + " (no access: dialout group)");
    EXPECT_EQ(picker->itemData(1, Qt::ToolTipRole).toString().toStdString(),
              "No access: your user may not read and write the device, which belongs to the dialout group: add your "
              "user to the dialout group, then log in again.");

    // Chosen all the same (the user may be about to join the group), the
    // row stores the path itself.
    picker->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, which is a user signal, so it is emitted by hand;
    // the row takes the bare path without the mark.
    emit picker->activated(1);
    EXPECT_EQ(row->interface(), locked);
    EXPECT_EQ(picker->currentText().toStdString(), locked + " (no access: dialout group)");
}

// --- steppers

TEST_F(ConnectionsWindowTest, EveryStepperArrowWorksExactlyWhileItsStepCanChangeTheValue)
{
    auto row = connection("Net");
    row->setCommsInterface(2);
    row->setModBusEnabled(true);
    ConnectionsView* view = openWindow();
    ConnectionView* editor = select(view, row);
    // The window is made active so the focus and key presses below reach the steppers.
    activate(view->window());
    ASSERT_NE(editor, nullptr);
    const NetworkSection* network = editor->interfacing()->network();
    Stepper* netPort = network->adapter()->portStepper();
    Stepper* gatewayPort = network->modbus()->gateway()->portStepper();
    const ModbusCommandRow* wake = network->modbus()->wake();
    const ModbusCommandRow* sleep = network->modbus()->sleep();

    using V = std::vector<std::int64_t>;
    // Each case sets a starting value through the row, then expects the value after each arrow; up
    // and down hold one entry per arrow pair, coarsest first.
    struct Case {
        const char* what;
        Stepper* stepper;
        std::function<void(std::int64_t)> set;
        std::function<std::int64_t()> get;
        std::int64_t from;
        V up, down; // the value after each pair's arrow, coarsest pair first
    };
    // Port setters take uint16, unit and function uint8, so each case's values must fit the field.
    auto net = [&](std::int64_t v) { row->setNetPort(static_cast<std::uint16_t>(v)); };
    auto netGet = [&] { return std::int64_t{row->netPort()}; };
    auto mb = [&](std::int64_t v) { row->setModBusTcpPort(static_cast<std::uint16_t>(v)); };
    auto mbGet = [&] { return std::int64_t{row->modBusTcpPort()}; };
    auto onUnit = [&](std::int64_t v) { row->setModBusTcpOnUnitID(static_cast<std::uint8_t>(v)); };
    auto onUnitGet = [&] { return std::int64_t{row->modBusTcpOnUnitID()}; };
    auto offFunction = [&](std::int64_t v) { row->setModBusTcpOffFunction(static_cast<std::uint8_t>(v)); };
    auto offFunctionGet = [&] { return std::int64_t{row->modBusTcpOffFunction()}; };
    auto onRegister = [&](std::int64_t v) { row->setModBusTcpOnRegister(static_cast<std::uint16_t>(v)); };
    auto onRegisterGet = [&] { return std::int64_t{row->modBusTcpOnRegister()}; };
    auto offCommand = [&](std::int64_t v) { row->setModBusTcpOffCommand(static_cast<std::uint16_t>(v)); };
    auto offCommandGet = [&] { return std::int64_t{row->modBusTcpOffCommand()}; };
    const std::vector<Case> cases{
        // Adapter port: 1025 to 65535 in steps of 1000, 100 and 1.
        {"net at bottom", netPort, net, netGet, 1025, V{2025, 1125, 1026}, V{1025, 1025, 1025}},
        {"net next to bottom", netPort, net, netGet, 1026, V{2026, 1126, 1027}, V{1025, 1025, 1025}},
        {"net within 100 of bottom", netPort, net, netGet, 1124, V{2124, 1224, 1125}, V{1025, 1025, 1123}},
        {"net inside", netPort, net, netGet, 4196, V{5196, 4296, 4197}, V{3196, 4096, 4195}},
        {"net within 100 of top", netPort, net, netGet, 65435, V{65535, 65535, 65436}, V{64435, 65335, 65434}},
        {"net next to top", netPort, net, netGet, 65534, V{65535, 65535, 65535}, V{64534, 65434, 65533}},
        {"net at top", netPort, net, netGet, 65535, V{65535, 65535, 65535}, V{64535, 65435, 65534}},
        {"net stored below the range", netPort, net, netGet, 80, V{1080, 180, 81}, V{80, 1025, 1025}},
        // Gateway port: 1 to 65535.
        {"gateway at bottom", gatewayPort, mb, mbGet, 1, V{1001, 101, 2}, V{1, 1, 1}},
        {"gateway next to bottom", gatewayPort, mb, mbGet, 2, V{1002, 102, 3}, V{1, 1, 1}},
        {"gateway inside", gatewayPort, mb, mbGet, 502, V{1502, 602, 503}, V{1, 402, 501}},
        {"gateway within 100 of top", gatewayPort, mb, mbGet, 65500, V{65535, 65535, 65501}, V{64500, 65400, 65499}},
        {"gateway at top", gatewayPort, mb, mbGet, 65535, V{65535, 65535, 65535}, V{64535, 65435, 65534}},
        {"gateway stored as 0", gatewayPort, mb, mbGet, 0, V{1000, 100, 1}, V{0, 1, 1}},
        // Modbus codes: one step of 1 each.
        {"unit at bottom", wake->unit(), onUnit, onUnitGet, 1, V{2}, V{1}},
        {"unit next to bottom", wake->unit(), onUnit, onUnitGet, 2, V{3}, V{1}},
        {"unit next to top", wake->unit(), onUnit, onUnitGet, 254, V{255}, V{253}},
        {"unit at top", wake->unit(), onUnit, onUnitGet, 255, V{255}, V{254}},
        {"function at bottom", sleep->function(), offFunction, offFunctionGet, 1, V{2}, V{1}},
        {"function at top", sleep->function(), offFunction, offFunctionGet, 127, V{127}, V{126}},
        {"register at bottom", wake->reg(), onRegister, onRegisterGet, 0, V{1}, V{0}},
        {"register at top", wake->reg(), onRegister, onRegisterGet, 65535, V{65535}, V{65534}},
        {"command inside", sleep->command(), offCommand, offCommandGet, 0xFF00, V{0xFF01}, V{0xFEFF}},
        {"command next to top", sleep->command(), offCommand, offCommandGet, 65534, V{65535}, V{65533}},
    };

    for (const Case& k : cases) {
        // Three pairs for the ports, one for each Modbus code.
        ASSERT_EQ(k.stepper->pairCount(), static_cast<int>(k.up.size())) << k.what;
        for (int pair = 0; pair < k.stepper->pairCount(); ++pair) {
            for (const bool up : {true, false}) {
                const std::int64_t expected = (up ? k.up : k.down)[static_cast<std::size_t>(pair)];
                const std::string what = std::string(k.what) + (up ? " up " : " down ") + std::to_string(pair);
                // Each arrow starts from the case's value, which the stepper must show after the
                // row changes.
                k.set(k.from);
                ASSERT_EQ(k.stepper->value(), k.from) << what;
                QToolButton* arrow = up ? k.stepper->upButton(pair) : k.stepper->downButton(pair);
                // An arrow is enabled exactly when its click would change the value.
                EXPECT_EQ(arrow->isEnabled(), expected != k.from) << what;
                QTest::mouseClick(arrow, Qt::LeftButton);
                EXPECT_EQ(k.get(), expected) << what;
                EXPECT_EQ(k.stepper->value(), expected) << what;
            }
        }
        // The keys: Up and Down the finest pair, Page Up and Page Down the
        // coarsest, Shift+Up and Shift+Down a port's middle pair (elsewhere
        // the finest), on the focused stepper.
        const bool middle = k.up.size() == 3;
        const struct {
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
            std::int64_t expected;
        } keys[] = {{Qt::Key_Up, Qt::NoModifier, k.up.back()},
                    {Qt::Key_Down, Qt::NoModifier, k.down.back()},
                    {Qt::Key_PageUp, Qt::NoModifier, k.up.front()},
                    {Qt::Key_PageDown, Qt::NoModifier, k.down.front()},
                    {Qt::Key_Up, Qt::ShiftModifier, middle ? k.up[1] : k.up.back()},
                    {Qt::Key_Down, Qt::ShiftModifier, middle ? k.down[1] : k.down.back()}};
        for (const auto& press : keys) {
            k.set(k.from);
            k.stepper->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(k.stepper->hasFocus()) << k.what;
            // A null target sends the key to the focused widget, which is why focus on the stepper
            // is asserted first.
            QTest::keyClick(static_cast<QWidget*>(nullptr), press.key, press.modifiers);
            EXPECT_EQ(k.get(), press.expected)
                << k.what << " key "
                << QKeySequence(QKeyCombination(press.modifiers, press.key)).toString().toStdString();
        }
    }

    // A port stepper's hint names the keys of its three steps, each arrow
    // its own.
    for (Stepper* port : {netPort, gatewayPort}) {
        EXPECT_TRUE(port->accessibleDescription().endsWith(
            QStringLiteral("listening for connections. Up and Down step by 1, Shift+Up and Shift+Down by 100, "
                           "PgUp and PgDown by 1000.")))
            << port->accessibleDescription().toStdString();
        EXPECT_EQ(port->toolTip(), port->accessibleDescription());
        // Pair 1 is the middle step of 100 and pair 0 the coarsest of 1000.
        EXPECT_EQ(port->upButton(1)->toolTip(), QStringLiteral("Increment by 100. Keyboard shortcut Shift+Up."));
        EXPECT_EQ(port->downButton(0)->toolTip(), QStringLiteral("Decrement by 1000. Keyboard shortcut PgDown."));
    }
}

TEST_F(ConnectionsWindowTest, TheWindowShowsTheWholeEditorWidthAndTheListKeepsItsWidth)
{
    windowTypes();
    amplifier("Expert 1.5K-FA");
    devices_ = {"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K1Z2X-if00-port0"};
    ConnectionsView* view = openWindow();
    QWidget* window = view->window();
    settle();
    // The list's width before any editor is shown is the reference for both editors.
    const int listWidth = view->frame().list()->width();
    view->frame().addAction()->trigger();
    auto row = std::static_pointer_cast<DBModelConnection>(view->frame().rows().front());

    // The serial editor as it first appears, then the wider network one
    // with its Modbus rows in the same editor.
    ConnectionView* editor = select(view, row);
    for (const bool network : {false, true}) {
        row->setCommsInterface(network ? 2 : 1);
        row->setModBusEnabled(network);
        settleLayouts();
        EXPECT_EQ(view->frame().list()->width(), listWidth) << network;
        // The window must fit the screen's available height, and every visible control must be
        // shown at its whole width.
        EXPECT_LE(window->height(), window->screen()->availableGeometry().height()) << network;
        for (QWidget* w : operableControls(editor)) {
            if (w->isVisibleTo(window)) {
                EXPECT_TRUE(shownWholeWidth(w)) << network << " " << w->metaObject()->className() << " '"
                                                << w->accessibleName().toStdString() << "'";
            }
        }
    }
}

// A keyboard user reaches every control of the editor by Tab, down the form
// and along each row, whichever interface the connection uses.
TEST_F(ConnectionsWindowTest, TabReachesEveryEditorControlInReadingOrder)
{
    windowTypes();
    auto serial = connection("Serial");
    auto network = connection("Network");
    network->setCommsInterface(2);
    network->setModBusEnabled(true);
    ConnectionsView* view = openWindow();
    activate(view->window());
    for (const auto& row : {serial, network}) {
        ConnectionView* editor = select(view, row);
        settle();
        const auto places = placesIn(editor);
        // Walks the Tab chain from the enable switch within the editor.
        const std::vector<QWidget*> order = tabWalk(editor->identity()->enableSwitch(), editor);
        const std::set<QWidget*> reached(order.begin(), order.end());
        for (QWidget* w : operableControls(editor)) {
            // Tab enters a group of exclusive options at its chosen one; the
            // arrow keys move within it.
            auto* option = qobject_cast<QAbstractButton*>(w);
            // An unchecked option of an exclusive group is left out, since Tab reaches only the
            // checked one.
            if (option && option->autoExclusive() && !option->isChecked())
                continue;
            // Hidden or disabled controls need not be reached.
            if (w->isVisibleTo(editor) && w->isEnabled()) {
                EXPECT_TRUE(reached.count(w)) << row->name() << ": " << w->metaObject()->className() << " '"
                                              << w->accessibleName().toStdString() << "'";
            }
        }
        // The walk must also follow reading order, by the controls' places in the editor.
        expectReadingOrder(order, places);
    }
}

// A screen reader hears a Modbus code as the label shows it, without the
// label's name (which is the stepper's accessible name); a port stays a
// plain number.
TEST_F(ConnectionsWindowTest, SteppersShowTheirValuesInTheirOwnFormats)
{
    auto row = connection("Net");
    row->setCommsInterface(2);
    row->setModBusEnabled(true);
    ConnectionsView* view = openWindow();
    const NetworkSection* network = select(view, row)->interfacing()->network();
    const ModbusCommandRow* wake = network->modbus()->wake();
    const ModbusCommandRow* sleep = network->modbus()->sleep();
    // What assistive technology reads, the same through either interface.
    auto heard = [](Stepper* s) {
        // Reads the accessible Value text and, when a value interface exists, expects it to give
        // the same text.
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(s);
        if (!a)
            return std::string("<no interface>");
        const QString text = a->text(QAccessible::Value);
        if (QAccessibleValueInterface* v = a->valueInterface()) {
            EXPECT_EQ(v->currentValue().toString(), text) << a->text(QAccessible::Name).toStdString();
        }
        return text.toStdString();
    };
    const struct {
        const char* what;
        Stepper* stepper;
        const char* label;
        // Codes are hexadecimal: two digits for unit and function, four for register and command,
        // with 0xFF00 appearing as FF00.
        const char* value;
    } fresh[] = {
        {"wake unit", wake->unit(), "Unit: 01", "01"},
        {"wake function", wake->function(), "Function: 05", "05"},
        {"wake register", wake->reg(), "Register: 0000", "0000"},
        {"wake command", wake->command(), "Command: FF00", "FF00"},
        {"sleep unit", sleep->unit(), "Unit: 01", "01"},
        {"sleep function", sleep->function(), "Function: 05", "05"},
        {"sleep register", sleep->reg(), "Register: 0000", "0000"},
        {"sleep command", sleep->command(), "Command: 0000", "0000"},
    };
    for (const auto& k : fresh) {
        EXPECT_EQ(k.stepper->label()->text().toStdString(), k.label) << k.what;
        EXPECT_EQ(heard(k.stepper), k.value) << k.what;
    }

    // Plain digits, hexadecimal codes with their labels.
    row->setNetPort(12345);
    EXPECT_EQ(network->adapter()->portText()->text(), "TCP Port: 12345");
    // A port's label and value stay in plain decimal digits.
    EXPECT_EQ(heard(network->adapter()->portStepper()), "12345");
    row->setModBusTcpOnUnitID(255);
    row->setModBusTcpOnFunction(127);
    row->setModBusTcpOnCommand(0xFF00);
    row->setModBusTcpOffCommand(0);
    row->setModBusTcpOffRegister(0x1A);
    // For example unit 255 shows as FF, function 127 as 7F and register 0x1A as 001A.
    EXPECT_EQ(wake->unit()->label()->text(), "Unit: FF");
    EXPECT_EQ(heard(wake->unit()), "FF");
    EXPECT_EQ(wake->function()->label()->text(), "Function: 7F");
    EXPECT_EQ(heard(wake->function()), "7F");
    EXPECT_EQ(wake->command()->label()->text(), "Command: FF00");
    EXPECT_EQ(sleep->command()->label()->text(), "Command: 0000");
    EXPECT_EQ(sleep->reg()->label()->text(), "Register: 001A");
    EXPECT_EQ(heard(sleep->reg()), "001A");
    row->setModBusTcpOffUnitID(1);
    EXPECT_EQ(sleep->unit()->label()->text(), "Unit: 01");
    // A step by the user is heard in the same form.
    sleep->unit()->stepUp();
    // stepUp from 01 is heard as 02.
    EXPECT_EQ(heard(sleep->unit()), "02");
}

// --- interfacing

TEST_F(ConnectionsWindowTest, InterfaceKindButtonsReadTheStoredKindEachTheirOwnWay)
{
    auto row = connection("Kinds");
    ConnectionsView* view = openWindow();
    const InterfacingSection* c = select(view, row)->interfacing();
    struct Case {
        std::int64_t stored;
        bool serialDrawn, networkDrawn, serialBox;
    };
    // Kind 3 draws both buttons selected but shows only the serial box; 1 and 2 show their own box
    // alone.
    for (const Case& k : {Case{1, true, false, true}, Case{2, false, true, false}, Case{3, true, true, true}}) {
        row->setCommsInterface(k.stored);
        EXPECT_EQ(c->serialButton()->isSelected(), k.serialDrawn) << k.stored;
        EXPECT_EQ(c->networkButton()->isSelected(), k.networkDrawn) << k.stored;
        EXPECT_EQ(!c->serial()->isHidden(), k.serialBox) << k.stored;
        EXPECT_EQ(!c->network()->isHidden(), !k.serialBox) << k.stored;
    }
    // Each button writes its kind and shows its box.
    c->networkButton()->click();
    EXPECT_EQ(row->commsInterface(), 2);
    EXPECT_FALSE(c->network()->isHidden());
    c->serialButton()->click();
    EXPECT_EQ(row->commsInterface(), 1);
    EXPECT_FALSE(c->serial()->isHidden());
}

TEST_F(ConnectionsWindowTest, BitRatePickerNeverRewritesWhatItCannotShow)
{
    auto row = connection("Rates");
    row->setBitRate(12345);
    ASSERT_TRUE(context().save());
    ConnectionsView* view = openWindow();
    QComboBox* bitRate = select(view, row)->interfacing()->serial()->bitRatePicker();

    QStringList offered;
    for (int i = 0; i < bitRate->count(); ++i)
        offered << bitRate->itemText(i);
    // Highest rate first; 12345 is not among them, and the picker shows 115200.
    EXPECT_EQ(offered, (QStringList{"230400", "115200", "57600", "38400", "28800", "19200", "14400", "9600"}));
    EXPECT_EQ(bitRate->currentText(), "115200");
    row->setBitRate(4800);
    // A stored rate the picker cannot show clears the selection and the rate reaches the disk
    // unchanged.
    EXPECT_EQ(bitRate->currentIndex(), -1);
    ASSERT_TRUE(context().save());
    EXPECT_EQ(sql("SELECT bitRate FROM DBModelConnection"), "4800");

    emit bitRate->activated(2);
    // Index 2 is 57600 in the offered order.
    EXPECT_EQ(row->bitRate(), 57600u);
}

TEST_F(ConnectionsWindowTest, ARev20ModelWrites9600OnlyAfterARealChangeOfTheShownModel)
{
    auto type1 = amplifier("A Type 1");
    auto rev20 = amplifier("B Rev 2.0", kRev20);
    auto first = connection("First", type1);
    auto second = connection("Second", rev20);
    second->setBitRate(57600);
    first->setBitRate(115200);
    ASSERT_TRUE(context().save());
    ConnectionsView* view = openWindow();

    // First shown on a Rev 2.0 connection: nothing written.
    ConnectionView* editor = select(view, second);
    EXPECT_EQ(second->bitRate(), 57600u);
    // Re-picking the model shown: nothing.
    emit editor->amplifierPicker()->activated(1);
    EXPECT_EQ(second->bitRate(), 57600u);

    // Picking the Rev 2.0 model on a Type 1 connection: 9600.
    editor = select(view, first);
    EXPECT_EQ(first->bitRate(), 115200u);
    emit editor->amplifierPicker()->activated(1);
    EXPECT_EQ(first->Amplifier(), rev20);
    EXPECT_EQ(first->bitRate(), 9600u);
    // Back to Type 1 leaves the rate.
    emit editor->amplifierPicker()->activated(0);
    EXPECT_EQ(first->bitRate(), 9600u);

    // Moving the selection from another model's connection: 9600.
    ASSERT_NE(select(view, second), nullptr);
    EXPECT_EQ(second->bitRate(), 9600u);
    ASSERT_TRUE(context().save());
    EXPECT_EQ(sql("SELECT bitRate FROM DBModelConnection WHERE name = 'Second'"), "9600");
}

// --- Modbus, actions, miscellaneous, audible report

// A valid address is written in the scheme's own text colour (light on a
// dark scheme's dark field), an invalid one in red, in both address fields.
TEST_F(ConnectionsWindowTest, AddressFieldsUseTheSchemesTextColourUnlessInvalid)
{
    auto row = connection("Net");
    row->setCommsInterface(2);
    row->setModBusEnabled(true);
    // Dark palette set application-wide before the window opens.
    QApplication::setPalette(darkPalette());
    ConnectionsView* view = openWindow();
    const NetworkSection* network = select(view, row)->interfacing()->network();
    QLineEdit* adapter = network->adapter()->addressField();
    QLineEdit* gateway = network->modbus()->gateway()->addressField();
    const QColor schemeText = darkPalette().color(QPalette::Text);
    struct Case {
        const char* endpoint;
        QColor colour;
    };
    for (const Case& k :
         {Case{"192.168.1.100", schemeText}, Case{"192.168.1", QColor(Qt::red)}, Case{"gw.example.net", schemeText}}) {
        row->setNetEndpoint(k.endpoint);
        emit adapter->textEdited(QString::fromLatin1(k.endpoint));
        row->setModBusTcpEndpoint(k.endpoint);
        emit gateway->textEdited(QString::fromLatin1(k.endpoint));
        for (QLineEdit* field : {adapter, gateway})
            EXPECT_EQ(field->palette().color(QPalette::Text), k.colour) << k.endpoint;
    }
    // Restores the light scheme for the tests that follow.
    QApplication::setPalette(QPalette());
}

TEST_F(ConnectionsWindowTest, ResetWritesTheTwelveModbusDefaultsAndLeavesTheSwitch)
{
    auto row = connection("Gateway");
    row->setCommsInterface(2);
    row->setModBusEnabled(true);
    ConnectionsView* view = openWindow();
    ConnectionView* editor = select(view, row);
    // Every Modbus field is set away from its default, so each must be written by the reset.
    row->setModBusTcpEndpoint("gw.example.net");
    row->setModBusTcpPort(1502);
    row->setModBusForOn(true);
    row->setModBusTcpOnUnitID(9);
    row->setModBusTcpOnFunction(6);
    row->setModBusTcpOnRegister(7);
    row->setModBusTcpOnCommand(8);
    row->setModBusForOff(true);
    row->setModBusTcpOffUnitID(9);
    row->setModBusTcpOffFunction(6);
    row->setModBusTcpOffRegister(7);
    row->setModBusTcpOffCommand(8);

    std::vector<std::string> order;
    // observe reports each changed field's name; resetting watch ends the observation before the
    // checks.
    auto watch = row->observe([&](std::string_view field) { order.emplace_back(field); });
    const ModbusSection* modbus = editor->interfacing()->network()->modbus();
    modbus->resetButton()->click();
    watch.reset();

    EXPECT_EQ(order,
              (std::vector<std::string>{"modBusTcpEndpoint", "modBusTcpPort", "modBusForOn", "modBusTcpOnUnitID",
                                        "modBusTcpOnFunction", "modBusTcpOnRegister", "modBusTcpOnCommand",
                                        "modBusForOff", "modBusTcpOffUnitID", "modBusTcpOffFunction",
                                        "modBusTcpOffRegister", "modBusTcpOffCommand"}));
    ASSERT_TRUE(context().save());
    // The reset defaults, with 65280 the command shown elsewhere as FF00; modBusEnabled stays 1,
    // so the switch and section are untouched.
    EXPECT_EQ(sql("SELECT modBusTcpEndpoint || ' ' || modBusTcpPort || ' ' || modBusForOn || ' ' || "
                  "modBusTcpOnUnitID || ' ' || modBusTcpOnFunction || ' ' || modBusTcpOnRegister || ' ' || "
                  "modBusTcpOnCommand || ' ' || modBusForOff || ' ' || modBusTcpOffUnitID || ' ' || "
                  "modBusTcpOffFunction || ' ' || modBusTcpOffRegister || ' ' || modBusTcpOffCommand || ' ' || "
                  "modBusEnabled FROM DBModelConnection"),
              "192.168.1.200 502 0 1 5 0 65280 0 1 5 0 0 1");
    EXPECT_FALSE(modbus->isHidden());
    EXPECT_FALSE(modbus->wake()->sendBox()->isChecked());
    EXPECT_EQ(editor->validModBusEndpoint().NetIDType, IPDeviceIDTypeenum::IPv4);
}

TEST_F(ConnectionsWindowTest, DefaultWindowSwitchReachesTheDiskAtOnceAndColourTextsAreExact)
{
    windowTypes();
    ConnectionsView* view = openWindow();
    view->addConnection();
    auto row = std::static_pointer_cast<DBModelConnection>(view->frame().rows().front());
    const MiscellaneousSection* c = select(view, row)->miscellaneous();
    const auto& defaultWindows = c->defaultWindows();
    ASSERT_EQ(defaultWindows.size(), 4u);
    // Sorted by humanName, so entry 0 is LCDButtons, switched on when added, and entry 3 LEDPanel,
    // off.
    EXPECT_TRUE(defaultWindows[0].second->isChecked());
    EXPECT_FALSE(defaultWindows[3].second->isChecked());
    EXPECT_EQ(defaultWindows[3].second->accessibleDescription(),
              "Select to open 4. LED panel only window on connection start");

    // No event-loop turn: the switch saves by itself, and takes the pending
    // name edit with it.
    row->setName("Pending");
    // The click saves at once, with no event-loop turn, and the pending name is written with it.
    defaultWindows[3].second->click();
    EXPECT_EQ(sql("SELECT w.selected FROM DBModelDefaultWindow w JOIN DBModelWindowType t ON w.WindowType = t.id "
                  "WHERE t.machineName = 'LEDPanel'"),
              "1");
    EXPECT_EQ(sql("SELECT name FROM DBModelConnection"), "Pending");

    QStringList options;
    for (auto* o : c->lcdColour()->options())
        options << o->text();
    EXPECT_EQ(options, (QStringList{"Cool blue", "Warm white", "Green black", "White black"}));
    // A new connection shows Cool blue; the stored "cool blue" matches no option, so nothing is
    // selected, and picking option 2 writes its label text.
    EXPECT_EQ(c->lcdColour()->selected(), enumLCDColours::CoolBlue);
    row->setLCDPanelColour("cool blue");
    EXPECT_EQ(c->lcdColour()->selected(), std::nullopt);
    c->lcdColour()->options()[2]->click();
    EXPECT_EQ(row->LCDPanelColour(), "Green black");
}

TEST_F(ConnectionsWindowTest, ReportBoxesFollowTheProtocolAsOneTable)
{
    auto amp = amplifier("Model");
    auto row = connection("Speech", amp);
    row->Announce()->setMemoryBank(true);
    ConnectionsView* view = openWindow();
    const auto& items = select(view, row)->audibleReport()->reportItems();
    // Twelve boxes; index 1 is Memory bank, 7 and 8 are SWR before and after the ATU.
    ASSERT_EQ(items.size(), 12u);
    QCheckBox* memory = items[1];
    QCheckBox* before = items[7];
    QCheckBox* after = items[8];
    EXPECT_EQ(before->text(), "SWR (Before ATU)");
    EXPECT_EQ(after->text(), "SWR (After ATU)");

    struct Case {
        std::optional<std::string> protocol; // none: no amplifier model
        bool memory, before, after;
    };
    // Only the exact Type 1 protocol shows Memory bank; the Rev 2.0 protocols hide it and the
    // after-ATU box; no model, or a lower-case spelling of the Type 1 name, hides only Memory
    // bank.
    const Case cases[] = {
        {kType1, true, true, true},
        {kRev20, false, true, false},
        {kRev20v1, false, true, false},
        {std::nullopt, false, true, true},
        {"spe expert default", false, true, true},
    };
    for (const Case& k : cases) {
        if (k.protocol) {
            row->setAmplifier(amp);
            amp->setInterfaceProtocol(*k.protocol);
        } else {
            row->setAmplifier(nullptr);
        }
        const std::string what = k.protocol.value_or("<none>");
        EXPECT_EQ(!memory->isHidden(), k.memory) << what;
        EXPECT_EQ(!before->isHidden(), k.before) << what;
        EXPECT_EQ(!after->isHidden(), k.after) << what;
        // Hiding a box never clears the stored setting.
        EXPECT_TRUE(row->Announce()->memoryBank()) << what; // hiding never clears
    }
    // A new announcement's defaults.
    row->setAmplifier(amp);
    amp->setInterfaceProtocol(kType1);
    QStringList ticked;
    for (QCheckBox* box : items)
        if (box->isChecked())
            ticked << box->text();
    // The boxes a new announcement starts with ticked.
    EXPECT_EQ(ticked, (QStringList{"Virtual LED status", "Memory bank", "Band", "Power level", "Output power"}));
}

TEST_F(ConnectionsWindowTest, SliderLabelsKeepTheirDecimalPointUnderACommaLocale)
{
    testsupport::CommaDecimalLocale locale;
    // Skips where no locale with a comma decimal separator can be made.
    if (!locale.available())
        GTEST_SKIP() << "no comma-decimal locale can be built here";

    auto row = connection("Speech");
    ConnectionsView* view = openWindow();
    ConnectionView* editor = select(view, row);
    const AudibleReportSection* report = editor->audibleReport();
    const QString volume = report->volumeLabel()->text();
    const QString rate = report->rateLabel()->text();
    report->volume()->setValue(20);
    const QString top = report->volumeLabel()->text();
    const float stored = row->Announce()->volume();
    report->rate()->setValue(2);
    const QString bottom = report->rateLabel()->text();
    row->setNetPort(12345);
    const QString port = editor->interfacing()->network()->adapter()->portText()->text();

    // Labels were read under the comma locale; the checks run after it is restored, and probe
    // confirms it formatted 1.5 as "1,5".
    locale.restore();

    ASSERT_TRUE(locale.switched());
    ASSERT_EQ(locale.probe(), "1,5");
    EXPECT_EQ(volume, "Volume: 5.0");
    EXPECT_EQ(rate, "Speech rate: 5.0");
    // The labels halve the slider's value: volume 20 reads 10.0 and is stored as 10.0, rate 2
    // reads 1.0.
    EXPECT_EQ(top, "Volume: 10.0");
    EXPECT_FLOAT_EQ(stored, 10.0F);
    EXPECT_EQ(bottom, "Speech rate: 1.0");
    EXPECT_EQ(port, "TCP Port: 12345");
}

} // namespace
