/*
 * Builds the Interfacing part of the connection editor: a Serial/Network choice, a serial box, and
 * a network box with an optional Modbus box. Each control writes straight into the shared
 * connection row, through a ConnectionField get/set pair of member pointers or a fixed setter.
 * Controls never read the row back themselves. Instead, each part's sync() copies the row into its
 * controls, and InterfacingSection::sync drives the whole tree from the top: kind buttons and
 * visibility first, then the serial box, then the network box with its endpoint and Modbus rows.
 * The validity of addresses comes from the caller and is not computed here.
 */
#include "ui/settings/ConnectionInterfacing.h"

#include "link/Serial.h"
#include "support/SerialInterfaces.h"
#include "ui/settings/PortSteps.h"
#include "ui/widgets/BareCheckBox.h"
#include "ui/widgets/FormParts.h"
#include "ui/widgets/RadioButtonField.h"
#include "ui/widgets/Stepper.h"
#include "ui/widgets/Switch.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace formparts;

namespace {

// The top of every port stepper's range.
constexpr std::uint16_t kPortMax = 65535;
constexpr const char* kEndpointExample = "e.g. amplifier-adapter.example.net";

// The bit rates offered: the fastest down to 9600, in declaration order.
std::vector<enumSerialBitRate> offeredBitRates()
{
    std::vector<enumSerialBitRate> out;
    // Keeps the rates whose numeric value is at least 9600, in the order allSerialBitRates gives
    // them. The pickers use the same numeric value as item text.
    for (enumSerialBitRate r : allSerialBitRates()) {
        if (static_cast<long long>(r) >= 9600)
            out.push_back(r);
    }
    return out;
}

QString hex(std::int64_t value, int digits)
{
    // Zero-padded, upper-case hexadecimal of a minimum width. For example, hex(5, 2) gives "05"
    // and hex(255, 4) gives "00FF". A wider value is not cut: hex(300, 2) gives "12C".
    return QStringLiteral("%1").arg(static_cast<qulonglong>(value), digits, 16, QLatin1Char('0')).toUpper();
}

// A port as plain digits, never grouped.
QString portLine(std::uint16_t port)
{
    // QString::number never adds locale digit grouping, so 5025 reads "TCP Port: 5025".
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

// The position of `value` among `values`; -1 when it is not there.
template <class T>
int indexIn(const std::vector<T>& values, const T& value)
{
    const auto it = std::find(values.begin(), values.end(), value);
    // The returned -1 is what the pickers receive as "no current item".
    return it == values.end() ? -1 : static_cast<int>(it - values.begin());
}

// One stepper on a port with three pairs of arrows: coarse (steps of 1000
// within the range), medium and fine (saturating steps of 100 and 1, which
// bring a stored port below the lower bound up to it).
Stepper* makePortStepper(QWidget* parent, std::uint16_t lower, const QString& hint)
{
    auto* s = new Stepper(parent);
    s->setRange(lower, kPortMax);
    s->setLabelVisible(false);
    // Clamps any stepper value into 0..65535 before narrowing, so it never wraps: 70000 becomes
    // 65535 and -3 becomes 0.
    auto port = [](std::int64_t v) { return static_cast<std::uint16_t>(std::clamp<std::int64_t>(v, 0, kPortMax)); };
    // lower is captured by value, so each stepper keeps its own floor: 1 for the Modbus gateway
    // and 1025 for the network adapter.
    s->setArrows({
        s->rangeArrows(1000, QStringLiteral("by 1000")),
        {[port](std::int64_t v) { return std::int64_t{portStepUp100(port(v), kPortMax)}; },
         [port, lower](std::int64_t v) { return std::int64_t{portStepDown100(port(v), lower)}; },
         QStringLiteral("by 100")},
        {[port](std::int64_t v) { return std::int64_t{portStepUp1(port(v), kPortMax)}; },
         [port, lower](std::int64_t v) { return std::int64_t{portStepDown1(port(v), lower)}; }, QStringLiteral("by 1")},
    });
    // The keys are the only way a screen reader's user learns of the three
    // steps: the arrows take no focus.
    describe(s, QStringLiteral("TCP Port"), hint + QStringLiteral(". ") + s->keyHint());
    return s;
}

// A stepper on a Modbus code, shown in hexadecimal after its label.
Stepper* codeStepper(QWidget* parent, const QString& label, int digits, std::int64_t minimum, std::int64_t maximum,
                     const QString& hint)
{
    auto* s = new Stepper(parent);
    s->setRange(minimum, maximum);
    s->setStep(1);
    // The shown text puts the label before the code. For example, label "Unit: " with 2 digits and
    // value 10 shows "Unit: 0A".
    s->setFormat([label, digits](std::int64_t v) { return label + hex(v, digits); });
    // Heard as shown, without the label: the accessible name says what it is.
    s->setValueText([digits](std::int64_t v) { return hex(v, digits); });
    // The accessible name drops the trailing colon and blank: "Unit: " trims to "Unit:" and chops
    // to "Unit".
    describe(s, label.trimmed().chopped(1), hint);
    return s;
}

// Writes a stepper's steps into a numeric field of the row.
template <class T>
void bindStepper(Stepper* stepper, const std::shared_ptr<DBModelConnection>& connection, ConnectionField<T> field)
{
    // The row is captured by shared pointer, and the stepper is the context, so the binding ends
    // when the stepper is destroyed. The value is cast to T within the range the caller gave the
    // stepper, such as 1..255 for a unit.
    QObject::connect(stepper, &Stepper::valueChanged, stepper,
                     [connection, set = field.set](std::int64_t v) { ((*connection).*set)(static_cast<T>(v)); });
}

} // namespace

// --- SerialSection

SerialSection::SerialSection(std::shared_ptr<DBModelConnection> connection,
                             std::function<bool(const std::string&)> refused, QWidget* parent)
    : QGroupBox(parent),
      connection_(std::move(connection)),
      refused_(std::move(refused))
{
    setObjectName(QStringLiteral("serialSettings"));
    QVBoxLayout* rows = boxRows(this);

    interfacePicker_ = new QComboBox(this);
    interfacePicker_->setObjectName(QStringLiteral("interfacePicker"));
    interfacePicker_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    describe(interfacePicker_, QStringLiteral("Interface"), QStringLiteral("Select serial interface by name"));
    rows->addWidget(settingRow(QStringLiteral("Interface:"), interfacePicker_, this));
    // activated fires only when the user chooses, not on setCurrentIndex, so sync() never writes
    // back. The picker's items mirror devices_ one to one, so the index is checked against
    // devices_.
    connect(interfacePicker_, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && static_cast<std::size_t>(index) < devices_.size())
            connection_->setInterface(devices_[static_cast<std::size_t>(index)]);
    });

    bitRate_ = new QComboBox(this);
    bitRate_->setObjectName(QStringLiteral("bitRatePicker"));
    for (enumSerialBitRate r : offeredBitRates())
        bitRate_->addItem(QString::asprintf("%llu", static_cast<unsigned long long>(r)));
    describe(bitRate_, QStringLiteral("Bit rate"), QStringLiteral("Select serial interface bit rate"));
    rows->addWidget(settingRow(QStringLiteral("Bit rate (bits per second):"), bitRate_, this));
    // Rebuilds the offered list in the same order used to fill the items above, so the index maps
    // back to its rate.
    connect(bitRate_, &QComboBox::activated, this, [this](int index) {
        const auto rates = offeredBitRates();
        if (index >= 0 && static_cast<std::size_t>(index) < rates.size())
            connection_->setBitRate(static_cast<std::uint64_t>(rates[static_cast<std::size_t>(index)]));
    });

    // One entry per RTS/DTR switch: where to store the control, its label and hint, and the row's
    // setter it writes through.
    struct Line {
        Switch** control;
        const char* label;
        const char* hint;
        void (DBModelConnection::*set)(bool);
    };
    const Line lines[] = {
        {&raiseRTS_, "Raise RTS on connect:", "Select to Raise RTS on connect", &DBModelConnection::setRaiseRTS},
        {&dropRTS_, "Drop RTS on disconnect:", "Select to Drop RTS on disconnect", &DBModelConnection::setDropRTS},
        {&raiseDTR_, "Raise DTR on connect:", "Select to Raise DTR on connect", &DBModelConnection::setRaiseDTR},
        {&dropDTR_, "Drop DTR on disconnect:", "Select to Drop DTR on disconnect", &DBModelConnection::setDropDTR},
    };
    for (const Line& line : lines) {
        auto* sw = new Switch(this);
        const QString label = QString::fromLatin1(line.label);
        // The label without its trailing colon becomes the accessible name, for example "Raise RTS
        // on connect".
        describe(sw, label.chopped(1), QString::fromLatin1(line.hint));
        rows->addWidget(settingRow(label, sw, this));
        connect(sw, &Switch::clicked, this, [this, set = line.set](bool on) { ((*connection_).*set)(on); });
        *line.control = sw;
    }
}

