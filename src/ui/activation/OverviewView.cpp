#include "ui/activation/OverviewView.h"

#include "link/StateModel.h"
#include "support/FileLogger.h"
#include "ui/FloatControl.h"
#include "ui/activation/ActivationWidgets.h"
#include "ui/widgets/ElidedLabel.h"
#include "ui/widgets/LED.h"
#include "ui/widgets/StateLamp.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QMessageBox>
#include <QShowEvent>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using activation::boldLabel;
using activation::plainLabel;

constexpr const char* kClass = "OverviewView";

QString fromStd(const std::string& text)
{
    return QString::fromStdString(text);
}

int stateColumnWidth(const QFontMetrics& metrics)
{
    int widest = 0;
    for (enumStateModelStates state : {enumStateModelStates::InterfaceClosed, enumStateModelStates::InterfaceOpen,
                                       enumStateModelStates::Disconnected, enumStateModelStates::Connected})
        // Measured as a label measures its text.
        widest = std::max(widest, metrics.boundingRect(QRect(), Qt::AlignLeft | Qt::TextSingleLine,
                                                       fromStd(std::string(rawValue(state))))
                                      .width());
    return widest;
}

} // namespace

OverviewView::OverviewView(ConnectionManager& connectionManager, DMRoot& dataModel,
                           qvstore::StoreContext& modelContext, WindowActions& openWindow, bool* databaseRecreated,
                           FileLogger& fileLogger, QWidget* parent)
    : QWidget(parent),
      connectionManager_(connectionManager),
      dataModel_(dataModel),
      modelContext_(modelContext),
      openWindow_(openWindow),
      databaseRecreated_(databaseRecreated),
      fileLogger_(fileLogger)
{
    setObjectName(QStringLiteral("OverviewView"));
    auto* outer = new QVBoxLayout(this);
    // The window takes the size of the grid and follows it as rows and
    // columns come and go.
    outer->setSizeConstraint(QLayout::SetFixedSize);

    float_ = new FloatControl(this, FloatControl::storedSetting(modelContext_), QStringLiteral("Float window"),
                              QStringLiteral("Select to toggle window float mode"));
    QToolBar* toolbar = activation::floatToolbar(*float_, this);
    toolbar->setObjectName(QStringLiteral("overviewToolbar"));
    outer->addWidget(toolbar);

    gridHost_ = new QWidget(this);
    grid_ = new QGridLayout(gridHost_);
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setHorizontalSpacing(40);
    grid_->setVerticalSpacing(5);
    outer->addWidget(gridHost_);

    appSettings_ = modelContext_.liveQuery<DBModelApp>();
    appSettingsQueryWatch_ = appSettings_->observe([this] {
        watchSettings();
        rebuild();
    });
    watchSettings();

    qvstore::FetchDescriptor enabledByName;
    enabledByName.predicate = qvstore::Predicate::equals("enabled", qvstore::Value(true));
    enabledByName.sortBy = qvstore::SortKey{"name", {}};
    dbConnections_ = modelContext_.liveQuery<DBModelConnection>(enabledByName);
    connectionsQueryWatch_ = dbConnections_->observe([this] {
        watchConnectionRows();
        rebuild();
    });
    watchConnectionRows();

    // A connection's first start creates its live object: its row gains
    // statistics cells and follows its link from then on.
    connect(&dataModel_, &DMRoot::connectionsChanged, this, &OverviewView::rebuild);

    rebuild();
}

OverviewView::~OverviewView()
{
    for (auto& c : linkWatches_)
        disconnect(c);
}

std::shared_ptr<DBModelApp> OverviewView::settingsRow() const
{
    const auto rows = appSettings_->rows();
    return rows.empty() ? nullptr : rows.front();
}

void OverviewView::watchSettings()
{
    appSettingsRowWatch_.reset();
    if (auto row = settingsRow()) {
        // An edit of the statistics switch redraws at once, before any save.
        appSettingsRowWatch_ = row->observe([this](std::string_view field) {
            if (field == "ShowStatistics")
                rebuild();
        });
    }
}

