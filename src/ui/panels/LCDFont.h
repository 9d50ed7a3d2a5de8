#pragma once

// The amplifier LCD's own font, embedded in the program as the resource
// "vodOdovidUrir": a bold dot-matrix face with a glyph for every character
// the display's normal and inverse maps produce.
//
// Loaded into the application's font database on first use (the program
// also asks at start-up, so a broken resource shows in the log at once). A
// font that cannot be loaded is reported by one ERROR line, and the display
// falls back to the system's fixed-width face.
//
// Main thread only (needs the GUI application).

#include <QFont>
#include <QString>

class FileLogger;

namespace lcdfont {

inline constexpr const char* kResourceName = "vodOdovidUrir";
inline constexpr const char* kResourcePath = ":/fonts/vodOdovidUrir.ttf";

// Loads the font once; later calls return the first result. The logger
// hears of a failure (null: the shared one).
bool load(FileLogger* logger = nullptr);

// The family to draw LCD text with: the embedded face's, or the fixed-width
// fallback's when it could not be loaded.
QString family();

// A bold LCD font at a size in logical pixels (fractional sizes kept: the
// size is set as points through the logical DPI), without font merging, so
// a character the face lacks never borrows a glyph from another face.
QFont at(double logicalPixels, double logicalDpi);

} // namespace lcdfont
