#pragma once

// The settings store: one SQLite file (default.store, WAL journal) and the
// contexts through which records are fetched, inserted, removed and saved.
//
// Responsibilities: Store opens (creating or migrating) the file and owns the
// one database connection; StoreContext keeps one object per row (identity
// map), tracks pending changes and writes them in one transaction per save;
// LiveQuery keeps a fetch's result current after every save of any context.
//
// Threads: a Store and all its contexts and records are used on the thread
// that opened it (the main thread in the program). Nothing is locked.
//
// Lifetime: the Store owns the main context; task contexts are owned by
// whoever makes them. A task context that outlives its Store keeps the
// database connection open until it is destroyed.
// Records stay valid handles as long as someone holds them. When the Store
// is destroyed it saves the main context's pending changes (the quit save).
//
// Notifications: record observers run synchronously inside the assignment.
// Live-query observers run after a save's transaction has committed, never
// before, in every context of the store.

#include "store/DBSchemaV1.h"
#include "store/Record.h"
#include "store/StoreError.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qvstore {

class ContextCore;
class StoreCore;

// Which records a fetch returns: field == value on the fetched type, or, for
// a to-one relationship, the related record's field == value (e.g. the
// memberships whose Group's GroupID equals g). A relationship with no
// related record never matches.
struct Predicate {
    std::string field;
    std::string relatedField; // empty: compare field itself
    Value value;

    static Predicate equals(std::string field, Value v) { return {std::move(field), {}, std::move(v)}; }
    static Predicate relatedEquals(std::string toOneField, std::string field, Value v)
    {
        return {std::move(toOneField), std::move(field), std::move(v)};
    }
};

// Compares two texts; true when a sorts before b.
using TextLess = std::function<bool(const std::string& a, const std::string& b)>;

// One ascending sort key. Texts compare with textLess when given, else by
// their bytes; other values by their natural order. Ties keep insertion order.
struct SortKey {
    std::string field;
    TextLess textLess;
};

struct FetchDescriptor {
    std::optional<Predicate> predicate;
    std::optional<SortKey> sortBy;
    std::optional<std::size_t> limit;
};

template <class T>
using Rows = std::vector<std::shared_ptr<T>>;

class LiveQueryBase;
template <class T>
class LiveQuery;

class StoreContext {
public:
    ~StoreContext();
    StoreContext(const StoreContext&) = delete;
    StoreContext& operator=(const StoreContext&) = delete;

    bool isMainContext() const;

    // Adds a new record, and every new record linked to it, to this context.
    // A record already in this context is left as it is; a record of another
    // context is refused (returns false).
    bool insert(const RecordPtr& record);
    // Marks a record for deletion and applies the delete rules at once, in
    // memory: cascaded records are marked too, nullified links are cleared.
    // A never-saved record simply leaves the context.
    void remove(const RecordPtr& record);

    // Writes every pending change in one transaction. On failure nothing is
    // written, the changes stay pending and the error says why.
    Status save();
    bool hasChanges() const;

    // Rows of one type: stored rows in the order they were first saved,
    // then this context's unsaved inserts in insertion order; rows marked for
    // deletion are left out. Predicate and sort see the in-memory values.
    Result<std::vector<RecordPtr>> fetch(EntityKind kind, const FetchDescriptor& d = {});
    Result<std::size_t> count(EntityKind kind, const FetchDescriptor& d = {});

    template <class T>
    Result<Rows<T>> fetch(const FetchDescriptor& d = {})
    {
        auto r = fetch(T::kKind, d);
        if (!r)
            return r.error();
        Rows<T> out;
        out.reserve(r.value().size());
        for (auto& p : r.value())
            out.push_back(std::static_pointer_cast<T>(p));
        return out;
    }
    template <class T>
    Result<std::size_t> count(const FetchDescriptor& d = {})
    {
        return count(T::kKind, d);
    }

