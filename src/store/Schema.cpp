/*
 * Builds the in-memory descriptions of the eight record types of schema 1.0.0 and derives the
 * 0.0.0 schema from them by dropping fields and changing two defaults. Both lists are built once,
 * on first use, and live for the rest of the program. Lookups by kind index the 1.0.0 list by enum
 * value, so its order must follow EntityKind. Version parsing and formatting and the migration
 * plan's version and stage lists are also defined here; the plan names only these two versions.
 */
#include "store/Schema.h"

#include <array>
#include <charconv>

namespace qvstore {

namespace {

// Plain attribute: unique stays false and the relationship members keep their defaults. The
// optional schemaDefault is what migration writes into rows that lacked the field, and for a bool
// it becomes the column's DEFAULT.
FieldDesc attr(std::string name, FieldType t, std::optional<Value> schemaDefault = std::nullopt)
{
    FieldDesc f;
    f.name = std::move(name);
    f.type = t;
    f.schemaDefault = std::move(schemaDefault);
    return f;
}

// Identity field of type Uuid, unique unless told otherwise. Each entity lists it first, which
// identityIndex() relies on by returning 0.
FieldDesc identity(std::string name, bool unique = true)
{
    FieldDesc f;
    f.name = std::move(name);
    f.type = FieldType::Uuid;
    f.unique = unique;
    return f;
}

// Relationship field. inverse must name a field on target. When the store builds a to-one column's
// foreign key, it reads the delete rule of that inverse field, not of this one.
FieldDesc rel(std::string name, FieldType t, EntityKind target, std::string inverse, DeleteRule rule = DeleteRule::None)
{
    FieldDesc f;
    f.name = std::move(name);
    f.type = t;
    f.target = target;
    f.inverse = std::move(inverse);
    f.deleteRule = rule;
    return f;
}

std::vector<EntityDesc> buildV1()
{
    using F = FieldType;
    using K = EntityKind;
    // The push order must match EntityKind exactly (App first, Amplifier last), because
    // entityDesc() indexes this vector with the enum value.
    std::vector<EntityDesc> m;
    // App's identity is the only one declared not unique.
    m.push_back({K::App,
                 "DBModelApp",
                 {identity("AppID", false), attr("FloatWindow", F::Bool), attr("ShowStatistics", F::Bool),
                  attr("voiceSythWindowOnStartup", F::Bool), attr("Logging", F::Bool), attr("Logname", F::String),
                  attr("LogLevel", F::String), attr("LogMaxFileSize", F::UInt), attr("LogRotationCount", F::UInt),
                  attr("LogURL", F::String), attr("sqlDBPath", F::String), attr("sqlLiteCmd", F::String),
                  attr("firstLaunch", F::Bool), attr("appVersion", F::String)}});
    // Cascade here reaches the tables holding the to-one side. For example, Announce's Connection
    // column gets ON DELETE CASCADE from this Announce rule, so deleting a Connection row deletes
    // its Announce row.
    m.push_back({K::Connection,
                 "DBModelConnection",
                 {identity("ConnectionID"),
                  rel("Announce", F::ToOne, K::Announce, "Connection", DeleteRule::Cascade),
                  rel("DefaultWindows", F::ToMany, K::DefaultWindow, "Connection", DeleteRule::Cascade),
                  rel("GroupConnections", F::ToMany, K::GroupConnection, "Connection", DeleteRule::Cascade),
                  rel("Amplifier", F::ToOne, K::Amplifier, "Connections", DeleteRule::Nullify),
                  attr("name", F::String),
                  attr("enabled", F::Bool),
                  attr("commsInterface", F::Int),
                  attr("interface", F::String),
                  attr("bitRate", F::UInt),
                  attr("raiseRTS", F::Bool),
                  attr("dropRTS", F::Bool),
                  attr("raiseDTR", F::Bool),
                  attr("dropDTR", F::Bool),
                  attr("netEndpoint", F::String),
                  attr("netPort", F::UInt16),
                  attr("modBusEnabled", F::Bool),
                  attr("modBusTcpEndpoint", F::String),
                  attr("modBusTcpPort", F::UInt16),
                  attr("modBusForOn", F::Bool),
                  attr("modBusTcpOnUnitID", F::UInt8),
                  attr("modBusTcpOnFunction", F::UInt8),
                  attr("modBusTcpOnRegister", F::UInt16),
                  attr("modBusTcpOnCommand", F::UInt16),
                  attr("modBusForOff", F::Bool),
                  attr("modBusTcpOffUnitID", F::UInt8),
                  attr("modBusTcpOffFunction", F::UInt8),
                  attr("modBusTcpOffRegister", F::UInt16),
                  attr("modBusTcpOffCommand", F::UInt16),
                  attr("autoConnect", F::Bool),
                  attr("sendOffCmd", F::Bool),
                  attr("LCDPanelColour", F::String),
                  attr("dismissDefaultWindowsOnClose", F::Bool)}});
    // bindOperations does not exist in 0.0.0, so migration fills it with false and the column gets
    // DEFAULT 0.
    m.push_back(
        {K::Group,
         "DBModelGroup",
         {identity("GroupID"), rel("GroupConnections", F::ToMany, K::GroupConnection, "Group", DeleteRule::Cascade),
          attr("name", F::String), attr("bindOperations", F::Bool, Value(false))}});
    m.push_back(
        {K::Announce,
         "DBModelAnnounce",
         {identity("AnnounceID"), rel("Connection", F::ToOne, K::Connection, "Announce"), attr("volume", F::Float),
          attr("rate", F::Float), attr("LEDs", F::Bool), attr("memoryBank", F::Bool), attr("inputSource", F::Bool),
          attr("band", F::Bool), attr("antenna", F::Bool), attr("powerLevel", F::Bool), attr("outputPower", F::Bool),
          attr("SWRATU", F::Bool), attr("SWRAntenna", F::Bool), attr("VPA", F::Bool), attr("IPA", F::Bool),
          attr("temperature", F::Bool)}});
    // Join record between Group and Connection. Both inverses are to-many, so neither column is
    // UNIQUE and a pair may occur more than once.
    m.push_back({K::GroupConnection,
                 "DBModelGroupConnection",
                 {identity("GroupConnectionID"), rel("Group", F::ToOne, K::Group, "GroupConnections"),
                  rel("Connection", F::ToOne, K::Connection, "GroupConnections")}});
    m.push_back({K::DefaultWindow,
                 "DBModelDefaultWindow",
                 {identity("DefaultWindowID"), rel("Connection", F::ToOne, K::Connection, "DefaultWindows"),
                  rel("WindowType", F::ToOne, K::WindowType, "DefaultWindows"), attr("selected", F::Bool),
                  attr("floatWindow", F::Bool)}});
    m.push_back({K::WindowType,
                 "DBModelWindowType",
                 {identity("WindowTypeID"), rel("DefaultWindows", F::ToMany, K::DefaultWindow, "WindowType"),
                  attr("machineName", F::String), attr("humanName", F::String)}});
    // The four bools with defaults are removed in 0.0.0. Migration fills them from these defaults,
    // so upperTemperature becomes 1 and the other three 0.
    m.push_back(
        {K::Amplifier,
         "DBModelAmplifier",
         {identity("AmplifierID"), rel("Connections", F::ToMany, K::Connection, "Amplifier"), attr("name", F::String),
          attr("StatusMessageIDentifier", F::String), attr("RFRangeLow", F::UInt), attr("RFRangeMid", F::UInt),
          attr("RFRangeHigh", F::UInt), attr("PAVoltsMax", F::UInt), attr("PAAmpsMax", F::UInt),
          attr("interfaceProtocol", F::String), attr("pwrHalfFull", F::Bool, Value(false)),
          attr("upperTemperature", F::Bool, Value(true)), attr("lowerTemperature", F::Bool, Value(false)),
          attr("combinerTemperature", F::Bool, Value(false))}});
    return m;
}

// 0.0.0 differs from 1.0.0 only in the fields 1.0.0 added and in the two
// DTR defaults it dropped.
std::vector<EntityDesc> buildV0()
{
    // Starting from 1.0.0 keeps the field order and names identical, which the migration's
    // column-by-column copy depends on.
    auto m = buildV1();
    for (auto& e : m) {
        std::erase_if(e.fields, [&](const FieldDesc& f) {
            if (e.kind == EntityKind::Group)
                return f.name == "bindOperations";
            if (e.kind == EntityKind::Amplifier)
                return f.name == "pwrHalfFull" || f.name == "upperTemperature" || f.name == "lowerTemperature"
                    || f.name == "combinerTemperature";
            return false;
        });
        // In 0.0.0 raiseDTR and dropDTR carry DEFAULT 0, while 1.0.0 has no default for them. The
        // generated SQL therefore differs, and the Connection table is rebuilt even though it
        // gains no column.
        if (e.kind == EntityKind::Connection) {
            for (auto& f : e.fields)
                if (f.name == "raiseDTR" || f.name == "dropDTR")
                    f.schemaDefault = Value(false);
        }
    }
    return m;
}

const std::vector<EntityDesc>& v1()
{
    // Function-local static: built on first call (initialisation is thread-safe in C++11). The
    // returned reference and the spans made from it stay valid for the program's lifetime.
    static const std::vector<EntityDesc> m = buildV1();
    return m;
}
const std::vector<EntityDesc>& v0()
{
    static const std::vector<EntityDesc> m = buildV0();
    return m;
}

} // namespace

// Linear search by exact name; the first match wins.
int EntityDesc::fieldIndex(std::string_view n) const
{
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (fields[i].name == n)
            return static_cast<int>(i);
    return -1;
}

// nullptr for an unknown name.
const FieldDesc* EntityDesc::field(std::string_view n) const
{
    const int i = fieldIndex(n);
    return i < 0 ? nullptr : &fields[static_cast<std::size_t>(i)];
}

// {1, 0, 0} gives "1.0.0".
std::string SchemaVersion::toString() const
{
    return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
}

// Accepts exactly three non-negative decimal integers joined by single dots. "1.0.0" parses;
// "1.0", "1.0.0 ", "+1.0.0" and "1..0" do not. "01.0.0" parses as 1.0.0.
std::optional<SchemaVersion> SchemaVersion::parse(std::string_view text)
{
    SchemaVersion v;
    int* parts[] = {&v.major, &v.minor, &v.patch};
    const char* p = text.data();
    const char* end = text.data() + text.size();
    for (int i = 0; i < 3; ++i) {
        auto [next, ec] = std::from_chars(p, end, *parts[i]);
        // from_chars reports an error for no digits or for a value too large for int. A leading
        // minus parses, so negatives are rejected here.
        if (ec != std::errc() || next == p || *parts[i] < 0)
            return std::nullopt;
        p = next;
        if (i < 2) {
            if (p == end || *p != '.')
                return std::nullopt;
            ++p;
        }
    }
    // Any trailing character, such as a space or a fourth part, rejects the text.
    if (p != end)
        return std::nullopt;
    return v;
}

// Always describes the current schema, never 0.0.0.
const EntityDesc& entityDesc(EntityKind kind)
{
    return v1()[static_cast<std::size_t>(kind)];
}

} // namespace qvstore

// The span views the static vector, so it never dangles.
std::span<const qvstore::EntityDesc> DBSchemaV1::models()
{
    return qvstore::v1();
}
std::span<const qvstore::EntityDesc> DBSchemaV0::models()
{
    return qvstore::v0();
}

// Oldest first: 0.0.0, then 1.0.0.
std::span<const qvstore::SchemaVersion> DBMigrationPlan::schemas()
{
    static const std::array<qvstore::SchemaVersion, 2> s{DBSchemaV0::versionIdentifier, DBSchemaV1::versionIdentifier};
    return s;
}

std::span<const DBMigrationPlan::Stage> DBMigrationPlan::stages()
{
    // The one stage, 0.0.0 to 1.0.0.
    static const std::array<Stage, 1> s{Stage{DBSchemaV0::versionIdentifier, DBSchemaV1::versionIdentifier}};
    return s;
}
