// Contexts against real store files: round trips, the identity map, fetches,
// delete rules on disk, failing saves, live queries and automatic saving.

#include "StoreTestSupport.h"

#include <csignal>
#include <limits>
#include <sys/wait.h>
#include <unistd.h>

using namespace storetest;
using qvstore::FetchDescriptor;
using qvstore::Predicate;
using qvstore::SortKey;
using qvstore::Value;

namespace {

using ContextTest = TempStoreDir;

// Every field but the name is fixed, so tests tell amplifiers apart by name alone.
std::shared_ptr<DBModelAmplifier> amp(const std::string& name)
{
    return DBModelAmplifier::make(name, "13K", 250, 1000, 1500, 60, 50, "SPE Expert Default", false, true, false,
                                  false);
}

// Fetches by equality on the given identity field and returns the first match, or null when
// nothing matches or the fetch failed; a failed fetch is also recorded as a test failure.
template <class T>
std::shared_ptr<T> byId(qvstore::StoreContext& ctx, const std::string& idField, const qvstore::Uuid& id)
{
    auto r = ctx.fetch<T>({Predicate::equals(idField, id), std::nullopt, std::nullopt});
    EXPECT_TRUE(r.ok());
    return r.ok() && !r.value().empty() ? r.value().front() : nullptr;
}

} // namespace

// The first block writes and closes the store, so the second half reads every value back from the
// file, not from objects still held in memory.
TEST_F(ContextTest, EveryFieldTypeRoundTripsIncludingExtremesAndHostileText)
{
    // Quotes, a statement separator, a comment marker, a newline and raw high bytes: the round
    // trip only works if values are passed to SQL as bound data.
    const std::string hostile = "O'Brien \"quoted\"; DROP TABLE DBModelConnection; --\n\xC3\xA9";
    // Each entry pairs a field with a Value holding a boundary of its type (int64 minimum, uint64
    // and uint16 maximum, uint8 maximum); the read-back compares whole Values, so the type must
    // survive as well as the number.
    std::vector<std::pair<std::string, Value>> connValues = {
        {"name", hostile},
        {"enabled", false},
        {"commsInterface", std::numeric_limits<std::int64_t>::min()},
        {"interface", std::string("/dev/tty'USB0")},
        {"bitRate", std::numeric_limits<std::uint64_t>::max()},
        {"raiseDTR", true},
        {"netPort", std::uint16_t{65535}},
        {"modBusTcpOnUnitID", std::uint8_t{255}},
        {"modBusTcpOffCommand", std::uint16_t{0xFFFF}},
        {"LCDPanelColour", std::string("')--")},
    };
    qvstore::Uuid connId, annId;
    {
        auto store = openStore(storePath());
        auto& ctx = store->mainContext();
        auto c = DBModelConnection::make();
        for (auto& [f, v] : connValues)
            ASSERT_TRUE(c->setValue(f, v)) << f;
        auto a = DBModelAnnounce::make();
        a->setVolume(0.1f);
        a->setRate(std::numeric_limits<float>::max());
        c->setAnnounce(a);
        auto app = DBModelApp::make();
        app->setLogMaxFileSize(std::numeric_limits<std::uint64_t>::max());
        // Only the top bit set: a value beyond the signed 64-bit range that SQLite integers hold,
        // so its round trip checks the conversion both ways.
        app->setLogRotationCount(std::uint64_t{1} << 63);
        ctx.insert(app);
        ctx.insert(c); // brings the announcement along
        ASSERT_TRUE(ctx.save().ok());
        // Identities are read after the save and used to find the same rows once the store is
        // reopened.
        connId = c->ConnectionID();
        annId = a->AnnounceID();
    }
    auto store = openStore(storePath());
    auto& ctx = store->mainContext();
    auto c = byId<DBModelConnection>(ctx, "ConnectionID", connId);
    ASSERT_NE(c, nullptr);
    for (auto& [f, v] : connValues)
        EXPECT_EQ(c->value(f), v) << f;
    ASSERT_NE(c->Announce(), nullptr);
    EXPECT_EQ(c->Announce()->AnnounceID(), annId);
    EXPECT_EQ(c->Announce()->volume(), 0.1f);
    EXPECT_EQ(c->Announce()->rate(), std::numeric_limits<float>::max());
    // front() relies on exactly one app row having been written above.
    auto app = ctx.fetch<DBModelApp>().value().front();
    EXPECT_EQ(app->LogMaxFileSize(), std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(app->LogRotationCount(), std::uint64_t{1} << 63);
    // Identities are kept as upper-case text.
    SQLite::Database raw(storePath().string(), SQLite::OPEN_READONLY);
    // A separate SQLite connection reads the column directly, bypassing the store's conversions.
    EXPECT_EQ(raw.execAndGet("SELECT ConnectionID FROM DBModelConnection").getString(), connId.toString());
}

TEST_F(ContextTest, OneObjectPerRowInAContext)
{
    auto store = openStore(storePath());
    auto& ctx = store->mainContext();
    auto c = DBModelConnection::make();
    c->setAmplifier(amp("A"));
    ctx.insert(c);
    ASSERT_TRUE(ctx.save().ok());
    // Two fetches in one context hand back the very object that was inserted, not copies.
    auto first = ctx.fetch<DBModelConnection>().value();
    auto second = ctx.fetch<DBModelConnection>().value();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0], second[0]);
    EXPECT_EQ(first[0], c);
    // The amplifier attached through setAmplifier was saved with the connection and resolves to
    // the same object as well.
    EXPECT_EQ(ctx.fetch<DBModelAmplifier>().value()[0], c->Amplifier());
    // A new context keeps its own objects, but links inside it stay consistent: the amplifier's
    // connection list points back at that context's connection.
    auto task = store->newContext();
    auto other = task->fetch<DBModelConnection>().value();
    EXPECT_NE(other[0], c) << "another context has its own object";
    EXPECT_EQ(other[0]->Amplifier()->Connections()[0], other[0]);
}

