#include "ui/activation/OverviewView.h"

#include "link/StateModel.h"
#include "support/FileLogger.h"
#include "ui/FloatControl.h"
#include "ui/activation/ActivationWidgets.h"
#include "ui/widgets/ElidedLabel.h"
#include "ui/widgets/FormParts.h"
#include "ui/widgets/LED.h"
#include "ui/widgets/StateLamp.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <unordered_map>

namespace {

using formparts::boldLabel;
using formparts::plainLabel;

constexpr const char* kClass = "OverviewView";

int stateColumnWidth(const QFontMetrics& metrics)
{
    int widest = 0;
    for (enumStateModelStates state : {enumStateModelStates::InterfaceClosed, enumStateModelStates::InterfaceOpen,
                                       enumStateModelStates::Disconnected, enumStateModelStates::Connected})
        // Measured as a label measures its text.
        widest = std::max(widest,
                          metrics
                              .boundingRect(QRect(), Qt::AlignLeft | Qt::TextSingleLine,
                                            QString::fromStdString(std::string(rawValue(state))))
                              .width());
    return widest;
}

// The grid's area: as tall as the grid up to its maximum height (which the
// overview sets so the window fits the screen) and scrolled up and down
// past it. It is as wide as the grid, plus the scroll bar's width while the
// bar shows, so a row is never cut at the side.
//
// The area itself takes the keyboard, with or without the bar: it is where
// the window starts, since a key pressed there changes nothing but the
// scroll position (arrows, Page Up/Page Down, Home/End). Its focus mark
// sits in a margin around the rows, where no scrolled row covers it.
class GridArea final : public QScrollArea {
public:
    explicit GridArea(QWidget* parent) : QScrollArea(parent)
    {
        setObjectName(QStringLiteral("overviewGridArea"));
        setWidgetResizable(true);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setViewportMargins(kMarkRoom, kMarkRoom, kMarkRoom, kMarkRoom);
        setFocusPolicy(Qt::StrongFocus);
        setAccessibleName(QStringLiteral("Connections"));
        verticalScrollBar()->setFocusPolicy(Qt::NoFocus);
    }

    bool scrolls() const { return widget() && widget()->sizeHint().height() + edges() > maximumHeight(); }

    QSize sizeHint() const override
    {
        const QWidget* content = widget();
        if (!content)
            return QScrollArea::sizeHint();
        const QSize whole = content->sizeHint();
        const int bar = scrolls() ? verticalScrollBar()->sizeHint().width() : 0;
        return {whole.width() + bar + edges(), whole.height() + edges()};
    }

    QSize minimumSizeHint() const override
    {
        const QSize whole = sizeHint();
        return {whole.width(), std::min(whole.height(), 6 * fontMetrics().height())};
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The grid's rows changed: the area's size (and the window's) may
        // have too.
        if (watched == widget() && event->type() == QEvent::LayoutRequest)
            updateGeometry();
        return QScrollArea::eventFilter(watched, event);
    }

    bool event(QEvent* event) override
    {
        const bool handled = QScrollArea::event(event);
        if (event->type() == QEvent::Paint && hasFocus()) {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(palette().color(QPalette::Highlight), 2));
            p.setBrush(Qt::NoBrush);
            const int out = kMarkRoom - 1;
            p.drawRoundedRect(QRectF(viewport()->geometry().adjusted(-out, -out, out, out)), 3, 3);
        }
        return handled;
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Home || event->key() == Qt::Key_End) {
            verticalScrollBar()->triggerAction(event->key() == Qt::Key_Home ? QAbstractSlider::SliderToMinimum
                                                                            : QAbstractSlider::SliderToMaximum);
            event->accept();
            return;
        }
        QScrollArea::keyPressEvent(event);
    }

private:
    static constexpr int kMarkRoom = 3;

    // The frame and the focus mark's margin, on both sides.
    int edges() const { return 2 * (frameWidth() + kMarkRoom); }
};

} // namespace

