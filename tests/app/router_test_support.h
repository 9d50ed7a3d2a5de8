#pragma once

// The window tests' surroundings: a real store file and log in temporary
// folders, the registry, both managers with a keep-awake stand-in, and a
// window router over them; with or without the program's menus.

#include "app/AppVersion.h"
#include "app/Menus.h"
#include "app/UpdaterController.h"
#include "app/WindowContent.h"
#include "app/WindowRouter.h"
#include "common/NullServices.h"
#include "common/QtTestSupport.h"
#include "control/ConnectionManager.h"
#include "control/DMRoot.h"
#include "control/GroupManager.h"
#include "store/Store.h"
#include "support/FileLogger.h"
#include "xvfb_run.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QMainWindow>
#include <QPalette>
#include <QPixmap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace windowtest {

// A dark desktop scheme (window lightness well below 128), for the windows
// that draw themselves differently on dark.
inline QPalette darkPalette()
{
    QPalette p;
    p.setColor(QPalette::Window, QColor(0x2B, 0x2B, 0x2E));
    p.setColor(QPalette::WindowText, QColor(0xEE, 0xEE, 0xEE));
    p.setColor(QPalette::Base, QColor(0x1E, 0x1E, 0x20));
    p.setColor(QPalette::Text, QColor(0xEE, 0xEE, 0xEE));
    p.setColor(QPalette::Button, QColor(0x3C, 0x3C, 0x40));
    p.setColor(QPalette::ButtonText, QColor(0xEE, 0xEE, 0xEE));
    p.setColor(QPalette::Mid, QColor(0x55, 0x55, 0x5A));
    p.setColor(QPalette::PlaceholderText, QColor(0x99, 0x99, 0x9E));
    for (auto role : {QPalette::ButtonText, QPalette::WindowText, QPalette::Text})
        p.setColor(QPalette::Disabled, role, QColor(0x77, 0x77, 0x7C));
    return p;
}

// Saves a picture of a window in the screenshot folder.
inline void savePicture(QWidget* window, const QString& name)
{
    testsupport::spin(std::chrono::milliseconds(300));
    const QPixmap shot = window->grab();
    ASSERT_FALSE(shot.isNull());
    const QString path = xvfbrun::screenshotPath(name);
    ASSERT_TRUE(shot.save(path, "PNG")) << path.toStdString();
    std::printf("Screenshot written to %s (%dx%d)\n", path.toLocal8Bit().constData(), window->width(),
                window->height());
}

// <stem>_light.png, then <stem>_dark.png.
inline void saveLightAndDark(QWidget* window, const QString& stem)
{
    savePicture(window, stem + QStringLiteral("_light.png"));
    window->setPalette(darkPalette());
    savePicture(window, stem + QStringLiteral("_dark.png"));
    window->setPalette(QPalette());
}

using testsupport::waitUntil;

// Lets closed windows be deleted.
inline void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

class WindowFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        const std::string base = dir_.path().toStdString();
        testsupport::pointXdgAt(base, base);
        logger_ = std::make_unique<FileLogger>(std::filesystem::path(base), SystemClock::instance());
        logger_->Configure("test.log", true, enumLogLevel::debug, 100, 2);
        auto opened = qvstore::Store::open(std::filesystem::path(base) / "Quorvane" / "default.store");
        ASSERT_TRUE(opened);
        store_ = opened.value();
        dataModel_ = std::make_unique<DMRoot>(*logger_);
        if (auto early = initialConnections(); !early.empty())
            dataModel_->setConnections(std::move(early));
        connectionManager_ = std::make_unique<ConnectionManager>(*dataModel_, context(), *logger_,
                                                                 std::make_shared<testsupport::NoActivity>());
        groupManager_ = std::make_unique<GroupManager>(*dataModel_, *connectionManager_, context(), *logger_);
        router_ = std::make_unique<WindowRouter>(*dataModel_, *connectionManager_, *groupManager_, context(), *logger_);
        registerWindowContent(*router_, services());
    }

    // What the windows get beyond the router's objects: test doubles where a
    // real service would reach outside the test (no devices, a fixed clock,
    // no browser). Override to hand a window something else.
    virtual WindowServices services()
    {
        WindowServices s;
        s.serialDevices = [] { return std::vector<std::string>{}; };
        s.clock = clock_;
        s.version = &version_;
        s.openUrl = [this](const QUrl& url) { openedUrls_.push_back(url); };
        s.databaseRecreated = &databaseRecreated_;
        return s;
    }

    // Live connections the registry holds before the managers are made:
    // tests that drive a link's clock and ticks themselves build them with
    // the test constructor (logger_ exists by then).
    virtual DMRoot::ConnectionList initialConnections() { return {}; }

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

    std::vector<std::string> logLines() { return testsupport::logFileLines(*logger_); }
    std::size_t logCount(const std::string& text) { return testsupport::countContaining(logLines(), text); }

    QTemporaryDir dir_;
    std::unique_ptr<FileLogger> logger_;
    std::shared_ptr<qvstore::Store> store_;
    std::unique_ptr<DMRoot> dataModel_;
    std::unique_ptr<ConnectionManager> connectionManager_;
    std::unique_ptr<GroupManager> groupManager_;
    std::unique_ptr<WindowRouter> router_;
    bool databaseRecreated_ = false;
    std::shared_ptr<ManualClock> clock_ = std::make_shared<ManualClock>();
    FixedVersionProvider version_{"1.0.0"};
    std::vector<QUrl> openedUrls_;
};

// The same with the program's menus on every window, as in the program:
// no help pages, an update checker without a feed, no browser.
class MenuWindowFixture : public WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        if (HasFatalFailure())
            return;
        updater_ = std::make_unique<UpdaterController>(QUrl(), QStringLiteral("1.0.0"));
        menus_ = std::make_unique<AppMenus>(*router_, AppMenus::HelpPages{}, updater_.get(), [](const QUrl&) {});
    }
    void TearDown() override
    {
        // The windows go before the menus they carry.
        router_.reset();
        menus_.reset();
        WindowFixture::TearDown();
    }

    std::unique_ptr<UpdaterController> updater_;
    std::unique_ptr<AppMenus> menus_;
};

} // namespace windowtest