void OverviewView::watchConnectionRows()
{
    connectionRowWatches_.clear();
    for (const auto& row : dbConnections_->rows()) {
        connectionRowWatches_.push_back(row->observe([this](std::string_view field) {
            // Renames and (dis)abling change the order or the membership;
            // the query re-evaluates on the values in memory.
            if (field == "name" || field == "enabled")
                dbConnections_->refresh();
        }));
    }
}

QStringList OverviewView::headerTexts() const
{
    QStringList out{QStringLiteral("Connection"), QStringLiteral("State")};
    if (showStats_)
        out << QStringLiteral("Tx Messages") << QStringLiteral("Rx Messages") << QStringLiteral("Last Message");
    return out;
}

void OverviewView::rebuild()
{
    for (auto& c : linkWatches_)
        disconnect(c);
    linkWatches_.clear();
    for (QWidget* cell : cells_)
        delete cell;
    cells_.clear();
    rows_.clear();
    rowIds_.clear();
    hint_ = nullptr;

    const auto settings = settingsRow();
    showStats_ = settings && settings->ShowStatistics();

    int column = 0;
    for (const QString& title : headerTexts()) {
        QLabel* header = boldLabel(title, gridHost_);
        if (column == 0)
            header->setMinimumWidth(300);
        grid_->addWidget(header, 0, column++, Qt::AlignLeft | Qt::AlignVCenter);
        cells_.push_back(header);
    }

    const auto rows = dbConnections_->rows();
    if (rows.empty()) {
        hint_ = plainLabel(QString::fromLatin1(kNoConnectionsHint), gridHost_);
        hint_->setObjectName(QStringLiteral("noConnectionsHint"));
        hint_->setForegroundRole(QPalette::PlaceholderText);
        grid_->addWidget(hint_, 1, 0, 1, -1, Qt::AlignLeft | Qt::AlignVCenter);
        cells_.push_back(hint_);
        return;
    }

    int gridRow = 1;
    for (const auto& row : rows) {
        RowCells cellsOfRow;
        const qvstore::Uuid id = row->ConnectionID();

        cellsOfRow.name = new ElidedLabel(fromStd(row->name()), gridHost_);
        grid_->addWidget(cellsOfRow.name, gridRow, 0, Qt::AlignLeft | Qt::AlignVCenter);
        cells_.push_back(cellsOfRow.name);

        auto* stateCell = new QWidget(gridHost_);
        auto* stateLayout = new QHBoxLayout(stateCell);
        stateLayout->setContentsMargins(0, 0, 0, 0);
        auto* lamp = new StateLamp(dataModel_, id, stateCell);
        cellsOfRow.led = lamp;
        cellsOfRow.state = plainLabel(QString(), stateCell);
        // As wide as the longest state, so no state is cut and the column
        // does not jump as the link moves.
        cellsOfRow.state->setMinimumWidth(stateColumnWidth(cellsOfRow.state->fontMetrics()));
        stateLayout->addWidget(cellsOfRow.led, 0, Qt::AlignVCenter);
        stateLayout->addWidget(cellsOfRow.state, 0, Qt::AlignVCenter);
        grid_->addWidget(stateCell, gridRow, 1, Qt::AlignLeft | Qt::AlignVCenter);
        cells_.push_back(stateCell);

        // The statistics read the list without the lock: every writer runs
        // on this thread and the list only grows.
        Connection* live = nullptr;
        for (const auto& c : dataModel_.connections()) {
            if (c && c->ConnectionID == id) {
                live = c.get();
                break;
            }
        }

        const std::size_t index = rows_.size();
        if (live) {
            if (showStats_) {
                for (int i = 0; i < 3; ++i)
                    cellsOfRow.extra.push_back(plainLabel(QString(), gridHost_));
                linkWatches_.push_back(connect(&live->UIP, &UIProperties::TxMessageCountChanged, this,
                                               [this, index] { refreshRowStats(index); }));
                linkWatches_.push_back(connect(&live->UIP, &UIProperties::RxMessageCountChanged, this,
                                               [this, index] { refreshRowStats(index); }));
                linkWatches_.push_back(connect(&live->UIP, &UIProperties::TimeOfLastResponseChanged, this,
                                               [this, index] { refreshRowStats(index); }));
            }
        } else {
            const int blanks = showStats_ ? 4 : 1;
            for (int i = 0; i < blanks; ++i)
                cellsOfRow.extra.push_back(plainLabel(QStringLiteral(" "), gridHost_));
        }
        for (std::size_t i = 0; i < cellsOfRow.extra.size(); ++i) {
            grid_->addWidget(cellsOfRow.extra[i], gridRow, 2 + static_cast<int>(i), Qt::AlignLeft | Qt::AlignVCenter);
            cells_.push_back(cellsOfRow.extra[i]);
        }

        connect(lamp, &StateLamp::stateChanged, this, [this, index] { refreshRowState(index); });
        rows_.push_back(cellsOfRow);
        rowIds_.push_back(id);
        refreshRowState(index);
        if (live && showStats_)
            refreshRowStats(index);
        ++gridRow;
    }
}

