#pragma once

// Driving a window by keyboard as a user does: Qt's test events (a click
// gives focus, a key goes to the focused control), a Tab walk, and the
// check that the walk reads the form in order.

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

} // namespace windowtest
