#include "ui/settings/SettingsFrame.h"

#include "support/FileLogger.h"
#include "ui/widgets/ElidedLabel.h"
#include "ui/widgets/FocusRing.h"
#include "ui/widgets/FormParts.h"
#include "ui/widgets/Icons.h"
#include "ui/widgets/VerticalScrollArea.h"
#include "ui/widgets/WidgetRows.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <string>
#include <utility>

namespace {

QString nameOf(const qvstore::RecordPtr& row)
{
    const qvstore::Value value = row->value("name");
    const auto* name = std::get_if<std::string>(&value);
    return name ? QString::fromStdString(*name) : QString();
}

// Follows its row's name (a long one ends in "…", the whole name in its
// tooltip); the subscription ends with the label.
class RowNameLabel final : public ElidedLabel {
public:
    RowNameLabel(const qvstore::RecordPtr& row, QWidget* parent) : ElidedLabel(QString(), parent)
    {
        setObjectName(QStringLiteral("rowName"));
        std::weak_ptr<qvstore::Record> weak = row;
        showName(row);
        watch_ = row->observe([this, weak](std::string_view field) {
            if (field == "name")
                if (auto r = weak.lock())
                    showName(r);
        });
    }

private:
    void showName(const qvstore::RecordPtr& row) { setText(nameOf(row)); }

    qvstore::Subscription watch_;
};

} // namespace

QLabel* SettingsFrame::nameLabel(const RowPtr& row, QWidget* parent)
{
    return new RowNameLabel(row, parent);
}

SettingsFrame::SettingsFrame(std::shared_ptr<qvstore::LiveQueryBase> query, Setup setup, QWidget* parent)
    : QWidget(parent),
      query_(std::move(query)),
      setup_(std::move(setup))
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    splitter_ = new QSplitter(Qt::Horizontal, this);
    splitter_->setChildrenCollapsible(false);
    outer->addWidget(splitter_);

    sidebar_ = new QWidget(splitter_);
    sidebar_->setObjectName(QStringLiteral("sidebar"));
    sidebar_->setMinimumWidth(setup_.sidebarMinimumWidth);
    auto* side = new QVBoxLayout(sidebar_);
    side->setContentsMargins(0, 0, 0, 0);
    side->setSpacing(4);

    toolbar_ = new QToolBar(sidebar_);
    toolbar_->setObjectName(QStringLiteral("sidebarToolbar"));
    toolbar_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toolbar_->setIconSize(QSize(16, 16));
    auto* spacer = new QWidget(toolbar_);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolbar_->addWidget(spacer);
    addAction_ = toolbar_->addAction(plusIcon(*this), setup_.addText);
    addAction_->setObjectName(QStringLiteral("addRow"));
    deleteAction_ = toolbar_->addAction(trashIcon(*this), setup_.deleteText);
    deleteAction_->setObjectName(QStringLiteral("deleteRow"));
    // A toolbar's buttons take no Tab stop by default; here they are the
    // only way to add or delete a row, so the keyboard reaches them too.
    // The style draws them no focus mark either, so a ring does.
    for (QAction* action : {addAction_, deleteAction_}) {
        QWidget* button = toolbar_->widgetForAction(action);
        button->setFocusPolicy(Qt::TabFocus);
        addFocusRing(button);
    }
    side->addWidget(toolbar_);

    heading_ = formparts::boldLabel(setup_.heading, sidebar_);
    heading_->setObjectName(QStringLiteral("sidebarHeading"));
    heading_->setContentsMargins(10, 0, 0, 0);
    side->addWidget(heading_);

    list_ = new WidgetRowList(sidebar_);
    list_->setObjectName(QStringLiteral("sidebarList"));
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setAccessibleName(setup_.heading);
    side->addWidget(list_, 1);

    detail_ = new QWidget(splitter_);
    detail_->setObjectName(QStringLiteral("detailPane"));
    detailLayout_ = new QVBoxLayout(detail_);
    splitter_->addWidget(sidebar_);
    splitter_->addWidget(detail_);
    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 1);

    connect(addAction_, &QAction::triggered, this, [this] {
        if (setup_.add)
            setup_.add();
    });
    connect(deleteAction_, &QAction::triggered, this, [this] {
        // The row selected when the button was pressed, held across the
        // refreshes the delete's save causes.
        const RowPtr row = selected_;
        if (row && setup_.remove)
            setup_.remove(row);
    });
    connect(list_, &QListWidget::itemSelectionChanged, this, &SettingsFrame::onListSelection);

    queryWatch_ = query_->observe([this] { onQueryChanged(); });
    watchNames();
    rows_ = query_->records();
    rebuildList();
    showSelection();
}

