#pragma once

// Seams for the connection-control tests: a logger and a settings store in
// a temporary folder, recording window actions and a recording keep-awake
// activity, and a wait that keeps the main event loop turning.

#include "common/QtTestSupport.h"
#include "common/RecordingWindowActions.h"
#include "control/SystemActivity.h"
#include "store/Store.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

namespace controltest {

using testsupport::spin;
using testsupport::waitUntil;
// A DEBUG logger in a given folder, read back without time stamps.
using testsupport::TestLog;

using testsupport::RecordingWindowActions;
using testsupport::WindowCall;

class RecordingSystemActivity final : public SystemActivity {
public:
    struct Token final : ActivityToken {
        explicit Token(RecordingSystemActivity* owner) : owner_(owner) { }
        void release() override
        {
            if (!released_) {
                released_ = true;
                --owner_->held;
            }
        }
        RecordingSystemActivity* owner_;
        bool released_ = false;
    };

    std::shared_ptr<ActivityToken> beginActivity(const std::string& reason) override
    {
        reasons.push_back(reason);
        ++begins;
        ++held;
        return std::make_shared<Token>(this);
    }
    void endActivity(const std::shared_ptr<ActivityToken>& token) override
    {
        ++ends;
        if (token)
            token->release();
    }

    int begins = 0;
    int ends = 0;
    int held = 0;
    std::vector<std::string> reasons;
};

// A temporary folder with the XDG variables pointed at it, a logger and a
// real settings store file.
class ControlFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        testsupport::pointXdgAt(dir_.filePath("data").toStdString(), dir_.filePath("state").toStdString());
        log_ = std::make_unique<TestLog>(dir_.filePath("state").toStdString());
        auto opened = qvstore::Store::open(storePath());
        ASSERT_TRUE(opened.ok()) << (opened.ok() ? "" : opened.error().message);
        store_ = opened.value();
    }

    void TearDown() override
    {
        store_.reset();
        log_.reset();
    }

    std::filesystem::path storePath() const
    {
        return std::filesystem::path(dir_.filePath("data").toStdString()) / "Quorvane" / "default.store";
    }

    qvstore::StoreContext& context() { return store_->mainContext(); }
    FileLogger& logger() { return log_->logger(); }
    TestLog& log() { return *log_; }

    QTemporaryDir dir_;
    std::unique_ptr<TestLog> log_;
    std::shared_ptr<qvstore::Store> store_;
};

} // namespace controltest
