/*
 * Keeps each context's in-memory records in step with a SQLite database. Records are loaded on
 * demand, tracked as inserted, updated or deleted, and written back by save in one transaction. A
 * save inserts new rows first to obtain their keys, rewrites every touched row so links between
 * new records carry keys, then deletes. Afterwards the store tells the other contexts, which drop
 * deleted rows, reload changed ones and pull in new rows that point at records they hold; then
 * every context refreshes its affected live queries. Fetch loads all keys of a type, adds unsaved
 * inserts, then filters, sorts and limits in memory.
 */
#include "store/StoreInternal.h"

#include <algorithm>
#include <functional>

namespace qvstore {

// ---------------------------------------------------------------------------
// Schema helpers

int inverseIndex(EntityKind kind, int field)
{
    // Looks the inverse up by name on the target type, so a relationship must be declared on both
    // sides for the index to be usable.
    const auto& f = entityDesc(kind).fields[static_cast<std::size_t>(field)];
    return entityDesc(f.target).fieldIndex(f.inverse);
}

// Any delete rule makes the hold strong, and a to-many without one is weak. A to-one without a
// rule is strong only when its inverse also has no rule. For example, a to-one whose inverse
// cascades is weak, and the cascading side owns the link.
bool holdsStrongly(EntityKind kind, int field)
{
    const auto& f = entityDesc(kind).fields[static_cast<std::size_t>(field)];
    if (f.deleteRule != DeleteRule::None)
        return true;
    if (f.type != FieldType::ToOne)
        return false;
    const auto& inv = entityDesc(f.target).fields[static_cast<std::size_t>(inverseIndex(kind, field))];
    return inv.deleteRule == DeleteRule::None;
}

// A many-to-one is stored on its to-one side. For a one-to-one, the column sits on the side
// without a delete rule. `inv` is dereferenced without a check, so the inverse must exist on the
// target type.
bool hasColumn(const EntityDesc& e, const FieldDesc& f)
{
    (void)e;
    if (!f.isRelationship())
        return true;
    if (f.type == FieldType::ToMany)
        return false;
    const auto* inv = entityDesc(f.target).field(f.inverse);
    if (inv->type == FieldType::ToMany)
        return true;
    return f.deleteRule == DeleteRule::None; // one-to-one: the dependent side holds the key
}

// Any SQLite result code not listed here is reported as an I/O error.
StoreError errorFrom(const SQLite::Exception& e)
{
    StoreErrorKind kind = StoreErrorKind::IO;
    switch (e.getErrorCode()) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: kind = StoreErrorKind::Busy; break;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: kind = StoreErrorKind::Corrupt; break;
    case SQLITE_CONSTRAINT: kind = StoreErrorKind::Constraint; break;
    case SQLITE_FULL: kind = StoreErrorKind::DiskFull; break;
    default: break;
    }
    return {kind, e.what()};
}