TEST_F(ContextTest, FetchFiltersSortsLimitsAndKeepsInsertionOrder)
{
    auto store = openStore(storePath());
    auto& ctx = store->mainContext();
    std::vector<std::shared_ptr<DBModelConnection>> conns;
    // Insertion order, plain sorting and case-blind sorting each give a different sequence of
    // these four names, so every fetch below checks one rule.
    for (const char* n : {"delta", "Alpha", "charlie", "bravo"}) {
        auto c = DBModelConnection::make();
        c->setName(n);
        conns.push_back(c);
        ctx.insert(c);
    }
    // Disables "charlie", the only row the enabled filter below should drop.
    conns[2]->setEnabled(false);
    auto g = DBModelGroup::make("G", false);
    auto other = DBModelGroup::make("H", false);
    // Group g gets "bravo" then "Alpha"; the other group gets "delta", which must not show up in
    // the membership query.
    ctx.insert(DBModelGroupConnection::make(g, conns[3]));
    ctx.insert(DBModelGroupConnection::make(other, conns[0]));
    ctx.insert(DBModelGroupConnection::make(g, conns[1]));
    ASSERT_TRUE(ctx.save().ok());
    // Inserted after the save and still pending, yet fetches include it, after the saved rows.
    auto late = DBModelConnection::make();
    late->setName("echo");
    ctx.insert(late); // unsaved: comes last

    auto names = [](const auto& rows) {
        std::vector<std::string> out;
        for (auto& r : rows)
            out.push_back(r->name());
        return out;
    };
    EXPECT_EQ(names(ctx.fetch<DBModelConnection>().value()),
              (std::vector<std::string>{"delta", "Alpha", "charlie", "bravo", "echo"}));
    // The empty comparator sorts by plain text; "Alpha" comes first because its capital letter
    // orders before lower-case letters.
    FetchDescriptor enabled{Predicate::equals("enabled", true), SortKey{"name", {}}, std::nullopt};
    EXPECT_EQ(names(ctx.fetch<DBModelConnection>(enabled).value()),
              (std::vector<std::string>{"Alpha", "bravo", "delta", "echo"}));
    // Lower-cases each character before comparing, so case no longer decides order.
    auto caseless = [](const std::string& a, const std::string& b) {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                            [](char x, char y) { return std::tolower(x) < std::tolower(y); });
    };
    // The third member is the limit: only the first two rows after sorting are returned.
    FetchDescriptor sorted{std::nullopt, SortKey{"name", caseless}, 2};
    EXPECT_EQ(names(ctx.fetch<DBModelConnection>(sorted).value()), (std::vector<std::string>{"Alpha", "bravo"}));

    // Matches memberships through the related Group's GroupID; results come back in the order the
    // memberships were inserted.
    FetchDescriptor members{Predicate::relatedEquals("Group", "GroupID", g->GroupID()), std::nullopt, std::nullopt};
    auto m = ctx.fetch<DBModelGroupConnection>(members).value();
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0]->Connection(), conns[3]);
    EXPECT_EQ(m[1]->Connection(), conns[1]);
    EXPECT_EQ(ctx.count<DBModelGroupConnection>(members).value(), 2u);

    // Removal before a save marks "delta" for deletion; five rows exist, four are counted.
    ctx.remove(conns[0]);
    EXPECT_EQ(ctx.count<DBModelConnection>().value(), 4u) << "pending deletions are left out";

    // A misspelt field name is an error of kind InvalidRequest, not an empty result.
    auto unknown = ctx.fetch<DBModelConnection>({Predicate::equals("nmae", std::string("x")), {}, {}});
    ASSERT_FALSE(unknown.ok());
    EXPECT_EQ(unknown.error().kind, qvstore::StoreErrorKind::InvalidRequest);
    // A text value for a boolean field fails, and so does sorting on a relationship field.
    EXPECT_FALSE(ctx.count<DBModelConnection>({Predicate::equals("enabled", std::string("true")), {}, {}}).ok());
    EXPECT_FALSE(ctx.fetch<DBModelConnection>({{}, SortKey{"Amplifier", {}}, {}}).ok());
}

