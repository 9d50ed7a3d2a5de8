/*
 * Declares the eight record classes, each a final Record subclass that ties its EntityKind to a
 * fixed list of field indices. QV_FIELD generates each attribute field as a getter that reads the
 * stored Value with attr<Type> and a setter that stores it through setAttr. Relationship fields
 * are declared by hand and implemented in the source file by index. The index numbers here, the
 * value lists each make() passes to initValues, and the entity description the Record constructor
 * reads must all agree, field for field.
 */
#pragma once

// The eight record types of the current settings schema (1.0.0).
//
// Every field has a getter named after the field and a setter named "set"
// followed by the field name with its first letter in upper case
// (LogLevel() / setLogLevel(), interface() / setInterface()). To-many
// relationships are read as a vector and changed through add.../remove...
// or through the to-one setter on the other side; both sides always agree.
//
// Records are shared handles: create them with make(...) (never on the
// stack). A new record belongs to no context until it is inserted, or until
// it is linked to a record that is.
//
// Ownership between records follows the delete rules: a connection keeps
// its announcement, default windows, memberships and amplifier model alive,
// a group its memberships, a default window its window type. The other
// sides (an amplifier's Connections, a window type's DefaultWindows, the
// back references of announcements, default windows and memberships) only
// observe. A context keeps every record it holds alive, so this matters
// only for records that were never inserted.

#include "store/Record.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Expands to a getter that returns attr<Type>(index), which throws std::bad_variant_access if the
// stored Value holds another alternative, and a setter that wraps its argument in a Value and
// calls setAttr. Unlike Record::setValue, this setter does no type or relationship check, so the
// index must name an attribute of exactly this Type. Observers are notified under the name the
// entity description gives that index, not under the C++ name used here.
#define QV_FIELD(index, Type, Name, Setter)                                                                            \
    Type Name() const                                                                                                  \
    {                                                                                                                  \
        return attr<Type>(index);                                                                                      \
    }                                                                                                                  \
    void Setter(Type v)                                                                                                \
    {                                                                                                                  \
        setAttr(index, ::qvstore::Value(std::move(v)));                                                                \
    }

namespace DBSchemaV1 {

// Forward declarations let each class name its relationship partners before they are defined.
class DBModelApp;
class DBModelConnection;
class DBModelGroup;
class DBModelAnnounce;
class DBModelGroupConnection;
class DBModelDefaultWindow;
class DBModelWindowType;
class DBModelAmplifier;

using qvstore::Uuid;

// Holds only attribute fields, indices 0 to 13, and no relationships.
class DBModelApp final : public qvstore::Record {
public:
    // Passed to Record's constructor, which sizes the value and relationship vectors from this
    // kind's entity description.
    static constexpr qvstore::EntityKind kKind = qvstore::EntityKind::App;
    // Returns a new record with a random AppID and the defaults set in the source file; it is in
    // no context yet.
    static std::shared_ptr<DBModelApp> make();

    // AppID is a plain attribute at index 0, so setAppID can replace the id that make() drew at
    // random.
    QV_FIELD(0, Uuid, AppID, setAppID)
    QV_FIELD(1, bool, FloatWindow, setFloatWindow)
    QV_FIELD(2, bool, ShowStatistics, setShowStatistics)
    QV_FIELD(3, bool, voiceSythWindowOnStartup, setVoiceSythWindowOnStartup)
    QV_FIELD(4, bool, Logging, setLogging)
    QV_FIELD(5, std::string, Logname, setLogname)
    QV_FIELD(6, std::string, LogLevel, setLogLevel)
    QV_FIELD(7, std::uint64_t, LogMaxFileSize, setLogMaxFileSize)
    QV_FIELD(8, std::uint64_t, LogRotationCount, setLogRotationCount)
    QV_FIELD(9, std::string, LogURL, setLogURL)
    QV_FIELD(10, std::string, sqlDBPath, setSqlDBPath)
    QV_FIELD(11, std::string, sqlLiteCmd, setSqlLiteCmd)
    QV_FIELD(12, bool, firstLaunch, setFirstLaunch)
    QV_FIELD(13, std::string, appVersion, setAppVersion)

    explicit DBModelApp(Passkey) : Record(kKind) { }
};

// Id at 0, four relationships at 1 to 4 with hand-written accessors, and attributes at 5 to 32.
class DBModelConnection final : public qvstore::Record {
public:
    static constexpr qvstore::EntityKind kKind = qvstore::EntityKind::Connection;
    // Builds a connection with a random id, no partners, and the serial, network and Modbus
    // defaults set in the source file.
    static std::shared_ptr<DBModelConnection> make();