namespace {

// Wraps a schema name in double quotes so it is used as an SQL identifier.
std::string ident(std::string_view name)
{
    return "\"" + std::string(name) + "\"";
}

// Returns the indexes in schema order. SELECT, INSERT and UPDATE all bind or read columns by
// position in this list, so they must share it.
std::vector<int> columnFields(const EntityDesc& e)
{
    std::vector<int> out;
    for (std::size_t i = 0; i < e.fields.size(); ++i)
        if (hasColumn(e, e.fields[i]))
            out.push_back(static_cast<int>(i));
    return out;
}

// The id comes first, so field columns start at result column 1, which readRow and applyExternal
// rely on.
std::string selectRowSql(const EntityDesc& e)
{
    std::string sql = "SELECT \"id\"";
    for (int i : columnFields(e))
        sql += ", " + ident(e.fields[static_cast<std::size_t>(i)].name);
    return sql + " FROM " + ident(e.name) + " WHERE \"id\" = ?";
}

// Text that does not parse as a UUID becomes a default Uuid. Integer types are narrowed from the
// stored 64-bit value by cast. Relationship types yield an empty value.
Value decode(FieldType t, const SQLite::Column& c)
{
    switch (t) {
    case FieldType::Uuid: return Uuid::fromString(c.getString()).value_or(Uuid{});
    case FieldType::String: return c.getString();
    case FieldType::Bool: return c.getInt64() != 0;
    case FieldType::Int: return static_cast<std::int64_t>(c.getInt64());
    case FieldType::UInt: return static_cast<std::uint64_t>(c.getInt64());
    case FieldType::UInt8: return static_cast<std::uint8_t>(c.getInt64());
    case FieldType::UInt16: return static_cast<std::uint16_t>(c.getInt64());
    case FieldType::Float: return static_cast<float>(c.getDouble());
    default: return std::monostate{};
    }
}

// An empty value binds NULL and a bool binds 0 or 1. A float is widened to double. Every remaining
// alternative is an integer and binds as a 64-bit signed value.
void bindValue(SQLite::Statement& s, int index, const Value& v)
{
    std::visit(
        [&](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                s.bind(index);
            } else if constexpr (std::is_same_v<T, Uuid>) {
                s.bind(index, x.toString());
            } else if constexpr (std::is_same_v<T, std::string>) {
                s.bind(index, x);
            } else if constexpr (std::is_same_v<T, bool>) {
                s.bind(index, static_cast<std::int64_t>(x ? 1 : 0));
            } else if constexpr (std::is_same_v<T, float>) {
                s.bind(index, static_cast<double>(x));
            } else {
                // Unsigned 64-bit values keep all their bits as a signed integer.
                s.bind(index, static_cast<std::int64_t>(x));
            }
        },
        v);
}

// Two strings use the caller's text order when one is given. Otherwise the variant's own `<`
// applies, which orders by alternative first and then by value.
bool valueLess(const Value& a, const Value& b, const TextLess& textLess)
{
    if (textLess && std::holds_alternative<std::string>(a) && std::holds_alternative<std::string>(b))
        return textLess(std::get<std::string>(a), std::get<std::string>(b));
    return a < b;
}

} // namespace

// ---------------------------------------------------------------------------
// StoreCore

void StoreCore::committed(ContextCore* origin, const ChangeSet& changes)
{
    // Iterates a copy because handlers can create or destroy contexts. `alive` skips any context
    // whose destructor has already removed it from the list. All contexts take the changes before
    // any live query refreshes, so queries that follow relationships see consistent records. The
    // origin skips applyExternal but still refreshes its queries.
    const auto snapshot = contexts;
    auto alive = [this](ContextCore* c) { return std::find(contexts.begin(), contexts.end(), c) != contexts.end(); };
    for (auto* c : snapshot)
        if (c != origin && alive(c))
            c->applyExternal(changes);
    for (auto* c : snapshot)
        if (alive(c))
            c->refreshLiveQueries(changes.kinds);
}

// ---------------------------------------------------------------------------
// ContextCore

ContextCore::ContextCore(std::shared_ptr<StoreCore> s, bool main) : store(std::move(s)), isMain(main)
{
    // Registration lets committed reach this context. The destructor removes it again.
    store->contexts.push_back(this);
}

ContextCore::~ContextCore()
{
    // Unregisters first, then clears the back pointer of every record this context knows, so
    // records that outlive it hold no dangling context.
    std::erase(store->contexts, this);
    for (auto& m : rows_)
        for (auto& [key, r] : m)
            detach(r.get());
    for (auto& r : inserted_)
        detach(r.get());
    for (auto& r : deleted_)
        detach(r.get());
}

void ContextCore::detach(Record* r)
{
    r->context_ = nullptr;
    r->pendingDelete_ = false;
}

bool ContextCore::hasChanges() const
{
    return !inserted_.empty() || !deleted_.empty() || !updated_.empty();
}