TEST_F(ContextTest, DeleteRulesHoldInMemoryAndOnDisk)
{
    qvstore::Uuid keepConn, goneConn, groupId, ampId, wtId;
    {
        auto store = openStore(storePath());
        auto& ctx = store->mainContext();
        auto a = amp("A");
        auto wt = DBModelWindowType::make("LCDPanel", "2. LCD panel only");
        auto g = DBModelGroup::make("G", true);
        auto gone = DBModelConnection::make();
        auto keep = DBModelConnection::make();
        gone->setAmplifier(a);
        keep->setAmplifier(a);
        gone->setAnnounce(DBModelAnnounce::make());
        // make links both sides without inserting; inserting the connections below brings the
        // window type, group, amplifier and link rows along.
        DBModelDefaultWindow::make(gone, wt);
        DBModelDefaultWindow::make(keep, wt);
        DBModelGroupConnection::make(g, gone);
        DBModelGroupConnection::make(g, keep);
        ctx.insert(gone);
        ctx.insert(keep);
        EXPECT_TRUE(g->isInserted() && wt->isInserted() && a->isInserted()) << "related new records come along";
        ASSERT_TRUE(ctx.save().ok());
        keepConn = keep->ConnectionID();
        goneConn = gone->ConnectionID();
        groupId = g->GroupID();
        ampId = a->AmplifierID();
        wtId = wt->WindowTypeID();

        // The announcement is kept here so its state can be checked after its connection is
        // removed.
        auto announce = gone->Announce();
        ctx.remove(gone);
        // The removal cascades to the announcement and already updates the inverse collections
        // before any save: the amplifier keeps only "keep", and the group and window type each
        // lose one link row.
        EXPECT_TRUE(announce->isPendingDeletion());
        EXPECT_EQ(a->Connections(), (std::vector<std::shared_ptr<DBModelConnection>>{keep}));
        EXPECT_EQ(g->GroupConnections().size(), 1u);
        EXPECT_EQ(wt->DefaultWindows().size(), 1u);
        ASSERT_TRUE(ctx.save().ok());
        // After the save both objects are marked deleted but remain usable in memory.
        EXPECT_TRUE(gone->isDeleted());
        EXPECT_TRUE(announce->isDeleted());
        gone->setName("still safe to use");
    }
    {
        auto store = openStore(storePath());
        auto& ctx = store->mainContext();
        // Reopened from disk: the announcement is gone and one default window and one membership
        // remain, both belonging to "keep".
        EXPECT_EQ(byId<DBModelConnection>(ctx, "ConnectionID", goneConn), nullptr);
        EXPECT_EQ(ctx.count<DBModelAnnounce>().value(), 0u);
        EXPECT_EQ(ctx.count<DBModelDefaultWindow>().value(), 1u);
        EXPECT_EQ(ctx.count<DBModelGroupConnection>().value(), 1u);
        auto keep = byId<DBModelConnection>(ctx, "ConnectionID", keepConn);
        ASSERT_NE(keep, nullptr);
        EXPECT_EQ(keep->Amplifier()->Connections().size(), 1u);

        // Group: memberships go, connections stay. Amplifier and window type: links cleared.
        ctx.remove(byId<DBModelGroup>(ctx, "GroupID", groupId));
        ctx.remove(byId<DBModelAmplifier>(ctx, "AmplifierID", ampId));
        ctx.remove(byId<DBModelWindowType>(ctx, "WindowTypeID", wtId));
        // The objects of this context already show the cleared links once the save succeeds.
        ASSERT_TRUE(ctx.save().ok());
        EXPECT_TRUE(keep->GroupConnections().empty());
        EXPECT_EQ(keep->Amplifier(), nullptr);
        EXPECT_EQ(keep->DefaultWindows().at(0)->WindowType(), nullptr);
    }
    // A third open confirms the same on disk: the default window row survives with a null
    // WindowType and no memberships are left.
    auto store = openStore(storePath());
    auto& ctx = store->mainContext();
    auto keep = byId<DBModelConnection>(ctx, "ConnectionID", keepConn);
    ASSERT_NE(keep, nullptr);
    EXPECT_EQ(keep->Amplifier(), nullptr);
    EXPECT_TRUE(keep->GroupConnections().empty());
    ASSERT_EQ(keep->DefaultWindows().size(), 1u);
    EXPECT_EQ(keep->DefaultWindows()[0]->WindowType(), nullptr);
    EXPECT_EQ(ctx.count<DBModelGroupConnection>().value(), 0u);
}

