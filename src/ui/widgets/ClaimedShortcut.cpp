#include "ui/widgets/ClaimedShortcut.h"

#include <QAbstractButton>
#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

ClaimedShortcut::ClaimedShortcut(QAbstractButton* button, QKeySequence key)
    : QObject(button), button_(button), key_(std::move(key))
{
    // The button's window is known for sure only once it is shown; it can
    // change when the content is placed into its window.
    button_->installEventFilter(this);
    watchWindow();
}

void ClaimedShortcut::watchWindow()
{
    QWidget* window = button_->window();
    if (window == window_)
        return;
    if (window_)
        window_->removeEventFilter(this);
    window_ = window;
    if (window_ && window_ != button_)
        window_->installEventFilter(this);
}

bool ClaimedShortcut::matches(const QEvent* event) const
{
    const auto* key = static_cast<const QKeyEvent*>(event);
    return QKeySequence(key->keyCombination()) == key_;
}

bool ClaimedShortcut::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == button_) {
        if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange)
            watchWindow();
        return false;
    }
    if (watched != window_)
        return false;
    // Key events that no child took climb to the window; the override comes
    // first and decides whether the shortcut map is asked at all.
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        if (button_->isEnabled() && button_->isVisible() && matches(event)) {
            event->accept();
            return true;
        }
        return false;
    case QEvent::KeyPress:
        if (button_->isEnabled() && button_->isVisible() && matches(event)) {
            button_->animateClick();
            return true;
        }
        return false;
    default:
        return false;
    }
}
