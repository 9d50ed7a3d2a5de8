#pragma once

// The symbols the windows' buttons show: the desktop theme's own where it
// has one, else drawn here in the button text colour of the widget's
// palette, so they suit light and dark schemes alike.
//
// Main thread only.

#include <QIcon>

class QWidget;

// "Add": a plus sign.
QIcon plusIcon(const QWidget& widget);
// "Delete": a waste bin.
QIcon trashIcon(const QWidget& widget);
// "Copy": two overlapping sheets.
QIcon copyIcon(const QWidget& widget);
