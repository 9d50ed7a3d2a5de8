#include "ui/settings/ConnectionView.h"

#include "support/FileLogger.h"
#include "support/IPUtils.h"
#include "ui/settings/ConnectionFormParts.h"
#include "ui/widgets/RadioButtonField.h"
#include "ui/widgets/StateLamp.h"
#include "ui/widgets/Stepper.h"
#include "ui/widgets/Switch.h"
#include "ui/widgets/VerticalScrollArea.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QVBoxLayout>

#include <algorithm>

using namespace connectionform;

namespace {

constexpr const char* kClass = "ConnectionView";
constexpr const char* kLoadData = "LoadData()";

std::string quotedList(const std::vector<std::string>& paths)
{
    std::string out = "[";
    for (std::size_t i = 0; i < paths.size(); ++i) {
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
      serialDevices_(std::move(services.serialDevices)),
      serialDeviceRefused_(std::move(services.serialDeviceRefused))
{
    setObjectName(QStringLiteral("ConnectionView"));
    // The form scrolls by itself, so it takes all the height it is given.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);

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
    outer->addWidget(buildIdentity());

    // The form scrolls up and down, never sideways: the window keeps it
    // whole in width.
    auto* scroll = new VerticalScrollArea(this);
    scroll->setObjectName(QStringLiteral("connectionForm"));
    auto* form = new QWidget(scroll);
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 8, 0);

    auto* amplifierRow = new QHBoxLayout;
    amplifierRow->addWidget(plainLabel(QStringLiteral("Amplifier:"), form));
    amplifierRow->addStretch(1);
    c_.amplifier = new QComboBox(form);
    c_.amplifier->setObjectName(QStringLiteral("amplifierPicker"));
    c_.amplifier->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    describe(c_.amplifier, QStringLiteral("Amplifier"), QStringLiteral("Choose the amplifier model"));
    amplifierRow->addWidget(c_.amplifier);
    column->addLayout(amplifierRow);
    connect(c_.amplifier, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && static_cast<std::size_t>(index) < pickerAmplifiers_.size())
            connection_->setAmplifier(pickerAmplifiers_[static_cast<std::size_t>(index)]);
    });

    column->addWidget(buildInterfacing());
    column->addWidget(sectionTitle(QStringLiteral("Actions"), form));
    column->addWidget(buildActions());
    column->addWidget(sectionTitle(QStringLiteral("Miscellaneous"), form));
    column->addWidget(buildMiscellaneous());
    column->addWidget(sectionTitle(QStringLiteral("Audible report"), form));
    column->addWidget(buildAudibleReport());
    column->addStretch(1);
    scroll->setContent(form);
    outer->addWidget(scroll, 1);

    c_.lockWarning = boldLabel(QString::fromLatin1(kLockWarning), this);
    c_.lockWarning->setObjectName(QStringLiteral("lockWarning"));
    c_.lockWarning->setContentsMargins(0, 10, 0, 0);
    c_.lockWarning->setAlignment(Qt::AlignHCenter);
    QPalette red = c_.lockWarning->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    c_.lockWarning->setPalette(red);
    outer->addWidget(c_.lockWarning);

    // The model shown first runs no rule; a different one than the previous
    // editor showed does.
    shownAmplifier_ = connection_->Amplifier();
    watchAmplifierRow();
    if (shownBefore && *shownBefore != shownAmplifier_)
        amplifierChanged();

    connectionWatch_ = connection_->observe([this](std::string_view field) { onConnectionField(field); });
    announcementWatch_ = announcement_->observe([this](std::string_view) { syncAnnouncement(); });
    amplifiersQueryWatch_ = amplifiers_->observe([this] { syncAmplifierPicker(); });
    defaultWindowsQueryWatch_ = defaultWindows_->observe([this] { rebuildDefaultWindows(); });
    windowTypesQueryWatch_ = windowTypes_->observe([this] { rebuildDefaultWindows(); });
    connect(linkState_, &StateLamp::stateChanged, this, &ConnectionView::applyLock);

    syncAmplifierPicker();
    syncConnection();
    syncAnnouncement();
    rebuildDefaultWindows();
    applyLock();
    LoadData();
}

ConnectionView::~ConnectionView()
{
    // No row or query may call into a half-destroyed editor.
    connectionWatch_.reset();
    announcementWatch_.reset();
    amplifierRowWatch_.reset();
    defaultWindowsQueryWatch_.reset();
    windowTypesQueryWatch_.reset();
    amplifiersQueryWatch_.reset();
    defaultWindowRowWatches_.clear();
}

QWidget* ConnectionView::buildIdentity()
{
    auto* box = new QWidget(this);
    auto* rows = new QVBoxLayout(box);
    rows->setContentsMargins(0, 0, 0, 0);

    auto* enableRow = new QHBoxLayout;
    enableRow->addStretch(1);
    enableRow->addWidget(plainLabel(QStringLiteral("Enable"), box));
    c_.enable = new Switch(box);
    c_.enable->setObjectName(QStringLiteral("enable"));
    describe(c_.enable, QStringLiteral("Toggle enable connection"), QStringLiteral("Select to toggle this connection"));
    enableRow->addWidget(c_.enable);
    rows->addLayout(enableRow);
    connect(c_.enable, &Switch::clicked, this, [this](bool on) { connection_->setEnabled(on); });

    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(plainLabel(QStringLiteral("Name:"), box));
    c_.name = new QLineEdit(box);
    c_.name->setObjectName(QStringLiteral("name"));
    c_.name->setPlaceholderText(QStringLiteral("Required"));
    describe(c_.name, QStringLiteral("Connection name"), QStringLiteral("Enter the name of this connection"));
    nameRow->addWidget(c_.name, 1);
    rows->addLayout(nameRow);
    connect(c_.name, &QLineEdit::textEdited, this,
            [this](const QString& text) { connection_->setName(text.toStdString()); });
    return box;
}

