/*
 * Gives each store test a fresh temporary home folder and helpers to find fixture files, build a
 * database from an SQL script, turn a store file into comparable text, and insert the rows
 * start-up writes. TempStoreDir::SetUp must run before storePath or openStore are used, since it
 * is the only place dir is set. TearDown releases the TempHome after every test. dump and
 * schemaText open files read-only, so a test can compare a file before and after an operation
 * without touching it.
 */
#pragma once

// Shared helpers of the store tests: a temporary data folder (XDG variables
// pointed at it), fixtures, and a full text dump of a store file.

#include "common/TestSupport.h"
#include "store/Store.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <sstream>
#include <string>

namespace storetest {

namespace fs = std::filesystem;

class TempStoreDir : public ::testing::Test {
protected:
    // A fatal failure from the ASSERT here makes Google Test skip the test body, so no test runs
    // without a temporary home.
    void SetUp() override
    {
        home_.emplace("qvstore");
        ASSERT_TRUE(home_->ok());
        dir = home_->root();
    }
    // Resetting the optional destroys the TempHome at the end of each test.
    void TearDown() override { home_.reset(); }
    // StartUpSequence checks that Store::defaultFilePath resolves to this same path inside the
    // temporary home.
    fs::path storePath() const { return dir / "data" / "Quorvane" / "default.store"; }

    // An open failure is only a non-fatal expectation carrying the error message, and the result
    // is then null, so callers that dereference the store need their own ASSERT_NE.
    std::shared_ptr<qvstore::Store> openStore(const fs::path& p)
    {
        auto r = qvstore::Store::open(p);
        EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().message);
        return r.ok() ? r.value() : nullptr;
    }

    // Root of the temporary home; empty until SetUp has run.
    fs::path dir;

private:
    std::optional<testsupport::TempHome> home_;
};

using testsupport::readFile;
using testsupport::sourceDir;

// Resolves against the source tree, so fixtures are found whatever the build folder is.
inline fs::path fixture(const std::string& name)
{
    return sourceDir() / "tests" / "fixtures" / "store" / name;
}

// Runs a .sql file against a new database file.
inline void buildFromSql(const fs::path& db, const fs::path& sql)
{
    // The parent folders are created first because OPEN_CREATE makes only the file itself; exec
    // then runs the whole script, which may hold several statements.
    fs::create_directories(db.parent_path());
    SQLite::Database d(db.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    d.exec(readFile(sql));
}

// Every table definition and every row, values quoted with their types.
inline std::string dump(const fs::path& db)
{
    // Tables are listed by name and rows by their first column, so two files with the same content
    // give the same text whatever order rows were written in. Each value is preceded by its SQLite
    // type code, so a row holding integer 5 and a null prints as "T: [1]5 [5]NULL".
    SQLite::Database d(db.string(), SQLite::OPEN_READONLY);
    std::ostringstream out;
    std::vector<std::string> tables;
    SQLite::Statement q(d, "SELECT name, sql FROM sqlite_master WHERE type = 'table' ORDER BY name");
    while (q.executeStep()) {
        tables.push_back(q.getColumn(0).getString());
        out << q.getColumn(1).getString() << ";\n";
    }
    for (const auto& t : tables) {
        // Double quotes let any table name be used as an identifier; ORDER BY 1 sorts on the first
        // column.
        SQLite::Statement rows(d, "SELECT * FROM \"" + t + "\" ORDER BY 1");
        while (rows.executeStep()) {
            out << t << ":";
            for (int i = 0; i < rows.getColumnCount(); ++i) {
                const auto c = rows.getColumn(i);
                out << " [" << c.getType() << "]" << (c.isNull() ? "NULL" : c.getString());
            }
            out << "\n";
        }
    }
    return out.str();
}

// The same table definitions as the first part of dump, without rows, for comparing layouts of two
// files.
inline std::string schemaText(const fs::path& db)
{
    SQLite::Database d(db.string(), SQLite::OPEN_READONLY);
    std::ostringstream out;
    SQLite::Statement q(d, "SELECT sql FROM sqlite_master WHERE type = 'table' ORDER BY name");
    while (q.executeStep())
        out << q.getColumn(0).getString() << ";\n";
    return out.str();
}

// The default rows start-up writes into an empty store.
inline void seedDefaults(qvstore::StoreContext& ctx)
{
    // One app row, four window types and six amplifiers, in this order; StartUpSequence relies on
    // fetches returning the amplifiers in this insertion order.
    ctx.insert(DBModelApp::make());
    for (auto [m, h] :
         {std::pair{"LCDButtons", "1. LCD panel and all buttons"}, std::pair{"LCDPanel", "2. LCD panel only"},
          std::pair{"Buttons", "3. Frequently used buttons only"}, std::pair{"LEDPanel", "4. LED panel only"}})
        ctx.insert(DBModelWindowType::make(m, h));
    ctx.insert(DBModelAmplifier::make("Expert 1K-FA", "", 600, 0, 1200, 60, 50, "SPE Expert 1K-FA (Rev 2.0) Variant 1",
                                      true, true, false, false));
    ctx.insert(DBModelAmplifier::make("Expert 1K-Taurus", "10T", 600, 0, 1200, 60, 50, "SPE Expert Default", true, true,
                                      false, false));
    ctx.insert(DBModelAmplifier::make("Expert 1.3K-FA", "13K", 250, 1000, 1500, 60, 50, "SPE Expert Default", false,
                                      true, false, false));
    ctx.insert(DBModelAmplifier::make("Expert 1.5K-FA", "15K", 250, 1000, 2000, 60, 50, "SPE Expert Default", false,
                                      true, false, false));
    ctx.insert(DBModelAmplifier::make("Expert 1.5K-Taurus", "15T", 250, 1000, 2000, 60, 50, "SPE Expert Default", false,
                                      true, false, false));
    ctx.insert(DBModelAmplifier::make("Expert 2K-FA", "20K", 250, 1000, 2500, 100, 100, "SPE Expert Default", false,
                                      true, true, true));
}

} // namespace storetest
