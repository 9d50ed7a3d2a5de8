/*
 * Creates one program-wide set of QActions in the constructor and lays them out in a new menu bar
 * for each window passed to install. makeAction parents each action to this object and records it
 * in actions_. windowAction, helpAction and the constructor's own lambdas then set what each
 * trigger does. buildMenuBar finds the actions again by object name, so every name it uses must
 * match one given in the constructor. The constructor hands install to the router as its window
 * decorator, and the destructor removes it, so the router never calls back into a destroyed
 * object.
 */
#include "app/Menus.h"

#include "app/BuildConfig.h"
#include "app/UpdaterController.h"
#include "app/WindowRouter.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QIcon>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

namespace {

// Tries the "network-workgroup" theme icon first and falls back to "applications-internet" when
// the theme lacks it.
QIcon networkIcon()
{
    return QIcon::fromTheme(QStringLiteral("network-workgroup"),
                            QIcon::fromTheme(QStringLiteral("applications-internet")));
}

} // namespace

AppMenus::HelpPages AppMenus::HelpPages::fromBuild()
{
    return {QStringLiteral(QUORVANE_USER_GUIDE_URL), QStringLiteral(QUORVANE_NEWS_URL),
            QStringLiteral(QUORVANE_SUPPORT_URL)};
}

std::optional<QUrl> AppMenus::helpPageUrl(const QString& address)
{
    // The address is trimmed, so surrounding spaces from the build settings do not reject it.
    // StrictMode makes a malformed address invalid instead of being repaired.
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    // A relative path fails isRelative, and a mailto address has a scheme but no host, so both
    // give nothing.
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return std::nullopt;
    // The scheme is lowercased first, so "HTTPS" passes just as "https" does, while ftp or file
    // addresses give nothing.
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return std::nullopt;
    return url;
}

AppMenus::AppMenus(WindowRouter& router, const HelpPages& pages, UpdaterController* updater, UrlOpener openUrl,
                   QObject* parent)
    : QObject(parent),
      router_(&router),
      updater_(updater ? updater : &UpdaterController::shared()),
      openUrl_(openUrl ? std::move(openUrl) : UrlOpener([](const QUrl& url) { QDesktopServices::openUrl(url); })),
      quit_([this] {
          // router_ is a QPointer, so this check skips closeAll once the router has been
          // destroyed. The event loop still ends.
          if (router_)
              router_->closeAll();
          QCoreApplication::quit();
      })
{
    // Application menu.
    windowAction("about", QStringLiteral("About Quorvane"), "About");
    QAction* update = makeAction("checkForUpdates", QStringLiteral("Check for Updates…"));
    // The check only gets a triggered connection when the updater is enabled. Otherwise the item
    // stays visible but disabled, with a label that says why.
    if (updater_->enabled()) {
        connect(update, &QAction::triggered, this, [this] { updater_->checkForUpdates(); });
    } else {
        update->setText(QStringLiteral("Check for Updates… (off in this build)"));
        update->setEnabled(false);
    }
    windowAction("settingsGroups", QStringLiteral("Groups"), "Groups");
    windowAction("settingsConnections", QStringLiteral("Connections"), "Connections");
    windowAction("settingsAmplifiers", QStringLiteral("Amplifiers"), "Amplifiers");
    windowAction("settingsApplication", QStringLiteral("Application"), "AppSettings");
    QAction* quit = makeAction("quit", QStringLiteral("Quit Quorvane"));
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    quit->setMenuRole(QAction::QuitRole);
    connect(quit, &QAction::triggered, this, [this] {
        // setQuitHandler may install an empty function; Quit then does nothing.
        if (quit_)
            quit_();
    });

    // File menu.
    windowAction("newLCD", QStringLiteral("New LCD only window"), "LCDPanel");
    windowAction("newButtons", QStringLiteral("New Buttons only window"), "Buttons");
    windowAction("newLCDButtons", QStringLiteral("New LCD and Buttons window"), "LCDButtons");
    windowAction("newGauges", QStringLiteral("New Gauges window"), "Gauges");
    windowAction("newLED", QStringLiteral("New LED only window"), "LEDPanel");
    QAction* close = makeAction("closeWindow", QStringLiteral("Close Window"));
    close->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    // Closes only the window that has focus, directly and not through the router. When no window
    // is active, nothing happens.
    connect(close, &QAction::triggered, this, [] {
        if (QWidget* active = QApplication::activeWindow())
            active->close();
    });

    // View menu.
    windowAction("overview", QStringLiteral("Overview"), "Main");
    windowAction("announcements", QStringLiteral("Announcements"), "Announcements")
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A));

    // Activation menu.
    windowAction("activationGroups", QStringLiteral("Groups"), "GroupManager")
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_G));
    windowAction("activationConnections", QStringLiteral("Connections"), "ConnectionManager")
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));

    // Help menu.
    helpAction("userGuide", QStringLiteral("User Guide"), pages.userGuide);
    helpAction("news", QStringLiteral("News"), pages.news);
    helpAction("support", QStringLiteral("Support"), pages.support);

    // Gives the router a callback that puts a menu bar on a window. It captures this, which is why
    // the destructor must clear it.
    router_->setWindowDecorator([this](QMainWindow& window) { install(window); });
}

