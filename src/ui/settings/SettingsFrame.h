#pragma once

// The frame every settings window shares: a split view with a sidebar (a
// bold heading, a toolbar with Add and Delete, and the list of stored rows
// sorted by name) and a detail pane that shows the selected row's editor or
// a one-line prompt.
//
// What it guarantees:
// - The list follows a live query of the rows (re-evaluated after every
//   save, and at once in memory when a row's name changes, so a rename moves
//   the row to its new place while the user types).
// - The selection is the row object itself: it survives renames, re-sorts
//   and refreshes, and ends only when the row leaves the list.
// - The editor is built when the selection moves to another row object and
//   at no other time: a refresh never rebuilds it, so typing keeps focus.
// - The editor is shown whole in width: an editor that does not scroll by
//   itself (one without a vertically expanding size policy) sits at the top
//   of a pane that scrolls it up and down only, and the window is never
//   narrower than the list's minimum plus the editor's. When the first
//   editor appears the window grows, within the screen, to the editor's
//   preferred size; the list keeps its width.
// - The Delete action exists (is visible) only while a row is selected; the
//   window's own rule enables it, re-read on every selection change, list
//   refresh and refreshActions() call.
//
// Usage (the window owns the frame and supplies what differs):
//
//     auto* frame = new SettingsFrameOf<DBModelGroup>(modelContext, {
//         .heading = "Groups",
//         .prompt = "Select a Group from the List on the left",
//         .addText = "Add Group",
//         .deleteText = "Delete Group",
//         .sidebarMinimumWidth = 250,
//         .rowWidget = {},  // default: the row's name as plain text
//         .editor = [&](const auto& group, QWidget* parent) { return new GroupView(group, parent); },
//         .add = [this] { addGroup(); },
//         .remove = [this](const auto& group) { deleteGroup(group); },
//         .canDelete = {},  // default: always enabled
//     }, this);
//
// Add and delete do their own insert/remove; saveOrLogError() gives them
// the shared ending of an explicit save (an "ERROR" line with the error's
// text on failure, the changes left pending for the automatic save).
//
// Threads: main thread only. Lifetime: the store context outlives the frame;
// the callbacks are called only while the frame exists.

// Qt first: moc cannot parse the standard <concepts> header unless Qt's
// headers came before it.
#include <QLabel>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "store/Store.h"

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

class FileLogger;
class QAction;
class QListWidget;
class QListWidgetItem;
class QSplitter;
class QToolBar;
class QVBoxLayout;

class SettingsFrame : public QWidget {
    Q_OBJECT

public:
    using RowPtr = qvstore::RecordPtr;

    struct Setup {
        QString heading;
        QString prompt;
        QString addText;
        QString deleteText;
        int sidebarMinimumWidth = 0;
        // One list row's content; null: the name as plain text.
        std::function<QWidget*(const RowPtr&, QWidget* parent)> rowWidget;
        // The selected row's editor; may give null (the pane stays empty).
        std::function<QWidget*(const RowPtr&, QWidget* parent)> editor;
        std::function<void()> add;
        std::function<void(const RowPtr&)> remove;
        // Whether Delete is enabled for the selected row; null: always.
        std::function<bool(const RowPtr&)> canDelete;
    };

    // query: the rows to list, in the order to list them.
    SettingsFrame(std::shared_ptr<qvstore::LiveQueryBase> query, Setup setup, QWidget* parent = nullptr);
    ~SettingsFrame() override;

    // The selected row, or null.
    const RowPtr& selected() const { return selected_; }
    // Selects a listed row (null, or a row not listed: clears the selection).
    void select(const RowPtr& row);
    // Re-reads the Delete rule (call when what it depends on changes).
    void refreshActions();

    // The rows as listed.
    const std::vector<RowPtr>& rows() const { return rows_; }

    // --- parts, for windows that add to them and for tests
    QSplitter* splitter() const { return splitter_; }
    QWidget* sidebar() const { return sidebar_; }
    QLabel* headingLabel() const { return heading_; }
    QListWidget* list() const { return list_; }
    QToolBar* toolbar() const { return toolbar_; }
    QAction* addAction() const { return addAction_; }
    QAction* deleteAction() const { return deleteAction_; }
    QWidget* detailPane() const { return detail_; }
    // The editor shown, or null.
    QWidget* editor() const { return editor_; }
    // The prompt while no row is selected, else null.
    QLabel* promptLabel() const { return prompt_; }

