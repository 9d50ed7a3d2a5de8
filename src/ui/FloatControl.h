#pragma once

// Pins a window above all others ("float").
//
// Every panel and activation window carries one: a pin toggle for its
// toolbar, the handler that applies a change of the flag to the window, the
// appear step that loads the stored FloatWindow setting, and the step that
// raises the window as soon as it is on screen. The flag belongs to the
// window: it starts from the stored setting each time the window is shown
// and is never written back. From the flag's first change on (pinning or
// not) the window is on every workspace, where the window system offers
// that (X11).
//
// Main thread only. The control is a child of the content widget it serves
// and ends with it.

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>

class QToolButton;
class QWidget;
class QWindow;

namespace qvstore {
class StoreContext;
}

class FloatControl : public QObject {
    Q_OBJECT

public:
    // content: the view inside the window; the control acts on
    // content->window(). readSetting gives the stored FloatWindow value (the
    // first application-settings row's, false when there is none).
    FloatControl(QWidget* content, std::function<bool()> readSetting, const QString& accessibleName,
                 const QString& accessibleHint = {});

    // Reads FloatWindow of the first application-settings row of the
    // context, false when there is no row or the fetch fails.
    static std::function<bool()> storedSetting(qvstore::StoreContext& context);

    // The pin, a child of the content widget; the window puts it in its
    // toolbar row. Always shown.
    QToolButton* pinButton() const { return pin_; }

    bool floatWindow() const { return floatWindow_; }
    // What the pin does: a new value is applied to the window at once.
    void setFloatWindow(bool on);
    // The appear step: the flag takes the stored value (applied if it changed).
    void loadFloatSetting();

    // Only the LCD and buttons window keeps its proportions when resized; set
    // before the window is first shown. Applied where the window system
    // supports aspect hints (X11); elsewhere it has no effect.
    void setAspectRatio(QSize ratio) { aspect_ = ratio; }

    // For tests and diagnostics: whether the hosting window currently asks to
    // stay on top.
    bool windowStaysOnTop() const;
    // Whether the window is to be on every workspace: true from the flag's
    // first change on (applied where the window system has workspaces the
    // program may ask for, X11).
    bool onAllWorkspaces() const { return onAllWorkspaces_; }

signals:
    void floatWindowChanged(bool on);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyWindowFloat();
    void adoptHostingWindow();
    void setStaysOnTop(bool on);
    void requestAllWorkspaces();
    void refreshPin();

    QWidget* content_;
    std::function<bool()> readSetting_;
    QToolButton* pin_ = nullptr;
    bool floatWindow_ = false;
    bool adopted_ = false;
    bool onAllWorkspaces_ = false;
    bool workspacesPending_ = false;
    QPointer<QWindow> watchedHandle_;
    std::optional<QSize> aspect_;
};