void SerialSection::setDevices(std::vector<std::string> devices)
{
    devices_ = std::move(devices);
    // Keeps the clear and refill from emitting the picker's signals.
    const QSignalBlocker block(interfacePicker_);
    interfacePicker_->clear();
    for (const std::string& path : devices_) {
        // A device the user may not open says so, and which group may.
        if (refused_ && refused_(path)) {
            const std::string group = SerialDeviceGroup(path);
            interfacePicker_->addItem(
                QString::fromStdString(path + " (no access" + (group.empty() ? "" : ": " + group + " group") + ")"));
            interfacePicker_->setItemData(interfacePicker_->count() - 1,
                                          QString::fromStdString("No access: " + SerialNoAccessText(path) + "."),
                                          Qt::ToolTipRole);
        } else {
            interfacePicker_->addItem(QString::fromStdString(path));
        }
    }
    // Selects the stored interface after a refill. A stored path not among the devices gives -1,
    // which leaves the picker with no current item.
    interfacePicker_->setCurrentIndex(indexIn(devices_, connection_->interface()));
}

void SerialSection::sync()
{
    interfacePicker_->setCurrentIndex(indexIn(devices_, connection_->interface()));

    // A rate that is none reads as 115200; a real rate that is not offered
    // selects nothing. Neither is written back.
    const enumSerialBitRate rate =
        serialBitRateFromRaw(static_cast<long long>(connection_->bitRate())).value_or(enumSerialBitRate::B115200);
    bitRate_->setCurrentIndex(indexIn(offeredBitRates(), rate));

    // These setChecked calls only show the stored flags; the setters are reached only from clicks.
    raiseRTS_->setChecked(connection_->raiseRTS());
    dropRTS_->setChecked(connection_->dropRTS());
    raiseDTR_->setChecked(connection_->raiseDTR());
    dropDTR_->setChecked(connection_->dropDTR());
}

