/*
 * Lists the stored connections in a settings frame and hands the selected one to a ConnectionView
 * editor. The frame is configured with callbacks: each sidebar row shows a state lamp and the
 * name, editor builds a ConnectionView, add and remove create or delete connection rows, and
 * canDelete allows deletion only while the link is InterfaceClosed. Lamp state changes and the
 * data model's connectionsChanged both call refreshActions so the Delete action follows every
 * link. lastEditor_ remembers the latest editor so the next one learns which amplifier model it
 * showed, which decides whether the bit-rate rule runs.
 */
#include "ui/settings/ConnectionsView.h"

#include "support/FileLogger.h"
#include "ui/settings/ConnectionView.h"
#include "ui/widgets/StateLamp.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr const char* kClass = "ConnectionsView";
constexpr const char* kBody = "body";
// Stored as a new connection's interface when the system lists no serial devices.
constexpr const char* kNoInterfaces = "No interfaces found";

// Same log format as in ConnectionView: {"/dev/a"} gives ["/dev/a"], an empty vector gives [].
std::string quotedList(const std::vector<std::string>& paths)
{
    std::string out = "[";
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (i > 0)
            out += ", ";
        out += '"' + paths[i] + '"';
    }
    return out + ']';
}

} // namespace

ConnectionsView::ConnectionsView(qvstore::StoreContext& modelContext, DMRoot& dataModel, FileLogger& fileLogger,
                                 std::function<std::vector<std::string>()> serialDevices, QWidget* parent)
    : QWidget(parent),
      modelContext_(modelContext),
      dataModel_(dataModel),
      fileLogger_(fileLogger),
      serialDevices_(std::move(serialDevices))
{
    setObjectName(QStringLiteral("ConnectionsView"));
    windowTypes_ = modelContext_.liveQuery<DBModelWindowType>();
    qvstore::FetchDescriptor byName;
    byName.sortBy = qvstore::SortKey{"name", {}};
    amplifiers_ = modelContext_.liveQuery<DBModelAmplifier>(byName);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    frame_ = new SettingsFrameOf<DBModelConnection>(
        modelContext_,
        {
            .heading = QStringLiteral("Connections"),
            .prompt = QString::fromLatin1(kPrompt),
            .addText = QStringLiteral("Add Connection"),
            .deleteText = QStringLiteral("Delete Connection"),
            .sidebarMinimumWidth = 300,
            .rowWidget =
                [this](const std::shared_ptr<DBModelConnection>& row, QWidget* owner) {
                    auto* cell = new QWidget(owner);
                    auto* line = new QHBoxLayout(cell);
                    line->setContentsMargins(0, 0, 0, 0);
                    // Each sidebar row gets its own lamp, following the live link of that row's
                    // connection ID.
                    auto* lamp = new StateLamp(dataModel_, row->ConnectionID(), cell);
                    line->addWidget(lamp, 0, Qt::AlignVCenter);
                    line->addWidget(SettingsFrame::nameLabel(row, cell), 1, Qt::AlignVCenter);
                    // The Delete lock follows every link as it opens and
                    // closes.
                    connect(lamp, &StateLamp::stateChanged, this, [this] { frame_->refreshActions(); });
                    return cell;
                },
            .editor = [this](const std::shared_ptr<DBModelConnection>& row,
                             QWidget* owner) { return makeEditor(row, owner); },
            .add = [this] { addConnection(); },
            .remove = [this](const std::shared_ptr<DBModelConnection>& row) { deleteConnection(row); },
            .canDelete =
                [this](const std::shared_ptr<DBModelConnection>& row) {
                    // Asks the data model for the link state by ID, so a connection whose link is
                    // not closed cannot be deleted.
                    return dataModel_.stateOf(row->ConnectionID()) == enumStateModelStates::InterfaceClosed;
                },
        },
        this);
    layout->addWidget(frame_);
    connect(frame_, &SettingsFrame::selectionChanged, this, [this] {
        // With nothing selected the next editor gets no shownBefore, so the bit-rate rule does not
        // run for it.
        if (!frame_->selected())
            lastEditor_ = nullptr;
    });
    // A connection started for the first time brings its live object.
    connect(&dataModel_, &DMRoot::connectionsChanged, this, [this] { frame_->refreshActions(); });
}

