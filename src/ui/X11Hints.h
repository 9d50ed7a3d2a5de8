#pragma once

// What the panel windows ask of an X11 window manager beyond what Qt
// offers: a fixed aspect ratio, and a place on every workspace.
//
// Each call acts only on the X11 platform (xcb) and returns false
// elsewhere (Wayland, offscreen), where the display server decides these
// things itself. Main thread only, on a window that has a native handle.

#include <QSize>

class QWindow;

// Sets the window's aspect-ratio hint (the aspect fields of
// WM_NORMAL_HINTS), keeping the size hints Qt wrote.
bool applyAspectRatioHint(QWindow* window, QSize ratio);

// Puts the window on every workspace, in both EWMH words for it: the
// sticky state and the all-desktops desktop number (window managers honour
// one or the other, some both). Asks the window manager at once when the
// window is mapped, and otherwise writes the properties it reads when it
// maps the window (Qt merges its own states into that property, so the
// sticky state survives Qt's later changes).
bool showOnAllWorkspaces(QWindow* window);