OverviewView::OverviewView(ConnectionManager& connectionManager, DMRoot& dataModel, qvstore::StoreContext& modelContext,
                           WindowActions& openWindow, bool* recreatedFlag, FileLogger& fileLogger, QWidget* parent)
    : QWidget(parent),
      connectionManager_(connectionManager),
      dataModel_(dataModel),
      modelContext_(modelContext),
      openWindow_(openWindow),
      databaseRecreated_(recreatedFlag),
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

    // The grid sits in a column of its own inside the area, so a grid
    // built anew takes the old one's place and the scroll position stays.
    auto* area = new GridArea(this);
    auto* column = new QWidget(area);
    column_ = new QVBoxLayout(column);
    column_->setContentsMargins(0, 0, 0, 0);
    // The grid keeps its rows at their natural height however the area
    // sizes it.
    column_->setSizeConstraint(QLayout::SetFixedSize);
    column->setAttribute(Qt::WA_StaticContents);
    area->setWidget(column);
    area_ = area;
    outer->addWidget(area_);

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
        updateRows();
    });
    watchConnectionRows();

    // A connection's first start creates its live object: its row gains
    // statistics cells and follows its link from then on.
    connect(&dataModel_, &DMRoot::connectionsChanged, this, &OverviewView::rebuild);

    rebuild();
}

OverviewView::~OverviewView() = default;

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
    rows_.clear();
    rowRecords_.clear();
    headers_.clear();
    hint_ = nullptr;

    // The grid is filled in a new host that is shown once it is complete:
    // every cell added to a visible grid, and every cell deleted from one,
    // would lay out the whole grid again, which makes a refresh cost the
    // square of the rows. The old host goes with all its cells at once.
    QWidget* const old = gridHost_;
    gridHost_ = new QWidget(column_->parentWidget());
    // Rows added or removed resize the grid; what stays in place need not
    // be painted again.
    gridHost_->setAttribute(Qt::WA_StaticContents);
    gridHost_->hide();
    grid_ = new QGridLayout(gridHost_);
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setHorizontalSpacing(40);
    grid_->setVerticalSpacing(5);
    // A grid that gains a row takes its new height before it lays out its
    // rows: laid out first in the old height, every row would be squeezed
    // and then moved back.
    grid_->setSizeConstraint(QLayout::SetFixedSize);
    fillGrid();
    if (old) {
        delete column_->replaceWidget(old, gridHost_);
        delete old;
    } else {
        column_->addWidget(gridHost_);
    }
    gridHost_->show();
}

void OverviewView::fillGrid()
{
    const auto settings = settingsRow();
    showStats_ = settings && settings->ShowStatistics();

    int column = 0;
    for (const QString& title : headerTexts()) {
        QLabel* header = boldLabel(title, gridHost_);
        if (column == 0)
            header->setMinimumWidth(300);
        grid_->addWidget(header, 0, column++, Qt::AlignLeft | Qt::AlignVCenter);
        headers_.push_back(header);
    }

    const auto rows = dbConnections_->rows();
    if (rows.empty()) {
        hint_ = plainLabel(QString::fromLatin1(kNoConnectionsHint), gridHost_);
        hint_->setObjectName(QStringLiteral("noConnectionsHint"));
        hint_->setForegroundRole(QPalette::PlaceholderText);
        grid_->addWidget(hint_, 1, 0, 1, -1, Qt::AlignLeft | Qt::AlignVCenter);
        return;
    }

    std::unordered_map<QWidget*, QLayoutItem*> none;
    int gridRow = 1;
    for (const auto& row : rows) {
        const RowCells cellsOfRow = makeRow(row);
        placeRow(cellsOfRow, gridRow++, none);
        rows_.push_back(cellsOfRow);
        rowRecords_.push_back(row);
    }
}

