// Opening stores written as version 0.0.0: the one-transaction migration to
// 1.0.0 and what it must keep.

#include "StoreTestSupport.h"

using namespace storetest;
using qvstore::Predicate;

namespace {

// Every test starts from an old-version store built from the SQL fixture at the default path,
// before the test opens it.
class MigrationTest : public TempStoreDir {
protected:
    void SetUp() override
    {
        TempStoreDir::SetUp();
        buildFromSql(storePath(), fixture("store-0.0.0.sql"));
    }
    // Dereferences the parse result directly, so only valid literals should be passed.
    static qvstore::Uuid id(const char* text) { return *qvstore::Uuid::fromString(text); }
};

} // namespace

TEST_F(MigrationTest, KeepsEveryValueAndRelationshipAndAddsTheSchemaDefaults)
{
    auto store = openStore(storePath());
    ASSERT_NE(store, nullptr);
    // Reports that a migration ran and the version found in the file before it ran.
    EXPECT_TRUE(store->migratedOnOpen());
    EXPECT_EQ(store->openedVersion(), DBSchemaV0::versionIdentifier);
    auto& ctx = store->mainContext();

    auto groups = ctx.fetch<DBModelGroup>().value();
    ASSERT_EQ(groups.size(), 2u);
    // Columns added by the migration take the schema defaults in every migrated row.
    for (auto& g : groups)
        EXPECT_FALSE(g->bindOperations()) << g->name();
    auto amps = ctx.fetch<DBModelAmplifier>().value();
    ASSERT_EQ(amps.size(), 6u);
    for (auto& a : amps) {
        SCOPED_TRACE(a->name());
        EXPECT_FALSE(a->pwrHalfFull());
        EXPECT_TRUE(a->upperTemperature());
        EXPECT_FALSE(a->lowerTemperature());
        EXPECT_FALSE(a->combinerTemperature());
    }
    EXPECT_EQ(amps[0]->interfaceProtocol(), "SPE Expert 1k-fa") << "the old protocol text is start-up's to repair";
    EXPECT_EQ(amps[5]->RFRangeHigh(), 2500u);

    auto apps = ctx.fetch<DBModelApp>().value();
    ASSERT_EQ(apps.size(), 2u);
    EXPECT_EQ(apps[0]->AppID(), id("6F1D2C3B-0000-4000-8000-000000000001"));
    EXPECT_EQ(apps[0]->LogLevel(), "DEBUG");
    EXPECT_EQ(apps[0]->LogMaxFileSize(), 8u);
    EXPECT_EQ(apps[0]->sqlLiteCmd(), "sqlite3 \"/home/op/.local/share/default.store\"");
    EXPECT_FALSE(apps[0]->firstLaunch());
    EXPECT_EQ(apps[1]->appVersion(), "1.1");

    // Looked up by name so the check does not depend on row order.
    auto shack =
        ctx.fetch<DBModelConnection>({Predicate::equals("name", std::string("Shack 2K")), {}, {}}).value().at(0);
    EXPECT_EQ(shack->ConnectionID(), id("C0000000-0000-4000-8000-000000000001"));
    EXPECT_TRUE(shack->raiseDTR());
    EXPECT_FALSE(shack->dropDTR());
    EXPECT_EQ(shack->Amplifier(), amps[5]);
    EXPECT_EQ(shack->LCDPanelColour(), "Warm white");
    ASSERT_NE(shack->Announce(), nullptr);
    EXPECT_EQ(shack->Announce()->volume(), 7.5f);
    EXPECT_FALSE(shack->Announce()->LEDs());
    EXPECT_TRUE(shack->Announce()->temperature());
    ASSERT_EQ(shack->DefaultWindows().size(), 2u);
    EXPECT_EQ(shack->DefaultWindows()[0]->WindowType()->machineName(), "LCDButtons");
    EXPECT_TRUE(shack->DefaultWindows()[1]->floatWindow());
    ASSERT_EQ(shack->GroupConnections().size(), 2u);
    EXPECT_EQ(shack->GroupConnections()[1]->Group()->name(), "Combiner");

    // The second connection by position; its register, command and unit values must come through
    // unchanged.
    auto remote = ctx.fetch<DBModelConnection>().value().at(1);
    EXPECT_EQ(remote->commsInterface(), 2);
    EXPECT_EQ(remote->modBusTcpOnRegister(), 4660);
    EXPECT_EQ(remote->modBusTcpOnCommand(), 43981);
    EXPECT_EQ(remote->modBusTcpOnUnitID(), 17);
    EXPECT_EQ(remote->Amplifier()->name(), "Expert 1.3K-FA");
    EXPECT_EQ(remote->Announce(), nullptr);
    EXPECT_EQ(groups[0]->GroupConnections().size(), 2u);
}