void ConnectionView::onConnectionField(std::string_view field)
{
    if (field == "Amplifier") {
        std::shared_ptr<DBModelAmplifier> now = connection_->Amplifier();
        if (now != shownAmplifier_) {
            shownAmplifier_ = std::move(now);
            watchAmplifierRow();
            syncAmplifierPicker();
            syncReportItems();
            amplifierChanged();
        }
        return;
    }
    if (field == "DefaultWindows")
        return;  // the default-window query follows them
    // Every edit of an address is checked again, also one to the same text.
    if (field == "netEndpoint")
        ValidNetID = IPUtils().validateNetEndpoint(connection_->netEndpoint());
    else if (field == "modBusTcpEndpoint")
        ValidModBusEndpoint = IPUtils().validateNetEndpoint(connection_->modBusTcpEndpoint());
    syncConnection();
}

void ConnectionView::watchAmplifierRow()
{
    amplifierRowWatch_.reset();
    if (!shownAmplifier_)
        return;
    amplifierRowWatch_ = shownAmplifier_->observe([this](std::string_view field) {
        if (field == "interfaceProtocol")
            syncReportItems();
    });
}

void ConnectionView::amplifierChanged()
{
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
    const bool sameRows = rows == pickerAmplifiers_;
    const QSignalBlocker block(c_.amplifier);
    if (!sameRows) {
        pickerAmplifiers_ = rows;
        c_.amplifier->clear();
        for (const auto& amp : pickerAmplifiers_)
            c_.amplifier->addItem(qs(amp->name()));
    } else {
        for (std::size_t i = 0; i < pickerAmplifiers_.size(); ++i)
            c_.amplifier->setItemText(static_cast<int>(i), qs(pickerAmplifiers_[i]->name()));
    }
    const auto it = std::find(pickerAmplifiers_.begin(), pickerAmplifiers_.end(), shownAmplifier_);
    c_.amplifier->setCurrentIndex(shownAmplifier_ && it != pickerAmplifiers_.end()
                                      ? static_cast<int>(it - pickerAmplifiers_.begin())
                                      : -1);
}

void ConnectionView::syncConnection()
{
    syncing_ = true;
    c_.enable->setChecked(connection_->enabled());
    const QString name = qs(connection_->name());
    if (c_.name->text() != name)
        c_.name->setText(name);
    syncInterfacing();
    syncModbus();
    syncActions();
    syncing_ = false;
}

void ConnectionView::LoadData()
{
    // 1. A connection without a model gets the first by name; the bit-rate
    // rule follows through the row's notification.
    if (!connection_->Amplifier()) {
        const auto amplifiers = amplifiers_->rows();
        if (!amplifiers.empty())
            connection_->setAmplifier(amplifiers.front());
    }

    // 2. One default-window row per window type, each saved on its own.
    for (const auto& type : windowTypes_->rows()) {
        const auto rows = defaultWindows_->rows();
        const bool present = std::any_of(rows.begin(), rows.end(), [&](const auto& row) {
            const auto t = row->WindowType();
            const auto c = row->Connection();
            return t && c && t->WindowTypeID() == type->WindowTypeID() &&
                   c->ConnectionID() == connection_->ConnectionID();
        });
        if (present)
            continue;
        fileLogger_.Log(enumLogLevel::info, kClass, kLoadData,
                        "Found connection with missing defaultWindow rows.  Attempting to add");
        auto added = DBModelDefaultWindow::make(connection_, type);
        modelContext_.insert(added);
        connection_->addDefaultWindow(added);
        if (!modelContext_.save()) {
            fileLogger_.Log(enumLogLevel::error, kClass, kLoadData,
                            "modelContext.save() failed when adding rows to DBModeDefaultWindow");
            break;
        }
        fileLogger_.Log(enumLogLevel::info, kClass, kLoadData, "Missing defaultWindow rows added to connection");
    }

    // 3. The devices the system lists now.
    Interfaces = serialDevices_ ? serialDevices_() : std::vector<std::string>{};
    fileLogger_.Log(enumLogLevel::debug, kClass, kLoadData,
                    "The following list of interfaces are known to the system: " + quotedList(Interfaces));

    // 4. A stored device that has gone stays choosable, so the stored value
    // is never lost by opening the editor.
    const std::string stored = connection_->interface();
    if (std::find(Interfaces.begin(), Interfaces.end(), stored) == Interfaces.end()) {
        fileLogger_.Log(enumLogLevel::info, kClass, kLoadData,
                        "Existing selected interface is not known to this system.  Perhaps its been removed.");
        fileLogger_.Log(enumLogLevel::info, kClass, kLoadData,
                        "Adding existing interface to list of valid interfaces: " + stored);
        Interfaces.push_back(stored);
    }

    // 5. Both endpoints.
    const IPUtils ip;
    ValidNetID = ip.validateNetEndpoint(connection_->netEndpoint());
    ValidModBusEndpoint = ip.validateNetEndpoint(connection_->modBusTcpEndpoint());

    syncInterfacePicker();
    syncConnection();
}

std::vector<QWidget*> ConnectionView::lockedControls() const
{
    return {c_.enable,  c_.amplifier,   c_.serial,  c_.network,        c_.interfacePicker,
            c_.bitRate, c_.netEndpoint, c_.netPort, c_.modBusEndpoint, c_.modBusPort};
}

void ConnectionView::applyLock()
{
    locked_ = linkState_->state() != enumStateModelStates::InterfaceClosed;
    for (QWidget* control : lockedControls())
        control->setEnabled(!locked_);
    c_.lockWarning->setVisible(locked_);
}