TEST_F(ContextTest, RepeatedIdentityFailsTheSaveAndKeepsChangesPending)
{
    auto store = openStore(storePath());
    auto& ctx = store->mainContext();
    auto first = DBModelConnection::make();
    first->setName("first");
    ctx.insert(first);
    ASSERT_TRUE(ctx.save().ok());
    // Text of the whole file after the first save, compared after the failed save below.
    const auto before = dump(storePath());

    // The task context loads its own copy; its pending batch holds a rename, a connection reusing
    // the saved identity and that connection's new announcement.
    auto task = store->newContext();
    auto mine = task->fetch<DBModelConnection>().value().at(0);
    mine->setName("renamed");
    auto dup = DBModelConnection::make();
    dup->setConnectionID(first->ConnectionID());
    dup->setAnnounce(DBModelAnnounce::make());
    task->insert(dup);
    auto st = task->save();
    // The whole batch is refused with a Constraint error naming the column; the file is unchanged,
    // the changes stay pending, and the main context's object keeps its old name.
    ASSERT_FALSE(st.ok());
    EXPECT_EQ(st.error().kind, qvstore::StoreErrorKind::Constraint);
    EXPECT_NE(st.message().find("ConnectionID"), std::string::npos) << st.message();
    EXPECT_EQ(dump(storePath()), before) << "nothing of the batch reached the file";
    EXPECT_TRUE(task->hasChanges());
    EXPECT_EQ(first->name(), "first") << "the other row was not overwritten";

    // With a fresh identity the same pending batch saves, the rename reaches the main context's
    // object, and the main context counts two connections and one announcement.
    dup->setConnectionID(qvstore::Uuid::random());
    ASSERT_TRUE(task->save().ok());
    EXPECT_EQ(first->name(), "renamed") << "the main context follows the task's save";
    EXPECT_EQ(ctx.count<DBModelConnection>().value(), 2u);
    EXPECT_EQ(ctx.count<DBModelAnnounce>().value(), 1u);
}

