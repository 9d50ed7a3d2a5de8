#pragma once

// The menu bar every top-level window carries (Linux has no global menu
// bar), its keyboard shortcuts on Ctrl as Linux programs have them.
//
// Responsibilities: one set of actions for the whole program, shared by the
// menu bars of all windows, so a shortcut works in whichever window is
// active. Window items open their window by identifier without a value;
// "Check for Updates…" asks the update checker; the Help items open the
// build's help pages in the browser, but only absolute http and https
// addresses.
//
// Threads: main thread only.
//
// Lifetime: made after the router and kept while windows exist; it installs
// itself as the router's window decorator.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

class QAction;
class QMainWindow;
class QMenuBar;
class QWidget;
class UpdaterController;
class WindowRouter;

class AppMenus : public QObject {
    Q_OBJECT

public:
    struct HelpPages {
        QString userGuide;
        QString news;
        QString support;
        // The addresses fixed when the program was built.
        static HelpPages fromBuild();
    };
    using UrlOpener = std::function<void(const QUrl&)>;

    // updater null: the program's shared checker. openUrl empty: the desktop's
    // browser.
    explicit AppMenus(WindowRouter& router, const HelpPages& pages = HelpPages::fromBuild(),
                      UpdaterController* updater = nullptr, UrlOpener openUrl = {}, QObject* parent = nullptr);
    ~AppMenus() override;

    // A new menu bar over the shared actions.
    QMenuBar* buildMenuBar(QWidget* parent) const;
    // Gives the window its menu bar.
    void install(QMainWindow& window) const;

    // An action by its object name ("about", "announcements", ...); null if
    // there is none.
    QAction* action(std::string_view objectName) const;
    const std::vector<QAction*>& actions() const { return actions_; }

    // What "Quit" does; by default every window closes and the event loop ends.
    void setQuitHandler(std::function<void()> quit) { quit_ = std::move(quit); }

    // The address as a URL when it is an absolute http or https address with
    // a host; nothing otherwise.
    static std::optional<QUrl> helpPageUrl(const QString& address);

private:
    QAction* makeAction(const char* objectName, const QString& text);
    QAction* windowAction(const char* objectName, const QString& text, const char* windowId);
    QAction* helpAction(const char* objectName, const QString& text, const QString& address);

    QPointer<WindowRouter> router_;
    UpdaterController* updater_;
    UrlOpener openUrl_;
    std::function<void()> quit_;
    std::vector<QAction*> actions_;
};