    QV_FIELD(0, Uuid, ConnectionID, setConnectionID)

    std::shared_ptr<DBModelAnnounce> Announce() const;
    // Announce is one-to-one. Giving this connection an announcement that another connection
    // already has detaches it there, and that connection's Announce becomes empty.
    void setAnnounce(const std::shared_ptr<DBModelAnnounce>& a);

    // Each vector getter returns a fresh copy, so changing the vector does not change the
    // relationship.
    std::vector<std::shared_ptr<DBModelDefaultWindow>> DefaultWindows() const;
    // Adding a window that is already listed only notifies, because the window's Connection is set
    // to the same record.
    void addDefaultWindow(const std::shared_ptr<DBModelDefaultWindow>& w);
    // Only unlinks a window whose Connection is this record; the window itself remains, now with
    // no connection.
    void removeDefaultWindow(const std::shared_ptr<DBModelDefaultWindow>& w);

    std::vector<std::shared_ptr<DBModelGroupConnection>> GroupConnections() const;
    void addGroupConnection(const std::shared_ptr<DBModelGroupConnection>& m);
    void removeGroupConnection(const std::shared_ptr<DBModelGroupConnection>& m);

    std::shared_ptr<DBModelAmplifier> Amplifier() const;
    // Many connections can share one amplifier; setting it here adds this connection to that
    // amplifier's Connections.
    void setAmplifier(const std::shared_ptr<DBModelAmplifier>& a);

    // Attribute indices start at 5 because 1 to 4 belong to the relationships, and each index must
    // match its place in make()'s value list.
    QV_FIELD(5, std::string, name, setName)
    QV_FIELD(6, bool, enabled, setEnabled)
    QV_FIELD(7, std::int64_t, commsInterface, setCommsInterface)
    QV_FIELD(8, std::string, interface, setInterface)
    QV_FIELD(9, std::uint64_t, bitRate, setBitRate)
    QV_FIELD(10, bool, raiseRTS, setRaiseRTS)
    QV_FIELD(11, bool, dropRTS, setDropRTS)
    QV_FIELD(12, bool, raiseDTR, setRaiseDTR)
    QV_FIELD(13, bool, dropDTR, setDropDTR)
    QV_FIELD(14, std::string, netEndpoint, setNetEndpoint)
    QV_FIELD(15, std::uint16_t, netPort, setNetPort)
    QV_FIELD(16, bool, modBusEnabled, setModBusEnabled)
    QV_FIELD(17, std::string, modBusTcpEndpoint, setModBusTcpEndpoint)
    QV_FIELD(18, std::uint16_t, modBusTcpPort, setModBusTcpPort)
    QV_FIELD(19, bool, modBusForOn, setModBusForOn)
    QV_FIELD(20, std::uint8_t, modBusTcpOnUnitID, setModBusTcpOnUnitID)
    QV_FIELD(21, std::uint8_t, modBusTcpOnFunction, setModBusTcpOnFunction)
    QV_FIELD(22, std::uint16_t, modBusTcpOnRegister, setModBusTcpOnRegister)
    QV_FIELD(23, std::uint16_t, modBusTcpOnCommand, setModBusTcpOnCommand)
    QV_FIELD(24, bool, modBusForOff, setModBusForOff)
    QV_FIELD(25, std::uint8_t, modBusTcpOffUnitID, setModBusTcpOffUnitID)
    QV_FIELD(26, std::uint8_t, modBusTcpOffFunction, setModBusTcpOffFunction)
    QV_FIELD(27, std::uint16_t, modBusTcpOffRegister, setModBusTcpOffRegister)
    QV_FIELD(28, std::uint16_t, modBusTcpOffCommand, setModBusTcpOffCommand)
    QV_FIELD(29, bool, autoConnect, setAutoConnect)
    QV_FIELD(30, bool, sendOffCmd, setSendOffCmd)
    QV_FIELD(31, std::string, LCDPanelColour, setLCDPanelColour)
    QV_FIELD(32, bool, dismissDefaultWindowsOnClose, setDismissDefaultWindowsOnClose)