void OverviewView::updateRows()
{
    const auto rows = dbConnections_->rows();
    // The hint row comes or goes: the grid is built anew.
    if (rows.empty() || rowRecords_.empty()) {
        rebuild();
        return;
    }
    std::unordered_map<const DBModelConnection*, std::size_t> shownAt;
    for (std::size_t i = 0; i < rowRecords_.size(); ++i)
        shownAt.emplace(rowRecords_[i].get(), i);
    std::size_t added = 0;
    for (const auto& row : rows)
        if (!shownAt.count(row.get()))
            ++added;
    // Every new cell lays the grid out again once it shows; past a quarter
    // of the rows, new cells for all of them cost less.
    if (added > 8 && added * 4 > rows.size()) {
        rebuild();
        return;
    }

    // Every cell is taken out of the grid and put back in its row's new
    // place, so the rows that stay keep their cells and the grid is laid out
    // once. The cells of rows that went are deleted while the grid is empty.
    std::unordered_map<QWidget*, QLayoutItem*> taken;
    for (int i = grid_->count() - 1; i >= 0; --i) {
        QLayoutItem* item = grid_->takeAt(i);
        taken.emplace(item->widget(), item);
    }
    std::vector<bool> stays(rowRecords_.size(), false);
    for (const auto& row : rows)
        if (const auto it = shownAt.find(row.get()); it != shownAt.end())
            stays[it->second] = true;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (stays[i])
            continue;
        for (QWidget* cell : cellsOf(rows_[i])) {
            delete taken.at(cell);
            taken.erase(cell);
            delete cell;
        }
    }

    for (int column = 0; column < static_cast<int>(headers_.size()); ++column)
        placeCell(headers_[static_cast<std::size_t>(column)], 0, column, taken);
    std::vector<RowCells> cells;
    int gridRow = 1;
    for (const auto& row : rows) {
        const auto it = shownAt.find(row.get());
        RowCells cellsOfRow;
        if (it != shownAt.end()) {
            cellsOfRow = rows_[it->second];
            cellsOfRow.name->setText(QString::fromStdString(row->name()));
        } else {
            cellsOfRow = makeRow(row);
        }
        placeRow(cellsOfRow, gridRow++, taken);
        cells.push_back(cellsOfRow);
    }
    rows_ = std::move(cells);
    rowRecords_ = rows;
}

OverviewView::RowCells OverviewView::makeRow(const std::shared_ptr<DBModelConnection>& row)
{
    RowCells cellsOfRow;
    const qvstore::Uuid id = row->ConnectionID();

    cellsOfRow.name = new ElidedLabel(QString::fromStdString(row->name()), gridHost_);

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

    // The statistics read the list without the lock: every writer runs
    // on this thread and the list only grows.
    Connection* live = nullptr;
    for (const auto& c : dataModel_.connections()) {
        if (c && c->ConnectionID == id) {
            live = c.get();
            break;
        }
    }

    // The row's own cells receive its updates, so the connections end with
    // them wherever the row moves.
    if (live) {
        if (showStats_) {
            for (int i = 0; i < 3; ++i)
                cellsOfRow.extra.push_back(plainLabel(QString(), gridHost_));
            auto refresh = [this, id, extra = cellsOfRow.extra] { refreshRowStats(id, extra); };
            connect(&live->UIP, &UIProperties::TxMessageCountChanged, cellsOfRow.extra[0], refresh);
            connect(&live->UIP, &UIProperties::RxMessageCountChanged, cellsOfRow.extra[0], refresh);
            connect(&live->UIP, &UIProperties::TimeOfLastResponseChanged, cellsOfRow.extra[0], refresh);
            refresh();
        }
    } else {
        const int blanks = showStats_ ? 4 : 1;
        for (int i = 0; i < blanks; ++i)
            cellsOfRow.extra.push_back(plainLabel(QStringLiteral(" "), gridHost_));
    }

    QLabel* state = cellsOfRow.state;
    connect(lamp, &StateLamp::stateChanged, state, [this, id, state] { refreshRowState(id, state); });
    refreshRowState(id, state);
    return cellsOfRow;
}

