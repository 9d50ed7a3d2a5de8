// The record types on their own: new-record values, identities, observers
// and both sides of every relationship in memory. Behaviour that needs a
// file is in the context and store tests.

#include "store/DBSchemaV1.h"
#include "store/Schema.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using qvstore::Value;

namespace {

// One field name and the value it should hold. The literal's type picks which alternative the
// expected Value holds, so std::uint64_t{4} and a plain 4 are not interchangeable in these tables.
struct Expect {
    std::string field;
    Value value;
};

std::string show(const Value& v)
{
    return std::visit(
        [](const auto& x) -> std::string {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, std::monostate>)
                return "<none>";
            else if constexpr (std::is_same_v<T, qvstore::Uuid>)
                return x.toString();
            else if constexpr (std::is_same_v<T, std::string>)
                return "\"" + x + "\"";
            else
                return std::to_string(x);
        },
        v);
}

// Looks up each field through the generic value() accessor by name. A mismatch reports the entity,
// the field and the actual value. EXPECT is used rather than ASSERT, so one mismatch does not stop
// the remaining fields from being checked.
void expectValues(const qvstore::Record& r, const std::vector<Expect>& rows)
{
    for (const auto& e : rows)
        EXPECT_EQ(r.value(e.field), e.value) << r.entity().name << "." << e.field << " is " << show(r.value(e.field));
}

} // namespace

TEST(RecordTypes, NewRecordsHoldTheirInitialValues)
{
    using S = std::string;
    // The App defaults are read through the field names the schema describes, not through the
    // typed getters.
    expectValues(*DBModelApp::make(),
                 {{"FloatWindow", false},
                  {"ShowStatistics", false},
                  {"voiceSythWindowOnStartup", false},
                  {"Logging", false},
                  {"Logname", S("Quorvane.log")},
                  {"LogLevel", S("INFO")},
                  {"LogMaxFileSize", std::uint64_t{4}},
                  {"LogRotationCount", std::uint64_t{5}},
                  {"LogURL", S()},
                  {"sqlDBPath", S()},
                  {"sqlLiteCmd", S()},
                  {"firstLaunch", true},
                  {"appVersion", S()}});
    // c is kept so that its relationship slots can be checked after its fields.
    auto c = DBModelConnection::make();
    expectValues(*c,
                 {{"name", S("New Connection")},
                  {"enabled", true},
                  {"commsInterface", std::int64_t{1}},
                  {"interface", S()},
                  {"bitRate", std::uint64_t{115200}},
                  {"raiseRTS", false},
                  {"dropRTS", false},
                  {"raiseDTR", false},
                  {"dropDTR", false},
                  {"netEndpoint", S("192.168.1.100")},
                  {"netPort", std::uint16_t{4196}},
                  {"modBusEnabled", false},
                  {"modBusTcpEndpoint", S("192.168.1.200")},
                  {"modBusTcpPort", std::uint16_t{502}},
                  {"modBusForOn", false},
                  {"modBusTcpOnUnitID", std::uint8_t{1}},
                  {"modBusTcpOnFunction", std::uint8_t{5}},
                  {"modBusTcpOnRegister", std::uint16_t{0}},
                  {"modBusTcpOnCommand", std::uint16_t{0xFF00}},
                  {"modBusForOff", false},
                  {"modBusTcpOffUnitID", std::uint8_t{1}},
                  {"modBusTcpOffFunction", std::uint8_t{5}},
                  {"modBusTcpOffRegister", std::uint16_t{0}},
                  {"modBusTcpOffCommand", std::uint16_t{0}},
                  {"autoConnect", false},
                  {"sendOffCmd", false},
                  {"LCDPanelColour", S("Cool blue")},
                  {"dismissDefaultWindowsOnClose", true}});
    // A new connection starts with both to-one partners empty and both to-many lists empty.
    EXPECT_EQ(c->Announce(), nullptr);
    EXPECT_EQ(c->Amplifier(), nullptr);
    EXPECT_TRUE(c->DefaultWindows().empty());
    EXPECT_TRUE(c->GroupConnections().empty());
    expectValues(*DBModelAnnounce::make(),
                 {{"volume", 5.0f},
                  {"rate", 5.0f},
                  {"LEDs", true},
                  {"memoryBank", false},
                  {"inputSource", false},
                  {"band", true},
                  {"antenna", false},
                  {"powerLevel", true},
                  {"outputPower", true},
                  {"SWRATU", false},
                  {"SWRAntenna", false},
                  {"VPA", false},
                  {"IPA", false},
                  {"temperature", false}});
    // Values passed to make become the record's fields directly.
    expectValues(*DBModelGroup::make("Contest", true), {{"name", S("Contest")}, {"bindOperations", true}});
    expectValues(*DBModelWindowType::make("LCDPanel", "2. LCD panel only"),
                 {{"machineName", S("LCDPanel")}, {"humanName", S("2. LCD panel only")}});
    // Null for both the connection and the window type is accepted, and only the two flag fields
    // are checked.
    expectValues(*DBModelDefaultWindow::make(nullptr, nullptr), {{"selected", false}, {"floatWindow", false}});
    // Twelve arguments: name, identifier text, three range values, two maxima, protocol text and
    // four flags. The table below pins which field each argument lands in.
    auto a = DBModelAmplifier::make("Expert 2K-FA", "20K", 250, 1000, 2500, 100, 100, "SPE Expert Default", false, true,
                                    true, true);
    expectValues(*a,
                 {{"name", S("Expert 2K-FA")},
                  {"StatusMessageIDentifier", S("20K")},
                  {"RFRangeLow", std::uint64_t{250}},
                  {"RFRangeMid", std::uint64_t{1000}},
                  {"RFRangeHigh", std::uint64_t{2500}},
                  {"PAVoltsMax", std::uint64_t{100}},
                  {"PAAmpsMax", std::uint64_t{100}},
                  {"interfaceProtocol", S("SPE Expert Default")},
                  {"pwrHalfFull", false},
                  {"upperTemperature", true},
                  {"lowerTemperature", true},
                  {"combinerTemperature", true}});
    // A new amplifier is linked to no connection.
    EXPECT_TRUE(a->Connections().empty());
}

