#pragma once

// Using a window as its operator does: Qt's test events (a click gives
// focus, a key goes to the focused control), a Tab walk and the check that
// it reads the form in order, and whether a control is shown whole.

#include "common/QtTestSupport.h"

#include <QApplication>
#include <QRect>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace windowtest {

// Makes a window the active one, so the keyboard goes to it.
inline void activate(QWidget* window)
{
    window->activateWindow();
    QApplication::setActiveWindow(window);
    testsupport::waitUntil([&] { return window->isActiveWindow(); });
}

// Gives `first` the keyboard, then presses Tab until the keyboard leaves
// `within` or comes back to `first`; returns every control that had it, in
// order. The window must be active.
inline std::vector<QWidget*> tabWalk(QWidget* first, QWidget* within, int limit = 300)
{
    std::vector<QWidget*> order;
    first->setFocus(Qt::TabFocusReason);
    for (QWidget* at = QApplication::focusWidget(); at && within->isAncestorOf(at) && limit-- > 0;) {
        if (!order.empty() && at == order.front())
            break;
        order.push_back(at);
        QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Tab);
        at = QApplication::focusWidget();
    }
    return order;
}

// Where every control below `form` sits in it now (read before a walk
// scrolls anything).
inline std::map<QWidget*, QRect> placesIn(QWidget* form)
{
    std::map<QWidget*, QRect> out;
    for (QWidget* w : form->findChildren<QWidget*>())
        out[w] = QRect(w->mapTo(form, QPoint(0, 0)), w->size());
    return out;
}

// The controls come in reading order: down the form, and left to right
// within a row (two controls share a row where their vertical middles lie
// within half the lower one's height).
inline void expectReadingOrder(const std::vector<QWidget*>& order, const std::map<QWidget*, QRect>& places)
{
    auto name = [](QWidget* w) {
        return std::string(w->metaObject()->className()) + " '" + w->accessibleName().toStdString() + "'";
    };
    for (std::size_t i = 1; i < order.size(); ++i) {
        const QRect a = places.at(order[i - 1]);
        const QRect b = places.at(order[i]);
        const int rowSlack = std::min(a.height(), b.height()) / 2;
        const bool sameRow = std::abs(a.center().y() - b.center().y()) <= rowSlack;
        if (sameRow)
            EXPECT_GT(b.left(), a.left()) << name(order[i - 1]) << " then " << name(order[i]);
        else
            EXPECT_GT(b.center().y(), a.center().y()) << name(order[i - 1]) << " then " << name(order[i]);
    }
}

// A change of size climbs the widget tree one event-loop turn per level.
inline void settleLayouts()
{
    for (int i = 0; i < 30; ++i)
        QCoreApplication::processEvents();
}

// Whether a control shows its whole width: no window, pane or scroll area
// it sits in cuts it at either side.
inline bool shownWholeWidth(QWidget* control)
{
    QWidget* window = control->window();
    const QRect r(control->mapTo(window, QPoint(0, 0)), control->size());
    for (QWidget* p = control->parentWidget(); p; p = p->parentWidget()) {
        const QRect area(p->mapTo(window, QPoint(0, 0)), p->size());
        if (r.left() < area.left() || r.right() > area.right())
            return false;
        if (p == window)
            break;
    }
    return true;
}

// Every control below `form` a user can reach: it takes the keyboard by Tab
// and is shown and enabled.
inline std::vector<QWidget*> reachableControls(QWidget* form)
{
    std::vector<QWidget*> out;
    for (QWidget* w : form->findChildren<QWidget*>()) {
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(form->window()) && w->isEnabled())
            out.push_back(w);
    }
    return out;
}

} // namespace windowtest
