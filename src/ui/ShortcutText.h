#pragma once

// How a hint names a keyboard shortcut: in the platform's own words for the
// key sequence ("Ctrl+I", "Ctrl+Shift+W"), read from the sequence the key
// actually carries, so the hint and the key can never tell different
// stories.

#include <QKeySequence>
#include <QString>

// The sequence as this desktop writes it.
QString shortcutName(const QKeySequence& keys);

// The hint followed by "Keyboard shortcut <keys>."; the hint alone when there
// is no shortcut, the sentence alone when the hint is empty.
QString withShortcut(const QString& hint, const QKeySequence& keys);