TEST_F(MigrationTest, ResultHasTheCurrentLayoutAndReopensWithoutAnotherStage)
{
    {
        openStore(storePath());
    }
    // A store created new in another folder gives the current layout to compare the migrated one
    // against.
    const auto fresh = dir / "fresh" / "default.store";
    {
        openStore(fresh);
    }
    EXPECT_EQ(schemaText(storePath()), schemaText(fresh));

    // Reopening the migrated file runs no migration, reports the current version and leaves every
    // row as it was.
    const auto migrated = dump(storePath());
    {
        auto store = openStore(storePath());
        EXPECT_FALSE(store->migratedOnOpen());
        EXPECT_EQ(store->openedVersion(), DBSchemaV1::versionIdentifier);
    }
    EXPECT_EQ(dump(storePath()), migrated);
}

TEST_F(MigrationTest, DeletingAfterMigrationFollowsTheDeleteRules)
{
    {
        auto store = openStore(storePath());
        auto& ctx = store->mainContext();
        auto shack = ctx.fetch<DBModelConnection>().value().at(0);
        auto amp = shack->Amplifier();
        // Removing the first connection must cascade to its announcement, default window and
        // membership, while the other connection's rows, both groups and all six amplifiers
        // remain.
        ctx.remove(shack);
        ASSERT_TRUE(ctx.save().ok());
        EXPECT_TRUE(amp->Connections().empty());
    }
    auto store = openStore(storePath());
    auto& ctx = store->mainContext();
    EXPECT_EQ(ctx.count<DBModelConnection>().value(), 1u);
    EXPECT_EQ(ctx.count<DBModelAnnounce>().value(), 0u);
    EXPECT_EQ(ctx.count<DBModelDefaultWindow>().value(), 1u);
    EXPECT_EQ(ctx.count<DBModelGroupConnection>().value(), 1u);
    EXPECT_EQ(ctx.count<DBModelGroup>().value(), 2u);
    EXPECT_EQ(ctx.count<DBModelAmplifier>().value(), 6u);
    EXPECT_TRUE(ctx.fetch<DBModelAmplifier>().value()[5]->Connections().empty());
}

TEST_F(MigrationTest, EmptyOldStoreBecomesAnEmptyCurrentStore)
{
    {
        // Written through a plain connection with foreign key checks off, leaving every table
        // empty before the store first opens the file.
        SQLite::Database d(storePath().string(), SQLite::OPEN_READWRITE);
        d.exec("PRAGMA foreign_keys = OFF; DELETE FROM DBModelGroupConnection; DELETE FROM DBModelDefaultWindow;"
               "DELETE FROM DBModelAnnounce; DELETE FROM DBModelConnection; DELETE FROM DBModelGroup;"
               "DELETE FROM DBModelWindowType; DELETE FROM DBModelAmplifier; DELETE FROM DBModelApp");
    }
    auto store = openStore(storePath());
    ASSERT_TRUE(store->migratedOnOpen());
    // Every model kind of the current schema counts zero rows after migration.
    for (const auto& e : DBSchemaV1::models())
        EXPECT_EQ(store->mainContext().count(e.kind).value(), 0u) << e.name;
}

// The stage is one transaction: if it cannot finish, the file stays 0.0.0.
TEST_F(MigrationTest, FailedMigrationLeavesTheOldStoreUntouched)
{
    {
        SQLite::Database d(storePath().string(), SQLite::OPEN_READWRITE);
        // Foreign key checks are off so the changed Group value is written; the migration cannot
        // carry it over, as the expected Corrupt error shows.
        d.exec("PRAGMA foreign_keys = OFF; UPDATE DBModelGroupConnection SET \"Group\" = 99 WHERE id = 2");
    }
    const auto before = dump(storePath());
    // Store::open is called directly, not openStore, because the failure is expected and openStore
    // would record it as a test failure.
    auto r = qvstore::Store::open(storePath());
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind, qvstore::StoreErrorKind::Corrupt);
    EXPECT_EQ(dump(storePath()), before);
}