void OverviewView::refreshRowState(std::size_t index)
{
    if (index >= rows_.size())
        return;
    const qvstore::Uuid id = rowIds_[index];
    // The lamp follows the state by itself; stateOf takes the registry lock
    // for its own scan.
    rows_[index].state->setText(fromStd(std::string(rawValue(dataModel_.stateOf(id)))));
}

void OverviewView::refreshRowStats(std::size_t index)
{
    if (index >= rows_.size() || rows_[index].extra.size() != 3)
        return;
    const qvstore::Uuid id = rowIds_[index];
    for (const auto& c : dataModel_.connections()) {
        if (c && c->ConnectionID == id) {
            rows_[index].extra[0]->setText(QString::number(static_cast<qulonglong>(c->UIP.TxMessageCount())));
            rows_[index].extra[1]->setText(QString::number(static_cast<qulonglong>(c->UIP.RxMessageCount())));
            rows_[index].extra[2]->setText(c->UIP.TimeOfLastResponse());
            return;
        }
    }
}

QMessageBox* OverviewView::databaseAlert() const
{
    return alert_.data();
}

void OverviewView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A spontaneous show is the window system restoring a minimised window:
    // not a new showing.
    if (!event->spontaneous())
        doOnAppear();
}

void OverviewView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous())
        doOnDisappear();
}

void OverviewView::doOnAppear()
{
    if (databaseRecreated_ && *databaseRecreated_) {
        *databaseRecreated_ = false;
        auto* alert = new QMessageBox(QMessageBox::Warning, QString::fromLatin1(kAlertTitle),
                                      QString::fromLatin1(kAlertMessage), QMessageBox::Ok, this);
        alert->setTextFormat(Qt::PlainText);
        alert->setAttribute(Qt::WA_DeleteOnClose);
        alert_ = alert;
        alert->open();
    }

    const auto settings = settingsRow();
    if (settings && settings->firstLaunch())
        openWindow_.openWindow("Welcome", std::monostate{});
    if (settings && settings->voiceSythWindowOnStartup())
        openWindow_.openWindow("Announcements", std::monostate{});

    float_->loadFloatSetting();

    for (const auto& row : dbConnections_->rows()) {
        if (!row->enabled() || !row->autoConnect())
            continue;
        const std::string id = row->ConnectionID().toString();
        fileLogger_.Log(enumLogLevel::debug, kClass, "doOnAppear()",
                        "Requesting auto start of connection: " + row->name() + ", ConnectionID: " + id);
        if (!connectionManager_.Start(row, openWindow_))
            continue;
        // The start has asked for these windows too; the router keeps one
        // window per identifier and value, so the operator sees each once.
        for (const auto& window : row->DefaultWindows()) {
            if (!window || !window->selected())
                continue;
            const auto type = window->WindowType();
            if (!type)
                continue;
            fileLogger_.Log(enumLogLevel::debug, kClass, "doOnAppear()",
                            "Opening window " + type->machineName() + " for connection " + id);
            openWindow_.openWindow(type->machineName(), App2View(true, row->ConnectionID()));
        }
    }
}

void OverviewView::doOnDisappear()
{
    fileLogger_.Log(enumLogLevel::debug, kClass, "doOnDisappear()", "Closing OverviewView");
}