void ContextCore::scheduleSave()
{
    // Only the main context saves by itself, only once a scheduler is set, and at most one save is
    // queued at a time.
    if (!isMain || !scheduler || saveScheduled)
        return;
    saveScheduled = true;
    // The queued task holds the context weakly, so a context destroyed before the task runs is
    // simply not saved.
    std::weak_ptr<ContextCore> weak = weak_from_this();
    scheduler([weak] {
        auto self = weak.lock();
        if (!self)
            return;
        // The flag is cleared before saving, so edits made by handlers during the save can queue
        // another one.
        self->saveScheduled = false;
        auto st = self->save();
        if (!st && self->errorHandler)
            self->errorHandler(st.error());
    });
}

void ContextCore::noteUpdated(Record* r)
{
    // Records with key 0 are unsaved and already sit in inserted_, so only keyed records enter
    // updated_; the set ignores repeats. A save is scheduled in both cases.
    if (r->pendingDelete_ || r->deleted_)
        return;
    if (r->key_ != 0)
        updated_.insert(r);
    scheduleSave();
}

// Recursively takes in every record reachable through any slot. Because context_ is set before
// recursing, cycles end when they reach an adopted record. Records that are keyed, deleted or
// owned elsewhere are left alone.
void ContextCore::adopt(const RecordPtr& r)
{
    if (!r || r->context_ != nullptr || r->deleted_ || r->key_ != 0)
        return;
    r->context_ = this;
    inserted_.push_back(r);
    for (std::size_t i = 0; i < r->slots_.size(); ++i)
        for (const auto& t : r->slotRecords(static_cast<int>(i)))
            adopt(t);
    scheduleSave();
}

// Returns true if the record is already in this context. Returns false when it belongs to another
// context, was deleted or already has a key.
bool ContextCore::insert(const RecordPtr& r)
{
    if (!r)
        return false;
    if (r->context_ == this)
        return true;
    if (r->context_ != nullptr || r->deleted_ || r->key_ != 0)
        return false;
    adopt(r);
    return true;
}

// Gathers the record plus everything reachable through cascade fields. The doomed list stops
// cycles and repeats, and records already pending deletion are not revisited.
void ContextCore::remove(const RecordPtr& r)
{
    if (!r || r->context_ != this || r->pendingDelete_)
        return;
    std::vector<RecordPtr> doomed;
    std::function<void(const RecordPtr&)> collect = [&](const RecordPtr& x) {
        if (std::find(doomed.begin(), doomed.end(), x) != doomed.end() || x->pendingDelete_)
            return;
        doomed.push_back(x);
        const auto& fields = x->entity().fields;
        for (std::size_t i = 0; i < fields.size(); ++i)
            if (fields[i].deleteRule == DeleteRule::Cascade)
                for (const auto& t : x->slotRecords(static_cast<int>(i)))
                    collect(t);
    };
    collect(r);
    for (const auto& x : doomed) {
        // An unsaved record has no row, so it is dropped from the pending inserts and released. A
        // saved record is marked, loses any pending update, and waits for save to delete its row.
        if (x->key_ == 0) {
            std::erase(inserted_, x);
            x->context_ = nullptr;
        } else {
            x->pendingDelete_ = true;
            updated_.erase(x.get());
            deleted_.push_back(x);
        }
    }
    // Cut every link of the doomed records; the records on the other side
    // that survive are changed (their keys or collections).
    for (const auto& x : doomed)
        cutLinks(*x, [](Record& survivor) { survivor.touched(); });
    scheduleSave();
}

// A to-one link is cut from r's side. A to-many link is cut through each target's inverse to-one.
// Either way, every link is cleared through its to-one end.
void ContextCore::cutLinks(Record& r, const std::function<void(Record&)>& survivor)
{
    const auto& fields = r.entity().fields;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (!fields[i].isRelationship())
            continue;
        const int idx = static_cast<int>(i);
        for (const auto& t : r.slotRecords(idx)) {
            if (fields[i].type == FieldType::ToOne)
                r.linkRaw(idx, nullptr);
            else
                t->linkRaw(inverseIndex(r.kind_, idx), nullptr);
            survivor(*t);
        }
    }
}

