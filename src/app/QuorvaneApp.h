#pragma once

// The application object: runs start-up and owns what lives for the whole
// run.
//
// Responsibilities: start() takes the single-instance lock, opens (or, when
// it is unusable, recreates) the settings store, creates the registry and the
// connection and group managers, fills an empty store with its default rows
// or records a new program version (initDB), brings older amplifier rows up
// to date (updateDB), reports where the log file and the store lie, and
// makes the shared update checker. Start-up messages go to the file log and
// to the system log.
//
// Threads: main thread only; start() runs before the first window exists.
//
// Lifetime: the object owns the lock, the store, the registry, the
// managers and the speech queue; destroying it releases them in reverse
// order (the store saves the main context's pending changes as it closes).
// The windows hold references into it, so it must outlive them.

#include "app/AppVersion.h"
#include "app/SingleInstance.h"
#include "app/SystemLog.h"
#include "control/ConnectionManager.h"
#include "control/DMRoot.h"
#include "control/GroupManager.h"
#include "control/SystemActivity.h"
#include "store/Store.h"
#include "support/FileLogger.h"
#include "ui/speech/SpeechQueue.h"

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>

// Set by start-up when the first open of the store failed and a new store
// was made. The overview clears it when it shows its "Database Recreated"
// alert, so the alert appears once per run. Main thread only.
extern bool databaseRecreated;

// What start-up takes from its surroundings. Every field has a default for
// the real program; tests replace them.
struct StartupOptions {
    const AppVersionProvider* version = nullptr; // null: the version the build fixed
    SystemLogSink* systemLog = nullptr;          // null: syslog
    FileLogger* fileLogger = nullptr;            // null: FileLogger::shared()
    std::filesystem::path dataFolder;            // empty: $XDG_DATA_HOME/Quorvane (the store's folder)
    std::ostream* out = nullptr;                 // null: standard output (store deletion reports)
    std::ostream* err = nullptr;                 // null: standard error (why start-up ended)
    // Keeps the machine awake while links are open; null: the logind inhibitor.
    std::shared_ptr<SystemActivity> systemActivity;
    // Shows a message to the operator when another instance runs (the
    // program uses a message box); may be empty.
    std::function<void(const std::string&)> tellUser;
};

class QuorvaneApp {
public:
    enum class Ending {
        Started,        // app is set
        AlreadyRunning, // another instance holds the lock; nothing was opened
        Fatal,          // the store (or the lock) could not be opened
    };
    struct Outcome {
        Ending ending = Ending::Fatal;
        std::unique_ptr<QuorvaneApp> app;
        int exitCode = 0;    // the status to exit with when app is null
        std::string message; // what went to standard error
    };

    static Outcome start(StartupOptions options = {});

    ~QuorvaneApp();
    QuorvaneApp(const QuorvaneApp&) = delete;
    QuorvaneApp& operator=(const QuorvaneApp&) = delete;

    qvstore::Store& DBContainer() { return *store_; }
    DMRoot& dataModel() { return *dataModel_; }
    ConnectionManager& connectionManager() { return *connectionManager_; }
    GroupManager& groupManager() { return *groupManager_; }
    // The one speech queue of the run; its engine is made on first use or
    // when the program prepares it (main does so right after start-up).
    SpeechQueue& speechQueue() { return *speech_; }
    const SystemLogger& logger() const { return logger_; }
    FileLogger& fileLogger() { return *fileLogger_; }
    const std::filesystem::path& dataFolder() const { return dataFolder_; }
    // The running version as start-up compared it ("Unknown" when none).
    const std::string& runningVersion() const { return runningVersion_; }

    // Run by start() in this order; public so their effects can be checked
    // one by one.
    void initDB();
    void updateDB();

    static constexpr const char* kAlreadyRunningMessage = "Quorvane is already running.";

private:
    QuorvaneApp(StartupOptions&& options, std::unique_ptr<SystemLogSink> ownedSink, SystemLogSink& sink);
    void report(enumLogLevel level, const char* function, const std::string& message, const char* systemPrefix);
    void reportLocations();

    std::unique_ptr<SystemLogSink> ownedSink_;
    SystemLogger logger_;
    SystemLogger plainLogger_;
    FileLogger* fileLogger_;
    const AppVersionProvider* version_;
    std::filesystem::path dataFolder_;
    std::string runningVersion_;
    std::unique_ptr<SingleInstanceLock> instanceLock_;
    std::shared_ptr<SystemActivity> systemActivity_;
    std::shared_ptr<qvstore::Store> store_;
    std::unique_ptr<DMRoot> dataModel_;
    std::unique_ptr<ConnectionManager> connectionManager_;
    std::unique_ptr<GroupManager> groupManager_;
    std::unique_ptr<SpeechQueue> speech_;
};