// --- EndpointRow

EndpointRow::EndpointRow(std::shared_ptr<DBModelConnection> connection, const Texts& texts,
                         ConnectionField<std::string> address, ConnectionField<std::uint16_t> port, QWidget* parent)
    : QWidget(parent),
      connection_(std::move(connection)),
      addressField_(address),
      portField_(port)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    const QString portHint = QString::fromLatin1(texts.portHint);
    row->addWidget(plainLabel(QString::fromLatin1(texts.label), this));
    address_ = new QLineEdit(this);
    address_->setObjectName(QString::fromLatin1(texts.objectName));
    address_->setPlaceholderText(QString::fromLatin1(kEndpointExample));
    address_->setMinimumWidth(180);
    describe(address_, QString::fromLatin1(texts.accessibleName), QString::fromLatin1(texts.hint));
    row->addWidget(address_, 1);
    portText_ = plainLabel(QString(), this);
    portText_->setObjectName(QString::fromLatin1(texts.portObjectName));
    describe(portText_, QStringLiteral("TCP Port"), portHint);
    row->addSpacing(10);
    row->addWidget(portText_);
    port_ = makePortStepper(this, texts.lowestPort, portHint);
    row->addWidget(port_);

    // textEdited fires only on user typing, not on setText in sync(), so a sync never writes the
    // address back.
    connect(address_, &QLineEdit::textEdited, this,
            [this](const QString& text) { std::invoke(addressField_.set, *connection_, text.toStdString()); });
    bindStepper(port_, connection_, portField_);
}

