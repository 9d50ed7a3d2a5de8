// Restoring the default amplifier models on a real store file: renamed
// originals with the time of the restore, six fresh defaults, connections
// left where they were, and the log lines.

#include "ui/settings/AmplifiersRestore.h"

#include "common/QtTestSupport.h"
#include "common/TestSupport.h"
#include "control/DefaultRows.h"
#include "store/Store.h"
#include "support/FileLogger.h"

#include <QDateTime>
#include <QLocale>
#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// The suffix is " -- " followed by the fixture clock's start time, formatted in the English (UK)
// locale that SetUp installs.
constexpr const char* kSuffix = " -- 05-Mar-2025 14:07:09";

// The time is built from local wall-clock fields. The suffix is formatted in local time, so it
// matches kSuffix whatever the machine's time zone.
TimePoint localTime(int y, int mo, int d, int h, int mi, int s)
{
    const QDateTime at(QDate(y, mo, d), QTime(h, mi, s), Qt::LocalTime);
    return TimePoint(std::chrono::milliseconds(at.toMSecsSinceEpoch()));
}

class RestoreDefaults : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home_.ok());
        // The UK English locale fixes the month abbreviations and the day-month-year order of the
        // suffix. TearDown puts back the C locale so later tests are unaffected.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        // The logger writes into the temp home's state directory and shares the fixture clock. It
        // is configured before the store opens so that restore's lines land in test.log.
        logger_ = std::make_unique<FileLogger>(home_.state(), clock_);
        logger_->Configure("test.log", true, enumLogLevel::debug, 10, 2);
        open();
    }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    // The old store handle is dropped before the same file is opened again, so the reopened
    // context reads only what was saved to disk.
    void open()
    {
        store_.reset();
        auto opened = qvstore::Store::open(home_.storeFile());
        ASSERT_TRUE(opened);
        store_ = opened.value();
    }
    qvstore::StoreContext& context() { return store_->mainContext(); }

    // Seeds the six default rows and saves them. The restore tests then run against rows that are
    // already on disk.
    void seedDefaults()
    {
        for (const auto& a : makeDefaultAmplifiers())
            context().insert(a);
        ASSERT_TRUE(context().save());
    }

    // Runs restore with the fixture clock and the locale set in SetUp. The ticking-clock test
    // calls it with its own clock instead.
    void restore() { restoreDefaultAmplifiers(context(), *logger_, *clock_, QLocale()); }

    // Names as the file holds them, sorted, read through a handle of our own.
    std::vector<std::string> storedNames()
    {
        SQLite::Database db(home_.storeFile().string(), SQLite::OPEN_READONLY);
        // SQLite's default binary collation orders names byte by byte, as std::sort does on
        // std::string. So this list compares directly with a sorted vector.
        SQLite::Statement q(db, "SELECT name FROM DBModelAmplifier ORDER BY name");
        std::vector<std::string> out;
        while (q.executeStep())
            out.push_back(q.getColumn(0).getString());
        return out;
    }

    std::vector<std::string> logLines() { return testsupport::logFileLines(*logger_); }

    testsupport::TempHome home_{"qvrestore"};
    // The start time is the one that kSuffix spells out, so every rename in a single restore gets
    // that exact suffix.
    std::shared_ptr<ManualClock> clock_ = std::make_shared<ManualClock>(localTime(2025, 3, 5, 14, 7, 9));
    std::unique_ptr<FileLogger> logger_;
    std::shared_ptr<qvstore::Store> store_;
};