AppMenus::~AppMenus()
{
    // A null QPointer means the router is already gone, and there is no decorator left to clear.
    if (router_)
        router_->setWindowDecorator({});
}

QAction* AppMenus::makeAction(const char* objectName, const QString& text)
{
    // Parenting to this object means Qt deletes the action along with AppMenus. The menu bars only
    // reference it and never own it.
    auto* action = new QAction(text, this);
    action->setObjectName(QString::fromLatin1(objectName));
    // Each window's menu bar holds the same action; the shortcut follows
    // whichever of those windows is active.
    action->setShortcutContext(Qt::WindowShortcut);
    // Creation order is kept; action() returns the first action whose name matches.
    actions_.push_back(action);
    return action;
}

QAction* AppMenus::windowAction(const char* objectName, const QString& text, const char* windowId)
{
    QAction* action = makeAction(objectName, text);
    // The identifier is copied into a std::string that the lambda owns, so the lambda does not
    // depend on the caller's pointer.
    const std::string id(windowId);
    connect(action, &QAction::triggered, this, [this, id] {
        if (router_)
            router_->open(id);
    });
    return action;
}

QAction* AppMenus::helpAction(const char* objectName, const QString& text, const QString& address)
{
    QAction* action = makeAction(objectName, text);
    action->setIcon(networkIcon());
    action->setIconVisibleInMenu(true);
    // An address from HelpPages that fails helpPageUrl leaves the item showing its icon but
    // disabled.
    const std::optional<QUrl> url = helpPageUrl(address);
    if (!url) {
        // Nothing to open in this build, or not a web address: the item does nothing.
        action->setEnabled(false);
        return action;
    }
    // The validated URL is captured by value, so later changes to the HelpPages passed in have no
    // effect.
    connect(action, &QAction::triggered, this, [this, target = *url] { openUrl_(target); });
    return action;
}

QAction* AppMenus::action(std::string_view objectName) const
{
    // A linear search by object name, exact and case-sensitive: "About" does not find "about".
    const QString name = QString::fromUtf8(objectName.data(), static_cast<int>(objectName.size()));
    for (QAction* a : actions_) {
        if (a->objectName() == name)
            return a;
    }
    return nullptr;
}

QMenuBar* AppMenus::buildMenuBar(QWidget* parent) const
{
    // Each call makes a new bar owned by parent. The menus differ per window, but the actions in
    // them are the shared ones.
    auto* bar = new QMenuBar(parent);
    auto add = [this](QMenu* menu, const char* name) { menu->addAction(action(name)); };

    QMenu* app = bar->addMenu(QStringLiteral("Quorvane"));
    app->setObjectName(QStringLiteral("applicationMenu"));
    add(app, "about");
    add(app, "checkForUpdates");
    app->addSeparator();
    QMenu* settings = app->addMenu(QStringLiteral("Settings..."));
    settings->setObjectName(QStringLiteral("settingsMenu"));
    add(settings, "settingsGroups");
    add(settings, "settingsConnections");
    settings->addSeparator();
    add(settings, "settingsAmplifiers");
    settings->addSeparator();
    add(settings, "settingsApplication");
    app->addSeparator();
    add(app, "quit");

    QMenu* file = bar->addMenu(QStringLiteral("File"));
    file->setObjectName(QStringLiteral("fileMenu"));
    add(file, "newLCD");
    add(file, "newButtons");
    add(file, "newLCDButtons");
    add(file, "newGauges");
    add(file, "newLED");
    file->addSeparator();
    add(file, "closeWindow");

    QMenu* view = bar->addMenu(QStringLiteral("View"));
    view->setObjectName(QStringLiteral("viewMenu"));
    add(view, "overview");
    add(view, "announcements");

    QMenu* activation = bar->addMenu(QStringLiteral("Activation"));
    activation->setObjectName(QStringLiteral("activationMenu"));
    add(activation, "activationGroups");
    add(activation, "activationConnections");

    QMenu* help = bar->addMenu(QStringLiteral("Help"));
    help->setObjectName(QStringLiteral("helpMenu"));
    add(help, "userGuide");
    help->addSeparator();
    add(help, "news");
    add(help, "support");
    return bar;
}

void AppMenus::install(QMainWindow& window) const
{
    // QMainWindow takes ownership of the new bar and deletes any bar it held before, so installing
    // twice does not leak.
    window.setMenuBar(buildMenuBar(&window));
}