void EndpointRow::sync(bool valid)
{
    const QString address = QString::fromStdString(((*connection_).*addressField_.get)());
    // Setting the same text again would reset the cursor while the user types, so only a different
    // stored address replaces it.
    if (address_->text() != address)
        address_->setText(address);
    showValidity(address_, valid);
    const std::uint16_t port = ((*connection_).*portField_.get)();
    // The port appears twice: as the label's text and as the stepper's value.
    portText_->setText(portLine(port));
    port_->setValue(port);
}

// --- ModbusCommandRow

ModbusCommandRow::ModbusCommandRow(std::shared_ptr<DBModelConnection> connection, const Fields& fields, QWidget* parent)
    : QWidget(parent),
      connection_(std::move(connection)),
      fields_(fields)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    const QString verb = QString::fromLatin1(fields.verb);
    const QString purpose = QString::fromLatin1(fields.purpose);
    send_ = new BareCheckBox(this);
    // The hint is built from the verb, for example "Select to Wake the amplifier using Modbus".
    describe(send_, verb, QStringLiteral("Select to %1 the amplifier using Modbus").arg(verb));
    row->addWidget(send_);
    row->addWidget(plainLabel(QString::fromLatin1(fields.text), this));
    row->addStretch(1);
    // The widths fit the ranges: two hex digits cover 255 (FF), and four cover 65535 (FFFF).
    unit_ = codeStepper(this, QStringLiteral("Unit: "), 2, 1, 255,
                        QStringLiteral("Select Modbus TCP Unit ID for %1 the amplifier").arg(purpose));
    function_ = codeStepper(this, QStringLiteral("Function: "), 2, 1, 127,
                            QStringLiteral("Select Modbus TCP Function code for %1 the amplifier").arg(purpose));
    reg_ = codeStepper(this, QStringLiteral("Register: "), 4, 0, 65535,
                       QStringLiteral("Select Modbus TCP Register for %1 the amplifier").arg(purpose));
    command_ = codeStepper(this, QStringLiteral("Command: "), 4, 0, 65535,
                           QStringLiteral("Select Modbus TCP Command for %1 the amplifier").arg(purpose));
    row->addWidget(unit_);
    // The unit comes first with no gap; each of the other three follows 10 points of space.
    for (Stepper* s : {function_, reg_, command_}) {
        row->addSpacing(10);
        row->addWidget(s);
    }

    // Each row writes only the five fields it was given, so the Wake and Sleep rows share code but
    // never touch each other's fields.
    connect(send_, &QCheckBox::clicked, this, [this, set = fields.send.set](bool on) { ((*connection_).*set)(on); });
    bindStepper(unit_, connection_, fields.unit);
    bindStepper(function_, connection_, fields.function);
    bindStepper(reg_, connection_, fields.reg);
    bindStepper(command_, connection_, fields.command);
}

void ModbusCommandRow::sync()
{
    // Reads every control's value through the getters of the same five fields the constructor
    // bound.
    const DBModelConnection& c = *connection_;
    send_->setChecked((c.*fields_.send.get)());
    unit_->setValue((c.*fields_.unit.get)());
    function_->setValue((c.*fields_.function.get)());
    reg_->setValue((c.*fields_.reg.get)());
    command_->setValue((c.*fields_.command.get)());
}

