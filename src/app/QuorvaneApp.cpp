/*
 * Runs start-up as a fixed sequence and builds the object that keeps its results. start resolves
 * logging, takes the single-instance lock, opens the store and creates the registry and both
 * managers. It then calls initDB, updateDB and reportLocations in that order, and each of these
 * works on its own store context. Every failure before the managers exist returns an Outcome with
 * no app. The half-built object is destroyed on return, and that releases whatever it already
 * held.
 */
#include "app/QuorvaneApp.h"

#include "app/Startup.h"
#include "app/UpdaterController.h"
#include "control/DefaultRows.h"
#include "control/LogindSystemActivity.h"
#include "support/LogLevel.h"
#include "ui/speech/SystemSpeaker.h"

#include <QCoreApplication>
#include <QTimer>

#include <iostream>

namespace fs = std::filesystem;
using qvstore::FetchDescriptor;

// Written here and read elsewhere, without synchronisation.
bool databaseRecreated = false;

namespace {

constexpr const char* kClass = "QuorvaneApp";

const AppVersionProvider& buildVersion()
{
    // A function-local static, so the pointer stored in version_ stays valid for the whole
    // program.
    static const BuildVersionProvider provider;
    return provider;
}

// The store's folder: $XDG_DATA_HOME/Quorvane, else ~/.local/share/Quorvane;
// empty when neither gives an absolute path.
fs::path defaultDataFolder()
{
    // A relative result is turned into an empty path, and start() then ends with a fatal message.
    const fs::path folder = qvstore::Store::defaultFolder();
    return folder.is_absolute() ? folder : fs::path();
}

} // namespace

// Members are set up in declaration order. ownedSink_ is moved in before the two loggers that
// write to sink, and version_ and fileLogger_ are ready before runningVersion_ and the logind
// activity use them.
QuorvaneApp::QuorvaneApp(StartupOptions&& options, std::unique_ptr<SystemLogSink> ownedSink, SystemLogSink& sink)
    : ownedSink_(std::move(ownedSink)),
      logger_(sink, "AppLogger", "QuorvaneApp"),
      plainLogger_(sink, "", ""),
      fileLogger_(options.fileLogger != nullptr ? options.fileLogger : &FileLogger::shared()),
      version_(options.version != nullptr ? options.version : &buildVersion()),
      dataFolder_(options.dataFolder.empty() ? defaultDataFolder() : options.dataFolder),
      runningVersion_(runningShortVersion(*version_)),
      systemActivity_(options.systemActivity ? std::move(options.systemActivity)
                                             : std::make_shared<LogindSystemActivity>(*fileLogger_))
{
    // The pointer is copied so the speaker factory captures the FileLogger, not this object. Each
    // call to the factory makes a new SystemSpeaker.
    FileLogger* logger = fileLogger_;
    speech_ = std::make_unique<SpeechQueue>(
        [logger]() -> std::unique_ptr<Speaker> {
            SystemSpeakerOptions speech;
            speech.logger = logger;
            return std::make_unique<SystemSpeaker>(std::move(speech));
        },
        logger);
}

// After these resets, the other members are destroyed in reverse declaration order: speech queue,
// store, system activity, then the lock. The lock is released only after the store has closed.
QuorvaneApp::~QuorvaneApp()
{
    // The managers and the registry hold the main context; they go first.
    groupManager_.reset();
    connectionManager_.reset();
    dataModel_.reset();
}

