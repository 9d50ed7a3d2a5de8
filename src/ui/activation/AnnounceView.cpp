/*
 * Builds the announcements view: a toolbar whose expanding spacer pushes the float pin to the
 * trailing edge, then a one-column grid with one wide button per stored connection, taken from a
 * live query sorted by name. When the query reports a change, the view takes a fresh watch on each
 * row and then rebuilds every button. A row watch reacts only to renames and queues a single
 * deferred query refresh. Each button carries a state lamp and an enlarged, elided name. A click
 * speaks the status report composed at that moment, looked up by the connection's ID.
 */
#include "ui/activation/AnnounceView.h"

#include "control/DMRoot.h"
#include "ui/FloatControl.h"
#include "ui/activation/StatusReports.h"
#include "ui/speech/SpeechQueue.h"
#include "ui/widgets/ElidedLabel.h"
#include "ui/widgets/StateLamp.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QShowEvent>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The label inside a button is at least this high; the button's own margin
// comes around it.
constexpr int kLabelMinimumHeight = 40;
// The button's own layout puts this margin on all four sides of the label, so a button's minimum
// height is at least 40 + 5 + 5 = 50.
constexpr int kLabelMargin = 5;
// The names are large enough to hit from across the shack.
constexpr double kTitleScale = 1.7;

} // namespace

AnnounceButton::AnnounceButton(QWidget* parent) : QPushButton(parent)
{
    // Fixed vertically, so a button keeps its hint's height; Expanding horizontally, so it fills
    // the grid's column.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAutoDefault(false);
}

QSize AnnounceButton::sizeHint() const
{
    // The label is a layout of child widgets, which QPushButton's own hint
    // knows nothing of.
    const QSize own = QPushButton::sizeHint();
    // The width is the larger of the layout's and QPushButton's own; the height comes from the
    // layout alone. Example: layout 60x50 and own 80x30 give 80x50.
    return layout() ? layout()->sizeHint().expandedTo(QSize(own.width(), 0)) : own;
}

QSize AnnounceButton::minimumSizeHint() const
{
    // Ties the minimum to the label plus its margins, so the layout cannot squeeze the button
    // below that height.
    return layout() ? layout()->minimumSize() : QPushButton::minimumSizeHint();
}