ConnectionsView::~ConnectionsView() = default;

ConnectionView* ConnectionsView::editor() const
{
    return qobject_cast<ConnectionView*>(frame_->editor());
}

QWidget* ConnectionsView::makeEditor(const std::shared_ptr<DBModelConnection>& connection, QWidget* parent)
{
    // Stays nullopt when no earlier editor exists, which marks this editor as the first shown.
    std::optional<std::shared_ptr<DBModelAmplifier>> shownBefore;
    if (lastEditor_)
        shownBefore = lastEditor_->shownAmplifier();
    auto announcement = connection->Announce();
    // A connection without an announcement row gets no editor, and the next editor also starts
    // with no shownBefore.
    if (!announcement) {
        lastEditor_ = nullptr;
        return nullptr;
    }
    // serialDeviceRefused is not passed, so the Services default applies.
    auto* editor = new ConnectionView(connection, announcement,
                                      {modelContext_, dataModel_, fileLogger_, serialDevices_}, shownBefore, parent);
    lastEditor_ = editor;
    return editor;
}

void ConnectionsView::addConnection()
{
    auto connection = DBModelConnection::make();
    auto announcement = DBModelAnnounce::make();
    const std::string id = connection->ConnectionID().toString();
    fileLogger_.Log(enumLogLevel::debug, kClass, kBody, "Creating data to represent new Connection: " + id);

    // The links are set in both directions before anything is inserted.
    connection->setAnnounce(announcement);
    announcement->setConnection(connection);

    const auto amplifiers = amplifiers_->rows();
    // The amplifier query is sorted by name, so the new connection takes the first model by name;
    // with none it has no model.
    if (!amplifiers.empty())
        connection->setAmplifier(amplifiers.front());

    const std::vector<std::string> devices = serialDevices_ ? serialDevices_() : std::vector<std::string>{};
    fileLogger_.Log(enumLogLevel::debug, kClass, kBody,
                    "The following list of interfaces are known to the system: " + quotedList(devices));
    // Example: no devices gives "No interfaces found"; {"/dev/ttyS0", "/dev/ttyUSB0"} gives
    // "/dev/ttyS0".
    connection->setInterface(devices.empty() ? std::string(kNoInterfaces) : devices.front());

    // Inserting the announcement brings the connection linked to it.
    fileLogger_.Log(enumLogLevel::debug, kClass, kBody,
                    "Inserting new Annouce row: " + announcement->AnnounceID().toString());
    modelContext_.insert(announcement);

    fileLogger_.Log(enumLogLevel::debug, kClass, kBody, "Inserting new DefaultWindows");
    // Every window type gets a default-window row for the new connection, and only the type whose
    // machineName is "LCDButtons" starts selected.
    for (const auto& type : windowTypes_->rows()) {
        auto window = DBModelDefaultWindow::make(connection, type);
        if (type->machineName() == "LCDButtons")
            window->setSelected(true);
        modelContext_.insert(window);
        connection->addDefaultWindow(window);
    }

    fileLogger_.Log(enumLogLevel::debug, kClass, kBody, "Commiting new data to database for Connection: " + id);
    // One save commits the announcement, the connection and all its default-window rows; success
    // is logged only when saveOrLogError reports it.
    if (saveOrLogError(modelContext_, fileLogger_, kClass, kBody, "Insert of new Connection failed: "))
        fileLogger_.Log(enumLogLevel::debug, kClass, kBody, "Database commit successful for Connection: " + id);
}

void ConnectionsView::deleteConnection(const std::shared_ptr<DBModelConnection>& connection)
{
    const std::string id = connection->ConnectionID().toString();
    fileLogger_.Log(enumLogLevel::debug, kClass, kBody, "Attempting delete of Connection: " + id);
    // The row is removed from the context and committed by the save below.
    modelContext_.remove(connection);
    // A live Connection keeps its handle on the deleted row; the handle stays
    // safe and the registry keeps the object.
    if (saveOrLogError(modelContext_, fileLogger_, kClass, kBody, "Delete of Connection failed: "))
        fileLogger_.Log(enumLogLevel::debug, kClass, kBody, "Deletion of Connection successfull: " + id + " ");
}