SettingsFrame::~SettingsFrame()
{
    // No callback may reach a half-destroyed frame.
    queryWatch_.reset();
    nameWatches_.clear();
}

void SettingsFrame::watchNames()
{
    // A query sorts the values in memory, so re-evaluating it on a rename
    // moves the row at once instead of after the next save.
    nameWatches_.clear();
    for (const auto& row : query_->records()) {
        nameWatches_.push_back(row->observe([this](std::string_view field) {
            if (field == "name")
                query_->refresh();
        }));
    }
}

void SettingsFrame::onQueryChanged()
{
    const auto& fresh = query_->records();
    if (fresh == rows_) {
        // The same rows in the same order: the row widgets follow their own
        // rows; only the Delete rule may read something new.
        for (int i = 0; i < list_->count(); ++i)
            list_->item(i)->setData(Qt::AccessibleTextRole, nameOf(rows_[static_cast<std::size_t>(i)]));
        refreshActions();
        return;
    }
    watchNames();
    const std::vector<RowPtr> shown = std::exchange(rows_, fresh);
    if (selected_ && std::find(rows_.begin(), rows_.end(), selected_) == rows_.end())
        selected_.reset();
    // Only the rows that are new or moved get new widgets.
    std::vector<const void*> before, after;
    before.reserve(shown.size());
    after.reserve(rows_.size());
    for (const auto& row : shown)
        before.push_back(row.get());
    for (const auto& row : rows_)
        after.push_back(row.get());
    syncing_ = true;
    syncWidgetRows(list_, before, after, [this](int i, QListWidgetItem* item) { return makeRow(i, item); });
    for (int i = 0; i < list_->count(); ++i)
        list_->item(i)->setData(Qt::AccessibleTextRole, nameOf(rows_[static_cast<std::size_t>(i)]));
    syncing_ = false;
    syncListSelection();
    showSelection();
}

void SettingsFrame::rebuildList()
{
    syncing_ = true;
    list_->clear();
    fillWidgetRows(list_, static_cast<int>(rows_.size()),
                   [this](int i, QListWidgetItem* item) { return makeRow(i, item); });
    syncing_ = false;
    syncListSelection();
}

QWidget* SettingsFrame::makeRow(int index, QListWidgetItem* item)
{
    const RowPtr& row = rows_[static_cast<std::size_t>(index)];
    QWidget* content = setup_.rowWidget ? setup_.rowWidget(row, list_) : nullptr;
    if (!content)
        content = nameLabel(row, list_);
    // The row's text for screen readers and keyboard search.
    item->setData(Qt::AccessibleTextRole, nameOf(row));
    content->setContentsMargins(4, 2, 4, 2);
    return content;
}

void SettingsFrame::syncListSelection()
{
    syncing_ = true;
    const auto it = selected_ ? std::find(rows_.begin(), rows_.end(), selected_) : rows_.end();
    if (it == rows_.end()) {
        list_->clearSelection();
        list_->setCurrentItem(nullptr);
    } else {
        QListWidgetItem* item = list_->item(static_cast<int>(it - rows_.begin()));
        list_->setCurrentItem(item);
        item->setSelected(true);
        list_->scrollToItem(item);
    }
    syncing_ = false;
}

void SettingsFrame::onListSelection()
{
    if (syncing_)
        return;
    const auto items = list_->selectedItems();
    const int index = items.isEmpty() ? -1 : list_->row(items.front());
    RowPtr row = index >= 0 && static_cast<std::size_t>(index) < rows_.size() ? rows_[static_cast<std::size_t>(index)]
                                                                              : RowPtr();
    if (row == selected_)
        return;
    selected_ = std::move(row);
    showSelection();
}

void SettingsFrame::select(const RowPtr& row)
{
    RowPtr next = row && std::find(rows_.begin(), rows_.end(), row) != rows_.end() ? row : RowPtr();
    if (next == selected_)
        return;
    selected_ = std::move(next);
    syncListSelection();
    showSelection();
}