std::vector<QWidget*> OverviewView::cellsOf(const RowCells& cells)
{
    std::vector<QWidget*> out{cells.name, cells.state->parentWidget()};
    out.insert(out.end(), cells.extra.begin(), cells.extra.end());
    return out;
}

void OverviewView::placeRow(const RowCells& cells, int gridRow, std::unordered_map<QWidget*, QLayoutItem*>& taken)
{
    const std::vector<QWidget*> row = cellsOf(cells);
    for (std::size_t i = 0; i < row.size(); ++i)
        placeCell(row[i], gridRow, static_cast<int>(i), taken);
}

void OverviewView::placeCell(QWidget* cell, int gridRow, int column, std::unordered_map<QWidget*, QLayoutItem*>& taken)
{
    constexpr Qt::Alignment kAlign = Qt::AlignLeft | Qt::AlignVCenter;
    if (const auto it = taken.find(cell); it != taken.end()) {
        grid_->addItem(it->second, gridRow, column, 1, 1, kAlign);
        taken.erase(it);
    } else {
        grid_->addWidget(cell, gridRow, column, kAlign);
    }
}

void OverviewView::refreshRowState(const qvstore::Uuid& id, QLabel* state)
{
    // The lamp follows the state by itself; stateOf takes the registry lock
    // for its own scan.
    state->setText(QString::fromStdString(std::string(rawValue(dataModel_.stateOf(id)))));
}

void OverviewView::refreshRowStats(const qvstore::Uuid& id, const std::vector<QLabel*>& extra)
{
    for (const auto& c : dataModel_.connections()) {
        if (c && c->ConnectionID == id) {
            extra[0]->setText(QString::number(static_cast<qulonglong>(c->UIP.TxMessageCount())));
            extra[1]->setText(QString::number(static_cast<qulonglong>(c->UIP.RxMessageCount())));
            extra[2]->setText(c->UIP.TimeOfLastResponse());
            return;
        }
    }
}

void OverviewView::fitToScreen()
{
    // What the window holds besides the area, and the window manager's
    // frame around it, leave the rest of the screen's height to the area.
    QWidget* top = window();
    const QScreen* screen = top->screen();
    if (!screen)
        return;
    area_->setMaximumHeight(QWIDGETSIZE_MAX);
    const int besides = top->sizeHint().height() - area_->sizeHint().height();
    int decoration = top->frameGeometry().height() - top->geometry().height();
    if (decoration <= 0) {
        // The window manager has not told its frame yet: leave room for a
        // title bar all the same.
        decoration = 2 * top->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, top);
    }
    const int room = screen->availableGeometry().height() - decoration - besides;
    area_->setMaximumHeight(std::max(room, area_->minimumSizeHint().height()));
}

bool OverviewView::scrolls() const
{
    return static_cast<const GridArea*>(area_)->scrolls();
}

bool OverviewView::event(QEvent* event)
{
    // Before the window is first laid out and shown, and when it moves to
    // another screen.
    if (event->type() == QEvent::Polish || event->type() == QEvent::ScreenChangeInternal)
        fitToScreen();
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::LayoutRequest) {
        // Laid out anew at another size: the window follows it, shrinking
        // too when rows go.
        QWidget* top = window();
        if (top != this && top->isVisible() && top->layout() && top->size() != top->sizeHint()) {
            top->layout()->invalidate();
            top->layout()->activate();
        }
    }
    return handled;
}

QMessageBox* OverviewView::databaseAlert() const
{
    return alert_.data();
}

void OverviewView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The window opens on its rows, not on the float pin: a stray Space
    // must not pin it.
    if (!window()->focusWidget())
        area_->setFocus(Qt::OtherFocusReason);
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
