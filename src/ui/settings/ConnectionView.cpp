/*
 * Builds the editor for one stored connection and keeps it in step with the store. The constructor
 * opens three live queries, builds the identity section and a scrolling form of the other
 * sections, then subscribes to the connection row, the amplifier query and a hidden link-state
 * lamp before running the first syncs and LoadData. Notifications from the connection row go
 * through onConnectionField: an amplifier change re-points the amplifier-row watch, refreshes the
 * picker and the report items and applies the bit-rate rule, while any other field reruns the
 * endpoint checks it affects and resyncs the sections. applyLock disables the link controls
 * whenever the lamp reports anything but InterfaceClosed.
 */
#include "ui/settings/ConnectionView.h"

#include "support/FileLogger.h"
#include "support/IPUtils.h"
#include "ui/settings/ConnectionInterfacing.h"
#include "ui/settings/ConnectionSections.h"
#include "ui/widgets/FormParts.h"
#include "ui/widgets/RadioButtonField.h"
#include "ui/widgets/StateLamp.h"
#include "ui/widgets/Stepper.h"
#include "ui/widgets/Switch.h"
#include "ui/widgets/VerticalScrollArea.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QVBoxLayout>

#include <algorithm>

using namespace formparts;

namespace {

// Class and method tags that LoadData passes to every FileLogger::Log call.
constexpr const char* kClass = "ConnectionView";
constexpr const char* kLoadData = "LoadData()";

// Renders paths for the log as a bracketed, comma-separated list of double-quoted strings, e.g.
// {"/dev/a", "/dev/b"} gives ["/dev/a", "/dev/b"] and an empty vector gives []; quotes inside a
// path are not escaped.
std::string quotedList(const std::vector<std::string>& paths)
{
    std::string out = "[";
    for (std::size_t i = 0; i < paths.size(); ++i) {
        // The separator goes before every element but the first, so no trailing comma is left.
        if (i > 0)
            out += ", ";
        out += '"';
        out += paths[i];
        out += '"';
    }
    out += ']';
    return out;
}

} // namespace

ConnectionView::ConnectionView(std::shared_ptr<DBModelConnection> connection,
                               std::shared_ptr<DBModelAnnounce> announcement, Services services,
                               std::optional<std::shared_ptr<DBModelAmplifier>> shownBefore, QWidget* parent)
    : QWidget(parent),
      connection_(std::move(connection)),
      announcement_(std::move(announcement)),
      modelContext_(services.modelContext),
      dataModel_(services.dataModel),
      fileLogger_(services.fileLogger),
      serialDevices_(std::move(services.serialDevices))
{
    setObjectName(QStringLiteral("ConnectionView"));
    // The form scrolls by itself, so it takes all the height it is given.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);

    // The queries exist before buildForm runs because MiscellaneousSection receives
    // defaultWindows_ and windowTypes_, and the amplifier picker is filled from amplifiers_;
    // window types are sorted by humanName to match what that section expects.
    defaultWindows_ = modelContext_.liveQuery<DBModelDefaultWindow>();
    qvstore::FetchDescriptor byHumanName;
    byHumanName.sortBy = qvstore::SortKey{"humanName", {}};
    windowTypes_ = modelContext_.liveQuery<DBModelWindowType>(byHumanName);
    qvstore::FetchDescriptor byName;
    byName.sortBy = qvstore::SortKey{"name", {}};
    amplifiers_ = modelContext_.liveQuery<DBModelAmplifier>(byName);

    // Follows the live link's state; it is the lock's source, never shown.
    linkState_ = new StateLamp(dataModel_, connection_->ConnectionID(), this);
    linkState_->hide();

    auto* outer = new QVBoxLayout(this);
    // Identity sits in the outer column above the scroll area, so the enable switch and name stay
    // in view while the rest of the form scrolls.
    identity_ = new IdentitySection(connection_, this);
    outer->addWidget(identity_);

    // The form scrolls up and down, never sideways: the window keeps it
    // whole in width.
    auto* scroll = new VerticalScrollArea(this);
    scroll->setObjectName(QStringLiteral("connectionForm"));
    // buildForm sets amplifierPicker_ and every section pointer except identity_; all the syncs
    // and subscriptions below rely on those pointers being set.
    scroll->setContent(buildForm(scroll, std::move(services.serialDeviceRefused)));
    // Stretch factor 1 gives the scroll area all spare height, while the identity row and the
    // warning keep their natural size.
    outer->addWidget(scroll, 1);

    lockWarning_ = boldLabel(QString::fromLatin1(kLockWarning), this);
    lockWarning_->setObjectName(QStringLiteral("lockWarning"));
    lockWarning_->setContentsMargins(0, 10, 0, 0);
    lockWarning_->setAlignment(Qt::AlignHCenter);
    // The colour is set on this label's own palette for WindowText only, so only the warning's
    // text turns red.
    QPalette red = lockWarning_->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    lockWarning_->setPalette(red);
    outer->addWidget(lockWarning_);

    // The model shown first runs no rule; a different one than the previous
    // editor showed does.
    shownAmplifier_ = connection_->Amplifier();
    // Must follow the assignment above, because it subscribes to whichever model shownAmplifier_
    // holds.
    watchAmplifierRow();
    // Compared by row identity: if the previous editor showed model A and this connection holds B,
    // the bit-rate rule runs; with no previous editor (nullopt) or the same row, nothing changes.
    if (shownBefore && *shownBefore != shownAmplifier_)
        amplifierChanged();

    // The callbacks capture this, which is why the destructor drops these subscriptions before the
    // child widgets go away.
    connectionWatch_ = connection_->observe([this](std::string_view field) { onConnectionField(field); });
    amplifiersQueryWatch_ = amplifiers_->observe([this] { syncAmplifierPicker(); });
    connect(linkState_, &StateLamp::stateChanged, this, &ConnectionView::applyLock);

    // Initial fill in dependency order: the picker and sections first, then the lock, then
    // LoadData, which may assign a model and whose notifications land in handlers that are now
    // fully wired.
    syncAmplifierPicker();
    syncConnection();
    audibleReport_->sync();
    miscellaneous_->syncDefaultWindows();
    applyLock();
    LoadData();
}

