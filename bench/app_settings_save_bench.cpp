// What one save costs the main thread while the settings windows are open.
//
// The connections window (with a connection selected, so its editor is
// shown), the overview and the connection manager are open offscreen over a
// store holding N connections, each with its announcement and default-window
// rows. One iteration presses "Add Connection" (which saves) and lets the
// event loop finish everything the save set off: list and grid refreshes,
// deferred deletes, layouts and painting. The new connection is then
// deleted again outside the timing, so every iteration starts from N rows.

#include "app/AppVersion.h"
#include "app/WindowContent.h"
#include "app/WindowRouter.h"
#include "common/NullServices.h"
#include "control/ConnectionManager.h"
#include "control/DMRoot.h"
#include "control/DefaultRows.h"
#include "control/GroupManager.h"
#include "store/Store.h"
#include "support/FileLogger.h"
#include "ui/settings/ConnectionsView.h"

#include <QApplication>
#include <QMainWindow>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

// Everything a save sets off on the main thread, done.
void drain()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

struct OpenWindows {
    explicit OpenWindows(int connections)
    {
        const std::filesystem::path base = dir.path().toStdString();
        ::setenv("XDG_DATA_HOME", base.c_str(), 1);
        ::setenv("XDG_STATE_HOME", base.c_str(), 1);
        logger = std::make_unique<FileLogger>(base, SystemClock::instance());
        logger->Configure("bench.log", false, enumLogLevel::debug, 1, 2);
        store = qvstore::Store::open(base / "Quorvane" / "default.store").value();
        auto& context = store->mainContext();

        auto app = DBModelApp::make();
        app->setFirstLaunch(false);
        context.insert(app);
        const auto types = makeDefaultWindowTypes();
        for (const auto& t : types)
            context.insert(t);
        const auto amplifiers = makeDefaultAmplifiers();
        for (const auto& a : amplifiers)
            context.insert(a);
        for (int i = 0; i < connections; ++i) {
            auto c = DBModelConnection::make();
            // Half before and half after "New Connection" in name order, so
            // an added row lands in the middle of every list.
            char name[32];
            std::snprintf(name, sizeof name, "%s %04d", i % 2 ? "Amplifier" : "Station", i + 1);
            c->setName(name);
            c->setInterface("/dev/ttyUSB0");
            c->setAmplifier(amplifiers.front());
            auto a = DBModelAnnounce::make();
            c->setAnnounce(a);
            a->setConnection(c);
            context.insert(a);
            for (const auto& t : types) {
                auto w = DBModelDefaultWindow::make(c, t);
                context.insert(w);
                c->addDefaultWindow(w);
            }
        }
        if (!context.save().ok())
            std::abort();

        dataModel = std::make_unique<DMRoot>(*logger);
        connectionManager = std::make_unique<ConnectionManager>(*dataModel, context, *logger,
                                                                std::make_shared<testsupport::NoActivity>());
        groupManager = std::make_unique<GroupManager>(*dataModel, *connectionManager, context, *logger);
        router = std::make_unique<WindowRouter>(*dataModel, *connectionManager, *groupManager, context, *logger);
        WindowServices services;
        services.serialDevices = [] { return std::vector<std::string>{"/dev/ttyUSB0"}; };
        services.clock = SystemClock::instance();
        services.version = &version;
        services.openUrl = [](const QUrl&) {};
        registerWindowContent(*router, services);
        router->open("Main");
        router->open("ConnectionManager");
        router->open("Connections");
        connectionsView = qobject_cast<ConnectionsView*>(router->windows("Connections").front()->centralWidget());
        const auto& rows = connectionsView->frame().rows();
        if (!rows.empty())
            connectionsView->frame().select(rows.front());
        drain();
    }

    ~OpenWindows()
    {
        router.reset();
        drain();
        groupManager.reset();
        connectionManager.reset();
        dataModel.reset();
        store.reset();
    }

    QTemporaryDir dir;
    FixedVersionProvider version{"1.0.0"};
    std::unique_ptr<FileLogger> logger;
    std::shared_ptr<qvstore::Store> store;
    std::unique_ptr<DMRoot> dataModel;
    std::unique_ptr<ConnectionManager> connectionManager;
    std::unique_ptr<GroupManager> groupManager;
    std::unique_ptr<WindowRouter> router;
    ConnectionsView* connectionsView = nullptr;
};

// Deletes the connection the iteration added, untimed.
void removeAdded(benchmark::State& state, OpenWindows& w)
{
    state.PauseTiming();
    for (const auto& row : w.connectionsView->frame().rows()) {
        auto c = std::static_pointer_cast<DBModelConnection>(row);
        if (c->name() == "New Connection") {
            w.connectionsView->deleteConnection(c);
            break;
        }
    }
    drain();
    state.ResumeTiming();
}

// The click alone: the save and everything the open windows do at once
// when their queries change. What the event loop does afterwards is left
// out (it runs untimed before the next iteration).
void BM_AddConnectionClick(benchmark::State& state)
{
    OpenWindows w(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        w.connectionsView->addConnection();
        state.PauseTiming();
        drain();
        state.ResumeTiming();
        removeAdded(state, w);
    }
}

// The click and everything it sets off until the event loop is idle again:
// deferred deletes, layouts and painting the windows.
void BM_AddConnectionUntilRedrawn(benchmark::State& state)
{
    OpenWindows w(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        w.connectionsView->addConnection();
        drain();
        removeAdded(state, w);
    }
}

BENCHMARK(BM_AddConnectionClick)->Arg(0)->Arg(50)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddConnectionUntilRedrawn)->Arg(0)->Arg(50)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace
