#pragma once

// The window tests' surroundings: a real store file and log in temporary
// folders, the registry, both managers with a keep-awake stand-in, and a
// window router over them.

#include "app/UpdaterController.h"
#include "app/WindowRouter.h"
#include "control/ConnectionManager.h"
#include "control/DMRoot.h"
#include "control/GroupManager.h"
#include "store/Store.h"
#include "support/FileLogger.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace windowtest {

inline bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(5))
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeout.count())
            return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

// Lets closed windows be deleted.
inline void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

class NoActivity final : public SystemActivity {
public:
    std::shared_ptr<ActivityToken> beginActivity(const std::string&) override
    {
        return std::make_shared<ActivityToken>();
    }
    void endActivity(const std::shared_ptr<ActivityToken>& token) override
    {
        if (token)
            token->release();
    }
};

class WindowFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        const std::string base = dir_.path().toStdString();
        ::setenv("XDG_STATE_HOME", base.c_str(), 1);
        ::setenv("XDG_DATA_HOME", base.c_str(), 1);
        logger_ = std::make_unique<FileLogger>(std::filesystem::path(base), SystemClock::instance());
        logger_->Configure("test.log", true, enumLogLevel::debug, 100, 2);
        auto opened = qvstore::Store::open(std::filesystem::path(base) / "Quorvane" / "default.store");
        ASSERT_TRUE(opened);
        store_ = opened.value();
        dataModel_ = std::make_unique<DMRoot>(*logger_);
        connectionManager_ = std::make_unique<ConnectionManager>(*dataModel_, context(), *logger_,
                                                                 std::make_shared<NoActivity>());
        groupManager_ = std::make_unique<GroupManager>(*dataModel_, *connectionManager_, context(), *logger_);
        router_ = std::make_unique<WindowRouter>(*dataModel_, *connectionManager_, *groupManager_, context(),
                                                 *logger_);
        router_->setDatabaseRecreatedFlag(&databaseRecreated_);
    }

    void TearDown() override
    {
        router_.reset();
        settle();
        // Links close before the registry goes.
        if (dataModel_) {
            for (const auto& c : dataModel_->connections())
                c->closeLink();
        }
        groupManager_.reset();
        connectionManager_.reset();
        dataModel_.reset();
        store_.reset();
    }

    qvstore::StoreContext& context() { return store_->mainContext(); }

    std::vector<std::string> logLines()
    {
        logger_->Flush();
        std::ifstream in(logger_->logURL());
        std::vector<std::string> out;
        std::string line;
        while (std::getline(in, line))
            out.push_back(line);
        return out;
    }
    std::size_t logCount(const std::string& text)
    {
        const auto lines = logLines();
        return static_cast<std::size_t>(std::count_if(
            lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; }));
    }

    QTemporaryDir dir_;
    std::unique_ptr<FileLogger> logger_;
    std::shared_ptr<qvstore::Store> store_;
    std::unique_ptr<DMRoot> dataModel_;
    std::unique_ptr<ConnectionManager> connectionManager_;
    std::unique_ptr<GroupManager> groupManager_;
    std::unique_ptr<WindowRouter> router_;
    bool databaseRecreated_ = false;
};

} // namespace windowtest