QWidget* ConnectionView::buildForm(QWidget* parent, std::function<bool(const std::string&)> serialDeviceRefused)
{
    auto* form = new QWidget(parent);
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 8, 0);

    auto* amplifierRow = new QHBoxLayout;
    amplifierRow->addWidget(plainLabel(QStringLiteral("Amplifier:"), form));
    amplifierRow->addStretch(1);
    amplifierPicker_ = new QComboBox(form);
    amplifierPicker_->setObjectName(QStringLiteral("amplifierPicker"));
    amplifierPicker_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    describe(amplifierPicker_, QStringLiteral("Amplifier"), QStringLiteral("Choose the amplifier model"));
    amplifierRow->addWidget(amplifierPicker_);
    column->addLayout(amplifierRow);
    // activated fires only on a user choice, not on setCurrentIndex from syncAmplifierPicker, so
    // syncing never writes back; the bounds check drops index -1. The assignment notifies
    // "Amplifier", which reaches onConnectionField.
    connect(amplifierPicker_, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && static_cast<std::size_t>(index) < pickerAmplifiers_.size())
            connection_->setAmplifier(pickerAmplifiers_[static_cast<std::size_t>(index)]);
    });

    interfacing_ = new InterfacingSection(connection_, std::move(serialDeviceRefused), form);
    column->addWidget(interfacing_);
    column->addWidget(sectionTitle(QStringLiteral("Actions"), form));
    actions_ = new ActionsSection(connection_, form);
    column->addWidget(actions_);
    column->addWidget(sectionTitle(QStringLiteral("Miscellaneous"), form));
    // The Off-command switch is passed as tabAfter so the default-window switches follow it in the
    // Tab order.
    miscellaneous_ = new MiscellaneousSection(connection_, {modelContext_, defaultWindows_, windowTypes_},
                                              actions_->sendOffCmd(), form);
    column->addWidget(miscellaneous_);
    column->addWidget(sectionTitle(QStringLiteral("Audible report"), form));
    audibleReport_ = new AudibleReportSection(connection_, announcement_, form);
    column->addWidget(audibleReport_);
    column->addStretch(1);
    return form;
}

