// The connection editor's interfacing: serial or network, the settings of
// each, and the Modbus wake and sleep commands of a network connection.

#include "link/Serial.h"
#include "ui/settings/ConnectionFormParts.h"
#include "ui/settings/ConnectionView.h"
#include "ui/settings/PortSteps.h"
#include "ui/widgets/BareCheckBox.h"
#include "ui/widgets/RadioButtonField.h"
#include "ui/widgets/Stepper.h"
#include "ui/widgets/Switch.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <cstdint>

using namespace connectionform;

namespace {

constexpr std::uint16_t kPortMax = 65535;
constexpr std::uint16_t kNetPortMin = 1025;
constexpr std::uint16_t kModBusPortMin = 1;
constexpr const char* kEndpointExample = "e.g. amplifier-adapter.example.net";

// The bit rates offered: the fastest down to 9600, in declaration order.
std::vector<enumSerialBitRate> offeredBitRates()
{
    std::vector<enumSerialBitRate> out;
    for (enumSerialBitRate r : allSerialBitRates()) {
        if (static_cast<long long>(r) >= 9600)
            out.push_back(r);
    }
    return out;
}

QString hex(std::int64_t value, int digits)
{
    return QStringLiteral("%1").arg(static_cast<qulonglong>(value), digits, 16, QLatin1Char('0')).toUpper();
}

// A port as plain digits, never grouped.
QString portText(std::uint16_t port)
{
    return QStringLiteral("TCP Port: ") + QString::number(port);
}

void showValidity(QLineEdit* field, bool valid)
{
    // Valid text takes the window's own colours (light on a dark scheme);
    // only an invalid address overrides one colour.
    QPalette p;
    if (!valid)
        p.setColor(QPalette::Text, Qt::red);
    field->setPalette(p);
}

// One stepper on a port with three pairs of arrows: coarse (steps of 1000
// within the range), medium and fine (saturating steps of 100 and 1, which
// bring a stored port below the lower bound up to it). Its changes go to
// `write`.
Stepper* portStepper(QWidget* parent, std::uint16_t lower, const QString& hint,
                     std::function<void(std::uint16_t)> write)
{
    auto* s = new Stepper(parent);
    s->setRange(lower, kPortMax);
    s->setLabelVisible(false);
    auto port = [](std::int64_t v) { return static_cast<std::uint16_t>(std::clamp<std::int64_t>(v, 0, kPortMax)); };
    s->setArrows({
        s->rangeArrows(1000, QStringLiteral("by 1000")),
        {[port](std::int64_t v) { return std::int64_t{portStepUp100(port(v), kPortMax)}; },
         [port, lower](std::int64_t v) { return std::int64_t{portStepDown100(port(v), lower)}; },
         QStringLiteral("by 100")},
        {[port](std::int64_t v) { return std::int64_t{portStepUp1(port(v), kPortMax)}; },
         [port, lower](std::int64_t v) { return std::int64_t{portStepDown1(port(v), lower)}; },
         QStringLiteral("by 1")},
    });
    describe(s, QStringLiteral("TCP Port"), hint);
    QObject::connect(s, &Stepper::valueChanged, parent,
                     [write](std::int64_t v) { write(static_cast<std::uint16_t>(v)); });
    return s;
}

Stepper* codeStepper(QWidget* parent, const QString& label, int digits, std::int64_t minimum, std::int64_t maximum,
                     const QString& hint)
{
    auto* s = new Stepper(parent);
    s->setRange(minimum, maximum);
    s->setStep(1);
    s->setFormat([label, digits](std::int64_t v) { return label + hex(v, digits); });
    describe(s, label.trimmed().chopped(1), hint);
    return s;
}

} // namespace

QWidget* ConnectionView::buildInterfacing()
{
    auto* box = new QWidget(this);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(sectionTitle(QStringLiteral("Interfacing"), box));

    auto* kinds = new QHBoxLayout;
    c_.serial = new RadioButtonField(QStringLiteral("Serial"), box);
    c_.serial->setObjectName(QStringLiteral("serialKind"));
    describe(c_.serial, QStringLiteral("Serial"), QStringLiteral("Select serial interface"));
    c_.network = new RadioButtonField(QStringLiteral("Network"), box);
    c_.network->setObjectName(QStringLiteral("networkKind"));
    describe(c_.network, QStringLiteral("Network"), QStringLiteral("Select network interface"));
    kinds->addWidget(c_.serial);
    kinds->addSpacing(20);
    kinds->addWidget(c_.network);
    kinds->addStretch(1);
    column->addLayout(kinds);
    connect(c_.serial, &RadioButtonField::clicked, this, [this] { connection_->setCommsInterface(1); });
    connect(c_.network, &RadioButtonField::clicked, this, [this] { connection_->setCommsInterface(2); });

    c_.serialBox = buildSerialBox();
    c_.networkBox = buildNetworkBox();
    column->addWidget(c_.serialBox);
    column->addWidget(c_.networkBox);
    return box;
}