QuorvaneApp::Outcome QuorvaneApp::start(StartupOptions options)
{
    std::ostream& out = options.out != nullptr ? *options.out : std::cout;
    std::ostream& err = options.err != nullptr ? *options.err : std::cerr;
    auto tellUser = options.tellUser;

    // The system logger first: everything after it reports there.
    std::unique_ptr<SystemLogSink> ownedSink;
    // A sink from the caller stays theirs. Otherwise a SyslogSink is created and handed to the
    // app, which owns it for its lifetime.
    SystemLogSink* sink = options.systemLog;
    if (sink == nullptr) {
        ownedSink = std::make_unique<SyslogSink>();
        sink = ownedSink.get();
    }
    std::unique_ptr<QuorvaneApp> app(new QuorvaneApp(std::move(options), std::move(ownedSink), *sink));

    Outcome outcome;
    // Returns with app still null. The local unique_ptr then destroys the partly built
    // application, which releases the lock if it was taken.
    auto fatal = [&](std::string message) {
        err << message << std::endl;
        outcome.ending = Ending::Fatal;
        outcome.exitCode = EXIT_FAILURE;
        outcome.message = std::move(message);
        return std::move(outcome);
    };

    // Checked before the lock, because the lock file lives in this folder.
    if (app->dataFolder_.empty()) {
        const std::string message = "Cannot find the data folder: neither XDG_DATA_HOME nor HOME is an absolute path";
        app->logger_.error("init() - " + message);
        return fatal(message);
    }

    // One instance per user, decided before the store is touched.
    auto attempt = SingleInstanceLock::acquire(SingleInstanceLock::lockFileIn(app->dataFolder_));
    // A second instance is logged at info level, not as an error, but it still exits with
    // EXIT_FAILURE.
    if (attempt.outcome == SingleInstanceLock::Outcome::AlreadyRunning) {
        app->logger_.info(std::string("init() - ") + kAlreadyRunningMessage);
        err << kAlreadyRunningMessage << std::endl;
        if (tellUser)
            tellUser(kAlreadyRunningMessage);
        outcome.ending = Ending::AlreadyRunning;
        outcome.exitCode = EXIT_FAILURE;
        outcome.message = kAlreadyRunningMessage;
        return outcome;
    }
    if (attempt.outcome == SingleInstanceLock::Outcome::Failed) {
        const std::string message = "Cannot take the single-instance lock: " + attempt.error;
        app->logger_.error("init() - " + message);
        return fatal(message);
    }
    // Moving the lock into the app keeps the file locked until the app is destroyed.
    app->instanceLock_ = std::move(attempt.lock);

    // The store, recreated once when it is unusable.
    StoreOpening opening = openSettingsStore(app->dataFolder_, app->logger_, app->plainLogger_, out);
    // The flag is set even when the recreated store also fails and start-up ends fatally.
    if (opening.recreated)
        databaseRecreated = true;
    if (!opening.store)
        return fatal(opening.fatalMessage);
    app->store_ = std::move(opening.store);

    // The main context saves once per event-loop turn after a change.
    auto& main = app->store_->mainContext();
    // Without a QCoreApplication there is no event loop to post to, so the store keeps its own
    // save timing.
    if (QCoreApplication::instance() != nullptr) {
        main.setSaveScheduler(
            [](std::function<void()> save) { QTimer::singleShot(0, QCoreApplication::instance(), std::move(save)); });
    }
    FileLogger* fileLogger = app->fileLogger_;
    // Captures the FileLogger pointer, not the app, so a save error can be logged independently of
    // the app object.
    main.setSaveErrorHandler([fileLogger](const qvstore::StoreError& e) {
        fileLogger->Log(enumLogLevel::error, kClass, "save()", "Saving the settings failed: " + e.message);
    });

    // The registry and the two managers, on the main context.
    app->dataModel_ = std::make_unique<DMRoot>(*fileLogger);
    app->connectionManager_ =
        std::make_unique<ConnectionManager>(*app->dataModel_, main, *fileLogger, app->systemActivity_);
    app->groupManager_ = std::make_unique<GroupManager>(*app->dataModel_, *app->connectionManager_, main, *fileLogger);

    // initDB configures the file logger from the stored row first, so later reports use that
    // configuration. updateDB then also sees any amplifiers initDB just inserted.
    app->initDB();
    app->updateDB();
    app->reportLocations();
    // The update checker exists from here on; it checks only when asked.
    UpdaterController::shared();

    outcome.ending = Ending::Started;
    outcome.app = std::move(app);
    return outcome;
}

void QuorvaneApp::report(enumLogLevel level, const char* function, const std::string& message, const char* systemPrefix)
{
    // The file log receives the given level. The system log always receives the message at debug
    // level with systemPrefix in front, so even a critical report is a debug line there.
    fileLogger_->Log(level, kClass, function, message);
    logger_.debug(systemPrefix + message);
}

void QuorvaneApp::reportLocations()
{
    report(enumLogLevel::debug, "init()", "Log filespec: " + fileLogger_->logURL().string(), "App:init() - ");
    report(enumLogLevel::debug, "init()", "Database location: " + dataFolder_.string(), "App:init() - ");
    report(enumLogLevel::debug, "init()", "Database access command: " + sqliteShellCommand(store_->filePath()),
           "App:init() - ");
}