TEST_F(RestoreDefaults, SuffixesTheSixDefaultsAndInsertsSixFreshOnesBesideThem)
{
    seedDefaults();
    qvstore::Uuid twoKId;
    {
        // A connection of a default model keeps pointing at that very row.
        qvstore::FetchDescriptor twoK;
        // The predicate must match exactly one seeded row. The ASSERT_EQ below guards that before
        // its ID is taken.
        twoK.predicate = amplifierNamePredicate("Expert 2K-FA");
        auto rows = context().fetch<DBModelAmplifier>(twoK);
        ASSERT_TRUE(rows);
        ASSERT_EQ(rows.value().size(), 1u);
        twoKId = rows.value().front()->AmplifierID();
        // The connection points at the seeded 2K row and is saved before restore, so the test can
        // see which row it follows afterwards.
        auto connection = DBModelConnection::make();
        connection->setAmplifier(rows.value().front());
        context().insert(connection);
        ASSERT_TRUE(context().save());

        restore();
    }

    // Each default name is expected twice: once fresh and once with the suffix. That gives twelve
    // names, sorted as the query sorts them.
    std::vector<std::string> expected;
    for (const auto& d : defaultAmplifiers()) {
        expected.push_back(d.name);
        expected.push_back(std::string(d.name) + kSuffix);
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(storedNames(), expected);

    // Reopened from the file: the fresh rows carry the table's values.
    open();
    auto all = context().fetch<DBModelAmplifier>();
    ASSERT_TRUE(all);
    ASSERT_EQ(all.value().size(), 12u);
    std::map<std::string, std::shared_ptr<DBModelAmplifier>> byName;
    for (const auto& a : all.value())
        byName[a->name()] = a;
    for (const auto& d : defaultAmplifiers()) {
        const auto& fresh = byName.at(d.name);
        EXPECT_EQ(fresh->StatusMessageIDentifier(), d.StatusMessageIDentifier);
        EXPECT_EQ(fresh->interfaceProtocol(), d.interfaceProtocol);
        EXPECT_EQ(fresh->RFRangeMid(), d.RFRangeMid);
        EXPECT_EQ(fresh->PAAmpsMax(), d.PAAmpsMax);
        EXPECT_EQ(fresh->pwrHalfFull(), d.pwrHalfFull);
        EXPECT_EQ(fresh->combinerTemperature(), d.combinerTemperature);
        // Fresh defaults start with no connections. The existing connection stays with the renamed
        // original.
        EXPECT_TRUE(fresh->Connections().empty());
    }
    const auto& renamed = byName.at(std::string("Expert 2K-FA") + kSuffix);
    // The renamed row is the same row as before, with the same ID. The new default of that name
    // has a different ID.
    EXPECT_EQ(renamed->AmplifierID(), twoKId);
    ASSERT_EQ(renamed->Connections().size(), 1u);
    EXPECT_NE(byName.at("Expert 2K-FA")->AmplifierID(), twoKId);

    const auto lines = logLines();
    EXPECT_EQ(testsupport::countContaining(
                  lines, "INFO Main AmplifiersView doRestoreDefaults(): Renaming existing amplifiers"),
              1u);
    EXPECT_EQ(testsupport::countContaining(
                  lines, "INFO Main AmplifiersView doRestoreDefaults(): Inserting new default Amplifiers"),
              1u);
    // A clean restore logs no WARNING line and no failure line at all.
    EXPECT_EQ(testsupport::countContaining(lines, "WARNING"), 0u);
    EXPECT_EQ(testsupport::countContaining(lines, "Restoration of defaults failed"), 0u);
}

TEST_F(RestoreDefaults, ASecondRestoreSuffixesOnlyTheFirstRestoresRows)
{
    seedDefaults();
    restore();
    clock_->Set(localTime(2025, 12, 24, 9, 5, 1));
    // The second restore, at a later time, renames only the rows that carry an exact default name:
    // the first restore's fresh ones. Already-suffixed rows match no default name, so 6 + 6 + 6 =
    // 18 names remain.
    restore();

    const auto names = storedNames();
    ASSERT_EQ(names.size(), 18u);
    for (const auto& d : defaultAmplifiers()) {
        const std::string name = d.name;
        EXPECT_EQ(std::count(names.begin(), names.end(), name), 1) << name;
        EXPECT_EQ(std::count(names.begin(), names.end(), name + kSuffix), 1) << name;
        EXPECT_EQ(std::count(names.begin(), names.end(), name + " -- 24-Dec-2025 09:05:01"), 1) << name;
    }
}

TEST_F(RestoreDefaults, OnlyExactNamesAreRenamedAndRowsOfOneNameShareTheirSuffix)
{
    // All five rows share the same values and differ only in name.
    auto make = [](const std::string& name) {
        return DBModelAmplifier::make(name, "", 250, 1000, 2500, 100, 100, "SPE Expert Default", false, true, true,
                                      true);
    };
    // The two identical names get renamed. The lower-case name and the one with a trailing space
    // are not exact matches, so they stay as they are.
    for (const char* name : {"Expert 2K-FA", "Expert 2K-FA", "expert 2k-fa", "Expert 2K-FA ", "My amplifier"})
        context().insert(make(name));
    ASSERT_TRUE(context().save());

    // Every default name reads the clock anew; both rows of one name still
    // get one suffix.
    clock_->Set(localTime(2025, 3, 5, 14, 7, 9));
    // The two "Expert 2K-FA" rows end up with one suffix, because the time is read once for the
    // name, not once per row.
    restore();

    const auto names = storedNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), std::string("Expert 2K-FA") + kSuffix), 2);
    EXPECT_EQ(std::count(names.begin(), names.end(), std::string("expert 2k-fa")), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), std::string("Expert 2K-FA ")), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), std::string("My amplifier")), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), std::string("Expert 2K-FA")), 1);
    // Five seeded rows plus six fresh defaults give eleven. Renaming changes names but does not
    // add rows.
    EXPECT_EQ(names.size(), 11u);
}