Status ContextCore::save()
{
    // With nothing pending, the call succeeds without touching the database.
    if (!hasChanges())
        return {};
    if (!store->db)
        return StoreError{StoreErrorKind::IO, "the settings store is closed"};
    auto& db = *store->db;
    std::vector<Record*> keyed;
    try {
        // IMMEDIATE takes the write lock when the transaction begins, so a busy database fails
        // before any statement runs.
        SQLite::Transaction tx(db, SQLite::TransactionBehavior::IMMEDIATE);
        // Binds the listed columns from parameter 1 in order. A to-one binds its target's key, or
        // NULL when there is no target or the target is not saved yet.
        auto bindRow = [](SQLite::Statement& s, Record& r, const std::vector<int>& cols) {
            int p = 1;
            for (int i : cols) {
                const auto& f = r.entity().fields[static_cast<std::size_t>(i)];
                if (f.type == FieldType::ToOne) {
                    auto t = r.toOne(i);
                    if (t && t->key_ != 0)
                        s.bind(p, static_cast<std::int64_t>(t->key_));
                    else
                        s.bind(p);
                } else {
                    bindValue(s, p, r.values_[static_cast<std::size_t>(i)]);
                }
                ++p;
            }
        };
        // First pass: a link to a new record inserted later in this loop binds NULL here. For
        // example, if new A points at new B and A comes first, A's column gets NULL; B then gets
        // its key, and the update pass writes that key into A's row.
        for (const auto& r : inserted_) {
            const auto& e = r->entity();
            const auto cols = columnFields(e);
            std::string names, marks;
            for (int i : cols) {
                names += (names.empty() ? "" : ", ") + ident(e.fields[static_cast<std::size_t>(i)].name);
                marks += marks.empty() ? "?" : ", ?";
            }
            SQLite::Statement s(db, "INSERT INTO " + ident(e.name) + " (" + names + ") VALUES (" + marks + ")");
            bindRow(s, *r, cols);
            s.exec();
            // The key is set at once so later inserts in this pass can bind it.
            r->key_ = db.getLastInsertRowid();
            // Remembers which records received keys, so they can be reset to unsaved if the
            // transaction fails.
            keyed.push_back(r.get());
        }
        // Second pass: full rows, now that every new record has its key.
        auto update = [&](Record& r) {
            const auto& e = r.entity();
            const auto cols = columnFields(e);
            std::string sets;
            for (int i : cols)
                sets += (sets.empty() ? "" : ", ") + ident(e.fields[static_cast<std::size_t>(i)].name) + " = ?";
            SQLite::Statement s(db, "UPDATE " + ident(e.name) + " SET " + sets + " WHERE \"id\" = ?");
            bindRow(s, r, cols);
            s.bind(static_cast<int>(cols.size()) + 1, static_cast<std::int64_t>(r.key_));
            s.exec();
        };
        for (const auto& r : inserted_)
            update(*r);
        for (auto* r : updated_)
            update(*r);
        for (const auto& r : deleted_) {
            SQLite::Statement s(db, "DELETE FROM " + ident(r->entity().name) + " WHERE \"id\" = ?");
            s.bind(1, static_cast<std::int64_t>(r->key_));
            s.exec();
        }
        tx.commit();
    } catch (const SQLite::Exception& e) {
        // The uncommitted transaction rolls back when it goes out of scope. Resetting the keys and
        // keeping all pending lists lets a later save retry the same work.
        for (auto* r : keyed)
            r->key_ = 0;
        return errorFrom(e);
    }

    // After commit, new records enter the row cache under their keys and deleted ones leave it.
    // Each touched key is recorded for the other contexts.
    ChangeSet cs;
    for (const auto& r : inserted_) {
        rows_[static_cast<std::size_t>(r->kind_)][r->key_] = r;
        cs.kinds.insert(r->kind_);
        cs.written[r->kind_].insert(r->key_);
    }
    for (auto* r : updated_) {
        cs.kinds.insert(r->kind_);
        cs.written[r->kind_].insert(r->key_);
    }
    for (const auto& r : deleted_) {
        rows_[static_cast<std::size_t>(r->kind_)].erase(r->key_);
        cs.kinds.insert(r->kind_);
        cs.deleted[r->kind_].insert(r->key_);
        r->pendingDelete_ = false;
        r->deleted_ = true;
        r->context_ = nullptr;
    }
    inserted_.clear();
    updated_.clear();
    deleted_.clear();
    auto keepStore = store; // a live-query handler may drop this context
    // Other contexts are told only after this context's pending lists are cleared, so handlers
    // observe a settled state.
    keepStore->committed(this, cs);
    return {};
}