// The typed accessors and the schema description must name the same slots;
// a shifted index would read or write the neighbouring field.
TEST(RecordTypes, TypedAccessorsMatchTheDescribedFields)
{
    auto c = DBModelConnection::make();
    c->setModBusTcpOnRegister(0x1234);
    c->setModBusTcpOffCommand(0xBEEF);
    c->setLCDPanelColour("Warm white");
    c->setInterface("/dev/ttyUSB1");
    // Each setter is read back through the name-based lookup. The values differ from every default
    // (for example 0x1234 against a register default of 0), so a setter writing the wrong slot
    // would show up here.
    EXPECT_EQ(c->value("modBusTcpOnRegister"), Value(std::uint16_t{0x1234}));
    EXPECT_EQ(c->value("modBusTcpOffCommand"), Value(std::uint16_t{0xBEEF}));
    EXPECT_EQ(c->value("LCDPanelColour"), Value(std::string("Warm white")));
    EXPECT_EQ(c->value("interface"), Value(std::string("/dev/ttyUSB1")));
    auto a = DBModelAnnounce::make();
    a->setTemperature(true);
    a->setVolume(2.5f);
    EXPECT_EQ(a->value("temperature"), Value(true));
    EXPECT_EQ(a->value("volume"), Value(2.5f));
    auto app = DBModelApp::make();
    app->setAppVersion("2.0");
    app->setSqlLiteCmd("sqlite3 x");
    EXPECT_EQ(app->value("appVersion"), Value(std::string("2.0")));
    EXPECT_EQ(app->value("sqlLiteCmd"), Value(std::string("sqlite3 x")));
    // setValue reports false both for a value of the wrong alternative and for an unknown field.
    // The getter check afterwards shows that the refused write left LogLevel at its default.
    EXPECT_FALSE(app->setValue("LogLevel", Value(true))) << "wrong type refused";
    EXPECT_FALSE(app->setValue("noSuchField", Value(true)));
    EXPECT_EQ(app->LogLevel(), "INFO");
}

