/*
 * Decides at start-up whether a settings store that fails to open may be thrown away.
 * openSettingsStore tries default.store once. If that fails, start-up ends with a fatal message
 * when the disk is full or when classifyStoreOpenFailure says the files must be kept. Otherwise it
 * deletes the store and its -shm and -wal files through deleteDataStore and deleteStoreFile, then
 * opens once more. Only that one retry is made: a second failure is fatal too.
 */
#include "app/Startup.h"

#include <system_error>

namespace fs = std::filesystem;
using qvstore::StoreErrorKind;

StoreOpenFailure classifyStoreOpenFailure(const qvstore::StoreError& error)
{
    switch (error.kind) {
    case StoreErrorKind::Corrupt:    // damaged file, or relationships broken by a migration
    case StoreErrorKind::NotAStore:  // some other database, or no version recorded
    case StoreErrorKind::Constraint: // a migration that broke a rule of the schema
        return StoreOpenFailure::Unusable;
    case StoreErrorKind::UnsupportedVersion: // most likely a newer program's store
    case StoreErrorKind::Busy:               // another process holds it
    case StoreErrorKind::IO:                 // permission, missing folder
    case StoreErrorKind::DiskFull:
    case StoreErrorKind::InvalidRequest: return StoreOpenFailure::Keep;
    }
    // Reached only for a kind outside the listed enumerators; keeping the files is the choice that
    // deletes nothing.
    return StoreOpenFailure::Keep;
}

void deleteStoreFile(const fs::path& file, std::ostream& out)
{
    const std::string name = file.filename().string();
    std::error_code ec;
    // symlink_status: a dangling link is still a file to remove.
    if (!fs::exists(fs::symlink_status(file, ec))) {
        out << name << " does not exist" << std::endl;
        return;
    }
    // remove can return false without an error when the file vanished after the check; that case
    // prints "not removed".
    if (fs::remove(file, ec) && !ec) {
        out << "Deleted " << name << std::endl;
    } else {
        out << "Failed deleting " << name << ": " << (ec ? ec.message() : std::string("not removed")) << std::endl;
    }
}

void deleteDataStore(const fs::path& dataFolder, const SystemLogger& plainLog, std::ostream& out)
{
    if (dataFolder.empty() || !dataFolder.is_absolute()) {
        plainLog.error(
            "Failed locating Application Support directory: neither XDG_DATA_HOME nor HOME is an absolute path");
        return;
    }
    const auto files = qvstore::Store::filesFor(dataFolder / "default.store");
    deleteStoreFile(files.store, out);
    deleteStoreFile(files.shm, out);
    deleteStoreFile(files.wal, out);
    // Written after all three attempts, whatever each of them printed.
    plainLog.info("Deleted the settings store in " + dataFolder.string() + " so that a new one can be made");
}

StoreOpening openSettingsStore(const fs::path& dataFolder, const SystemLogger& appLog, const SystemLogger& plainLog,
                               std::ostream& out)
{
    StoreOpening result;
    const fs::path file = dataFolder / "default.store";
    auto first = qvstore::Store::open(file);
    if (first) {
        result.store = first.value();
        return result;
    }
    // Checked before classification: a full disk would be kept anyway, but it gets its own message
    // telling the operator to free space.
    if (first.error().kind == StoreErrorKind::DiskFull) {
        result.fatalMessage = "The disk is full: the settings store " + file.string()
            + " cannot be opened and was left as it is. Free some space on that disk, then start "
              "Quorvane again.";
        appLog.error("init() - " + result.fatalMessage);
        return result;
    }
    if (classifyStoreOpenFailure(first.error()) == StoreOpenFailure::Keep) {
        result.fatalMessage = "The settings store cannot be opened and was left as it is: " + first.error().message;
        appLog.error("init() - " + result.fatalMessage);
        return result;
    }
    // The first error is dropped: the new store is what matters now.
    result.recreated = true;
    deleteDataStore(dataFolder, plainLog, out);
    auto second = qvstore::Store::open(file);
    if (second) {
        result.store = second.value();
        return result;
    }
    result.fatalMessage =
        "Creating the settings store failed after the old store was deleted: " + second.error().message;
    appLog.error("init() - " + result.fatalMessage);
    return result;
}
