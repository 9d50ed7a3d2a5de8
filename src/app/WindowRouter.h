#pragma once

// Opens, raises and closes the program's windows by their identifiers.
//
// Responsibilities: realises the scenes of Scenes.h on Qt top-level windows.
// A single window is created when it is opened while closed and raised when
// it is open; a window group keeps one window per value and makes a new
// valueless window for every open by identifier alone. Every window gets the
// scene's title, its default size where the scene has one, and whatever the
// window decorator adds (the menu bar). Content is built by a factory per
// identifier (WindowContent registers one for every scene); a scene without
// one gets an empty window and an error in the log.
//
// Threads: main thread only.
//
// Lifetime: made once the registry, the managers and the store exist, and
// destroyed before them; destroying the router closes every window it opened.
// A closed window is deleted: its content's state ends with it.

#include "app/Scenes.h"
#include "control/App2View.h"
#include "control/WindowActions.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class ConnectionManager;
class DMRoot;
class FileLogger;
class GroupManager;
class QMainWindow;
class QWidget;

namespace qvstore {
class StoreContext;
}

class WindowRouter : public QObject, public WindowActions {
    Q_OBJECT

public:
    // What a window's content is built from.
    struct ContentRequest {
        const Scene& scene;
        // The value the window was opened with (none for single windows and
        // valueless opens).
        const WindowValue& value;
        // The panels' value: the opened one, or for a valueless panel window
        // one that names no connection and carries a fresh identifier.
        std::optional<App2View> panelValue;
    };
    using ContentFactory = std::function<QWidget*(const ContentRequest&)>;

    // The shared objects the windows' contents use; the store context is the
    // settings store's main context.
    WindowRouter(DMRoot& dataModel, ConnectionManager& connectionManager, GroupManager& groupManager,
                 qvstore::StoreContext& modelContext, FileLogger& fileLogger, QObject* parent = nullptr);
    // Uses the shared file logger.
    WindowRouter(DMRoot& dataModel, ConnectionManager& connectionManager, GroupManager& groupManager,
                 qvstore::StoreContext& modelContext, QObject* parent = nullptr);
    ~WindowRouter() override;

    WindowRouter(const WindowRouter&) = delete;
    WindowRouter& operator=(const WindowRouter&) = delete;

    // Open by identifier: a single window is shown (created or raised); a
    // window group gets a new window without a value.
    void open(std::string_view id) { openWindow(std::string(id), std::monostate{}); }
    // Open by identifier and value (window groups): the window of that value,
    // created when there is none.
    void open(std::string_view id, const WindowValue& value) { openWindow(std::string(id), value); }
    // Closes the window of that identifier and value, if open.
    void dismiss(std::string_view id, const WindowValue& value) { dismissWindow(std::string(id), value); }

    // WindowActions
    void openWindow(const std::string& id, const WindowValue& value) override;
    void dismissWindow(const std::string& id, const WindowValue& value) override;

    // Replaces the content of one scene (later windows only).
    void setContentFactory(std::string_view id, ContentFactory factory);
    // Run for every new top-level window before it is first shown.
    void setWindowDecorator(std::function<void(QMainWindow&)> decorate);

    // --- what the contents are built from
    DMRoot& dataModel() const { return dataModel_; }
    ConnectionManager& connectionManager() const { return connectionManager_; }
    GroupManager& groupManager() const { return groupManager_; }
    qvstore::StoreContext& modelContext() const { return modelContext_; }
    FileLogger& fileLogger() const { return fileLogger_; }

    // --- open windows
    // The open windows of one identifier, oldest first.
    std::vector<QMainWindow*> windows(std::string_view id) const;
    // A single window by identifier (the value is ignored), or a group's
    // window of that value; null when none is open. Valueless group windows
    // cannot be addressed.
    QMainWindow* findWindow(std::string_view id, const WindowValue& value = std::monostate{}) const;
    // The value a window was opened with.
    WindowValue valueOf(const QMainWindow* window) const;
    // The panel value its content was built with (panel windows only).
    std::optional<App2View> panelValueOf(const QMainWindow* window) const;
    // Every open window, oldest first.
    std::vector<QMainWindow*> allWindows() const;
    // Closes every window.
    void closeAll();

    // Whether a value may address windows of this scene.
    static bool valueFits(const Scene& scene, const WindowValue& value);

signals:
    void windowOpened(QMainWindow* window);

private:
    struct Entry {
        std::string id;
        WindowValue value;
        std::optional<App2View> panelValue;
        QPointer<QMainWindow> window;
        // The same window as a plain object address: while the window is
        // being destroyed it is no longer a QMainWindow to compare with.
        const QObject* object = nullptr;
    };

    QMainWindow* createWindow(const Scene& scene, const WindowValue& value);
    QWidget* buildContent(const ContentRequest& request);
    void forget(QObject* window);
    void log(int level, std::string_view function, const std::string& message) const;

    DMRoot& dataModel_;
    ConnectionManager& connectionManager_;
    GroupManager& groupManager_;
    qvstore::StoreContext& modelContext_;
    FileLogger& fileLogger_;
    std::vector<Entry> entries_;
    std::vector<std::pair<std::string, ContentFactory>> factories_;
    std::function<void(QMainWindow&)> decorate_;
};

// Raises a window: shows it again when minimised and gives it the focus.
void bringToFront(QWidget* window);
