#pragma once

// Shared helpers of the start-up tests: a temporary home for the data and
// state folders (the XDG variables point into it), a recording system log,
// and plain SQL reads of the store file.

#include "app/SystemLog.h"
#include "common/TestSupport.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace startuptest {

namespace fs = std::filesystem;

class TempHome : public ::testing::Test {
protected:
    void SetUp() override
    {
        home_.emplace("qvstart");
        ASSERT_TRUE(home_->ok());
        root = home_->root();
    }
    void TearDown() override { home_.reset(); }

    fs::path dataFolder() const { return root / "data" / "Quorvane"; }
    fs::path storeFile() const { return dataFolder() / "default.store"; }
    fs::path logsFolder() const { return root / "state" / "Quorvane" / "logs"; }

    fs::path root;

private:
    std::optional<testsupport::TempHome> home_;
};

class RecordingSystemLog final : public SystemLogSink {
public:
    void write(const SystemLogEntry& e) override { entries.push_back(e); }
    std::vector<std::string> messages() const
    {
        std::vector<std::string> out;
        for (const auto& e : entries)
            out.push_back(e.message);
        return out;
    }
    std::vector<SystemLogEntry> entries;
};

using testsupport::readFile;
using testsupport::writeFile;

// Rows of a query as "a|b|c" texts (NULL as "NULL").
inline std::vector<std::string> sqlRows(const fs::path& db, const std::string& sql)
{
    SQLite::Database d(db.string(), SQLite::OPEN_READONLY);
    SQLite::Statement q(d, sql);
    std::vector<std::string> out;
    while (q.executeStep()) {
        std::string row;
        for (int i = 0; i < q.getColumnCount(); ++i) {
            if (i)
                row += "|";
            const auto c = q.getColumn(i);
            row += c.isNull() ? std::string("NULL") : c.getString();
        }
        out.push_back(row);
    }
    return out;
}

inline void sqlExec(const fs::path& db, const std::string& sql)
{
    SQLite::Database d(db.string(), SQLite::OPEN_READWRITE);
    d.exec(sql);
}

} // namespace startuptest