    explicit DBModelConnection(Passkey) : Record(kKind) { }
};

// A named set of connections, linked through DBModelGroupConnection records rather than directly.
class DBModelGroup final : public qvstore::Record {
public:
    static constexpr qvstore::EntityKind kKind = qvstore::EntityKind::Group;
    // name and bindOperations are taken by value and moved into the record.
    static std::shared_ptr<DBModelGroup> make(std::string name, bool bindOperations);

    QV_FIELD(0, Uuid, GroupID, setGroupID)

    std::vector<std::shared_ptr<DBModelGroupConnection>> GroupConnections() const;
    // Equivalent to setting the membership's Group to this group, so a membership belongs to one
    // group at a time.
    void addGroupConnection(const std::shared_ptr<DBModelGroupConnection>& m);
    void removeGroupConnection(const std::shared_ptr<DBModelGroupConnection>& m);

    // Index 1 is the GroupConnections relationship, so attributes resume at 2.
    QV_FIELD(2, std::string, name, setName)
    QV_FIELD(3, bool, bindOperations, setBindOperations)

    explicit DBModelGroup(Passkey) : Record(kKind) { }
};

// A float volume and rate plus twelve flags, linked one-to-one with a connection.
class DBModelAnnounce final : public qvstore::Record {
public:
    static constexpr qvstore::EntityKind kKind = qvstore::EntityKind::Announce;
    static std::shared_ptr<DBModelAnnounce> make();

    QV_FIELD(0, Uuid, AnnounceID, setAnnounceID)

    std::shared_ptr<DBModelConnection> Connection() const;
    // Also sets the connection's Announce to this record and detaches whatever announcement that
    // connection had before.
    void setConnection(const std::shared_ptr<DBModelConnection>& c);

    // Both are float, which is why make() stores 5.0f rather than 5.0.
    QV_FIELD(2, float, volume, setVolume)
    QV_FIELD(3, float, rate, setRate)
    QV_FIELD(4, bool, LEDs, setLEDs)
    QV_FIELD(5, bool, memoryBank, setMemoryBank)
    QV_FIELD(6, bool, inputSource, setInputSource)
    QV_FIELD(7, bool, band, setBand)
    QV_FIELD(8, bool, antenna, setAntenna)
    QV_FIELD(9, bool, powerLevel, setPowerLevel)
    QV_FIELD(10, bool, outputPower, setOutputPower)
    QV_FIELD(11, bool, SWRATU, setSWRATU)
    QV_FIELD(12, bool, SWRAntenna, setSWRAntenna)
    QV_FIELD(13, bool, VPA, setVPA)
    QV_FIELD(14, bool, IPA, setIPA)
    QV_FIELD(15, bool, temperature, setTemperature)

    explicit DBModelAnnounce(Passkey) : Record(kKind) { }
};

// A join record between a group and a connection; each side lists it in its GroupConnections.
class DBModelGroupConnection final : public qvstore::Record {
public:
    static constexpr qvstore::EntityKind kKind = qvstore::EntityKind::GroupConnection;
    // Sets Group, then Connection, so the membership is listed by both.
    static std::shared_ptr<DBModelGroupConnection> make(const std::shared_ptr<DBModelGroup>& group,
                                                        const std::shared_ptr<DBModelConnection>& connection);

    QV_FIELD(0, Uuid, GroupConnectionID, setGroupConnectionID)

    std::shared_ptr<DBModelGroup> Group() const;
    // Changing the group moves the membership from the old group's list to the new one's.
    void setGroup(const std::shared_ptr<DBModelGroup>& g);
    std::shared_ptr<DBModelConnection> Connection() const;
    void setConnection(const std::shared_ptr<DBModelConnection>& c);

    // The constructor is public but needs a Record::Passkey, which only Record subclasses and
    // friends can create, so other code must go through make().
    explicit DBModelGroupConnection(Passkey) : Record(kKind) { }
};

class DBModelDefaultWindow final : public qvstore::Record {
public:
    static constexpr qvstore::EntityKind kKind = qvstore::EntityKind::DefaultWindow;
    // Links the window to both partners right after construction, connection first, then window
    // type.
    static std::shared_ptr<DBModelDefaultWindow> make(const std::shared_ptr<DBModelConnection>& connection,
                                                      const std::shared_ptr<DBModelWindowType>& windowType);

    QV_FIELD(0, Uuid, DefaultWindowID, setDefaultWindowID)

