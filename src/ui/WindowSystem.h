#pragma once

// Choices about the window system that must be made before the application
// object connects to it.
//
// Main thread, before the QApplication is made.

// On X11, windows are put on the display by copying their pixels over the
// connection rather than through shared memory. After a shared-memory
// transfer Qt makes the next paint wait for a round trip to the X server,
// so that it never draws into memory the server may still be reading; the
// panels repaint small parts of their windows many times a second (a moving
// gauge ring, a changed LCD row), and that wait, with the wake-ups of the
// thread that reads the connection, costs more than copying those pixels.
void prepareWindowSystem();
