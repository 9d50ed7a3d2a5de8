#pragma once

// Small pieces the activation windows build themselves from.
//
// Main thread only; every widget is a child of the given parent.

#include <QKeySequence>
#include <QString>

class FloatControl;
class QLabel;
class QPushButton;
class QToolBar;
class QWidget;

namespace activation {

// Names and states come from the store and the amplifier: never rich text.
QLabel* plainLabel(const QString& text, QWidget* parent);
QLabel* boldLabel(const QString& text, QWidget* parent);

// The toolbar row every activation window carries: a flexible spacer and
// the float control's pin at the trailing edge.
QToolBar* floatToolbar(FloatControl& floatControl, QWidget* parent);

// A plain text key: its label is also its accessible name, the hint its
// accessible description. The shortcut (empty: none) acts only in the key's
// own window and only while the key is enabled.
QPushButton* keyButton(const QString& label, const QString& hint, const QKeySequence& shortcut,
                       QWidget* parent);

} // namespace activation
