#include "app/WindowRouter.h"

#include "control/ConnectionManager.h"
#include "control/DMRoot.h"
#include "control/GroupManager.h"
#include "store/Store.h"
#include "support/FileLogger.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLayout>
#include <QMainWindow>
#include <QMenuBar>

#include <algorithm>

namespace {

constexpr const char* kClass = "WindowRouter";

std::string describe(const WindowValue& value)
{
    if (const auto* id = std::get_if<qvstore::Uuid>(&value))
        return id->toString();
    if (const auto* panel = std::get_if<App2View>(&value))
        return std::string(panel->containsConnectionID ? "connection " : "no connection, ")
            + panel->connectionID.toString();
    return "no value";
}

// Keeps a window sized by its content at least as wide as its menu bar
// (there is no global one here, and a narrower bar folds its menus away)
// and as its content's minimum. A minimum set once would stay fixed while
// the content grows (an editor appearing in a settings window), so it is
// worked out again whenever the window's layout changes.
class MinimumWidthKeeper final : public QObject {
public:
    MinimumWidthKeeper(QMainWindow* window, QMenuBar* bar) : QObject(window), window_(window), bar_(bar)
    {
        apply();
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == window_ && event->type() == QEvent::LayoutRequest && !pending_) {
            // Read once the window has laid itself out anew.
            pending_ = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    pending_ = false;
                    apply();
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    void apply()
    {
        const int content = window_->layout() ? window_->layout()->totalMinimumSize().width() : 0;
        const int width = std::max(bar_->sizeHint().width(), content);
        if (window_->minimumWidth() != width)
            window_->setMinimumWidth(width);
    }

    QMainWindow* window_;
    QMenuBar* bar_;
    bool pending_ = false;
};

} // namespace

WindowRouter::WindowRouter(DMRoot& dataModel, ConnectionManager& connectionManager, GroupManager& groupManager,
                           qvstore::StoreContext& modelContext, FileLogger& fileLogger, QObject* parent)
    : QObject(parent),
      dataModel_(dataModel),
      connectionManager_(connectionManager),
      groupManager_(groupManager),
      modelContext_(modelContext),
      fileLogger_(fileLogger)
{
}

WindowRouter::WindowRouter(DMRoot& dataModel, ConnectionManager& connectionManager, GroupManager& groupManager,
                           qvstore::StoreContext& modelContext, QObject* parent)
    : WindowRouter(dataModel, connectionManager, groupManager, modelContext, FileLogger::shared(), parent)
{
}

WindowRouter::~WindowRouter()
{
    // The contents refer to the registry, the managers and the store, which
    // outlive the router but not by much: take the windows down now.
    auto entries = std::move(entries_);
    entries_.clear();
    for (auto& entry : entries) {
        if (entry.window) {
            disconnect(entry.window, nullptr, this, nullptr);
            delete entry.window.data();
        }
    }
}

void WindowRouter::log(int level, std::string_view function, const std::string& message) const
{
    fileLogger_.Log(static_cast<enumLogLevel>(level), kClass, function, message);
}

bool WindowRouter::valueFits(const Scene& scene, const WindowValue& value)
{
    if (std::holds_alternative<std::monostate>(value))
        return true;
    switch (scene.valueType) {
    case SceneValueType::None: return false;
    case SceneValueType::Uuid: return std::holds_alternative<qvstore::Uuid>(value);
    case SceneValueType::App2View: return std::holds_alternative<App2View>(value);
    }
    return false;
}

void WindowRouter::openWindow(const std::string& id, const WindowValue& value)
{
    const Scene* scene = findScene(id);
    if (!scene) {
        log(static_cast<int>(enumLogLevel::error), "openWindow()", "No window has the identifier " + id);
        return;
    }
    if (scene->kind == SceneKind::Single) {
        // A single window has no value; whatever came with the request is
        // irrelevant to which window is meant.
        if (QMainWindow* open = findWindow(id)) {
            bringToFront(open);
            return;
        }
        createWindow(*scene, std::monostate{});
        return;
    }
    if (!valueFits(*scene, value)) {
        log(static_cast<int>(enumLogLevel::error), "openWindow()",
            "Window " + id + " cannot show the value " + describe(value));
        return;
    }
    if (!std::holds_alternative<std::monostate>(value)) {
        if (QMainWindow* open = findWindow(id, value)) {
            bringToFront(open);
            return;
        }
    }
    createWindow(*scene, value);
}

void WindowRouter::dismissWindow(const std::string& id, const WindowValue& value)
{
    const Scene* scene = findScene(id);
    if (!scene)
        return;
    if (QMainWindow* open = findWindow(id, value))
        open->close();
}

QMainWindow* WindowRouter::findWindow(std::string_view id, const WindowValue& value) const
{
    const Scene* scene = findScene(id);
    if (!scene)
        return nullptr;
    for (const Entry& entry : entries_) {
        // A closed window waits for its deletion hidden: it is gone already.
        if (entry.id != id || !entry.window || !entry.window->isVisible())
            continue;
        if (scene->kind == SceneKind::Single)
            return entry.window;
        if (!std::holds_alternative<std::monostate>(value) && entry.value == value)
            return entry.window;
    }
    return nullptr;
}

std::vector<QMainWindow*> WindowRouter::windows(std::string_view id) const
{
    std::vector<QMainWindow*> out;
    for (const Entry& entry : entries_) {
        if (entry.id == id && entry.window && entry.window->isVisible())
            out.push_back(entry.window);
    }
    return out;
}

std::vector<QMainWindow*> WindowRouter::allWindows() const
{
    std::vector<QMainWindow*> out;
    for (const Entry& entry : entries_) {
        if (entry.window && entry.window->isVisible())
            out.push_back(entry.window);
    }
    return out;
}

WindowValue WindowRouter::valueOf(const QMainWindow* window) const
{
    for (const Entry& entry : entries_) {
        if (entry.window == window)
            return entry.value;
    }
    return std::monostate{};
}

std::optional<App2View> WindowRouter::panelValueOf(const QMainWindow* window) const
{
    for (const Entry& entry : entries_) {
        if (entry.window == window)
            return entry.panelValue;
    }
    return std::nullopt;
}

void WindowRouter::closeAll()
{
    for (QMainWindow* window : allWindows())
        window->close();
}

void WindowRouter::setContentFactory(std::string_view id, ContentFactory factory)
{
    for (auto& f : factories_) {
        if (f.first == id) {
            f.second = std::move(factory);
            return;
        }
    }
    factories_.emplace_back(std::string(id), std::move(factory));
}

void WindowRouter::setWindowDecorator(std::function<void(QMainWindow&)> decorate)
{
    decorate_ = std::move(decorate);
}

QWidget* WindowRouter::buildContent(const ContentRequest& request)
{
    for (auto& f : factories_) {
        if (f.first == request.scene.id && f.second) {
            if (QWidget* content = f.second(request))
                return content;
        }
    }
    // Every scene has its content registered: this is a fault of the
    // program, and the window stays empty rather than go missing.
    log(static_cast<int>(enumLogLevel::error), "buildContent()",
        "No content for the window " + std::string(request.scene.id));
    return new QWidget;
}

QMainWindow* WindowRouter::createWindow(const Scene& scene, const WindowValue& value)
{
    std::optional<App2View> panelValue;
    if (scene.valueType == SceneValueType::App2View) {
        if (const auto* given = std::get_if<App2View>(&value))
            panelValue = *given;
        else
            panelValue = App2View::unnamed();
    }

    auto* window = new QMainWindow;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setObjectName(QString::fromUtf8(scene.id.data(), static_cast<int>(scene.id.size())));
    window->setWindowTitle(QString::fromUtf8(scene.title.data(), static_cast<int>(scene.title.size())));

    entries_.push_back(Entry{std::string(scene.id), value, panelValue, window, window});
    connect(window, &QObject::destroyed, this, &WindowRouter::forget);

    const ContentRequest request{scene, value, panelValue};
    window->setCentralWidget(buildContent(request));
    if (decorate_)
        decorate_(*window);

    // A window is never so narrow that its own menu bar (there is no
    // global one here) folds its menus away behind "»".
    const int barWidth = window->menuWidget() ? window->menuWidget()->sizeHint().width() : 0;
    QWidget* content = window->centralWidget();
    const bool fixedContent =
        content && content->layout() && content->layout()->sizeConstraint() == QLayout::SetFixedSize;
    if (fixedContent) {
        // A content fixed at its size fixes its window: it fits the content
        // and cannot be widened past it nor narrowed to cut it. A content
        // narrower than the menu bar is widened to it, its parts placed as
        // its layout places them.
        if (auto* column = qobject_cast<QBoxLayout*>(content->layout()); column && barWidth > 0
            && (column->direction() == QBoxLayout::TopToBottom || column->direction() == QBoxLayout::BottomToTop)) {
            const QMargins margins = column->contentsMargins();
            column->addStrut(barWidth - margins.left() - margins.right());
        }
        window->layout()->setSizeConstraint(QLayout::SetFixedSize);
    } else if (auto* bar = qobject_cast<QMenuBar*>(window->menuWidget())) {
        new MinimumWidthKeeper(window, bar);
    }

    if (scene.defaultSize) {
        window->resize(*scene.defaultSize);
        window->show();
        // The default size is the content's; the menu bar comes on top.
        const QSize diff = *scene.defaultSize - window->centralWidget()->size();
        if (!diff.isNull())
            window->resize(window->size() + diff);
    } else {
        window->show();
    }
    // Not raised here: a window the new one opens while it is being shown
    // (the overview's Welcome window) must stay in front of it.
    emit windowOpened(window);
    return window;
}

void WindowRouter::forget(QObject* window)
{
    std::erase_if(entries_, [window](const Entry& e) { return e.object == window || e.window.isNull(); });
}

void bringToFront(QWidget* window)
{
    if (!window)
        return;
    if (window->isMinimized())
        window->showNormal();
    else if (!window->isVisible())
        window->show();
    window->raise();
    window->activateWindow();
}