RecordPtr ContextCore::materialize(EntityKind kind, std::int64_t key)
{
    auto& m = rows_[static_cast<std::size_t>(kind)];
    // A cached key returns its existing object, so within one context a key yields a single
    // record.
    if (auto it = m.find(key); it != m.end())
        return it->second;
    const auto& e = entityDesc(kind);
    RecordPtr r;
    switch (kind) {
    case EntityKind::App: r = std::make_shared<DBSchemaV1::DBModelApp>(Record::Passkey{}); break;
    case EntityKind::Connection: r = std::make_shared<DBSchemaV1::DBModelConnection>(Record::Passkey{}); break;
    case EntityKind::Group: r = std::make_shared<DBSchemaV1::DBModelGroup>(Record::Passkey{}); break;
    case EntityKind::Announce: r = std::make_shared<DBSchemaV1::DBModelAnnounce>(Record::Passkey{}); break;
    case EntityKind::GroupConnection:
        r = std::make_shared<DBSchemaV1::DBModelGroupConnection>(Record::Passkey{});
        break;
    case EntityKind::DefaultWindow: r = std::make_shared<DBSchemaV1::DBModelDefaultWindow>(Record::Passkey{}); break;
    case EntityKind::WindowType: r = std::make_shared<DBSchemaV1::DBModelWindowType>(Record::Passkey{}); break;
    case EntityKind::Amplifier: r = std::make_shared<DBSchemaV1::DBModelAmplifier>(Record::Passkey{}); break;
    }
    std::vector<std::pair<int, std::int64_t>> links;
    {
        SQLite::Statement q(*store->db, selectRowSql(e));
        q.bind(1, static_cast<std::int64_t>(key));
        // A missing row yields null, and the new object is not registered.
        if (!q.executeStep())
            return nullptr;
        readRow(e, q, r->values_, links);
    }
    r->key_ = key;
    r->context_ = this;
    // The record is cached before its links are followed, so cycles reach this same object and the
    // recursion stops.
    m[key] = r;
    for (auto [idx, targetKey] : links) {
        const auto& f = e.fields[static_cast<std::size_t>(idx)];
        auto t = materialize(f.target, targetKey);
        // Targets that are gone or pending deletion in this context are not linked.
        if (!t || t->pendingDelete_)
            continue;
        const int inv = inverseIndex(kind, idx);
        // A pending one-to-one change in this context wins over the stored link.
        if (entityDesc(f.target).fields[static_cast<std::size_t>(inv)].type == FieldType::ToOne && t->toOne(inv))
            continue;
        r->linkRaw(idx, t);
    }
    // Load the records that point at this one; they link themselves.
    for (std::size_t i = 0; i < e.fields.size(); ++i) {
        const auto& f = e.fields[i];
        if (!f.isRelationship() || hasColumn(e, f))
            continue;
        const auto& te = entityDesc(f.target);
        std::vector<std::int64_t> keys;
        {
            SQLite::Statement q(*store->db,
                                "SELECT \"id\" FROM " + ident(te.name) + " WHERE " + ident(f.inverse)
                                    + " = ? ORDER BY \"id\"");
            q.bind(1, static_cast<std::int64_t>(key));
            while (q.executeStep())
                keys.push_back(q.getColumn(0).getInt64());
        }
        for (auto k : keys)
            materialize(f.target, k);
    }
    return r;
}