TEST_F(ContextTest, LiveQueriesFollowOtherContextsAfterTheCommit)
{
    auto store = openStore(storePath());
    auto& main = store->mainContext();
    // Enabled connections sorted by name; the store is empty, so the query starts with no rows.
    auto q = main.liveQuery<DBModelConnection>({Predicate::equals("enabled", true), SortKey{"name", {}}, std::nullopt});
    EXPECT_TRUE(q->rows().empty());
    int notified = 0;
    std::size_t committedRows = 0;
    // Counts notifications and, from a separate connection, how many rows the file holds at the
    // moment of each notification.
    auto sub = q->observe([&] {
        ++notified;
        // Another connection to the file already sees the rows: the commit came first.
        SQLite::Database raw(storePath().string(), SQLite::OPEN_READONLY);
        committedRows = static_cast<std::size_t>(raw.execAndGet("SELECT count(*) FROM DBModelConnection").getInt64());
    });

    auto task = store->newContext();
    auto b = DBModelConnection::make();
    b->setName("b");
    auto a = DBModelConnection::make();
    a->setName("a");
    task->insert(b);
    task->insert(a);
    // Inserting into another context does not notify; only its save does.
    EXPECT_EQ(notified, 0);
    ASSERT_TRUE(task->save().ok());
    // Two rows in one save bring a single notification.
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(committedRows, 2u);
    ASSERT_EQ(q->rows().size(), 2u);
    // Sorting puts "a" first although it was inserted after "b".
    EXPECT_EQ(q->rows()[0]->name(), "a");
    EXPECT_NE(q->rows()[0], a) << "the main context's own object";

    // A field edit saved elsewhere reaches the main context's object and its observers.
    auto mainB = q->rows()[1];
    std::vector<std::string> fields;
    // Records the name of every field reported as changed on the main context's copy of "b".
    auto fsub = mainB->observe([&](std::string_view f) { fields.emplace_back(f); });
    b->setEnabled(false);
    // Disabling "b" in the task reports only "enabled" on the main copy, and the filter then drops
    // it from the query.
    ASSERT_TRUE(task->save().ok());
    EXPECT_EQ(fields, (std::vector<std::string>{"enabled"}));
    EXPECT_EQ(q->rows().size(), 1u);

    // Deleting "a" empties the query; the three notifications come from the insert, the edit and
    // the delete.
    task->remove(a);
    ASSERT_TRUE(task->save().ok());
    EXPECT_TRUE(q->rows().empty());
    EXPECT_EQ(notified, 3);
}

TEST_F(ContextTest, MainContextSavesOncePerTurnThroughTheScheduler)
{
    std::vector<std::function<void()>> posted;
    {
        auto store = openStore(storePath());
        auto& main = store->mainContext();
        // Posted closures are only stored, so the test decides when an automatic save runs.
        main.setSaveScheduler([&](std::function<void()> f) { posted.push_back(std::move(f)); });
        auto c = DBModelConnection::make();
        main.insert(c);
        c->setName("one");
        c->setNetPort(1);
        // The insert and both edits come before any posted save has run, and together they post
        // just one save.
        ASSERT_EQ(posted.size(), 1u) << "one coalesced save for the batch";
        // Running the posted closure performs the save, leaving no pending changes.
        posted[0]();
        EXPECT_FALSE(main.hasChanges());
        // The first edit after a save posts a new save, which is left unrun while the store
        // closes.
        c->setName("at quit");
        EXPECT_EQ(posted.size(), 2u);
        // The store closes before the turn ends: the quit save writes it.
    }
    posted[1](); // runs after the store is gone: harmless
    auto store = openStore(storePath());
    // A fresh open reads the later edit back from the file.
    EXPECT_EQ(store->mainContext().fetch<DBModelConnection>().value().at(0)->name(), "at quit");
}