QGroupBox* ConnectionView::buildSerialBox()
{
    QVBoxLayout* rows = nullptr;
    QGroupBox* box = groupBox(this, &rows);
    box->setObjectName(QStringLiteral("serialSettings"));

    c_.interfacePicker = new QComboBox(box);
    c_.interfacePicker->setObjectName(QStringLiteral("interfacePicker"));
    c_.interfacePicker->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    describe(c_.interfacePicker, QStringLiteral("Interface"), QStringLiteral("Select serial interface by name"));
    labelledRow(rows, QStringLiteral("Interface:"), c_.interfacePicker, box);
    connect(c_.interfacePicker, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && static_cast<std::size_t>(index) < Interfaces.size())
            connection_->setInterface(Interfaces[static_cast<std::size_t>(index)]);
    });

    c_.bitRate = new QComboBox(box);
    c_.bitRate->setObjectName(QStringLiteral("bitRatePicker"));
    for (enumSerialBitRate r : offeredBitRates())
        c_.bitRate->addItem(QString::asprintf("%llu", static_cast<unsigned long long>(r)));
    describe(c_.bitRate, QStringLiteral("Bit rate"), QStringLiteral("Select serial interface bit rate"));
    labelledRow(rows, QStringLiteral("Bit rate (bits per second):"), c_.bitRate, box);
    connect(c_.bitRate, &QComboBox::activated, this, [this](int index) {
        const auto rates = offeredBitRates();
        if (index >= 0 && static_cast<std::size_t>(index) < rates.size())
            connection_->setBitRate(static_cast<std::uint64_t>(rates[static_cast<std::size_t>(index)]));
    });

    struct Line {
        Switch** control;
        const char* label;
        const char* hint;
        void (DBModelConnection::*set)(bool);
    };
    const Line lines[] = {
        {&c_.raiseRTS, "Raise RTS on connect:", "Select to Raise RTS on connect", &DBModelConnection::setRaiseRTS},
        {&c_.dropRTS, "Drop RTS on disconnect:", "Select to Drop RTS on disconnect", &DBModelConnection::setDropRTS},
        {&c_.raiseDTR, "Raise DTR on connect:", "Select to Raise DTR on connect", &DBModelConnection::setRaiseDTR},
        {&c_.dropDTR, "Drop DTR on disconnect:", "Select to Drop DTR on disconnect", &DBModelConnection::setDropDTR},
    };
    for (const Line& line : lines) {
        auto* sw = new Switch(box);
        const QString label = QString::fromLatin1(line.label);
        describe(sw, label.chopped(1), QString::fromLatin1(line.hint));
        labelledRow(rows, label, sw, box);
        const auto set = line.set;
        connect(sw, &Switch::clicked, this, [this, set](bool on) { ((*connection_).*set)(on); });
        *line.control = sw;
    }
    return box;
}