void ContextCore::readRow(const EntityDesc& e, SQLite::Statement& q, std::vector<Value>& values,
                          std::vector<std::pair<int, std::int64_t>>& links)
{
    // Result column 0 is the id, so fields are read from column 1 in columnFields order. A NULL
    // to-one adds no link.
    int col = 1;
    for (int i : columnFields(e)) {
        const auto& f = e.fields[static_cast<std::size_t>(i)];
        const auto c = q.getColumn(col++);
        if (f.type == FieldType::ToOne) {
            if (!c.isNull())
                links.emplace_back(i, c.getInt64());
        } else {
            values[static_cast<std::size_t>(i)] = decode(f.type, c);
        }
    }
}

// Re-reads a cached record from its row. A row that no longer exists leaves the record untouched.
// Only fields whose stored value differs are changed, and only changed attributes send
// notifications.
void ContextCore::reload(const RecordPtr& r)
{
    const auto& e = r->entity();
    std::vector<std::pair<int, std::int64_t>> links;
    std::vector<Value> values(e.fields.size());
    {
        SQLite::Statement q(*store->db, selectRowSql(e));
        q.bind(1, static_cast<std::int64_t>(r->key_));
        if (!q.executeStep())
            return;
        readRow(e, q, values, links);
    }
    for (int i : columnFields(e)) {
        const auto& f = e.fields[static_cast<std::size_t>(i)];
        if (f.type == FieldType::ToOne) {
            RecordPtr target;
            for (auto [idx, k] : links)
                if (idx == i)
                    target = materialize(f.target, k);
            // A target that this context is about to delete counts as no link.
            if (target && target->pendingDelete_)
                target.reset();
            if (r->toOne(i) != target)
                r->linkRaw(i, target);
        } else if (r->values_[static_cast<std::size_t>(i)] != values[static_cast<std::size_t>(i)]) {
            r->values_[static_cast<std::size_t>(i)] = values[static_cast<std::size_t>(i)];
            r->notify(f.name);
        }
    }
}

void ContextCore::applyExternal(const ChangeSet& changes)
{
    try {
        // Deletions are applied before writes, so a written row can no longer link to a record the
        // same save removed.
        for (const auto& [kind, keys] : changes.deleted) {
            auto& m = rows_[static_cast<std::size_t>(kind)];
            for (auto key : keys) {
                auto it = m.find(key);
                if (it == m.end())
                    continue;
                // The record also loses any pending update or deletion here, since its row is
                // already gone.
                RecordPtr r = it->second;
                m.erase(it);
                updated_.erase(r.get());
                std::erase(deleted_, r);
                // Already in the database: the survivors have nothing to save.
                cutLinks(*r, [](Record&) {});
                r->pendingDelete_ = false;
                r->deleted_ = true;
                r->context_ = nullptr;
            }
        }
        for (const auto& [kind, keys] : changes.written) {
            const auto& e = entityDesc(kind);
            auto& m = rows_[static_cast<std::size_t>(kind)];
            for (auto key : keys) {
                auto it = m.find(key);
                if (it != m.end()) {
                    RecordPtr r = it->second;
                    // Records with unsaved local edits, or pending deletion here, keep their local
                    // state instead of being reloaded.
                    if (!updated_.count(r.get()) && !r->pendingDelete_)
                        reload(r);
                    continue;
                }
                // A row new to this context matters now only if it points at a
                // record this context holds (to keep that record's collections whole).
                bool related = false;
                {
                    SQLite::Statement q(*store->db, selectRowSql(e));
                    q.bind(1, static_cast<std::int64_t>(key));
                    if (!q.executeStep())
                        continue;
                    int col = 1;
                    for (int i : columnFields(e)) {
                        const auto& f = e.fields[static_cast<std::size_t>(i)];
                        const auto c = q.getColumn(col++);
                        // The row counts as related when any to-one column holds the key of a
                        // record in this context's cache.
                        if (f.type == FieldType::ToOne && !c.isNull()
                            && rows_[static_cast<std::size_t>(f.target)].count(c.getInt64()))
                            related = true;
                    }
                }
                if (related)
                    materialize(kind, key);
            }
        }
    } catch (const SQLite::Exception&) {
        // The next fetch reads the rows again; a failed refresh loses nothing.
    }
}