void SettingsFrame::showSelection()
{
    refreshActions();
    if (built_ && selected_ == shown_)
        return;
    const bool moved = built_;
    built_ = true;
    shown_ = selected_;

    // The old content may be on the call stack (a button inside it), so it
    // goes once control returns to the event loop.
    for (QWidget* old : {static_cast<QWidget*>(shell_), static_cast<QWidget*>(prompt_)}) {
        if (old) {
            detailLayout_->removeWidget(old);
            old->hide();
            old->setParent(nullptr);
            old->deleteLater();
        }
    }
    editor_ = nullptr;
    shell_ = nullptr;
    prompt_ = nullptr;
    while (QLayoutItem* item = detailLayout_->takeAt(0))
        delete item;

    if (selected_) {
        if (setup_.editor)
            editor_ = setup_.editor(selected_, detail_);
        if (editor_) {
            // An editor that scrolls by itself takes the pane's height; any
            // other sits at the top of a pane that scrolls it up and down.
            const bool scrollsItself = editor_->sizePolicy().verticalPolicy() & QSizePolicy::ExpandFlag;
            if (scrollsItself) {
                shell_ = editor_;
            } else {
                auto* area = new VerticalScrollArea(detail_);
                area->setObjectName(QStringLiteral("editorArea"));
                auto* column = new QWidget(area);
                auto* stack = new QVBoxLayout(column);
                stack->setContentsMargins(0, 0, 0, 0);
                stack->addWidget(editor_);
                stack->addStretch(1);
                area->setContent(column);
                shell_ = area;
            }
            detailLayout_->addWidget(shell_, 1);
            shell_->show();
            editor_->show();
            if (!editorShown_) {
                editorShown_ = true;
                growWindowForEditor();
            }
        } else {
            detailLayout_->addStretch(1);
        }
    } else {
        prompt_ = formparts::plainLabel(setup_.prompt, detail_);
        prompt_->setObjectName(QStringLiteral("selectPrompt"));
        prompt_->setAlignment(Qt::AlignCenter);
        detailLayout_->addWidget(prompt_);
        prompt_->show();
    }
    if (moved)
        emit selectionChanged();
}

void SettingsFrame::growWindowForEditor()
{
    QWidget* top = window();
    if (top == this || !top->isVisible())
        return; // a window shown later opens at its content's size
    // What the pane asks for with the editor in it, beyond what it has: the
    // list keeps its width and the window takes the rest, within the screen.
    const QSize wish = detail_->sizeHint();
    const QSize more(std::max(0, wish.width() - detail_->width()), std::max(0, wish.height() - detail_->height()));
    if (more.isNull())
        return;
    const QScreen* screen = top->screen();
    if (!screen)
        return;
    const QRect room = screen->availableGeometry();
    QSize decoration = top->frameGeometry().size() - top->geometry().size();
    if (decoration.height() <= 0) {
        // The window manager has not told its frame yet: leave room for a
        // title bar all the same.
        decoration.setHeight(2 * top->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, top));
    }
    const QSize size = (top->size() + more).boundedTo(room.size() - decoration).expandedTo(top->minimumSize());
    top->resize(size);
    // A window grown past the screen's edge moves back onto it.
    const QRect outer(top->frameGeometry().topLeft(), size + decoration);
    QPoint at = outer.topLeft();
    at.setX(std::max(room.left(), std::min(at.x(), room.right() + 1 - outer.width())));
    at.setY(std::max(room.top(), std::min(at.y(), room.bottom() + 1 - outer.height())));
    if (at != outer.topLeft())
        top->move(at);
}

void SettingsFrame::refreshActions()
{
    deleteAction_->setVisible(static_cast<bool>(selected_));
    deleteAction_->setEnabled(selected_ && (!setup_.canDelete || setup_.canDelete(selected_)));
}

bool saveOrLogError(qvstore::StoreContext& context, FileLogger& logger, std::string_view className,
                    std::string_view function, std::string_view errorPrefix)
{
    const qvstore::Status saved = context.save();
    if (saved)
        return true;
    std::string message(errorPrefix);
    message += saved.message();
    logger.Log(enumLogLevel::error, className, function, message);
    return false;
}