ConnectionView::~ConnectionView()
{
    // No row or query may call into a half-destroyed editor.
    connectionWatch_.reset();
    amplifierRowWatch_.reset();
    amplifiersQueryWatch_.reset();
}

void ConnectionView::onConnectionField(std::string_view field)
{
    if (field == "Amplifier") {
        std::shared_ptr<DBModelAmplifier> now = connection_->Amplifier();
        // Pointers are compared, so re-assigning the same model notifies but changes nothing here.
        if (now != shownAmplifier_) {
            // Order matters: the new row is watched and the report items are resynced before the
            // bit-rate rule writes to the connection.
            shownAmplifier_ = std::move(now);
            watchAmplifierRow();
            syncAmplifierPicker();
            audibleReport_->syncItems();
            amplifierChanged();
        }
        // Returns without syncConnection; a bit-rate write from amplifierChanged notifies its own
        // field, which resyncs the sections through the path below.
        return;
    }
    if (field == "DefaultWindows")
        return; // the default-window query follows them
    // Every edit of an address is checked again, also one to the same text.
    if (field == "netEndpoint")
        ValidNetID = IPUtils().validateNetEndpoint(connection_->netEndpoint());
    else if (field == "modBusTcpEndpoint")
        ValidModBusEndpoint = IPUtils().validateNetEndpoint(connection_->modBusTcpEndpoint());
    // Every other field, including a bit rate set by the amplifier rule, refreshes all four
    // sections.
    syncConnection();
}

void ConnectionView::watchAmplifierRow()
{
    // Dropping the old watch first stops edits to the previously shown model from reaching the
    // report; with no model, nothing is watched.
    amplifierRowWatch_.reset();
    if (!shownAmplifier_)
        return;
    amplifierRowWatch_ = shownAmplifier_->observe([this](std::string_view field) {
        // Only interfaceProtocol matters, since it decides which report items the model offers.
        if (field == "interfaceProtocol")
            audibleReport_->syncItems();
    });
}

void ConnectionView::amplifierChanged()
{
    // Reads the connection's current model, not shownAmplifier_; a connection without a model is
    // left untouched.
    const std::shared_ptr<DBModelAmplifier> amplifier = connection_->Amplifier();
    if (!amplifier)
        return;
    // The Rev 2.0 models speak at 9600 bit/s only.
    if (IsRev20Protocol(amplifier->interfaceProtocol()))
        connection_->setBitRate(9600);
}

void ConnectionView::syncAmplifierPicker()
{
    const auto rows = amplifiers_->rows();
    // Row vectors are compared element by element by pointer, so a rename alone keeps the same
    // rows and only the item texts are rewritten.
    const bool sameRows = rows == pickerAmplifiers_;
    // Blocks the picker's signals while clear, addItem and setCurrentIndex run, so rebuilding
    // raises no selection signals.
    const QSignalBlocker block(amplifierPicker_);
    if (!sameRows) {
        pickerAmplifiers_ = rows;
        amplifierPicker_->clear();
        for (const auto& amp : pickerAmplifiers_)
            amplifierPicker_->addItem(QString::fromStdString(amp->name()));
    } else {
        for (std::size_t i = 0; i < pickerAmplifiers_.size(); ++i)
            amplifierPicker_->setItemText(static_cast<int>(i), QString::fromStdString(pickerAmplifiers_[i]->name()));
    }
    // A model that is null or no longer in the query leaves the picker with no current item (index
    // -1).
    const auto it = std::find(pickerAmplifiers_.begin(), pickerAmplifiers_.end(), shownAmplifier_);
    amplifierPicker_->setCurrentIndex(
        shownAmplifier_ && it != pickerAmplifiers_.end() ? static_cast<int>(it - pickerAmplifiers_.begin()) : -1);
}

void ConnectionView::syncConnection()
{
    identity_->sync();
    // The endpoint validity flags are the results of the last check in LoadData or
    // onConnectionField.
    interfacing_->sync(ValidNetID.isValid, ValidModBusEndpoint.isValid);
    actions_->sync();
    miscellaneous_->sync();
}

const std::vector<std::string>& ConnectionView::interfaces() const
{
    // Returns the serial section's device list, which LoadData fills, including a stored device
    // the system no longer lists.
    return interfacing_->serial()->devices();
}