QGroupBox* ConnectionView::buildNetworkBox()
{
    QVBoxLayout* rows = nullptr;
    QGroupBox* box = groupBox(this, &rows);
    box->setObjectName(QStringLiteral("networkSettings"));

    const QString portHint = QStringLiteral("TCP port number on which endpoint is listening for connections");
    auto* endpointRow = new QHBoxLayout;
    endpointRow->addWidget(plainLabel(QStringLiteral("Adapter FQDN/IP address: "), box));
    c_.netEndpoint = new QLineEdit(box);
    c_.netEndpoint->setObjectName(QStringLiteral("netEndpoint"));
    c_.netEndpoint->setPlaceholderText(QString::fromLatin1(kEndpointExample));
    c_.netEndpoint->setMinimumWidth(180);
    describe(c_.netEndpoint, QStringLiteral("Adapter address"),
             QStringLiteral("Fully qualified domain name or IP address of endpont"));
    endpointRow->addWidget(c_.netEndpoint, 1);
    endpointRow->addStretch(0);
    c_.netPortText = plainLabel(QString(), box);
    c_.netPortText->setObjectName(QStringLiteral("netPort"));
    describe(c_.netPortText, QStringLiteral("TCP Port"), portHint);
    endpointRow->addSpacing(10);
    endpointRow->addWidget(c_.netPortText);
    c_.netPort = portStepper(box, kNetPortMin, portHint, [this](std::uint16_t port) { connection_->setNetPort(port); });
    endpointRow->addWidget(c_.netPort);
    rows->addLayout(endpointRow);
    connect(c_.netEndpoint, &QLineEdit::textEdited, this,
            [this](const QString& text) { connection_->setNetEndpoint(text.toStdString()); });

    auto* modbusRow = new QHBoxLayout;
    QLabel* modbusText = plainLabel(QStringLiteral("Use Modbus TCP to wake/sleep amplifier"), box);
    modbusText->setContentsMargins(0, 10, 0, 0);
    modbusRow->addWidget(modbusText);
    modbusRow->addStretch(1);
    c_.modBusEnabled = new Switch(box);
    c_.modBusEnabled->setObjectName(QStringLiteral("modBusEnabled"));
    describe(c_.modBusEnabled, QStringLiteral("Use Modbus TCP"), QStringLiteral("Select to enable Modbus configuration"));
    modbusRow->addWidget(c_.modBusEnabled, 0, Qt::AlignBottom);
    rows->addLayout(modbusRow);
    connect(c_.modBusEnabled, &Switch::clicked, this, [this](bool on) { connection_->setModBusEnabled(on); });

    c_.modBusBox = buildModbusBox();
    rows->addWidget(c_.modBusBox);
    return box;
}