    // A plain-text label with the row's name that follows renames.
    static QLabel* nameLabel(const RowPtr& row, QWidget* parent);

signals:
    // After the selection moved to another row (or to none).
    void selectionChanged();

private:
    void onQueryChanged();
    void watchNames();
    void rebuildList();
    QWidget* makeRow(int index, QListWidgetItem* item);
    void syncListSelection();
    void onListSelection();
    void showSelection();
    void growWindowForEditor();

    std::shared_ptr<qvstore::LiveQueryBase> query_;
    Setup setup_;
    qvstore::Subscription queryWatch_;
    std::vector<qvstore::Subscription> nameWatches_;

    std::vector<RowPtr> rows_;
    RowPtr selected_;
    RowPtr shown_;
    bool syncing_ = false;
    bool built_ = false;

    QSplitter* splitter_ = nullptr;
    QWidget* sidebar_ = nullptr;
    QLabel* heading_ = nullptr;
    QListWidget* list_ = nullptr;
    QToolBar* toolbar_ = nullptr;
    QAction* addAction_ = nullptr;
    QAction* deleteAction_ = nullptr;
    QWidget* detail_ = nullptr;
    QVBoxLayout* detailLayout_ = nullptr;
    QPointer<QWidget> editor_;
    // What holds the editor in the pane: the editor itself, or the area
    // that scrolls it.
    QPointer<QWidget> shell_;
    bool editorShown_ = false;
    QPointer<QLabel> prompt_;
};

// The frame over the rows of one record type, sorted by name, with typed
// callbacks.
template <class T>
class SettingsFrameOf : public SettingsFrame {
public:
    using Row = std::shared_ptr<T>;

    struct Setup {
        QString heading;
        QString prompt;
        QString addText;
        QString deleteText;
        int sidebarMinimumWidth = 0;
        std::function<QWidget*(const Row&, QWidget* parent)> rowWidget;
        std::function<QWidget*(const Row&, QWidget* parent)> editor;
        std::function<void()> add;
        std::function<void(const Row&)> remove;
        std::function<bool(const Row&)> canDelete;
    };

    SettingsFrameOf(qvstore::StoreContext& context, Setup setup, QWidget* parent = nullptr)
        : SettingsFrame(context.liveQuery<T>(byName()), untyped(std::move(setup)), parent)
    {
    }

    Row selectedRow() const { return std::static_pointer_cast<T>(selected()); }

private:
    static qvstore::FetchDescriptor byName()
    {
        qvstore::FetchDescriptor d;
        d.sortBy = qvstore::SortKey{"name", {}};
        return d;
    }

    template <class R, class... A>
    static std::function<R(const RowPtr&, A...)> erase(std::function<R(const Row&, A...)> f)
    {
        if (!f)
            return {};
        return
            [f = std::move(f)](const RowPtr& row, A... args) { return f(std::static_pointer_cast<T>(row), args...); };
    }

    static SettingsFrame::Setup untyped(Setup s)
    {
        SettingsFrame::Setup out;
        out.heading = std::move(s.heading);
        out.prompt = std::move(s.prompt);
        out.addText = std::move(s.addText);
        out.deleteText = std::move(s.deleteText);
        out.sidebarMinimumWidth = s.sidebarMinimumWidth;
        out.rowWidget = erase(std::move(s.rowWidget));
        out.editor = erase(std::move(s.editor));
        out.add = std::move(s.add);
        out.remove = erase(std::move(s.remove));
        out.canDelete = erase(std::move(s.canDelete));
        return out;
    }
};

// Saves the context. On failure writes errorPrefix followed by the error's
// text at "ERROR" (the changes stay pending, so the automatic save retries
// them) and returns false.
bool saveOrLogError(qvstore::StoreContext& context, FileLogger& logger, std::string_view className,
                    std::string_view function, std::string_view errorPrefix);
