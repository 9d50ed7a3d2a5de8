#pragma once

// Small pieces the activation windows build themselves from.
//
// Main thread only; every widget is a child of the given parent.

#include <QKeySequence>
#include <QString>

#include <cstddef>
#include <functional>

class FloatControl;
class QLabel;
class QListWidget;
class QPushButton;
class QToolBar;
class QWidget;

namespace activation {

// The toolbar row every activation window carries: a flexible spacer and
// the float control's pin at the trailing edge.
QToolBar* floatToolbar(FloatControl& floatControl, QWidget* parent);

// A plain text key: its label is also its accessible name; the hint, with
// the shortcut named after it, its accessible description and tooltip. The
// shortcut (empty: none) acts only in the key's own window and only while
// the key is enabled.
QPushButton* keyButton(const QString& label, const QString& hint, const QKeySequence& shortcut, QWidget* parent);

// The frame both manager windows share, top to bottom: the float pin's
// toolbar, the bold title, the note shown while the list is empty, the list
// (single selection) and the key row Start, Stop, Wake, Sleep (Ctrl+S,
// Ctrl+T, Ctrl+Shift+W, Ctrl+P; Ctrl+W stays the menu's Close Window). The
// keys' hints name the thing the window acts on ("connection",
// "Group"). Built into `view`, which also owns the float control.
struct ManagerFrame {
    FloatControl* floatControl = nullptr;
    QLabel* title = nullptr;
    QLabel* emptyNote = nullptr;
    QListWidget* list = nullptr;
    QPushButton* start = nullptr;
    QPushButton* stop = nullptr;
    QPushButton* wake = nullptr;
    QPushButton* sleep = nullptr;
};

struct ManagerFrameTexts {
    QString pinName; // the float pin's accessible name
    QString title;   // also the list's accessible name
    QString emptyNote;
    QString noun; // what a key acts on, in its hint
    QString noteObjectName;
    QString listObjectName;
};

ManagerFrame buildManagerFrame(QWidget* view, std::function<bool()> readFloatSetting, const ManagerFrameTexts& texts);

// Makes the item at `index` the list's only selected item and its current
// one; an index outside the list leaves nothing selected.
void showListSelection(QListWidget* list, int index);
// The row of the list's selected item; -1 when nothing is selected.
int selectedListRow(const QListWidget* list);

// The position of `record` among `rows` (each with a `record`); -1 when it
// is not there.
template <class Rows, class Record>
int rowIndexOf(const Rows& rows, const Record& record)
{
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].record == record)
            return static_cast<int>(i);
    return -1;
}

// The record of the list's selected item (none when nothing is selected).
template <class Rows>
auto selectedRecord(const QListWidget* list, const Rows& rows) -> decltype(rows.front().record)
{
    const int index = selectedListRow(list);
    if (index < 0 || static_cast<std::size_t>(index) >= rows.size())
        return {};
    return rows[static_cast<std::size_t>(index)].record;
}

} // namespace activation