TEST_F(ContextTest, AutomaticSaveFailureIsReportedAndKept)
{
    auto store = openStore(storePath());
    auto& main = store->mainContext();
    std::vector<std::function<void()>> posted;
    std::string error;
    main.setSaveScheduler([&](std::function<void()> f) { posted.push_back(std::move(f)); });
    main.setSaveErrorHandler([&](const qvstore::StoreError& e) { error = e.message; });
    auto x = DBModelGroup::make("x", false);
    auto y = DBModelGroup::make("y", false);
    // Giving y the identity of x makes the batch break the group identity rule when saved.
    y->setGroupID(x->GroupID());
    main.insert(x);
    main.insert(y);
    // The failure reaches the error handler, as the posted closure returns no status, and the
    // changes stay pending.
    posted.at(0)();
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(main.hasChanges());
}

// A writer killed at an arbitrary moment leaves whole batches only.
TEST_F(ContextTest, KilledWriterNeverLeavesAHalfWrittenBatch)
{
    // Each batch is one group with this many memberships, so a group with a different count would
    // mean a batch was partly written.
    constexpr int kMembers = 25;
    {
        // Opening once creates the file before the fork; the returned store is dropped at once, so
        // the parent holds no open store while the child writes.
        openStore(storePath());
    }
    // The child writes one byte to the pipe for each committed batch.
    int pipeFd[2];
    ASSERT_EQ(::pipe(pipeFd), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child opens its own store and keeps committing batches until killed; it exits with code
    // 2, 3 or 4 if opening, saving or writing fails, and the parent's WIFSIGNALED check then
    // fails.
    if (child == 0) {
        ::close(pipeFd[0]);
        auto opened = qvstore::Store::open(storePath());
        if (!opened)
            ::_exit(2);
        auto ctx = opened.value()->newContext();
        auto conn = DBModelConnection::make();
        ctx->insert(conn);
        for (int batch = 0;; ++batch) {
            auto g = DBModelGroup::make("batch " + std::to_string(batch), false);
            for (int i = 0; i < kMembers; ++i)
                DBModelGroupConnection::make(g, conn);
            ctx->insert(g);
            if (!ctx->save())
                ::_exit(3);
            // The byte is sent only after save returned success, so each byte stands for one
            // committed batch.
            const char b = 1;
            if (::write(pipeFd[1], &b, 1) != 1)
                ::_exit(4);
        }
    }
    ::close(pipeFd[1]);
    char buf[8];
    int seen = 0;
    // A read may return several bytes at once; the loop stops after at least eight committed
    // batches, with the child most likely in the middle of another save.
    while (seen < 8) {
        const auto n = ::read(pipeFd[0], buf, sizeof buf);
        // A read of zero or less means the child ended or closed the pipe before eight batches.
        ASSERT_GT(n, 0);
        seen += static_cast<int>(n);
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(pipeFd[0]);
    // The child must have died from the signal, not exited on its own.
    ASSERT_TRUE(WIFSIGNALED(status));

    auto store = openStore(storePath());
    auto groups = store->mainContext().fetch<DBModelGroup>().value();
    // At least the eight acknowledged groups exist, and each group found must hold every one of
    // its memberships.
    EXPECT_GE(groups.size(), 8u);
    for (auto& g : groups)
        EXPECT_EQ(g->GroupConnections().size(), static_cast<std::size_t>(kMembers)) << g->name();
}

// What start-up does, written against this API alone.
TEST_F(ContextTest, StartUpSequence)
{
    auto path = qvstore::Store::defaultFilePath();
    // The default location falls inside the test's temporary home, so start-up's file can be
    // opened here safely.
    EXPECT_EQ(path, storePath());
    {
        auto store = openStore(path);
        auto task = store->newContext();
        // A limit of one is enough to tell whether any app row exists; zero on an empty store is
        // what leads to seeding.
        FetchDescriptor first{std::nullopt, std::nullopt, 1};
        EXPECT_EQ(task->count<DBModelApp>(first).value(), 0u);
        seedDefaults(*task);
        ASSERT_TRUE(task->save().ok());
    }
    auto store = openStore(path);
    auto task = store->newContext();
    FetchDescriptor first{std::nullopt, std::nullopt, 1};
    // After a reopen exactly one app row exists, and it reports a first launch.
    EXPECT_EQ(task->count<DBModelApp>(first).value(), 1u);
    auto app = task->fetch<DBModelApp>(first).value().at(0);
    EXPECT_TRUE(app->firstLaunch());
    app->setAppVersion("9.9");
    auto amps = task->fetch<DBModelAmplifier>().value();
    // Fetch order follows the seeding order: six amplifiers, first and last as inserted.
    ASSERT_EQ(amps.size(), 6u);
    EXPECT_EQ(amps[0]->name(), "Expert 1K-FA");
    EXPECT_EQ(amps[5]->name(), "Expert 2K-FA");
    amps[2]->setPwrHalfFull(true);
    // Edits saved in the task are visible through the main context's objects.
    ASSERT_TRUE(task->save().ok());
    EXPECT_TRUE(store->mainContext().fetch<DBModelAmplifier>().value()[2]->pwrHalfFull());
    EXPECT_EQ(store->mainContext().fetch<DBModelApp>().value()[0]->appVersion(), "9.9");
}

// Rows another context links to a record this context holds join that
// record's collections, and moved links follow.
TEST_F(ContextTest, OtherContextsLinksReachLoadedRecords)
{
    auto store = openStore(storePath());
    auto& main = store->mainContext();
    auto c = DBModelConnection::make();
    auto wt = DBModelWindowType::make("LCDButtons", "1. LCD panel and all buttons");
    // Links the connection and window type; inserting the connection brings the window type and
    // the link row.
    DBModelDefaultWindow::make(c, wt);
    main.insert(c);
    main.insert(amp("A"));
    main.insert(amp("B"));
    ASSERT_TRUE(main.save().ok());
    ASSERT_EQ(c->DefaultWindows().size(), 1u);

    auto task = store->newContext();
    auto tc = task->fetch<DBModelConnection>().value().at(0);
    auto twt = task->fetch<DBModelWindowType>().value().at(0);
    auto tamps = task->fetch<DBModelAmplifier>().value();
    // In the task: a second default window, a new announcement and a switch to amplifier "B", all
    // saved in one batch.
    DBModelDefaultWindow::make(tc, twt);
    tc->setAnnounce(DBModelAnnounce::make());
    tc->setAmplifier(tamps[1]);
    ASSERT_TRUE(task->save().ok());

    // The main context's objects gain the rows saved elsewhere: two default windows on each side,
    // the announcement pointing back at c, and c listed as the only connection of "B".
    EXPECT_EQ(c->DefaultWindows().size(), 2u);
    EXPECT_EQ(wt->DefaultWindows().size(), 2u);
    ASSERT_NE(c->Announce(), nullptr);
    EXPECT_EQ(c->Announce()->Connection(), c);
    ASSERT_NE(c->Amplifier(), nullptr);
    EXPECT_EQ(c->Amplifier()->name(), "B");
    EXPECT_EQ(c->Amplifier()->Connections().size(), 1u);

    // Deleting the task's copy deletes the main context's c and its default windows, empties the
    // window type's collection, and leaves both amplifiers.
    task->remove(tc);
    ASSERT_TRUE(task->save().ok());
    EXPECT_TRUE(c->isDeleted());
    EXPECT_TRUE(wt->DefaultWindows().empty());
    EXPECT_EQ(main.count<DBModelAmplifier>().value(), 2u);
    EXPECT_EQ(main.count<DBModelDefaultWindow>().value(), 0u);
}