// --- ModbusSection

ModbusSection::ModbusSection(std::shared_ptr<DBModelConnection> connection, QWidget* parent)
    : QGroupBox(parent),
      connection_(std::move(connection))
{
    setObjectName(QStringLiteral("modbusSettings"));
    QVBoxLayout* rows = boxRows(this);

    using C = DBModelConnection;
    // The gateway's port stepper has a floor of 1.
    gateway_ = new EndpointRow(connection_,
                               {"FQDN or IP address: ", "modBusEndpoint", "Gateway address",
                                "Enter fully qualified domain name or IP address of Modbus TCP gateway", "modBusPort",
                                "TCP port number on which Modbus TCP endpoint is listening for connections", 1},
                               {&C::modBusTcpEndpoint, &C::setModBusTcpEndpoint},
                               {&C::modBusTcpPort, &C::setModBusTcpPort}, this);
    rows->addWidget(gateway_);

    wake_ = new ModbusCommandRow(connection_,
                                 {"Wake: ",
                                  "Wake",
                                  "waking",
                                  {&C::modBusForOn, &C::setModBusForOn},
                                  {&C::modBusTcpOnUnitID, &C::setModBusTcpOnUnitID},
                                  {&C::modBusTcpOnFunction, &C::setModBusTcpOnFunction},
                                  {&C::modBusTcpOnRegister, &C::setModBusTcpOnRegister},
                                  {&C::modBusTcpOnCommand, &C::setModBusTcpOnCommand}},
                                 this);
    sleep_ = new ModbusCommandRow(connection_,
                                  {"Sleep: ",
                                   "Sleep",
                                   "sleeping",
                                   {&C::modBusForOff, &C::setModBusForOff},
                                   {&C::modBusTcpOffUnitID, &C::setModBusTcpOffUnitID},
                                   {&C::modBusTcpOffFunction, &C::setModBusTcpOffFunction},
                                   {&C::modBusTcpOffRegister, &C::setModBusTcpOffRegister},
                                   {&C::modBusTcpOffCommand, &C::setModBusTcpOffCommand}},
                                  this);
    rows->addWidget(wake_);
    rows->addWidget(sleep_);

    auto* resetRow = new QHBoxLayout;
    resetRow->addStretch(1);
    reset_ = new QPushButton(QStringLiteral("Reset"), this);
    reset_->setObjectName(QStringLiteral("modBusReset"));
    describe(reset_, QStringLiteral("Reset"), QStringLiteral("Reset Modbus TCP settings to default"));
    resetRow->addWidget(reset_);
    rows->addLayout(resetRow);
    // Writes only the row. The controls show the new values on the next sync().
    connect(reset_, &QPushButton::clicked, this, &ModbusSection::resetDefaults);
}

void ModbusSection::sync(bool gatewayValid)
{
    gateway_->sync(gatewayValid);
    wake_->sync();
    sleep_->sync();
}