    std::shared_ptr<DBModelConnection> Connection() const;
    // A window has one connection at a time, so setting another removes it from the previous
    // connection's DefaultWindows.
    void setConnection(const std::shared_ptr<DBModelConnection>& c);
    std::shared_ptr<DBModelWindowType> WindowType() const;
    void setWindowType(const std::shared_ptr<DBModelWindowType>& t);

    // Attributes resume at 3 after the two relationships at 1 and 2.
    QV_FIELD(3, bool, selected, setSelected)
    QV_FIELD(4, bool, floatWindow, setFloatWindow)

    explicit DBModelDefaultWindow(Passkey) : Record(kKind) { }
};

// A named window kind shared by any number of default windows; nothing here checks that names are
// unique.
class DBModelWindowType final : public qvstore::Record {
public:
    static constexpr qvstore::EntityKind kKind = qvstore::EntityKind::WindowType;
    static std::shared_ptr<DBModelWindowType> make(std::string machineName, std::string humanName);

    QV_FIELD(0, Uuid, WindowTypeID, setWindowTypeID)

    std::vector<std::shared_ptr<DBModelDefaultWindow>> DefaultWindows() const;
    // Sets the window's WindowType to this type, which moves it from any other type.
    void addDefaultWindow(const std::shared_ptr<DBModelDefaultWindow>& w);
    void removeDefaultWindow(const std::shared_ptr<DBModelDefaultWindow>& w);

    QV_FIELD(2, std::string, machineName, setMachineName)
    QV_FIELD(3, std::string, humanName, setHumanName)

    explicit DBModelWindowType(Passkey) : Record(kKind) { }
};

// An amplifier model shared by any number of connections.
class DBModelAmplifier final : public qvstore::Record {
public:
    static constexpr qvstore::EntityKind kKind = qvstore::EntityKind::Amplifier;
    // Every attribute is passed in parameter order, and none is validated here.
    static std::shared_ptr<DBModelAmplifier>
    make(std::string name, std::string StatusMessageIDentifier, std::uint64_t RFRangeLow, std::uint64_t RFRangeMid,
         std::uint64_t RFRangeHigh, std::uint64_t PAVoltsMax, std::uint64_t PAAmpsMax, std::string interfaceProtocol,
         bool pwrHalfFull, bool upperTemperature, bool lowerTemperature, bool combinerTemperature);

    QV_FIELD(0, Uuid, AmplifierID, setAmplifierID)

    std::vector<std::shared_ptr<DBModelConnection>> Connections() const;
    // Same as calling setAmplifier on the connection with this record.
    void addConnection(const std::shared_ptr<DBModelConnection>& c);
    void removeConnection(const std::shared_ptr<DBModelConnection>& c);

    // Attributes start at 2 because index 1 is the Connections relationship.
    QV_FIELD(2, std::string, name, setName)
    QV_FIELD(3, std::string, StatusMessageIDentifier, setStatusMessageIDentifier)
    QV_FIELD(4, std::uint64_t, RFRangeLow, setRFRangeLow)
    QV_FIELD(5, std::uint64_t, RFRangeMid, setRFRangeMid)
    QV_FIELD(6, std::uint64_t, RFRangeHigh, setRFRangeHigh)
    QV_FIELD(7, std::uint64_t, PAVoltsMax, setPAVoltsMax)
    QV_FIELD(8, std::uint64_t, PAAmpsMax, setPAAmpsMax)
    QV_FIELD(9, std::string, interfaceProtocol, setInterfaceProtocol)
    QV_FIELD(10, bool, pwrHalfFull, setPwrHalfFull)
    QV_FIELD(11, bool, upperTemperature, setUpperTemperature)
    QV_FIELD(12, bool, lowerTemperature, setLowerTemperature)
    QV_FIELD(13, bool, combinerTemperature, setCombinerTemperature)

    explicit DBModelAmplifier(Passkey) : Record(kKind) { }
};

} // namespace DBSchemaV1

#undef QV_FIELD

// The current record types under their plain names.
using DBModelApp = DBSchemaV1::DBModelApp;
using DBModelConnection = DBSchemaV1::DBModelConnection;
using DBModelGroup = DBSchemaV1::DBModelGroup;
using DBModelAnnounce = DBSchemaV1::DBModelAnnounce;
using DBModelGroupConnection = DBSchemaV1::DBModelGroupConnection;
using DBModelDefaultWindow = DBSchemaV1::DBModelDefaultWindow;
using DBModelWindowType = DBSchemaV1::DBModelWindowType;
using DBModelAmplifier = DBSchemaV1::DBModelAmplifier;
