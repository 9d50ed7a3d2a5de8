/*
 * Builds hint sentences from the key sequence itself.
 */
#include "ui/ShortcutText.h"

QString shortcutName(const QKeySequence& keys)
{
    return keys.toString(QKeySequence::NativeText);
}

QString withShortcut(const QString& hint, const QKeySequence& keys)
{
    if (keys.isEmpty())
        return hint;
    const QString sentence = QStringLiteral("Keyboard shortcut %1.").arg(shortcutName(keys));
    return hint.isEmpty() ? sentence : hint + QLatin1Char(' ') + sentence;
}