void ModbusSection::resetDefaults()
{
    // Overwrites every Modbus field, including both send flags, which are set off. modBusEnabled
    // itself is left alone, so the Modbus box stays shown.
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

// --- NetworkSection

NetworkSection::NetworkSection(std::shared_ptr<DBModelConnection> connection, QWidget* parent)
    : QGroupBox(parent),
      connection_(std::move(connection))
{
    setObjectName(QStringLiteral("networkSettings"));
    QVBoxLayout* rows = boxRows(this);

    using C = DBModelConnection;
    // The adapter's port stepper has a floor of 1025.
    adapter_ = new EndpointRow(connection_,
                               {"Adapter FQDN/IP address: ", "netEndpoint", "Adapter address",
                                "Fully qualified domain name or IP address of endpont", "netPort",
                                "TCP port number on which endpoint is listening for connections", 1025},
                               {&C::netEndpoint, &C::setNetEndpoint}, {&C::netPort, &C::setNetPort}, this);
    rows->addWidget(adapter_);

    auto* modbusRow = new QHBoxLayout;
    QLabel* modbusText = plainLabel(QStringLiteral("Use Modbus TCP to wake/sleep amplifier"), this);
    modbusText->setContentsMargins(0, 10, 0, 0);
    modbusRow->addWidget(modbusText);
    modbusRow->addStretch(1);
    modBusEnabled_ = new Switch(this);
    modBusEnabled_->setObjectName(QStringLiteral("modBusEnabled"));
    describe(modBusEnabled_, QStringLiteral("Use Modbus TCP"), QStringLiteral("Select to enable Modbus configuration"));
    modbusRow->addWidget(modBusEnabled_, 0, Qt::AlignBottom);
    rows->addLayout(modbusRow);
    // The switch writes only modBusEnabled. The Modbus box appears or hides on the next sync,
    // which reads the stored flag.
    connect(modBusEnabled_, &Switch::clicked, this, [this](bool on) { connection_->setModBusEnabled(on); });

    modbus_ = new ModbusSection(connection_, this);
    rows->addWidget(modbus_);
}

void NetworkSection::sync(bool adapterValid, bool gatewayValid)
{
    adapter_->sync(adapterValid);
    modBusEnabled_->setChecked(connection_->modBusEnabled());
    modbus_->setVisible(connection_->modBusEnabled());
    // The Modbus controls are synced even while hidden, so they are current when shown again.
    modbus_->sync(gatewayValid);
}

// --- InterfacingSection

InterfacingSection::InterfacingSection(std::shared_ptr<DBModelConnection> connection,
                                       std::function<bool(const std::string&)> serialDeviceRefused, QWidget* parent)
    : QWidget(parent),
      connection_(std::move(connection))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(sectionTitle(QStringLiteral("Interfacing"), this));

    auto* kinds = new QHBoxLayout;
    serialKind_ = new RadioButtonField(QStringLiteral("Serial"), this);
    serialKind_->setObjectName(QStringLiteral("serialKind"));
    describe(serialKind_, QStringLiteral("Serial"), QStringLiteral("Select serial interface"));
    networkKind_ = new RadioButtonField(QStringLiteral("Network"), this);
    networkKind_->setObjectName(QStringLiteral("networkKind"));
    describe(networkKind_, QStringLiteral("Network"), QStringLiteral("Select network interface"));
    kinds->addWidget(serialKind_);
    kinds->addSpacing(20);
    kinds->addWidget(networkKind_);
    kinds->addStretch(1);
    column->addLayout(kinds);
    // The kinds are stored as 1 for serial and 2 for network, matching how sync() reads them.
    connect(serialKind_, &RadioButtonField::clicked, this, [this] { connection_->setCommsInterface(1); });
    connect(networkKind_, &RadioButtonField::clicked, this, [this] { connection_->setCommsInterface(2); });

    serial_ = new SerialSection(connection_, std::move(serialDeviceRefused), this);
    network_ = new NetworkSection(connection_, this);
    column->addWidget(serial_);
    column->addWidget(network_);
}

void InterfacingSection::sync(bool adapterValid, bool gatewayValid)
{
    const std::int64_t kind = connection_->commsInterface();
    // Each button reads the stored kind its own way, so a value that is
    // neither 1 nor 2 draws both selected.
    serialKind_->setSelected(kind != 2);
    networkKind_->setSelected(kind != 1);
    // For example, kind 0 shows the serial box and hides the network box, while kind 2 shows only
    // the network box.
    serial_->setVisible(kind != 2);
    network_->setVisible(kind == 2);
    // Both boxes are synced whether shown or not.
    serial_->sync();
    network_->sync(adapterValid, gatewayValid);
}
