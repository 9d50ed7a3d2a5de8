/*
 * Creates each schema record with its default field values and implements the relationship
 * accessors by field index. Every make() builds the record through make_shared with a Passkey,
 * then fills all fields at once with initValues, which notifies nobody. The position of each Value
 * in that list is its field index, and relationship fields get an empty Value as a placeholder.
 * Relationship getters and setters forward to Record's toOne, toMany, setToOne, addToMany and
 * removeFromMany, which keep both sides linked. Records that need partners are linked through
 * those setters only after their values are in place.
 */
#include "store/DBSchemaV1.h"

namespace DBSchemaV1 {

using qvstore::Value;

std::shared_ptr<DBModelApp> DBModelApp::make()
{
    auto r = std::make_shared<DBModelApp>(Passkey{});
    // The list must hold exactly one Value per field, in field order. Each alternative must be the
    // exact type its QV_FIELD getter reads: attr uses std::get, so any other alternative at a
    // field makes that getter throw std::bad_variant_access. A fresh App gets a random id, four
    // false flags, log name "Quorvane.log", level "INFO", firstLaunch true and empty strings for
    // the rest.
    r->initValues({Value(Uuid::random()), Value(false), Value(false), Value(false), Value(false),
                   Value(std::string("Quorvane.log")), Value(std::string("INFO")), Value(std::uint64_t{4}),
                   Value(std::uint64_t{5}), Value(std::string()), Value(std::string()), Value(std::string()),
                   Value(true), Value(std::string())});
    return r;
}

std::shared_ptr<DBModelConnection> DBModelConnection::make()
{
    auto r = std::make_shared<DBModelConnection>(Passkey{});
    // Thirty-three values. Index 0 is the id, and indices 1 to 4 are empty placeholders for the
    // Announce, DefaultWindows, GroupConnections and Amplifier relationships used by the accessors
    // below. Indices 5 to 32 are the attributes in QV_FIELD order, so inserting a field means
    // shifting every later index here, in the header and in the entity description.
    r->initValues({Value(Uuid::random()),
                   Value(),
                   Value(),
                   Value(),
                   Value(),
                   Value(std::string("New Connection")),
                   Value(true),
                   Value(std::int64_t{1}),
                   Value(std::string()),
                   Value(std::uint64_t{115200}),
                   Value(false),
                   Value(false),
                   Value(false),
                   Value(false),
                   Value(std::string("192.168.1.100")),
                   Value(std::uint16_t{4196}),
                   Value(false),
                   Value(std::string("192.168.1.200")),
                   Value(std::uint16_t{502}),
                   Value(false),
                   Value(std::uint8_t{1}),
                   Value(std::uint8_t{5}),
                   Value(std::uint16_t{0}),
                   Value(std::uint16_t{0xFF00}),
                   Value(false),
                   Value(std::uint8_t{1}),
                   Value(std::uint8_t{5}),
                   Value(std::uint16_t{0}),
                   Value(std::uint16_t{0x0000}),
                   Value(false),
                   Value(false),
                   Value(std::string("Cool blue")),
                   Value(true)});
    return r;
}

std::shared_ptr<DBModelAnnounce> DBModelConnection::Announce() const
{
    // Index 1 is the Announce relationship. static_pointer_cast does not check the kind, so this
    // relies on the entity description giving the field the Announce target; no partner gives
    // nullptr.
    return std::static_pointer_cast<DBModelAnnounce>(toOne(1));
}
void DBModelConnection::setAnnounce(const std::shared_ptr<DBModelAnnounce>& a)
{
    // Passing nullptr unlinks the current announcement. Record::setToOne also updates the
    // announcement's Connection back reference and may adopt it into this record's context.
    setToOne(1, a);
}
std::vector<std::shared_ptr<DBModelDefaultWindow>> DBModelConnection::DefaultWindows() const
{
    // Saved members come first by persistent key, then unsaved ones in the order they were added.
    return cast<DBModelDefaultWindow>(toMany(2));
}
void DBModelConnection::addDefaultWindow(const std::shared_ptr<DBModelDefaultWindow>& w)
{
    // Works by setting the window's Connection to this record, so adding a window that belongs to
    // another connection moves it here.
    addToMany(2, w);
}
void DBModelConnection::removeDefaultWindow(const std::shared_ptr<DBModelDefaultWindow>& w)
{
    // Does nothing unless the window's Connection is currently this record.
    removeFromMany(2, w);
}
std::vector<std::shared_ptr<DBModelGroupConnection>> DBModelConnection::GroupConnections() const
{
    return cast<DBModelGroupConnection>(toMany(3));
}
void DBModelConnection::addGroupConnection(const std::shared_ptr<DBModelGroupConnection>& m)
{
    // Like addDefaultWindow, this sets the membership's Connection, so a membership moves rather
    // than being shared.
    addToMany(3, m);
}
void DBModelConnection::removeGroupConnection(const std::shared_ptr<DBModelGroupConnection>& m)
{
    removeFromMany(3, m);
}
std::shared_ptr<DBModelAmplifier> DBModelConnection::Amplifier() const
{
    // Index 4 is the to-one side; the amplifier lists this connection among its Connections.
    return std::static_pointer_cast<DBModelAmplifier>(toOne(4));
}
void DBModelConnection::setAmplifier(const std::shared_ptr<DBModelAmplifier>& a)
{
    setToOne(4, a);
}

std::shared_ptr<DBModelGroup> DBModelGroup::make(std::string name, bool bindOperations)
{
    auto r = std::make_shared<DBModelGroup>(Passkey{});
    // Index 1 is the placeholder for GroupConnections; name and bindOperations land at indices 2
    // and 3.
    r->initValues({Value(Uuid::random()), Value(), Value(std::move(name)), Value(bindOperations)});
    return r;
}
std::vector<std::shared_ptr<DBModelGroupConnection>> DBModelGroup::GroupConnections() const
{
    return cast<DBModelGroupConnection>(toMany(1));
}
void DBModelGroup::addGroupConnection(const std::shared_ptr<DBModelGroupConnection>& m)
{
    addToMany(1, m);
}
void DBModelGroup::removeGroupConnection(const std::shared_ptr<DBModelGroupConnection>& m)
{
    removeFromMany(1, m);
}

std::shared_ptr<DBModelAnnounce> DBModelAnnounce::make()
{
    auto r = std::make_shared<DBModelAnnounce>(Passkey{});
    // Sixteen values: the id, the empty Connection placeholder at index 1, and volume and rate
    // both 5.0f as float because the getters read float. The twelve announcement flags follow for
    // indices 4 to 15.
    r->initValues({Value(Uuid::random()), Value(), Value(5.0f), Value(5.0f), Value(true), Value(false), Value(false),
                   Value(true), Value(false), Value(true), Value(true), Value(false), Value(false), Value(false),
                   Value(false), Value(false)});
    return r;
}
std::shared_ptr<DBModelConnection> DBModelAnnounce::Connection() const
{
    return std::static_pointer_cast<DBModelConnection>(toOne(1));
}
void DBModelAnnounce::setConnection(const std::shared_ptr<DBModelConnection>& c)
{
    setToOne(1, c);
}

std::shared_ptr<DBModelGroupConnection>
DBModelGroupConnection::make(const std::shared_ptr<DBModelGroup>& group,
                             const std::shared_ptr<DBModelConnection>& connection)
{
    auto r = std::make_shared<DBModelGroupConnection>(Passkey{});
    // Both relationship slots start empty. setGroup runs first, so if group is already in a
    // context the membership is adopted into it. setConnection is then skipped silently when
    // connection is deleted, pending deletion, or in a different context.
    r->initValues({Value(Uuid::random()), Value(), Value()});
    r->setGroup(group);
    r->setConnection(connection);
    return r;
}
std::shared_ptr<DBModelGroup> DBModelGroupConnection::Group() const
{
    return std::static_pointer_cast<DBModelGroup>(toOne(1));
}
void DBModelGroupConnection::setGroup(const std::shared_ptr<DBModelGroup>& g)
{
    setToOne(1, g);
}
std::shared_ptr<DBModelConnection> DBModelGroupConnection::Connection() const
{
    return std::static_pointer_cast<DBModelConnection>(toOne(2));
}
void DBModelGroupConnection::setConnection(const std::shared_ptr<DBModelConnection>& c)
{
    setToOne(2, c);
}

std::shared_ptr<DBModelDefaultWindow> DBModelDefaultWindow::make(const std::shared_ptr<DBModelConnection>& connection,
                                                                 const std::shared_ptr<DBModelWindowType>& windowType)
{
    auto r = std::make_shared<DBModelDefaultWindow>(Passkey{});
    // Indices 1 and 2 are the Connection and WindowType placeholders that the two setters fill;
    // selected and floatWindow start false.
    r->initValues({Value(Uuid::random()), Value(), Value(), Value(false), Value(false)});
    r->setConnection(connection);
    r->setWindowType(windowType);
    return r;
}
std::shared_ptr<DBModelConnection> DBModelDefaultWindow::Connection() const
{
    return std::static_pointer_cast<DBModelConnection>(toOne(1));
}
void DBModelDefaultWindow::setConnection(const std::shared_ptr<DBModelConnection>& c)
{
    setToOne(1, c);
}
std::shared_ptr<DBModelWindowType> DBModelDefaultWindow::WindowType() const
{
    return std::static_pointer_cast<DBModelWindowType>(toOne(2));
}
void DBModelDefaultWindow::setWindowType(const std::shared_ptr<DBModelWindowType>& t)
{
    setToOne(2, t);
}

std::shared_ptr<DBModelWindowType> DBModelWindowType::make(std::string machineName, std::string humanName)
{
    auto r = std::make_shared<DBModelWindowType>(Passkey{});
    // machineName and humanName are moved into indices 2 and 3, while index 1 waits for
    // DefaultWindows.
    r->initValues({Value(Uuid::random()), Value(), Value(std::move(machineName)), Value(std::move(humanName))});
    return r;
}
std::vector<std::shared_ptr<DBModelDefaultWindow>> DBModelWindowType::DefaultWindows() const
{
    return cast<DBModelDefaultWindow>(toMany(1));
}
void DBModelWindowType::addDefaultWindow(const std::shared_ptr<DBModelDefaultWindow>& w)
{
    addToMany(1, w);
}
void DBModelWindowType::removeDefaultWindow(const std::shared_ptr<DBModelDefaultWindow>& w)
{
    removeFromMany(1, w);
}

std::shared_ptr<DBModelAmplifier> DBModelAmplifier::make(std::string name, std::string StatusMessageIDentifier,
                                                         std::uint64_t RFRangeLow, std::uint64_t RFRangeMid,
                                                         std::uint64_t RFRangeHigh, std::uint64_t PAVoltsMax,
                                                         std::uint64_t PAAmpsMax, std::string interfaceProtocol,
                                                         bool pwrHalfFull, bool upperTemperature, bool lowerTemperature,
                                                         bool combinerTemperature)
{
    auto r = std::make_shared<DBModelAmplifier>(Passkey{});
    // Fourteen values: the id, the empty Connections placeholder at index 1, then the arguments in
    // parameter order; no argument is range-checked here.
    r->initValues({Value(Uuid::random()), Value(), Value(std::move(name)), Value(std::move(StatusMessageIDentifier)),
                   Value(RFRangeLow), Value(RFRangeMid), Value(RFRangeHigh), Value(PAVoltsMax), Value(PAAmpsMax),
                   Value(std::move(interfaceProtocol)), Value(pwrHalfFull), Value(upperTemperature),
                   Value(lowerTemperature), Value(combinerTemperature)});
    return r;
}
std::vector<std::shared_ptr<DBModelConnection>> DBModelAmplifier::Connections() const
{
    // The list is built from the connections' side. addConnection sets a connection's Amplifier to
    // this record, which replaces its previous amplifier.
    return cast<DBModelConnection>(toMany(1));
}
void DBModelAmplifier::addConnection(const std::shared_ptr<DBModelConnection>& c)
{
    addToMany(1, c);
}
void DBModelAmplifier::removeConnection(const std::shared_ptr<DBModelConnection>& c)
{
    // Clears the connection's Amplifier only when it points here.
    removeFromMany(1, c);
}

} // namespace DBSchemaV1
