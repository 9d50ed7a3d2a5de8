#pragma once

// Opening the settings store at start-up, and removing it when it is
// unusable.
//
// A store that cannot be opened is deleted and made anew only when the
// failure shows the file itself is unusable (damaged, not a settings store,
// its migration failed). When it is locked by another process, cannot be
// read or written for lack of permission or room, or was written by a newer
// version, nothing is deleted: start-up ends with a fatal message and the
// file stays for the operator (or the newer program) to deal with.
//
// Threads: main thread, before any window exists.

#include "app/SystemLog.h"
#include "store/Store.h"

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

enum class StoreOpenFailure {
    Unusable, // delete the files and make a new store
    Keep,     // leave the files alone and stop
};

StoreOpenFailure classifyStoreOpenFailure(const qvstore::StoreError& error);

struct StoreOpening {
    std::shared_ptr<qvstore::Store> store; // null when start-up must end
    bool recreated = false;                // the first open failed and the files were deleted
    std::string fatalMessage;              // set when store is null
};

// Opens <dataFolder>/default.store, deleting and recreating it once when it
// is unusable. Deletion reports go to out (one line per file) and to
// plainLog; a fatal outcome is written to appLog as "init() - " + message.
StoreOpening openSettingsStore(const std::filesystem::path& dataFolder, const SystemLogger& appLog,
                               const SystemLogger& plainLog, std::ostream& out);

// Deletes default.store and its -shm and -wal files in dataFolder, reporting
// each file on out, then writes an information entry to plainLog. A data
// folder that is not an absolute path is reported to plainLog and nothing is
// deleted.
void deleteDataStore(const std::filesystem::path& dataFolder, const SystemLogger& plainLog, std::ostream& out);

// Deletes one file and prints "Deleted <name>", "<name> does not exist" or
// "Failed deleting <name>: <error>" as one line on out.
void deleteStoreFile(const std::filesystem::path& file, std::ostream& out);