void ContextCore::refreshLiveQueries(const std::set<EntityKind>& kinds)
{
    // Drops queries whose owners released them, then walks a copy because a refresh may register
    // or release queries.
    std::erase_if(liveQueries, [](const std::weak_ptr<LiveQueryBase>& w) { return w.expired(); });
    const auto snapshot = liveQueries;
    for (const auto& w : snapshot) {
        auto q = w.lock();
        if (!q)
            continue;
        bool affected = kinds.count(q->kind_) > 0;
        // A query that compares through a to-one also refreshes when the type that relationship
        // points to changed, because the compared value lives on that type.
        if (!affected && q->desc_.predicate && !q->desc_.predicate->relatedField.empty()) {
            if (const auto* f = entityDesc(q->kind_).field(q->desc_.predicate->field))
                affected = kinds.count(f->target) > 0;
        }
        if (affected)
            q->refresh();
    }
}

Result<std::vector<RecordPtr>> ContextCore::fetch(EntityKind kind, const FetchDescriptor& d)
{
    // Everything in the request is checked before any database access, so a bad field name, value
    // type or sort field fails with InvalidRequest and reads nothing.
    const auto& e = entityDesc(kind);
    int predField = -1;
    int predRelated = -1;
    if (d.predicate) {
        const auto& p = *d.predicate;
        predField = e.fieldIndex(p.field);
        if (predField < 0)
            return StoreError{StoreErrorKind::InvalidRequest, e.name + " has no field " + p.field};
        const auto& f = e.fields[static_cast<std::size_t>(predField)];
        if (p.relatedField.empty()) {
            if (f.isRelationship() || !valueMatches(f.type, p.value))
                return StoreError{StoreErrorKind::InvalidRequest,
                                  "the value compared with " + e.name + "." + p.field + " is not a "
                                      + std::string(fieldTypeName(f.type))};
        } else {
            if (f.type != FieldType::ToOne)
                return StoreError{StoreErrorKind::InvalidRequest,
                                  e.name + "." + p.field + " is not a to-one relationship"};
            const auto& te = entityDesc(f.target);
            predRelated = te.fieldIndex(p.relatedField);
            if (predRelated < 0)
                return StoreError{StoreErrorKind::InvalidRequest, te.name + " has no field " + p.relatedField};
            const auto& rf = te.fields[static_cast<std::size_t>(predRelated)];
            if (rf.isRelationship() || !valueMatches(rf.type, p.value))
                return StoreError{StoreErrorKind::InvalidRequest,
                                  "the value compared with " + te.name + "." + p.relatedField + " is not a "
                                      + std::string(fieldTypeName(rf.type))};
        }
    }
    int sortField = -1;
    if (d.sortBy) {
        sortField = e.fieldIndex(d.sortBy->field);
        if (sortField < 0 || e.fields[static_cast<std::size_t>(sortField)].isRelationship())
            return StoreError{StoreErrorKind::InvalidRequest, e.name + " cannot be sorted by " + d.sortBy->field};
    }
    if (!store->db)
        return StoreError{StoreErrorKind::IO, "the settings store is closed"};

    std::vector<RecordPtr> all;
    try {
        std::vector<std::int64_t> keys;
        {
            // Loads every key of the type in id order. The filtering below runs on in-memory
            // values, so unsaved edits in this context affect the result.
            SQLite::Statement q(*store->db, "SELECT \"id\" FROM " + ident(e.name) + " ORDER BY \"id\"");
            while (q.executeStep())
                keys.push_back(q.getColumn(0).getInt64());
        }
        for (auto k : keys) {
            auto r = materialize(kind, k);
            if (r && !r->pendingDelete_)
                all.push_back(r);
        }
    } catch (const SQLite::Exception& ex) {
        return errorFrom(ex);
    }
    // Unsaved inserts of this kind follow the saved rows, in insertion order.
    for (const auto& r : inserted_)
        if (r->kind_ == kind)
            all.push_back(r);

    std::vector<RecordPtr> out;
    for (const auto& r : all) {
        if (predField >= 0) {
            const auto& p = *d.predicate;
            // A plain predicate compares the field's value for equality. A related predicate
            // compares the target's field, and records with no target are excluded.
            if (predRelated < 0) {
                if (r->values_[static_cast<std::size_t>(predField)] != p.value)
                    continue;
            } else {
                auto t = r->toOne(predField);
                if (!t || t->values_[static_cast<std::size_t>(predRelated)] != p.value)
                    continue;
            }
        }
        out.push_back(r);
    }
    if (sortField >= 0) {
        const auto idx = static_cast<std::size_t>(sortField);
        const TextLess& less = d.sortBy->textLess;
        // The stable sort keeps id order, then insertion order, among records with equal sort
        // values.
        std::stable_sort(out.begin(), out.end(), [&](const RecordPtr& a, const RecordPtr& b) {
            return valueLess(a->values_[idx], b->values_[idx], less);
        });
    }
    // The limit is applied after sorting. For example, a limit of 3 on 5 matches keeps the first 3
    // in sorted order, and a limit of 0 returns nothing.
    if (d.limit && out.size() > *d.limit)
        out.resize(*d.limit);
    return out;
}

