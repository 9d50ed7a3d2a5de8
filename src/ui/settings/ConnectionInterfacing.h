#pragma once

// The connection editor's interfacing section and its parts: the choice of
// serial or network, the serial settings, and the network settings with
// the Modbus wake and sleep commands.
//
// Every part owns its controls and writes its fields of the connection row
// the moment the user changes them; sync() shows them as the row holds
// them. The editor calls sync() whenever the row tells of a change.
//
// Main thread only. Lifetime: children of the connection editor; the row
// outlives them.

#include <QGroupBox>
#include <QWidget>
// After the Qt headers: moc cannot read the standard headers the store
// includes unless a Qt header came first.
#include "store/Store.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class RadioButtonField;
class Stepper;
class Switch;

// One field of the connection row: how to read it and how to write it.
template <class T>
struct ConnectionField {
    T (DBModelConnection::*get)() const;
    void (DBModelConnection::*set)(T);
};

// The serial settings: the device, the bit rate and the RTS and DTR lines.
class SerialSection final : public QGroupBox {
    Q_OBJECT

public:
    // refused: whether the user may not open a device; the list marks those.
    SerialSection(std::shared_ptr<DBModelConnection> connection, std::function<bool(const std::string&)> refused,
                  QWidget* parent);

    // The devices the picker offers, in order.
    void setDevices(std::vector<std::string> devices);
    const std::vector<std::string>& devices() const { return devices_; }
    void sync();

    QComboBox* interfacePicker() const { return interfacePicker_; }
    QComboBox* bitRatePicker() const { return bitRate_; }
    Switch* raiseRTS() const { return raiseRTS_; }
    Switch* dropRTS() const { return dropRTS_; }
    Switch* raiseDTR() const { return raiseDTR_; }
    Switch* dropDTR() const { return dropDTR_; }

private:
    std::shared_ptr<DBModelConnection> connection_;
    std::function<bool(const std::string&)> refused_;
    std::vector<std::string> devices_;
    QComboBox* interfacePicker_ = nullptr;
    QComboBox* bitRate_ = nullptr;
    Switch* raiseRTS_ = nullptr;
    Switch* dropRTS_ = nullptr;
    Switch* raiseDTR_ = nullptr;
    Switch* dropDTR_ = nullptr;
};

// An address field, red while the address is invalid, with its TCP port:
// the port as text and one stepper with arrows for steps of 1000, 100 and
// 1 (Page Up/Down take the first, Shift+Up/Down the second, Up/Down the
// last).
class EndpointRow final : public QWidget {
    Q_OBJECT

public:
    struct Texts {
        const char* label;
        const char* objectName;
        const char* accessibleName;
        const char* hint;
        const char* portObjectName;
        const char* portHint;
        std::uint16_t lowestPort;
    };

    EndpointRow(std::shared_ptr<DBModelConnection> connection, const Texts& texts,
                ConnectionField<std::string> endpoint, ConnectionField<std::uint16_t> port, QWidget* parent);

    void sync(bool valid);

    QLineEdit* addressField() const { return address_; }
    QLabel* portText() const { return portText_; }
    Stepper* portStepper() const { return port_; }

private:
    std::shared_ptr<DBModelConnection> connection_;
    ConnectionField<std::string> addressField_;
    ConnectionField<std::uint16_t> portField_;
    QLineEdit* address_ = nullptr;
    QLabel* portText_ = nullptr;
    Stepper* port_ = nullptr;
};

// One Modbus command (wake or sleep): whether to send it, and its unit,
// function code, register and value.
class ModbusCommandRow final : public QWidget {
    Q_OBJECT

public:
    struct Fields {
        const char* text;    // "Wake: "
        const char* verb;    // "Wake", in hints
        const char* purpose; // "waking", in hints
        ConnectionField<bool> send;
        ConnectionField<std::uint8_t> unit;
        ConnectionField<std::uint8_t> function;
        ConnectionField<std::uint16_t> reg;
        ConnectionField<std::uint16_t> command;
    };

    ModbusCommandRow(std::shared_ptr<DBModelConnection> connection, const Fields& fields, QWidget* parent);

    void sync();

    QCheckBox* sendBox() const { return send_; }
    Stepper* unit() const { return unit_; }
    Stepper* function() const { return function_; }
    Stepper* reg() const { return reg_; }
    Stepper* command() const { return command_; }

private:
    std::shared_ptr<DBModelConnection> connection_;
    Fields fields_;
    QCheckBox* send_ = nullptr;
    Stepper* unit_ = nullptr;
    Stepper* function_ = nullptr;
    Stepper* reg_ = nullptr;
    Stepper* command_ = nullptr;
};

// The Modbus TCP gateway, the wake and sleep commands and "Reset".
class ModbusSection final : public QGroupBox {
    Q_OBJECT

public:
    ModbusSection(std::shared_ptr<DBModelConnection> connection, QWidget* parent);

    void sync(bool gatewayValid);
    // Writes the creation defaults into the twelve Modbus fields (never
    // modBusEnabled).
    void resetDefaults();

    EndpointRow* gateway() const { return gateway_; }
    ModbusCommandRow* wake() const { return wake_; }
    ModbusCommandRow* sleep() const { return sleep_; }
    QPushButton* resetButton() const { return reset_; }

private:
    std::shared_ptr<DBModelConnection> connection_;
    EndpointRow* gateway_ = nullptr;
    ModbusCommandRow* wake_ = nullptr;
    ModbusCommandRow* sleep_ = nullptr;
    QPushButton* reset_ = nullptr;
};

// The network settings: the adapter's address and port, and the Modbus
// switch with the Modbus settings while it is on.
class NetworkSection final : public QGroupBox {
    Q_OBJECT

public:
    NetworkSection(std::shared_ptr<DBModelConnection> connection, QWidget* parent);

    void sync(bool adapterValid, bool gatewayValid);

    EndpointRow* adapter() const { return adapter_; }
    Switch* modBusSwitch() const { return modBusEnabled_; }
    ModbusSection* modbus() const { return modbus_; }

private:
    std::shared_ptr<DBModelConnection> connection_;
    EndpointRow* adapter_ = nullptr;
    Switch* modBusEnabled_ = nullptr;
    ModbusSection* modbus_ = nullptr;
};

// "Interfacing": the Serial and Network choice and the settings of the
// chosen kind.
class InterfacingSection final : public QWidget {
    Q_OBJECT

public:
    InterfacingSection(std::shared_ptr<DBModelConnection> connection,
                       std::function<bool(const std::string&)> serialDeviceRefused, QWidget* parent);

    void sync(bool adapterValid, bool gatewayValid);

    RadioButtonField* serialButton() const { return serialKind_; }
    RadioButtonField* networkButton() const { return networkKind_; }
    SerialSection* serial() const { return serial_; }
    NetworkSection* network() const { return network_; }

private:
    std::shared_ptr<DBModelConnection> connection_;
    RadioButtonField* serialKind_ = nullptr;
    RadioButtonField* networkKind_ = nullptr;
    SerialSection* serial_ = nullptr;
    NetworkSection* network_ = nullptr;
};