QGroupBox* ConnectionView::buildModbusBox()
{
    QVBoxLayout* rows = nullptr;
    QGroupBox* box = groupBox(this, &rows);
    box->setObjectName(QStringLiteral("modbusSettings"));

    const QString portHint =
        QStringLiteral("TCP port number on which Modbus TCP endpoint is listening for connections");
    auto* gatewayRow = new QHBoxLayout;
    gatewayRow->addWidget(plainLabel(QStringLiteral("FQDN or IP address: "), box));
    c_.modBusEndpoint = new QLineEdit(box);
    c_.modBusEndpoint->setObjectName(QStringLiteral("modBusEndpoint"));
    c_.modBusEndpoint->setPlaceholderText(QString::fromLatin1(kEndpointExample));
    c_.modBusEndpoint->setMinimumWidth(180);
    describe(c_.modBusEndpoint, QStringLiteral("Gateway address"),
             QStringLiteral("Enter fully qualified domain name or IP address of Modbus TCP gateway"));
    gatewayRow->addWidget(c_.modBusEndpoint, 1);
    c_.modBusPortText = plainLabel(QString(), box);
    c_.modBusPortText->setObjectName(QStringLiteral("modBusPort"));
    describe(c_.modBusPortText, QStringLiteral("TCP Port"), portHint);
    gatewayRow->addSpacing(10);
    gatewayRow->addWidget(c_.modBusPortText);
    c_.modBusPort = portStepper(box, kModBusPortMin, portHint,
                                [this](std::uint16_t port) { connection_->setModBusTcpPort(port); });
    gatewayRow->addWidget(c_.modBusPort);
    rows->addLayout(gatewayRow);
    connect(c_.modBusEndpoint, &QLineEdit::textEdited, this,
            [this](const QString& text) { connection_->setModBusTcpEndpoint(text.toStdString()); });

    // The wake and sleep rows are alike but for their fields.
    struct Command {
        QCheckBox** send;
        Stepper** unit;
        Stepper** function;
        Stepper** reg;
        Stepper** command;
        const char* text;
        const char* verb;  // "Wake" / "Sleep" in hints
        const char* purpose;  // "waking" / "sleeping"
        void (DBModelConnection::*setSend)(bool);
        void (DBModelConnection::*setUnit)(std::uint8_t);
        void (DBModelConnection::*setFunction)(std::uint8_t);
        void (DBModelConnection::*setRegister)(std::uint16_t);
        void (DBModelConnection::*setCommand)(std::uint16_t);
    };
    const Command commands[] = {
        {&c_.modBusForOn, &c_.onUnit, &c_.onFunction, &c_.onRegister, &c_.onCommand, "Wake: ", "Wake", "waking",
         &DBModelConnection::setModBusForOn, &DBModelConnection::setModBusTcpOnUnitID,
         &DBModelConnection::setModBusTcpOnFunction, &DBModelConnection::setModBusTcpOnRegister,
         &DBModelConnection::setModBusTcpOnCommand},
        {&c_.modBusForOff, &c_.offUnit, &c_.offFunction, &c_.offRegister, &c_.offCommand, "Sleep: ", "Sleep",
         "sleeping", &DBModelConnection::setModBusForOff, &DBModelConnection::setModBusTcpOffUnitID,
         &DBModelConnection::setModBusTcpOffFunction, &DBModelConnection::setModBusTcpOffRegister,
         &DBModelConnection::setModBusTcpOffCommand},
    };
    for (const Command& cmd : commands) {
        auto* row = new QHBoxLayout;
        QCheckBox* send = new BareCheckBox(box);
        const QString verb = QString::fromLatin1(cmd.verb);
        const QString purpose = QString::fromLatin1(cmd.purpose);
        describe(send, verb, QStringLiteral("Select to %1 the amplifier using Modbus").arg(verb));
        row->addWidget(send);
        row->addWidget(plainLabel(QString::fromLatin1(cmd.text), box));
        row->addStretch(1);
        Stepper* unit = codeStepper(box, QStringLiteral("Unit: "), 2, 1, 255,
                                    QStringLiteral("Select Modbus TCP Unit ID for %1 the amplifier").arg(purpose));
        Stepper* function =
            codeStepper(box, QStringLiteral("Function: "), 2, 1, 127,
                        QStringLiteral("Select Modbus TCP Function code for %1 the amplifier").arg(purpose));
        Stepper* reg = codeStepper(box, QStringLiteral("Register: "), 4, 0, 65535,
                                   QStringLiteral("Select Modbus TCP Register for %1 the amplifier").arg(purpose));
        Stepper* command = codeStepper(box, QStringLiteral("Command: "), 4, 0, 65535,
                                       QStringLiteral("Select Modbus TCP Command for %1 the amplifier").arg(purpose));
        row->addWidget(unit);
        for (Stepper* s : {function, reg, command}) {
            row->addSpacing(10);
            row->addWidget(s);
        }
        rows->addLayout(row);

        const auto setSend = cmd.setSend;
        connect(send, &QCheckBox::clicked, this, [this, setSend](bool on) { ((*connection_).*setSend)(on); });
        const auto setUnit = cmd.setUnit;
        connect(unit, &Stepper::valueChanged, this,
                [this, setUnit](std::int64_t v) { ((*connection_).*setUnit)(static_cast<std::uint8_t>(v)); });
        const auto setFunction = cmd.setFunction;
        connect(function, &Stepper::valueChanged, this, [this, setFunction](std::int64_t v) {
            ((*connection_).*setFunction)(static_cast<std::uint8_t>(v));
        });
        const auto setRegister = cmd.setRegister;
        connect(reg, &Stepper::valueChanged, this, [this, setRegister](std::int64_t v) {
            ((*connection_).*setRegister)(static_cast<std::uint16_t>(v));
        });
        const auto setCommand = cmd.setCommand;
        connect(command, &Stepper::valueChanged, this, [this, setCommand](std::int64_t v) {
            ((*connection_).*setCommand)(static_cast<std::uint16_t>(v));
        });
        *cmd.send = send;
        *cmd.unit = unit;
        *cmd.function = function;
        *cmd.reg = reg;
        *cmd.command = command;
    }

    auto* resetRow = new QHBoxLayout;
    resetRow->addStretch(1);
    c_.modBusReset = new QPushButton(QStringLiteral("Reset"), box);
    c_.modBusReset->setObjectName(QStringLiteral("modBusReset"));
    describe(c_.modBusReset, QStringLiteral("Reset"), QStringLiteral("Reset Modbus TCP settings to default"));
    resetRow->addWidget(c_.modBusReset);
    rows->addLayout(resetRow);
    connect(c_.modBusReset, &QPushButton::clicked, this, &ConnectionView::resetModbusDefaults);
    return box;
}

void ConnectionView::resetModbusDefaults()
{
    DBModelConnection& c = *connection_;
    c.setModBusTcpEndpoint("192.168.1.200");
    c.setModBusTcpPort(502);
    c.setModBusForOn(false);
    c.setModBusTcpOnUnitID(1);
    c.setModBusTcpOnFunction(5);
    c.setModBusTcpOnRegister(0);
    c.setModBusTcpOnCommand(0xFF00);
    c.setModBusForOff(false);
    c.setModBusTcpOffUnitID(1);
    c.setModBusTcpOffFunction(5);
    c.setModBusTcpOffRegister(0);
    c.setModBusTcpOffCommand(0);
}