TEST_F(RestoreDefaults, ClockIsReadOncePerDefaultName)
{
    // A clock that moves a second each time it is read.
    class TickingClock final : public Clock {
    public:
        explicit TickingClock(TimePoint start) : next_(start) { }
        // Each read returns the current time, then moves it on a second and counts the read.
        TimePoint Now() const override
        {
            ++reads;
            const TimePoint t = next_;
            next_ += std::chrono::seconds(1);
            return t;
        }
        mutable int reads = 0;

    private:
        mutable TimePoint next_;
    };
    seedDefaults();
    TickingClock clock(localTime(2025, 3, 5, 14, 7, 0));
    restoreDefaultAmplifiers(context(), *logger_, clock, QLocale());
    // Six reads means one per default name. The first name gets the start second, :00, and "Expert
    // 2K-FA" gets :05, the sixth read.
    EXPECT_EQ(clock.reads, 6);
    const auto names = storedNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), std::string("Expert 1K-FA -- 05-Mar-2025 14:07:00")), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), std::string("Expert 2K-FA -- 05-Mar-2025 14:07:05")), 1);
}

TEST_F(RestoreDefaults, AFailedFetchStopsOnlyTheRenamingAndAFailedSaveIsLogged)
{
    seedDefaults();
    {
        SQLite::Database db(home_.storeFile().string(), SQLite::OPEN_READWRITE);
        // Renaming the table through a separate handle makes the store's fetch fail. The handle
        // closes at the end of the block, before restore runs.
        db.exec("ALTER TABLE DBModelAmplifier RENAME TO Elsewhere");
    }
    restore();

    const auto lines = logLines();
    // Returns the first log line containing the text, or end() if none does. The positions are
    // then compared to check the order.
    auto at = [&](const std::string& text) {
        return std::find_if(lines.begin(), lines.end(),
                            [&](const std::string& l) { return l.find(text) != std::string::npos; });
    };
    const auto renaming = at("INFO Main AmplifiersView doRestoreDefaults(): Renaming existing amplifiers");
    const auto warning = at("WARNING Main AmplifiersView doRestoreDefaults(): Rename of existing default amplifiers "
                            "failed on one or more Amplifiers");
    const auto inserting = at("INFO Main AmplifiersView doRestoreDefaults(): Inserting new default Amplifiers");
    const auto failed = at("ERROR Main AmplifiersView doRestoreDefaults(): Restoration of defaults failed");
    ASSERT_NE(failed, lines.end());
    // The order shows that renaming is tried and warned about, inserting still goes ahead, and
    // only the final save reports the error.
    EXPECT_TRUE(renaming < warning && warning < inserting && inserting < failed);
    // One warning, not one per default name.
    EXPECT_EQ(testsupport::countContaining(lines, "WARNING"), 1u);
    // The inserts stay pending in the context.
    EXPECT_TRUE(context().hasChanges());
}

} // namespace
