#pragma once

// Draws a ring inside a control's edge while it has the keyboard, for
// controls the style gives no focus mark (a toolbar's buttons). The control
// paints itself as always; the ring goes on top.
//
// Main thread only. The ring lives as long as the control.

class QWidget;

void addFocusRing(QWidget* control);
