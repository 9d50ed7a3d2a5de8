#pragma once

// The common part of every stored record: field values, relationships kept
// consistent on both sides, observers and the link to the context that
// holds the record.
//
// Records are always held by std::shared_ptr (make them with the record
// type's make(...)); a handle stays safe to use after its row was deleted:
// isDeleted() then reports true and its relationships are empty.
//
// Threads: a record is used only on the thread of the context that holds it
// (for the main context, the main thread). No locks.
//
// Observation: every assignment through a setter notifies the record's
// observers with the field's name, also when the value is unchanged. A
// relationship change also notifies the inverse field of the records on the
// other side. Changes made by reloading a row that another context saved
// notify only the fields whose value differs.

#include "store/Schema.h"
#include "store/Subscription.h"
#include "store/Value.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace qvstore {

class ContextCore;
class Record;
using RecordPtr = std::shared_ptr<Record>;
using FieldObserver = std::function<void(std::string_view field)>;

class Record : public std::enable_shared_from_this<Record> {
public:
    virtual ~Record();
    Record(const Record&) = delete;
    Record& operator=(const Record&) = delete;

    EntityKind kind() const { return kind_; }
    const EntityDesc& entity() const { return entityDesc(kind_); }

    // True once the row's deletion was saved, or another context's save
    // deleted it.
    bool isDeleted() const { return deleted_; }
    // True while the record is marked for deletion in its context but not
    // yet saved.
    bool isPendingDeletion() const { return pendingDelete_; }
    // True when the record belongs to a context (inserted or fetched).
    bool isInserted() const { return context_ != nullptr; }
    // The row's integer key in the store; 0 before the first save.
    std::int64_t persistentKey() const { return key_; }

    Subscription observe(FieldObserver observer);

    // Generic access by field name (predicates, bindings, tests). Reading a
    // relationship or an unknown field gives std::monostate; setting an
    // unknown field or a value of the wrong type does nothing and returns false.
    Value value(std::string_view field) const;
    bool setValue(std::string_view field, Value v);
    RecordPtr related(std::string_view toOneField) const;
    std::vector<RecordPtr> relatedMany(std::string_view toManyField) const;

protected:
    // Lets only the record types and the store construct records.
    struct Passkey {
        explicit Passkey() = default;
    };
    explicit Record(EntityKind kind);
    // Sets every field value at once, without notifying (construction only).
    void initValues(std::vector<Value> values) { values_ = std::move(values); }

    template <class T>
    T attr(int index) const
    {
        return std::get<T>(values_[static_cast<std::size_t>(index)]);
    }
    void setAttr(int index, Value v);

    RecordPtr toOne(int index) const;
    std::vector<RecordPtr> toMany(int index) const;
    void setToOne(int index, const RecordPtr& target);
    void addToMany(int index, const RecordPtr& member);
    void removeFromMany(int index, const RecordPtr& member);

    template <class T>
    static std::vector<std::shared_ptr<T>> cast(const std::vector<RecordPtr>& v)
    {
        std::vector<std::shared_ptr<T>> out;
        out.reserve(v.size());
        for (const auto& r : v)
            out.push_back(std::static_pointer_cast<T>(r));
        return out;
    }

private:
    friend class ContextCore;
    friend class RecordAccess;

    // One relationship field. The side that owns the records (the declaring
    // side, or the window type's default windows' window type) holds them
    // strongly, the other side weakly, so records never form a cycle of
    // strong references.
    struct Slot {
        std::vector<RecordPtr> strong;
        std::vector<std::weak_ptr<Record>> weak;
    };

    std::vector<RecordPtr> slotRecords(int index) const;
    void slotAdd(int index, const RecordPtr& r);
    void slotRemove(int index, const Record* r);
    // Links or unlinks both sides without marking anything changed.
    void linkRaw(int toOneIndex, const RecordPtr& target);
    void notify(std::string_view field);
    void touched();

    EntityKind kind_;
    std::vector<Value> values_;
    std::vector<Slot> slots_;
    ObserverList<std::string_view> observers_;
    ContextCore* context_ = nullptr;
    std::int64_t key_ = 0;
    bool deleted_ = false;
    bool pendingDelete_ = false;
};

// Two records are the same record exactly when they are the same object;
// a context holds one object per row.
inline bool sameRecord(const RecordPtr& a, const RecordPtr& b)
{
    return a == b;
}

} // namespace qvstore