void QuorvaneApp::initDB()
{
    // A separate context from the main one, so these inserts and edits are saved only by the
    // explicit ctx->save() calls below.
    auto ctx = store_->newContext();
    FetchDescriptor request;
    // With limit 1, only whether any app row exists matters, not how many there are.
    request.limit = 1;

    std::size_t count = 99; // a store that cannot be counted is taken to hold its row
    // If counting fails, count stays 99, and the fetch path runs. Defaults are inserted only when
    // the store reports zero rows.
    if (auto c = ctx->count<DBModelApp>(request))
        count = c.value();

    auto fresh = DBModelApp::make();

    // An unrecognised stored log level falls back to info. Configure's result is ignored.
    auto configureFrom = [this](const DBModelApp& row) {
        (void)fileLogger_->Configure(row.Logname(), row.Logging(),
                                     logLevelFromRaw(row.LogLevel()).value_or(enumLogLevel::info), row.LogMaxFileSize(),
                                     row.LogRotationCount());
    };
    auto info = [this](const std::string& message) { report(enumLogLevel::info, "initDB()", message, ""); };

    if (count != 0) {
        auto rows = ctx->fetch<DBModelApp>(request);
        // When the rows cannot be read, start-up continues without configuring the logger or
        // inserting defaults over existing data.
        if (!rows || rows.value().empty()) {
            logger_.debug("Database exists but failed to open correctly");
            return;
        }
        const auto& row = rows.value().front();
        configureFrom(*row);
        info("Initialised logger with - Filename: " + row->Logname()
             + ", Enable: " + (row->Logging() ? "true" : "false") + ", Level: " + row->LogLevel() + ", MaxFileSize: "
             + std::to_string(row->LogMaxFileSize()) + ", MaxRotations: " + std::to_string(row->LogRotationCount()));
        info("Database already initialised - No further initialisation required");
        // Example: stored "1.0.0" and running "1.1.0" set firstLaunch and store "1.1.0". Equal
        // versions, including "Unknown" on both sides, write nothing.
        if (row->appVersion() == runningVersion_)
            return;
        row->setFirstLaunch(true);
        row->setAppVersion(runningVersion_);
        if (!ctx->save())
            info("Initial update - partial failure");
        return;
    }

    // The logger is configured from the new row's defaults before logURL() is read, so the stored
    // URL is the log file this configuration uses.
    configureFrom(*fresh);
    info("Initialising Database");
    info("Inserting a DBModelApp row");
    fresh->setLogURL(fileLogger_->logURL().string());
    fresh->setSqlDBPath(dataFolder_.string());
    fresh->setSqlLiteCmd(sqliteShellCommand(store_->filePath()));
    fresh->setAppVersion(runningVersion_);
    ctx->insert(fresh);

    info("Inserting default Window types");
    for (const auto& t : makeDefaultWindowTypes())
        ctx->insert(t);

    info("Inserting Amplifiers");
    const auto amplifiers = makeDefaultAmplifiers();
    for (const auto& a : amplifiers)
        ctx->insert(a);

    info("Attempting to context.save() the initialised model");
    // One save covers the app row, the window types and the amplifiers. If it fails, a critical
    // report is made, but start() still goes on.
    if (ctx->save()) {
        info("context.save() successful");
    } else {
        report(enumLogLevel::critical, "initDB()", "context.save() failed", "");
    }
}

void QuorvaneApp::updateDB()
{
    auto ctx = store_->newContext();
    auto failed = [this] {
        report(enumLogLevel::critical, "updateDB()", "Update of Amplifiers database table failed", "App:init() - ");
    };
    // Fetches every amplifier row. A failed fetch reports a critical error and changes nothing.
    auto rows = ctx->fetch<DBModelAmplifier>();
    if (!rows) {
        failed();
        return;
    }
    for (const auto& a : rows.value()) {
        // The protocol name earlier versions stored for this family.
        if (a->interfaceProtocol() == "SPE Expert 1k-fa")
            a->setInterfaceProtocol("SPE Expert 1K-FA (Rev 2.0) Variant 1");
        // Both rewrites check the current value first, so running them on every start changes
        // nothing once a row is up to date.
        if (a->name() == "Expert 1K-FA" && !a->pwrHalfFull())
            a->setPwrHalfFull(true);
    }
    // One save for all edits. A failure is reported as critical and start-up continues.
    if (!ctx->save())
        failed();
}
