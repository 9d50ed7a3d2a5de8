/*
 * Lays out the amplifier settings frame above a bottom-right "Restore defaults" button. It
 * supplies the frame's callbacks: the editor factory, add, remove and the delete guard. The guard
 * counts the connections that refer to a model. A live query on connections calls refreshActions,
 * so the guard is asked again whenever the connections change. Restore hands the work to
 * restoreDefaultAmplifiers, using the clock held here.
 */
#include "ui/settings/AmplifiersView.h"

#include "support/Clock.h"
#include "support/FileLogger.h"
#include "ui/settings/AmplifierView.h"
#include "ui/settings/AmplifiersRestore.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

constexpr const char* kClass = "AmplifiersView";
constexpr const char* kFunction = "body";

} // namespace

AmplifiersView::AmplifiersView(qvstore::StoreContext& context, FileLogger& fileLogger,
                               std::shared_ptr<const Clock> clock, QWidget* parent)
    : QWidget(parent),
      context_(context),
      fileLogger_(fileLogger),
      clock_(clock ? std::move(clock) : SystemClock::instance())
{
    setObjectName(QStringLiteral("AmplifiersView"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    frame_ = new SettingsFrameOf<DBModelAmplifier>(
        context_,
        {
            .heading = QStringLiteral("Amplifiers"),
            .prompt = QStringLiteral("Select an Amplifier from the List on the left"),
            .addText = QStringLiteral("Add amplifier"),
            .deleteText = QStringLiteral("Delete amplifier"),
            .sidebarMinimumWidth = 300,
            .rowWidget = {},
            .editor = [](const std::shared_ptr<DBModelAmplifier>& row, QWidget* owner) -> QWidget* {
                return new AmplifierView(row, owner);
            },
            .add = [this] { addAmplifier(); },
            .remove = [this](const std::shared_ptr<DBModelAmplifier>& row) { deleteAmplifier(row); },
            .canDelete =
                [this](const std::shared_ptr<DBModelAmplifier>& row) { return !amplifierInUse(row->AmplifierID()); },
        },
        this);
    frame_->detailPane()->setMinimumWidth(420);
    outer->addWidget(frame_, 1);

    // Bottom right: 20 points from the trailing edge, 10 from the bottom.
    auto* restoreRow = new QHBoxLayout;
    restoreRow->setContentsMargins(0, 0, 20, 10);
    restoreRow->addStretch(1);
    restore_ = new QPushButton(QStringLiteral("Restore defaults"), this);
    restore_->setObjectName(QStringLiteral("restoreDefaultsButton"));
    restore_->setAccessibleName(QStringLiteral("Restore defaults"));
    restoreRow->addWidget(restore_, 0, Qt::AlignVCenter);
    outer->addLayout(restoreRow);
    connect(restore_, &QPushButton::clicked, this, &AmplifiersView::doRestoreDefaults);
    // An editor is made when a row is selected, after the button, and new
    // widgets join the end of the Tab order: without this the button would
    // come between the list and the editor.
    connect(frame_, &SettingsFrame::selectionChanged, this, &AmplifiersView::keepRestoreLast);

    connections_ = context_.liveQuery<DBModelConnection>();
    // The watch captures this, which is why the destructor resets it first.
    connectionsWatch_ = connections_->observe([this] { frame_->refreshActions(); });
}

AmplifiersView::~AmplifiersView()
{
    connectionsWatch_.reset();
}

void AmplifiersView::addAmplifier()
{
    auto row = DBModelAmplifier::make("New amplifier", "", 500, 1000, 2500, 100, 100, "SPE Expert Default", false, true,
                                      false, false);
    const std::string id = row->AmplifierID().toString();
    fileLogger_.Log(enumLogLevel::debug, kClass, kFunction, "Attempting to add new Amplifier: " + id);
    context_.insert(row);
    // Success is logged only when the save succeeds. A failed insert stays pending in the context.
    if (saveOrLogError(context_, fileLogger_, kClass, kFunction, "Insert of new Amplifier failed: "))
        fileLogger_.Log(enumLogLevel::debug, kClass, kFunction, "Addition of new Amplifier was successful: " + id);
}

void AmplifiersView::deleteAmplifier(const std::shared_ptr<DBModelAmplifier>& amplifier)
{
    // A null row is ignored, so a call with nothing selected does nothing.
    if (!amplifier)
        return;
    const std::string id = amplifier->AmplifierID().toString();
    fileLogger_.Log(enumLogLevel::debug, kClass, kFunction, "Attempting delete of Amplifier: " + id);
    context_.remove(amplifier);
    if (!saveOrLogError(context_, fileLogger_, kClass, kFunction, "Delete of Amplifier failed: "))
        return;
    // The selection is cleared only after a successful save. On failure the row stays selected.
    frame_->select(nullptr);
    fileLogger_.Log(enumLogLevel::debug, kClass, kFunction, "Deletion of Amplifier successfull: " + id + " ");
}

bool AmplifiersView::amplifierInUse(const qvstore::Uuid& amplifierId)
{
    qvstore::FetchDescriptor usingIt;
    usingIt.predicate = qvstore::Predicate::relatedEquals("Amplifier", "AmplifierID", qvstore::Value(amplifierId));
    const auto count = context_.count<DBModelConnection>(usingIt);
    // A model whose use cannot be told is kept.
    return !count || count.value() > 0;
}

void AmplifiersView::keepRestoreLast()
{
    QWidget* top = window();
    QWidget* last = nullptr;
    // Walks the window's whole focus chain once, from the window round to itself. It keeps the
    // last focusable widget inside this view other than the button. setTabOrder then puts the
    // button right after that widget, or leaves the order alone when none is found.
    for (QWidget* w = top->nextInFocusChain(); w != top; w = w->nextInFocusChain()) {
        if (w != restore_ && w->focusPolicy() != Qt::NoFocus && isAncestorOf(w))
            last = w;
    }
    if (last)
        setTabOrder(last, restore_);
}

void AmplifiersView::doRestoreDefaults()
{
    restoreDefaultAmplifiers(context_, fileLogger_, *clock_);
}