TEST(RecordTypes, IdentitiesAreFreshAndEqualityIsByRecord)
{
    auto a = DBModelConnection::make();
    auto b = DBModelConnection::make();
    // Each make call draws a new identity, for connections and apps alike.
    EXPECT_NE(a->ConnectionID(), b->ConnectionID());
    EXPECT_NE(DBModelApp::make()->AppID(), DBModelApp::make()->AppID());
    // 36 characters is the textual UUID form: 32 hex digits and four hyphens. Parsing that text
    // with fromString and printing it again must give the same text.
    EXPECT_EQ(a->ConnectionID().toString().size(), 36u);
    EXPECT_EQ(a->ConnectionID().toString(), qvstore::Uuid::fromString(a->ConnectionID().toString())->toString());
    b->setConnectionID(a->ConnectionID());
    // sameRecord does not go by the identity field: after b takes a's ID, the two still count as
    // different records.
    EXPECT_FALSE(qvstore::sameRecord(a, b)) << "equal fields never make records equal";
}

TEST(RecordTypes, EveryAssignmentNotifiesAlsoWithAnEqualValue)
{
    auto c = DBModelConnection::make();
    std::vector<std::string> seen;
    auto sub = c->observe([&](std::string_view f) { seen.emplace_back(f); });
    // Both calls assign values the fields already hold (the default name and true), yet each one
    // notifies. Observers receive the field name.
    c->setName("New Connection");
    c->setEnabled(true);
    auto amp = DBModelAmplifier::make("A", "", 1, 2, 3, 4, 5, "SPE Expert Default", false, true, false, false);
    c->setAmplifier(amp);
    // Setting the same amplifier twice also notifies twice.
    c->setAmplifier(amp);
    EXPECT_EQ(seen, (std::vector<std::string>{"name", "enabled", "Amplifier", "Amplifier"}));
    // Resetting the handle that observe returned ends the subscription, so the later setName adds
    // nothing.
    sub.reset();
    c->setName("x");
    EXPECT_EQ(seen.size(), 4u);
}

TEST(RecordTypes, BothSidesOfRelationshipsStayConsistent)
{
    auto c1 = DBModelConnection::make();
    auto c2 = DBModelConnection::make();
    auto ann = DBModelAnnounce::make();
    // Setting a to-one link on one side sets the inverse on the other side.
    c1->setAnnounce(ann);
    EXPECT_EQ(ann->Connection(), c1);
    // One announcement belongs to one connection: moving it leaves the first without.
    c2->setAnnounce(ann);
    EXPECT_EQ(ann->Connection(), c2);
    EXPECT_EQ(c1->Announce(), nullptr);
    // Passing null clears the link on both sides.
    c2->setAnnounce(nullptr);
    EXPECT_EQ(ann->Connection(), nullptr);

    auto a1 = DBModelAmplifier::make("A1", "", 1, 2, 3, 4, 5, "SPE Expert Default", false, true, false, false);
    auto a2 = DBModelAmplifier::make("A2", "", 1, 2, 3, 4, 5, "SPE Expert Default", false, true, false, false);
    c1->setAmplifier(a1);
    // An amplifier gathers every connection that points to it. Repointing c1 to a2 removes it from
    // a1's list and adds it to a2's.
    c2->setAmplifier(a1);
    EXPECT_EQ(a1->Connections().size(), 2u);
    c1->setAmplifier(a2);
    EXPECT_EQ(a1->Connections(), (std::vector<std::shared_ptr<DBModelConnection>>{c2}));
    EXPECT_EQ(a2->Connections(), (std::vector<std::shared_ptr<DBModelConnection>>{c1}));
    // Removing the connection from the amplifier's side also clears the connection's own pointer.
    a2->removeConnection(c1);
    EXPECT_EQ(c1->Amplifier(), nullptr);

    auto g = DBModelGroup::make("G", false);
    // Making a group-connection record links it into both the group's list and the connection's
    // list at construction.
    auto m = DBModelGroupConnection::make(g, c1);
    EXPECT_EQ(g->GroupConnections().size(), 1u);
    EXPECT_EQ(c1->GroupConnections().front(), m);
    auto wt = DBModelWindowType::make("LCDPanel", "2. LCD panel only");
    auto dw = DBModelDefaultWindow::make(c1, wt);
    EXPECT_EQ(c1->DefaultWindows().front(), dw);
    EXPECT_EQ(wt->DefaultWindows().front(), dw);
    // A default window has a single connection. Adding it to c2 detaches it from c1 and updates
    // the window's own Connection.
    c2->addDefaultWindow(dw);
    EXPECT_TRUE(c1->DefaultWindows().empty());
    EXPECT_EQ(dw->Connection(), c2);
}

