/*
 * Renames every stored amplifier model that shares a name with a default model, then inserts the
 * fresh defaults and saves once. For each default name it fetches the rows that match
 * amplifierNamePredicate and appends one restoreSuffix to each of them. After the loop all
 * defaults are inserted, and a single save commits the renames and the inserts together.
 */
#include "ui/settings/AmplifiersRestore.h"

#include "control/DefaultRows.h"
#include "support/Clock.h"
#include "support/FileLogger.h"

#include <QDateTime>

#include <chrono>

namespace {

constexpr const char* kClass = "AmplifiersView";
constexpr const char* kFunction = "doRestoreDefaults()";

} // namespace

qvstore::Predicate amplifierNamePredicate(const std::string& name)
{
    return qvstore::Predicate::equals("name", qvstore::Value(name));
}

std::string restoreSuffix(const Clock& clock, const QLocale& locale)
{
    // The clock's reading in whole milliseconds since the epoch. The format below shows only
    // seconds, so the milliseconds play no part in the text.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(clock.Now().time_since_epoch()).count();
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
    return (QStringLiteral(" -- ") + locale.toString(local, QStringLiteral("dd-MMM-yyyy HH:mm:ss"))).toStdString();
}

void restoreDefaultAmplifiers(qvstore::StoreContext& context, FileLogger& fileLogger, const Clock& clock,
                              const QLocale& locale)
{
    // Built before anything is renamed or fetched, so the fresh rows can
    // never match a name below and never receive a suffix.
    const auto defaults = makeDefaultAmplifiers();

    fileLogger.Log(enumLogLevel::info, kClass, kFunction, "Renaming existing amplifiers");
    for (const auto& fresh : defaults) {
        const std::string name = fresh->name();
        qvstore::FetchDescriptor sameName;
        sameName.predicate = amplifierNamePredicate(name);
        auto stored = context.fetch<DBModelAmplifier>(sameName);
        // A failed fetch ends the renaming for this name and for every later one. The inserts and
        // the save below still run.
        if (!stored) {
            fileLogger.Log(enumLogLevel::warning, kClass, kFunction,
                           "Rename of existing default amplifiers failed on one or more Amplifiers");
            break;
        }
        // One reading per default name: every row of that name gets the same
        // suffix.
        const std::string suffix = restoreSuffix(clock, locale);
        // A fetch that succeeds but finds no rows renames nothing, and the loop moves on to the
        // next default name.
        for (const auto& row : stored.value())
            row->setName(name + suffix);
    }

    fileLogger.Log(enumLogLevel::info, kClass, kFunction, "Inserting new default Amplifiers");
    for (const auto& fresh : defaults)
        context.insert(fresh);
    // The one save covers both renames and inserts, so on failure all of them stay pending
    // together.
    if (!context.save())
        fileLogger.Log(enumLogLevel::error, kClass, kFunction, "Restoration of defaults failed");
}
