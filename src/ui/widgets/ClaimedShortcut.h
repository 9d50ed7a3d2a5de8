#pragma once

// A key combination that a button claims in its own window ahead of the
// window's menu shortcuts, for as long as the button is enabled.
//
// Every window carries the same menu bar, whose "Close Window" item owns
// Ctrl+W; a window whose own key also answers to Ctrl+W (the managers'
// Wake) would otherwise make the combination ambiguous, and Qt then runs
// neither. While the button is enabled the claim takes the combination
// before the shortcut map sees it and clicks the button; while it is
// disabled the combination passes on and the menu item acts as elsewhere.
//
// Main thread only. The claim is a child of the button and ends with it; it
// follows the button into whatever window it is shown in.

#include <QKeySequence>
#include <QObject>
#include <QPointer>

class QAbstractButton;
class QWidget;

class ClaimedShortcut : public QObject {
    Q_OBJECT

public:
    ClaimedShortcut(QAbstractButton* button, QKeySequence key);

    const QKeySequence& key() const { return key_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchWindow();
    bool matches(const QEvent* event) const;

    QAbstractButton* button_;
    QKeySequence key_;
    QPointer<QWidget> window_;
};
