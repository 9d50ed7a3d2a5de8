#pragma once

// Puts the six default amplifier models back into the store without losing
// anything: a stored model named exactly like a default keeps all its fields
// and connections and only gains the time of the restore in its name; then
// six fresh default models are inserted beside it and the context is saved.
//
// The suffix is " -- dd-MMM-yyyy HH:mm:ss" in the given locale (month
// abbreviation) and the local time zone, read from the clock once per
// default name.
//
// Main thread, on the context's thread. Nothing fails outward: a failed
// fetch stops only the renaming, a failed save is logged and leaves the
// changes pending in the context.

#include "store/Store.h"

#include <QLocale>

#include <string>

class Clock;
class FileLogger;

// The stored models whose name is exactly this text (letter case and blanks
// count).
qvstore::Predicate amplifierNamePredicate(const std::string& name);

// The text appended to a renamed model.
std::string restoreSuffix(const Clock& clock, const QLocale& locale);

void restoreDefaultAmplifiers(qvstore::StoreContext& context, FileLogger& fileLogger, const Clock& clock,
                              const QLocale& locale = QLocale());