void ConnectionView::LoadData()
{
    // 1. A connection without a model gets the first by name; the bit-rate
    // rule follows through the row's notification.
    if (!connection_->Amplifier()) {
        const auto amplifiers = amplifiers_->rows();
        // With no amplifier rows at all the connection stays without a model.
        if (!amplifiers.empty())
            connection_->setAmplifier(amplifiers.front());
    }

    // 2. One default-window row per window type, each saved on its own.
    for (const auto& type : windowTypes_->rows()) {
        const auto rows = defaultWindows_->rows();
        // A row counts only when both its window type and its connection are set and their IDs
        // match this type and this connection.
        const bool present = std::any_of(rows.begin(), rows.end(), [&](const auto& row) {
            const auto t = row->WindowType();
            const auto c = row->Connection();
            return t && c && t->WindowTypeID() == type->WindowTypeID()
                && c->ConnectionID() == connection_->ConnectionID();
        });
        if (present)
            continue;
        fileLogger_.Log(enumLogLevel::info, kClass, kLoadData,
                        "Found connection with missing defaultWindow rows.  Attempting to add");
        // The row is inserted, linked to the connection and saved before the next type is checked.
        auto added = DBModelDefaultWindow::make(connection_, type);
        modelContext_.insert(added);
        connection_->addDefaultWindow(added);
        if (!modelContext_.save()) {
            fileLogger_.Log(enumLogLevel::error, kClass, kLoadData,
                            "modelContext.save() failed when adding rows to DBModeDefaultWindow");
            // After a failed save the remaining window types are not attempted in this call.
            break;
        }
        fileLogger_.Log(enumLogLevel::info, kClass, kLoadData, "Missing defaultWindow rows added to connection");
    }

    // 3. The devices the system lists now.
    std::vector<std::string> devices = serialDevices_ ? serialDevices_() : std::vector<std::string>{};
    fileLogger_.Log(enumLogLevel::debug, kClass, kLoadData,
                    "The following list of interfaces are known to the system: " + quotedList(devices));

    // 4. A stored device that has gone stays choosable, so the stored value
    // is never lost by opening the editor.
    const std::string stored = connection_->interface();
    // Example: stored "/dev/ttyUSB0" while the system lists only "/dev/ttyS0" gives the list
    // ["/dev/ttyS0", "/dev/ttyUSB0"].
    if (std::find(devices.begin(), devices.end(), stored) == devices.end()) {
        fileLogger_.Log(enumLogLevel::info, kClass, kLoadData,
                        "Existing selected interface is not known to this system.  Perhaps its been removed.");
        fileLogger_.Log(enumLogLevel::info, kClass, kLoadData,
                        "Adding existing interface to list of valid interfaces: " + stored);
        devices.push_back(stored);
    }

    // 5. Both endpoints.
    const IPUtils ip;
    ValidNetID = ip.validateNetEndpoint(connection_->netEndpoint());
    ValidModBusEndpoint = ip.validateNetEndpoint(connection_->modBusTcpEndpoint());

    // The devices are handed over before syncConnection so the serial picker can show the stored
    // device.
    interfacing_->serial()->setDevices(std::move(devices));
    syncConnection();
}

std::vector<QWidget*> ConnectionView::lockedControls() const
{
    // Covers the enable switch, the amplifier picker, the serial/network choice, the device and
    // bit-rate pickers, and both address and port pairs; applyLock leaves all other controls
    // alone.
    const SerialSection* serial = interfacing_->serial();
    const NetworkSection* network = interfacing_->network();
    return {identity_->enableSwitch(),
            amplifierPicker_,
            interfacing_->serialButton(),
            interfacing_->networkButton(),
            serial->interfacePicker(),
            serial->bitRatePicker(),
            network->adapter()->addressField(),
            network->adapter()->portStepper(),
            network->modbus()->gateway()->addressField(),
            network->modbus()->gateway()->portStepper()};
}

void ConnectionView::applyLock()
{
    // Runs at construction and on every lamp state change; any state other than InterfaceClosed
    // locks.
    locked_ = linkState_->state() != enumStateModelStates::InterfaceClosed;
    for (QWidget* control : lockedControls())
        control->setEnabled(!locked_);
    lockWarning_->setVisible(locked_);
}
