#pragma once

// Internals shared by the records, the contexts and the store. Not for use
// outside src/store.

#include "store/Record.h"
#include "store/Schema.h"
#include "store/Store.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

namespace qvstore {

// Index of the inverse of relationship field `field` on its target type.
int inverseIndex(EntityKind kind, int field);
// Whether a relationship field keeps its records alive (see Record::Slot).
bool holdsStrongly(EntityKind kind, int field);
// Whether a field is a column of the type's table: every attribute, and the
// to-one side of each relationship (for the one-to-one pair, the side that
// declares no delete rule).
bool hasColumn(const EntityDesc& e, const FieldDesc& f);

// The rows one committed save touched, by type.
struct ChangeSet {
    std::set<EntityKind> kinds;
    std::map<EntityKind, std::set<std::int64_t>> written; // inserted or updated
    std::map<EntityKind, std::set<std::int64_t>> deleted;
};

class StoreCore {
public:
    std::unique_ptr<SQLite::Database> db;
    std::filesystem::path path;
    SchemaVersion openedVersion;
    bool migrated = false;
    std::vector<ContextCore*> contexts;

    void committed(ContextCore* origin, const ChangeSet& changes);
};

class ContextCore : public std::enable_shared_from_this<ContextCore> {
public:
    ContextCore(std::shared_ptr<StoreCore> store, bool isMain);
    ~ContextCore();

    bool insert(const RecordPtr& r);
    void remove(const RecordPtr& r);
    Status save();
    bool hasChanges() const;
    Result<std::vector<RecordPtr>> fetch(EntityKind kind, const FetchDescriptor& d);

    // Called by records.
    void noteUpdated(Record* r);
    void adopt(const RecordPtr& r);

    // Another context's save committed.
    void applyExternal(const ChangeSet& changes);
    void scheduleSave();
    void refreshLiveQueries(const std::set<EntityKind>& kinds);

    std::shared_ptr<StoreCore> store;
    bool isMain;
    std::function<void(std::function<void()>)> scheduler;
    std::function<void(const StoreError&)> errorHandler;
    bool saveScheduled = false;
    std::vector<std::weak_ptr<LiveQueryBase>> liveQueries;

private:
    RecordPtr materialize(EntityKind kind, std::int64_t key);
    // Reads a selected row: plain fields into `values` (by field index),
    // to-one keys into `links`.
    static void readRow(const EntityDesc& e, SQLite::Statement& q, std::vector<Value>& values,
                        std::vector<std::pair<int, std::int64_t>>& links);
    void reload(const RecordPtr& r);
    void detach(Record* r);
    // Cuts every relationship of `r`; the records on the other side are
    // handed to `survivor` (once a link).
    static void cutLinks(Record& r, const std::function<void(Record&)>& survivor);

    std::array<std::unordered_map<std::int64_t, RecordPtr>, kEntityCount> rows_;
    std::vector<RecordPtr> inserted_; // new records, in insertion order
    std::vector<RecordPtr> deleted_;  // saved records marked for deletion
    std::set<Record*> updated_;       // saved records with pending changes
};

StoreError errorFrom(const SQLite::Exception& e);

} // namespace qvstore