    // A query that keeps its rows current. It re-evaluates after every
    // committed save (of any context of the store) that touched its type.
    template <class T>
    std::shared_ptr<LiveQuery<T>> liveQuery(FetchDescriptor d = {});

    // Main context only: called with a save to run once the current
    // event-loop turn ends. It is called once per batch of changes; the
    // application posts the callable to its event loop. Without a scheduler
    // the main context saves only when told (or when the Store closes).
    void setSaveScheduler(std::function<void(std::function<void()>)> scheduler);
    // Called when an automatic save fails (the changes stay pending).
    void setSaveErrorHandler(std::function<void(const StoreError&)> handler);

private:
    friend class StoreCore;
    friend class Store;
    friend class LiveQueryBase;
    explicit StoreContext(std::shared_ptr<ContextCore> core);
    void registerLiveQuery(const std::shared_ptr<LiveQueryBase>& q);
    std::shared_ptr<ContextCore> core_;
};

class LiveQueryBase {
public:
    virtual ~LiveQueryBase();
    const std::vector<RecordPtr>& records() const { return rows_; }
    // Set when the last evaluation failed; the rows then keep their last value.
    const std::optional<StoreError>& lastError() const { return error_; }
    EntityKind kind() const { return kind_; }
    // Re-evaluates now and notifies.
    void refresh();
    Subscription observe(std::function<void()> onChange) { return observers_.add(std::move(onChange)); }

protected:
    LiveQueryBase(std::weak_ptr<ContextCore> ctx, EntityKind kind, FetchDescriptor d);

private:
    friend class ContextCore;
    std::weak_ptr<ContextCore> ctx_;
    EntityKind kind_;
    FetchDescriptor desc_;
    std::vector<RecordPtr> rows_;
    std::optional<StoreError> error_;
    ObserverList<> observers_;
    friend class StoreContext;
};

template <class T>
class LiveQuery : public LiveQueryBase {
public:
    LiveQuery(std::weak_ptr<ContextCore> ctx, FetchDescriptor d) : LiveQueryBase(std::move(ctx), T::kKind, std::move(d))
    {
    }
    Rows<T> rows() const
    {
        Rows<T> out;
        for (auto& r : records())
            out.push_back(std::static_pointer_cast<T>(r));
        return out;
    }
};

struct StoreFiles {
    std::filesystem::path store;
    std::filesystem::path wal;
    std::filesystem::path shm;
};

class Store {
public:
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // Opens (or creates) the store at file, making its folder (0700) first.
    // A new or empty file becomes a 1.0.0 store; a 0.0.0 store is migrated
    // in one transaction. On failure no handle stays open.
    static Result<std::shared_ptr<Store>> open(const std::filesystem::path& file);
    // $XDG_DATA_HOME/Quorvane (default ~/.local/share/Quorvane).
    static std::filesystem::path defaultFolder();
    // defaultFolder()/default.store
    static std::filesystem::path defaultFilePath();
    static StoreFiles filesFor(const std::filesystem::path& storeFile);

    const std::filesystem::path& filePath() const;
    std::filesystem::path walPath() const;
    std::filesystem::path shmPath() const;
    // The shell command that opens the store: sqlite3 "<path>", with \, ", $
    // and ` in the path escaped so that pasting it runs nothing else.
    std::string accessCommand() const;

    // The version the file recorded when it was opened, before any migration.
    SchemaVersion openedVersion() const;
    bool migratedOnOpen() const;

    StoreContext& mainContext();
    // A context for one task; it saves only when told.
    std::shared_ptr<StoreContext> newContext();

private:
    Store() = default;
    std::shared_ptr<StoreCore> core_;
    std::unique_ptr<StoreContext> main_;
};

template <class T>
std::shared_ptr<LiveQuery<T>> StoreContext::liveQuery(FetchDescriptor d)
{
    auto q = std::make_shared<LiveQuery<T>>(core_, std::move(d));
    registerLiveQuery(q);
    q->refresh();
    return q;
}

} // namespace qvstore