void ConnectionView::syncInterfacePicker()
{
    const QSignalBlocker block(c_.interfacePicker);
    c_.interfacePicker->clear();
    for (const std::string& path : Interfaces) {
        // A device the user may not open says so, and which group may.
        if (serialDeviceRefused_ && serialDeviceRefused_(path)) {
            const std::string group = SerialDeviceGroup(path);
            c_.interfacePicker->addItem(qs(path + " (no access" + (group.empty() ? "" : ": " + group + " group") + ")"));
            c_.interfacePicker->setItemData(c_.interfacePicker->count() - 1,
                                            qs("No access: " + SerialNoAccessText(path) + "."), Qt::ToolTipRole);
        } else {
            c_.interfacePicker->addItem(qs(path));
        }
    }
    const auto it = std::find(Interfaces.begin(), Interfaces.end(), connection_->interface());
    c_.interfacePicker->setCurrentIndex(it == Interfaces.end() ? -1 : static_cast<int>(it - Interfaces.begin()));
}

void ConnectionView::syncInterfacing()
{
    const std::int64_t kind = connection_->commsInterface();
    // Each button reads the stored kind its own way, so a value that is
    // neither 1 nor 2 draws both selected.
    c_.serial->setSelected(kind != 2);
    c_.network->setSelected(kind != 1);
    c_.serialBox->setVisible(kind != 2);
    c_.networkBox->setVisible(kind == 2);

    const auto it = std::find(Interfaces.begin(), Interfaces.end(), connection_->interface());
    c_.interfacePicker->setCurrentIndex(it == Interfaces.end() ? -1 : static_cast<int>(it - Interfaces.begin()));

    // A rate that is none reads as 115200; a real rate that is not offered
    // selects nothing. Neither is written back.
    const auto rates = offeredBitRates();
    const enumSerialBitRate rate =
        serialBitRateFromRaw(static_cast<long long>(connection_->bitRate())).value_or(enumSerialBitRate::B115200);
    const auto at = std::find(rates.begin(), rates.end(), rate);
    c_.bitRate->setCurrentIndex(at == rates.end() ? -1 : static_cast<int>(at - rates.begin()));

    c_.raiseRTS->setChecked(connection_->raiseRTS());
    c_.dropRTS->setChecked(connection_->dropRTS());
    c_.raiseDTR->setChecked(connection_->raiseDTR());
    c_.dropDTR->setChecked(connection_->dropDTR());

    const QString endpoint = qs(connection_->netEndpoint());
    if (c_.netEndpoint->text() != endpoint)
        c_.netEndpoint->setText(endpoint);
    showValidity(c_.netEndpoint, ValidNetID.isValid);
    const std::uint16_t port = connection_->netPort();
    c_.netPortText->setText(portText(port));
    c_.netPort->setValue(port);
}

void ConnectionView::syncModbus()
{
    c_.modBusEnabled->setChecked(connection_->modBusEnabled());
    c_.modBusBox->setVisible(connection_->modBusEnabled());

    const QString endpoint = qs(connection_->modBusTcpEndpoint());
    if (c_.modBusEndpoint->text() != endpoint)
        c_.modBusEndpoint->setText(endpoint);
    showValidity(c_.modBusEndpoint, ValidModBusEndpoint.isValid);
    const std::uint16_t port = connection_->modBusTcpPort();
    c_.modBusPortText->setText(portText(port));
    c_.modBusPort->setValue(port);

    c_.modBusForOn->setChecked(connection_->modBusForOn());
    c_.onUnit->setValue(connection_->modBusTcpOnUnitID());
    c_.onFunction->setValue(connection_->modBusTcpOnFunction());
    c_.onRegister->setValue(connection_->modBusTcpOnRegister());
    c_.onCommand->setValue(connection_->modBusTcpOnCommand());
    c_.modBusForOff->setChecked(connection_->modBusForOff());
    c_.offUnit->setValue(connection_->modBusTcpOffUnitID());
    c_.offFunction->setValue(connection_->modBusTcpOffFunction());
    c_.offRegister->setValue(connection_->modBusTcpOffRegister());
    c_.offCommand->setValue(connection_->modBusTcpOffCommand());
}
