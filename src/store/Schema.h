#pragma once

// Descriptions of the stored record types: for each type its fields in order,
// their types, the unique identity, relationships with inverse and delete
// rule, and schema defaults. The store builds its tables, its migration and
// its generic reads and writes from these descriptions.

#include "store/Value.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qvstore {

// The eight record types, in the order the schema lists them.
enum class EntityKind {
    App,
    Connection,
    Group,
    Announce,
    GroupConnection,
    DefaultWindow,
    WindowType,
    Amplifier,
};
inline constexpr int kEntityCount = 8;

enum class DeleteRule { None, Nullify, Cascade };

struct FieldDesc {
    std::string name;
    FieldType type = FieldType::Bool;
    bool unique = false;
    // Relationships only.
    EntityKind target = EntityKind::App;
    std::string inverse; // field name on the target type
    DeleteRule deleteRule = DeleteRule::None;
    // The value a row that lacks the field receives (migration), if declared.
    std::optional<Value> schemaDefault;

    bool isRelationship() const { return type == FieldType::ToOne || type == FieldType::ToMany; }
};

struct EntityDesc {
    EntityKind kind;
    std::string name;              // record type name, also the table name
    std::vector<FieldDesc> fields; // declaration order

    int fieldIndex(std::string_view field) const; // -1 when unknown
    const FieldDesc* field(std::string_view name) const;
    int identityIndex() const { return 0; } // the UUID identity is always first
};

struct SchemaVersion {
    int major = 0;
    int minor = 0;
    int patch = 0;
    std::string toString() const;
    static std::optional<SchemaVersion> parse(std::string_view text);
    friend bool operator==(const SchemaVersion&, const SchemaVersion&) = default;
};

// Description of one record type of the current schema.
const EntityDesc& entityDesc(EntityKind kind);

} // namespace qvstore

// The current schema (1.0.0).
namespace DBSchemaV1 {
inline const qvstore::SchemaVersion versionIdentifier{1, 0, 0};
// The eight record types, DBModelApp first and DBModelAmplifier last.
std::span<const qvstore::EntityDesc> models();
} // namespace DBSchemaV1

// The earlier schema (0.0.0). Its record types are only described, never
// created: the store reads such a file solely to migrate it.
namespace DBSchemaV0 {
inline const qvstore::SchemaVersion versionIdentifier{0, 0, 0};
std::span<const qvstore::EntityDesc> models();
} // namespace DBSchemaV0

// The schemas oldest first, and the single lightweight stage between them.
namespace DBMigrationPlan {
struct Stage {
    qvstore::SchemaVersion from;
    qvstore::SchemaVersion to;
};
std::span<const qvstore::SchemaVersion> schemas();
std::span<const Stage> stages();
} // namespace DBMigrationPlan