AnnounceView::AnnounceView(DMRoot& dataModel, qvstore::StoreContext& modelContext, SpeechQueue* speech, QWidget* parent)
    : QWidget(parent),
      dataModel_(dataModel),
      modelContext_(modelContext),
      speech_(speech)
{
    setObjectName(QStringLiteral("AnnounceView"));
    auto* outer = new QVBoxLayout(this);
    // As wide as the operator likes (300 at least), as high as the buttons.
    outer->setSizeConstraint(QLayout::SetMinAndMaxSize);

    // The stored setting is applied again at each non-spontaneous show, in showEvent.
    float_ = new FloatControl(this, FloatControl::storedSetting(modelContext_), QStringLiteral("Float window"),
                              QStringLiteral("Select to toggle window float mode"));
    auto* toolbar = new QToolBar(this);
    toolbar->setObjectName(QStringLiteral("announcementsToolbar"));
    auto* spacer = new QWidget(toolbar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolbar->addWidget(spacer);
    toolbar->addWidget(float_->pinButton());
    outer->addWidget(toolbar);

    body_ = new QWidget(this);
    // This 300 is the floor for the width; the buttons stretch to whatever width the operator
    // gives the window.
    body_->setMinimumWidth(kMinimumWidth);
    grid_ = new QGridLayout(body_);
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setHorizontalSpacing(40);
    grid_->setVerticalSpacing(5);
    outer->addWidget(body_);

    // Every stored connection, enabled or not, by name.
    qvstore::FetchDescriptor byName;
    byName.sortBy = qvstore::SortKey{"name", {}};
    dbConnections_ = modelContext_.liveQuery<DBModelConnection>(byName);
    // A change to the query may add or remove rows, so the row watches are renewed before the
    // buttons are rebuilt.
    queryWatch_ = dbConnections_->observe([this] {
        watchRows();
        rebuild();
    });
    // The constructor runs the same two steps once itself, for the rows that exist at
    // construction.
    watchRows();
    rebuild();
}

AnnounceView::~AnnounceView() = default;

void AnnounceView::watchRows()
{
    // Replaces all earlier row watches with exactly one watch per current row.
    rowWatches_.clear();
    for (const auto& row : dbConnections_->rows()) {
        rowWatches_.push_back(row->observe([this](std::string_view field) {
            // Only renames matter here. While a refresh is already queued, further renames add
            // nothing, so several edits in one pass give one refresh.
            if (field != "name" || refreshQueued_)
                return;
            // A rename may change the order; re-evaluate once the edit (and
            // this notification) is over.
            refreshQueued_ = true;
            // A zero-delay single shot runs after control returns to the event loop. With this
            // view as its context, it is dropped if the view is destroyed first.
            QTimer::singleShot(0, this, [this] {
                refreshQueued_ = false;
                dbConnections_->refresh();
            });
        }));
    }
}

void AnnounceView::rebuild()
{
    // Deleting a button also deletes its label, lamp and name, since they are its children. The
    // empty note is deleted too (deleting null does nothing), so each rebuild starts from an empty
    // grid.
    for (const Entry& e : entries_)
        delete e.button;
    entries_.clear();
    delete empty_;
    empty_ = nullptr;

    const auto rows = dbConnections_->rows();
    // With no rows, only the placeholder label goes into grid row 0, and entries_ stays empty.
    if (rows.empty()) {
        empty_ = new QLabel(body_);
        empty_->setObjectName(QStringLiteral("noConnections"));
        empty_->setTextFormat(Qt::PlainText);
        empty_->setText(QString::fromLatin1(kNoConnections));
        empty_->setForegroundRole(QPalette::PlaceholderText);
        grid_->addWidget(empty_, 0, 0, Qt::AlignLeft | Qt::AlignTop);
        return;
    }

    int gridRow = 0;
    for (const auto& row : rows) {
        Entry entry;
        // The click handler captures the ID rather than the row object, so the report looks the
        // connection up again at press time.
        entry.connectionID = row->ConnectionID();
        const QString name = QString::fromStdString(row->name());

        auto* button = new AnnounceButton(body_);
        button->setAccessibleName(name);
        button->setAccessibleDescription(QString::fromLatin1(kButtonHint));
        button->setToolTip(QString::fromLatin1(kButtonHint));

        auto* margin = new QHBoxLayout(button);
        margin->setContentsMargins(kLabelMargin, kLabelMargin, kLabelMargin, kLabelMargin);
        auto* label = new QWidget(button);
        label->setMinimumHeight(kLabelMinimumHeight);
        // Clicks anywhere on the label are the button's.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        margin->addWidget(label);
        auto* stack = new QHBoxLayout(label);
        stack->setContentsMargins(0, 0, 0, 0);

        entry.lamp = new StateLamp(dataModel_, entry.connectionID, label);
        entry.name = new ElidedLabel(name, label);
        QFont title = entry.name->font();
        // Example: a 10 pt font becomes 17 pt.
        title.setPointSizeF(title.pointSizeF() * kTitleScale);
        entry.name->setFont(title);
        stack->addWidget(entry.lamp, 0, Qt::AlignVCenter);
        // The stretches on both sides centre the name in the space left of the lamp... the space
        // after the lamp, while the lamp stays at the leading edge.
        stack->addStretch(1);
        stack->addWidget(entry.name, 0, Qt::AlignVCenter);
        stack->addStretch(1);

        const qvstore::Uuid id = entry.connectionID;
        connect(button, &QPushButton::clicked, this, [this, id] { speakStatusReport(id); });

        entry.button = button;
        // Grid rows follow the query's name order, one button per row in column 0.
        grid_->addWidget(button, gridRow++, 0);
        entries_.push_back(entry);
    }
}

void AnnounceView::speakStatusReport(const qvstore::Uuid& connectionID)
{
    // Without a speech queue, a press does nothing.
    if (!speech_)
        return;
    // The report is built from the query's current rows and the data model at the moment of the
    // press.
    speech_->speak(statusreport::statusReport(dbConnections_->rows(), dataModel_, connectionID));
}

void AnnounceView::showEvent(QShowEvent* event)
{
    // Only a non-spontaneous show reloads the float setting.
    QWidget::showEvent(event);
    // Restoring a minimised window is not a new showing.
    if (!event->spontaneous())
        float_->loadFloatSetting();
}