// ---------------------------------------------------------------------------
// StoreContext and LiveQueryBase

StoreContext::StoreContext(std::shared_ptr<ContextCore> core) : core_(std::move(core)) { }
StoreContext::~StoreContext() = default;
bool StoreContext::isMainContext() const
{
    return core_->isMain;
}
bool StoreContext::insert(const RecordPtr& record)
{
    return core_->insert(record);
}
void StoreContext::remove(const RecordPtr& record)
{
    core_->remove(record);
}
Status StoreContext::save()
{
    return core_->save();
}
bool StoreContext::hasChanges() const
{
    return core_->hasChanges();
}

Result<std::vector<RecordPtr>> StoreContext::fetch(EntityKind kind, const FetchDescriptor& d)
{
    return core_->fetch(kind, d);
}

// Runs a full fetch and returns its size, so the count includes unsaved inserts and excludes
// pending deletions.
Result<std::size_t> StoreContext::count(EntityKind kind, const FetchDescriptor& d)
{
    auto r = core_->fetch(kind, d);
    if (!r)
        return r.error();
    return r.value().size();
}

void StoreContext::setSaveScheduler(std::function<void(std::function<void()>)> scheduler)
{
    core_->scheduler = std::move(scheduler);
    // Edits made before a scheduler existed are scheduled right away instead of waiting for the
    // next change.
    if (core_->hasChanges())
        core_->scheduleSave();
}

void StoreContext::setSaveErrorHandler(std::function<void(const StoreError&)> handler)
{
    core_->errorHandler = std::move(handler);
}

void StoreContext::registerLiveQuery(const std::shared_ptr<LiveQueryBase>& q)
{
    // The query is held weakly. It lives only as long as its caller keeps it, and expired entries
    // are pruned on the next refresh pass.
    core_->liveQueries.push_back(q);
}

LiveQueryBase::LiveQueryBase(std::weak_ptr<ContextCore> ctx, EntityKind kind, FetchDescriptor d)
    : ctx_(std::move(ctx)),
      kind_(kind),
      desc_(std::move(d))
{
}

LiveQueryBase::~LiveQueryBase() = default;

// Does nothing once the context is gone. On failure the previous rows stay and the error is kept.
// Observers are notified after success and after failure.
void LiveQueryBase::refresh()
{
    auto ctx = ctx_.lock();
    if (!ctx)
        return;
    auto r = ctx->fetch(kind_, desc_);
    if (r) {
        rows_ = std::move(r.value());
        error_.reset();
    } else {
        error_ = r.error();
    }
    observers_.notify();
}

} // namespace qvstore