TEST(RecordTypes, RelationshipChangesNotifyTheOtherSide)
{
    auto c = DBModelConnection::make();
    auto a = DBModelAmplifier::make("A", "", 1, 2, 3, 4, 5, "SPE Expert Default", false, true, false, false);
    std::vector<std::string> seen;
    // The observer is on the amplifier, while the setter is called on the connection. Linking and
    // unlinking each still notify the amplifier that its Connections list changed.
    auto sub = a->observe([&](std::string_view f) { seen.emplace_back(f); });
    c->setAmplifier(a);
    c->setAmplifier(nullptr);
    EXPECT_EQ(seen, (std::vector<std::string>{"Connections", "Connections"}));
}

TEST(Schema, ListsTheEightTypesInOrderWithVersions)
{
    // The models list sets the order, so the indexes used further down refer to entities by
    // position in this list.
    const auto m1 = DBSchemaV1::models();
    ASSERT_EQ(m1.size(), 8u);
    std::vector<std::string> names;
    for (const auto& e : m1)
        names.push_back(e.name);
    EXPECT_EQ(names,
              (std::vector<std::string>{"DBModelApp", "DBModelConnection", "DBModelGroup", "DBModelAnnounce",
                                        "DBModelGroupConnection", "DBModelDefaultWindow", "DBModelWindowType",
                                        "DBModelAmplifier"}));
    EXPECT_EQ(DBSchemaV1::versionIdentifier.toString(), "1.0.0");
    EXPECT_EQ(DBSchemaV0::versionIdentifier.toString(), "0.0.0");
    // The migration plan has one stage, and its list of schemas starts at version 0.0.0.
    ASSERT_EQ(DBMigrationPlan::stages().size(), 1u);
    EXPECT_EQ(DBMigrationPlan::schemas().front(), DBSchemaV0::versionIdentifier);

    // The complete list of differences between the two versions.
    const auto m0 = DBSchemaV0::models();
    // Index 2 is DBModelGroup and index 7 is DBModelAmplifier. Version 1 adds one field to the
    // group and four to the amplifier, and drops raiseDTR's schema default on the connection
    // (index 1).
    EXPECT_EQ(m1[2].fields.size(), m0[2].fields.size() + 1);
    EXPECT_EQ(m1[7].fields.size(), m0[7].fields.size() + 4);
    EXPECT_TRUE(m0[1].field("raiseDTR")->schemaDefault.has_value());
    EXPECT_FALSE(m1[1].field("raiseDTR")->schemaDefault.has_value());
    EXPECT_EQ(m1[7].field("upperTemperature")->schemaDefault, Value(true));
    // Field 0 of each entity is its identity. The App entity's identity is not unique; each of the
    // other seven entities' identities is.
    EXPECT_FALSE(m1[0].fields[0].unique) << "AppID carries no unique attribute";
    for (std::size_t i = 1; i < m1.size(); ++i)
        EXPECT_TRUE(m1[i].fields[0].unique) << m1[i].name;
}

TEST(Schema, VersionTextParsesStrictly)
{
    EXPECT_EQ(qvstore::SchemaVersion::parse("1.0.0"), DBSchemaV1::versionIdentifier);
    // Rejected forms: empty text, too few or too many parts, non-digits, trailing space and a
    // sign.
    for (const char* bad : {"", "1.0", "1.0.0.0", "a.b.c", "1.0.0 ", "-1.0.0"})
        EXPECT_FALSE(qvstore::SchemaVersion::parse(bad).has_value()) << bad;
}
