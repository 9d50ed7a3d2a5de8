/*
 * Implements the per-record storage behind the schema classes: attribute values by index,
 * relationship slots that hold partners strongly or weakly, and the linking that keeps both sides
 * of a relationship in step. Relationship changes enter through setToOne, or through addToMany and
 * removeFromMany, which call it on the member. setToOne checks the target and calls linkRaw to
 * rewire and notify both sides. It then marks every changed record in its context and adopts a
 * context-less partner into the other side's context.
 */
#include "store/Record.h"

#include "store/StoreInternal.h"

#include <algorithm>

namespace qvstore {

Record::Record(EntityKind kind) : kind_(kind)
{
    // Sizes both vectors from the entity description so every index is valid before make()
    // replaces values_ through initValues.
    const auto n = entity().fields.size();
    values_.resize(n);
    slots_.resize(n);
}

Record::~Record() = default;

Subscription Record::observe(FieldObserver observer)
{
    return observers_.add(std::move(observer));
}

void Record::notify(std::string_view field)
{
    observers_.notify(field);
}

void Record::touched()
{
    // A record outside any context only notifies; nothing records the change for saving.
    if (context_ != nullptr)
        context_->noteUpdated(this);
}

void Record::setAttr(int index, Value v)
{
    // There is no type check and no comparison with the old value, so observers are notified even
    // when the value is the same.
    values_[static_cast<std::size_t>(index)] = std::move(v);
    touched();
    notify(entity().fields[static_cast<std::size_t>(index)].name);
}

Value Record::value(std::string_view field) const
{
    const int i = entity().fieldIndex(field);
    // Unknown names read as monostate; for a relationship name this returns the empty Value stored
    // at its index.
    if (i < 0)
        return std::monostate{};
    return values_[static_cast<std::size_t>(i)];
}

bool Record::setValue(std::string_view field, Value v)
{
    const int i = entity().fieldIndex(field);
    if (i < 0)
        return false;
    const auto& f = entity().fields[static_cast<std::size_t>(i)];
    // Refuses relationships, which must go through setToOne, and values whose alternative does not
    // match the field type, so a generic set cannot leave a value the typed getter would reject.
    if (f.isRelationship() || !valueMatches(f.type, v))
        return false;
    setAttr(i, std::move(v));
    return true;
}

RecordPtr Record::related(std::string_view toOneField) const
{
    const int i = entity().fieldIndex(toOneField);
    if (i < 0 || entity().fields[static_cast<std::size_t>(i)].type != FieldType::ToOne)
        return nullptr;
    return toOne(i);
}

std::vector<RecordPtr> Record::relatedMany(std::string_view toManyField) const
{
    const int i = entity().fieldIndex(toManyField);
    if (i < 0 || entity().fields[static_cast<std::size_t>(i)].type != FieldType::ToMany)
        return {};
    return toMany(i);
}

std::vector<RecordPtr> Record::slotRecords(int index) const
{
    const Slot& s = slots_[static_cast<std::size_t>(index)];
    // Strong partners come first, then weak ones that are still alive; expired weak entries are
    // skipped, not removed.
    std::vector<RecordPtr> out = s.strong;
    for (const auto& w : s.weak)
        if (auto p = w.lock())
            out.push_back(p);
    return out;
}

void Record::slotAdd(int index, const RecordPtr& r)
{
    Slot& s = slots_[static_cast<std::size_t>(index)];
    // A to-one slot holds at most one partner, so adding replaces it; a to-many slot ignores a
    // record that is already present.
    if (entity().fields[static_cast<std::size_t>(index)].type == FieldType::ToOne) {
        s.strong.clear();
        s.weak.clear();
    } else {
        for (const auto& x : slotRecords(index))
            if (x == r)
                return;
    }
    // holdsStrongly decides, per kind and field, which side keeps the partner alive.
    if (holdsStrongly(kind_, index))
        s.strong.push_back(r);
    else
        s.weak.push_back(r);
}

void Record::slotRemove(int index, const Record* r)
{
    Slot& s = slots_[static_cast<std::size_t>(index)];
    std::erase_if(s.strong, [r](const RecordPtr& p) { return p.get() == r; });
    std::erase_if(s.weak, [r](const std::weak_ptr<Record>& w) {
        auto p = w.lock();
        // Expired weak entries are dropped as well, whatever r is.
        return !p || p.get() == r;
    });
}

RecordPtr Record::toOne(int index) const
{
    auto v = slotRecords(index);
    return v.empty() ? nullptr : v.front();
}

std::vector<RecordPtr> Record::toMany(int index) const
{
    auto v = slotRecords(index);
    // Stored rows in the order they were first saved, then unsaved ones in
    // the order they were added.
    std::stable_sort(v.begin(), v.end(), [](const RecordPtr& a, const RecordPtr& b) {
        const bool an = a->key_ == 0;
        const bool bn = b->key_ == 0;
        if (an != bn)
            return !an;
        // Example: keys 7, 0 (A), 3, 0 (B) sort to 3, 7, A, B, and stable_sort keeps A before B.
        return !an && a->key_ < b->key_;
    });
    return v;
}

void Record::linkRaw(int index, const RecordPtr& target)
{
    const auto& f = entity().fields[static_cast<std::size_t>(index)];
    const int inv = inverseIndex(kind_, index);
    const auto& invName = entityDesc(f.target).fields[static_cast<std::size_t>(inv)].name;
    // Only to-one fields come here. old is the current partner, and an unchanged link returns
    // before any notification.
    RecordPtr old = toOne(index);
    if (old == target)
        return;
    // Holding self keeps this record alive while old's slot, which may own it strongly, drops it.
    auto self = shared_from_this();
    if (old)
        old->slotRemove(inv, this);
    slotRemove(index, old.get());
    RecordPtr displaced;
    if (target) {
        // When the inverse is also to-one, the target's previous partner must release it, or the
        // target would appear linked to two records.
        if (entityDesc(f.target).fields[static_cast<std::size_t>(inv)].type == FieldType::ToOne) {
            // One-to-one: the target's previous partner loses it.
            displaced = target->toOne(inv);
            if (displaced && displaced != self) {
                displaced->slotRemove(index, target.get());
            } else {
                displaced.reset();
            }
        }
        // On a to-one inverse, slotAdd also clears the target's old partner out of its slot.
        slotAdd(index, target);
        target->slotAdd(inv, self);
    }
    // Notifications run only after both sides are rewired, so observers read a consistent graph.
    notify(f.name);
    if (old)
        old->notify(invName);
    if (target)
        target->notify(invName);
    if (displaced)
        displaced->notify(f.name);
}

void Record::setToOne(int index, const RecordPtr& target)
{
    // Linking to a deleted or pending record is refused silently, without any notification.
    if (target && (target->deleted_ || target->pendingDelete_))
        return;
    // Records in two different contexts never link, but a record with no context may link to any.
    if (target && context_ && target->context_ && target->context_ != context_)
        return;
    const auto& f = entity().fields[static_cast<std::size_t>(index)];
    const int inv = inverseIndex(kind_, index);
    RecordPtr old = toOne(index);
    RecordPtr displaced;
    if (target && entityDesc(f.target).fields[static_cast<std::size_t>(inv)].type == FieldType::ToOne) {
        // Read before linkRaw changes the target's inverse, so touched() can still reach the
        // record that loses the target.
        displaced = target->toOne(inv);
        if (displaced.get() == this)
            displaced.reset();
    }
    if (old == target) {
        notify(f.name); // an assignment notifies even when nothing changes
        return;
    }
    linkRaw(index, target);
    // Every record whose slots changed is marked updated, so its context saves each of them.
    touched();
    if (old)
        old->touched();
    if (target)
        target->touched();
    if (displaced)
        displaced->touched();
    // Linking brings a new record into the context of the other side.
    if (target) {
        // Given the guard above, both sides share a context or one has none, and the side without
        // one is adopted.
        if (context_ && !target->context_)
            context_->adopt(target);
        else if (!context_ && target->context_)
            target->context_->adopt(shared_from_this());
    }
}

void Record::addToMany(int index, const RecordPtr& member)
{
    if (!member)
        return;
    // A to-many field changes only through the member's inverse to-one, so one code path applies
    // the guards, the one-partner rule and the notifications.
    member->setToOne(inverseIndex(kind_, index), shared_from_this());
}

void Record::removeFromMany(int index, const RecordPtr& member)
{
    if (!member)
        return;
    const int inv = inverseIndex(kind_, index);
    // Removing a member that points elsewhere does nothing.
    if (member->toOne(inv).get() == this)
        member->setToOne(inv, nullptr);
}

} // namespace qvstore
