/*
 * Implements the setters of the two observable holders and the bridge from a decoded Type 2
 * status. Each setter compares the incoming value with the stored one and returns on equality;
 * otherwise it stores the value and then emits the matching no-argument signal. UIProperties
 * starts with a fresh status record and a fresh flags object, so neither handle is null.
 * fillStatusFromType2 writes a Type 2 status into the held record through those setters, so only
 * texts that differ from the previous status raise signals. oneDecimal turns the Type 2
 * floating-point readings into the record's text fields.
 */
#include "link/UIProperties.h"

#include "codec/Type2_SPEEStatus.h"

#include <charconv>
#include <utility>

namespace {

// One decimal place, independent of the process locale.
std::string oneDecimal(double value)
{
    // Fixed notation with precision 1 rounds to one place: 13.27 gives "13.3" and 5.0 gives "5.0".
    // The 64-byte buffer bounds the text.
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1);
    // to_chars writes no terminator, so the string runs from the buffer start up to the end
    // pointer it returns.
    return std::string(buffer, result.ptr);
}

} // namespace

// The record is taken by value and moved into record_, so a caller handing over a temporary pays
// no extra string copies.
ObservableStatusMessage::ObservableStatusMessage(Type1_structStatusMessage record, QObject* parent)
    : QObject(parent),
      record_(std::move(record))
{
}

// Every setter below has this shape. An equal value returns before any write, so re-applying an
// unchanged status emits nothing. The store comes before the emit, so a slot that calls ID() from
// inside IDChanged already reads the new text.
void ObservableStatusMessage::setID(const std::string& value)
{
    if (record_.ID == value)
        return;
    record_.ID = value;
    emit IDChanged();
}

void ObservableStatusMessage::setModel(const std::string& value)
{
    if (record_.Model == value)
        return;
    record_.Model = value;
    emit ModelChanged();
}

void ObservableStatusMessage::setOperate(const std::string& value)
{
    if (record_.Operate == value)
        return;
    record_.Operate = value;
    emit OperateChanged();
}

void ObservableStatusMessage::setTxRx(const std::string& value)
{
    if (record_.TxRx == value)
        return;
    record_.TxRx = value;
    emit TxRxChanged();
}

void ObservableStatusMessage::setMemoryBank(const std::string& value)
{
    if (record_.MemoryBank == value)
        return;
    record_.MemoryBank = value;
    emit MemoryBankChanged();
}

void ObservableStatusMessage::setSignalSource(const std::string& value)
{
    if (record_.SignalSource == value)
        return;
    record_.SignalSource = value;
    emit SignalSourceChanged();
}

void ObservableStatusMessage::setBand(const std::string& value)
{
    if (record_.Band == value)
        return;
    record_.Band = value;
    emit BandChanged();
}

void ObservableStatusMessage::setAntenna(const std::string& value)
{
    if (record_.Antenna == value)
        return;
    record_.Antenna = value;
    emit AntennaChanged();
}

void ObservableStatusMessage::setATUStatus(const std::string& value)
{
    if (record_.ATUStatus == value)
        return;
    record_.ATUStatus = value;
    emit ATUStatusChanged();
}

void ObservableStatusMessage::setRxAntenna(const std::string& value)
{
    if (record_.RxAntenna == value)
        return;
    record_.RxAntenna = value;
    emit RxAntennaChanged();
}

void ObservableStatusMessage::setPowerLevel(const std::string& value)
{
    if (record_.PowerLevel == value)
        return;
    record_.PowerLevel = value;
    emit PowerLevelChanged();
}

void ObservableStatusMessage::setOutputPower(const std::string& value)
{
    if (record_.OutputPower == value)
        return;
    record_.OutputPower = value;
    emit OutputPowerChanged();
}

void ObservableStatusMessage::setSWRATU(const std::string& value)
{
    if (record_.SWRATU == value)
        return;
    record_.SWRATU = value;
    emit SWRATUChanged();
}

// SWRANT is written from the same text as SWRATU by fillStatusFromType2, so for Type 2 both
// signals fire together or not at all.
void ObservableStatusMessage::setSWRANT(const std::string& value)
{
    if (record_.SWRANT == value)
        return;
    record_.SWRANT = value;
    emit SWRANTChanged();
}

void ObservableStatusMessage::setVPA(const std::string& value)
{
    if (record_.VPA == value)
        return;
    record_.VPA = value;
    emit VPAChanged();
}

void ObservableStatusMessage::setIPA(const std::string& value)
{
    if (record_.IPA == value)
        return;
    record_.IPA = value;
    emit IPAChanged();
}

void ObservableStatusMessage::setTempUpper(const std::string& value)
{
    if (record_.TempUpper == value)
        return;
    record_.TempUpper = value;
    emit TempUpperChanged();
}

void ObservableStatusMessage::setTempLower(const std::string& value)
{
    if (record_.TempLower == value)
        return;
    record_.TempLower = value;
    emit TempLowerChanged();
}

void ObservableStatusMessage::setTempCombiner(const std::string& value)
{
    if (record_.TempCombiner == value)
        return;
    record_.TempCombiner = value;
    emit TempCombinerChanged();
}

void ObservableStatusMessage::setWarning(const std::string& value)
{
    if (record_.Warning == value)
        return;
    record_.Warning = value;
    emit WarningChanged();
}

void ObservableStatusMessage::setAlarm(const std::string& value)
{
    if (record_.Alarm == value)
        return;
    record_.Alarm = value;
    emit AlarmChanged();
}

// The bool field follows the same rule: once it is true, further setMsgPresent(true) calls emit
// nothing.
void ObservableStatusMessage::setMsgPresent(bool value)
{
    if (record_.MsgPresent == value)
        return;
    record_.MsgPresent = value;
    emit MsgPresentChanged();
}

// Both handles are created here, so StatusMessageObj() and flags() stay non-null until a caller
// passes null to a setter.
UIProperties::UIProperties(QObject* parent)
    : QObject(parent),
      statusMessageObj_(std::make_shared<ObservableStatusMessage>()),
      flags_(std::make_shared<HWStatusFlags>())
{
}

// Compares pointers, not records. Replacing the record with a different object holding identical
// fields still emits, while passing the held pointer again emits nothing. Slots connected to the
// old record's field signals stay connected to the old object.
void UIProperties::setStatusMessageObj(std::shared_ptr<ObservableStatusMessage> record)
{
    if (statusMessageObj_ == record)
        return;
    statusMessageObj_ = std::move(record);
    emit StatusMessageObjChanged();
}

// QByteArray compares contents, so a new array holding the same bytes is ignored. The assignment
// shares the data under Qt's implicit sharing.
void UIProperties::setUnknownBytes(const QByteArray& bytes)
{
    if (unknownBytes_ == bytes)
        return;
    unknownBytes_ = bytes;
    emit unknownBytesChanged();
}

// Identity check, as for the status record: a flags object changed in place through its handle
// raises no flagsChanged here.
void UIProperties::setFlags(std::shared_ptr<HWStatusFlags> flags)
{
    if (flags_ == flags)
        return;
    flags_ = std::move(flags);
    emit flagsChanged();
}

// Relies on Colour's equality operator. Each colour setter emits only its own signal.
void UIProperties::setCommsInterfaceColour(Colour value)
{
    if (mCommsInterfaceColour_ == value)
        return;
    mCommsInterfaceColour_ = value;
    emit CommsInterfaceColourChanged();
}

void UIProperties::setOperateColour(Colour value)
{
    if (mOperateColour_ == value)
        return;
    mOperateColour_ = value;
    emit OperateColourChanged();
}

void UIProperties::setTuneColour(Colour value)
{
    if (mTuneColour_ == value)
        return;
    mTuneColour_ = value;
    emit TuneColourChanged();
}

void UIProperties::setTxRxColour(Colour value)
{
    if (mTxRxColour_ == value)
        return;
    mTxRxColour_ = value;
    emit TxRxColourChanged();
}

void UIProperties::setAlarmColour(Colour value)
{
    if (mAlarmColour_ == value)
        return;
    mAlarmColour_ = value;
    emit AlarmColourChanged();
}

void UIProperties::setSetColour(Colour value)
{
    if (mSetColour_ == value)
        return;
    mSetColour_ = value;
    emit SetColourChanged();
}

// QString compares text, so the same LCD text set twice emits once.
void UIProperties::setLCDContent(const QString& text)
{
    if (lcdContent_ == text)
        return;
    lcdContent_ = text;
    emit LCDContentChanged();
}

void UIProperties::setBacklightEnabled(bool value)
{
    if (bBacklightEnabled_ == value)
        return;
    bBacklightEnabled_ = value;
    emit bBacklightEnabledChanged();
}

void UIProperties::setOperateEnabled(bool value)
{
    if (bOperateEnabled_ == value)
        return;
    bOperateEnabled_ = value;
    emit bOperateEnabledChanged();
}

void UIProperties::setRFPowerEnabled(bool value)
{
    if (bRFPowerEnabled_ == value)
        return;
    bRFPowerEnabled_ = value;
    emit bRFPowerEnabledChanged();
}

void UIProperties::setTuneEnabled(bool value)
{
    if (bTuneEnabled_ == value)
        return;
    bTuneEnabled_ = value;
    emit bTuneEnabledChanged();
}

void UIProperties::setInputEnabled(bool value)
{
    if (bInputEnabled_ == value)
        return;
    bInputEnabled_ = value;
    emit bInputEnabledChanged();
}

void UIProperties::setAntennaEnabled(bool value)
{
    if (bAntennaEnabled_ == value)
        return;
    bAntennaEnabled_ = value;
    emit bAntennaEnabledChanged();
}

void UIProperties::setBandPlusEnabled(bool value)
{
    if (bBandPlusEnabled_ == value)
        return;
    bBandPlusEnabled_ = value;
    emit bBandPlusEnabledChanged();
}

void UIProperties::setBandMinusEnabled(bool value)
{
    if (bBandMinusEnabled_ == value)
        return;
    bBandMinusEnabled_ = value;
    emit bBandMinusEnabledChanged();
}

void UIProperties::setLMinusEnabled(bool value)
{
    if (bLMinusEnabled_ == value)
        return;
    bLMinusEnabled_ = value;
    emit bLMinusEnabledChanged();
}

void UIProperties::setLPlusEnabled(bool value)
{
    if (bLPlusEnabled_ == value)
        return;
    bLPlusEnabled_ = value;
    emit bLPlusEnabledChanged();
}

void UIProperties::setCMinusEnabled(bool value)
{
    if (bCMinusEnabled_ == value)
        return;
    bCMinusEnabled_ = value;
    emit bCMinusEnabledChanged();
}

void UIProperties::setCPlusEnabled(bool value)
{
    if (bCPlusEnabled_ == value)
        return;
    bCPlusEnabled_ = value;
    emit bCPlusEnabledChanged();
}

void UIProperties::setMinusEnabled(bool value)
{
    if (bMinusEnabled_ == value)
        return;
    bMinusEnabled_ = value;
    emit bMinusEnabledChanged();
}

void UIProperties::setPlusEnabled(bool value)
{
    if (bPlusEnabled_ == value)
        return;
    bPlusEnabled_ = value;
    emit bPlusEnabledChanged();
}

void UIProperties::setCatEnabled(bool value)
{
    if (bCatEnabled_ == value)
        return;
    bCatEnabled_ = value;
    emit bCatEnabledChanged();
}

void UIProperties::setDisplayEnabled(bool value)
{
    if (bDisplayEnabled_ == value)
        return;
    bDisplayEnabled_ = value;
    emit bDisplayEnabledChanged();
}

void UIProperties::setSetEnabled(bool value)
{
    if (bSetEnabled_ == value)
        return;
    bSetEnabled_ = value;
    emit bSetEnabledChanged();
}

// Counters are stored as given. Nothing requires them to grow, so a reset to 0 emits like any
// other change.
void UIProperties::setTxMessageCount(std::uint64_t value)
{
    if (txMessageCount_ == value)
        return;
    txMessageCount_ = value;
    emit TxMessageCountChanged();
}

void UIProperties::setRxMessageCount(std::uint64_t value)
{
    if (rxMessageCount_ == value)
        return;
    rxMessageCount_ = value;
    emit RxMessageCountChanged();
}

// Text comparison: a repeated response time string emits nothing.
void UIProperties::setTimeOfLastResponse(const QString& text)
{
    if (timeOfLastResponse_ == text)
        return;
    timeOfLastResponse_ = text;
    emit TimeOfLastResponseChanged();
}

// Requires a non-null held record. The setters run in the order below, and with direct connections
// each one emits before the next runs. A slot on OperateChanged may therefore still read the
// previous status's Band or Alarm. For a consistent view, read the record after this call returns.
void UIProperties::fillStatusFromType2(const Type2_SPEEStatus& status)
{
    // Written in place, so a repeated identical status notifies nobody.
    ObservableStatusMessage& record = *statusMessageObj_;
    const Type2_State& state = status.smp.state;
    const Type2_Configuration& configuration = status.smp.configuration;
    // The placeholder "--.--" becomes "Not available"; any other reading passes through unchanged,
    // and the same text feeds both SWR fields.
    const std::string swr = configuration.swr == "--.--" ? std::string("Not available") : configuration.swr;

    // ID, Model and the fields this status does not carry are constants. They emit only on the
    // first fill into a record that held other text.
    record.setID("1K");
    record.setModel("SPE Expert 1K-FA");
    // Any operate mode other than Operate shows as "Standby", and any transmit mode other than
    // Transmit shows as "Receive".
    record.setOperate(state.OperateMode == enumOperateMode::Operate ? "Operate" : "Standby");
    record.setTxRx(state.TransmitMode == enumTransmitMode::Transmit ? "Transmit" : "Receive");
    record.setMemoryBank("Not available");
    record.setSignalSource(configuration.input);
    record.setBand(configuration.band);
    record.setAntenna(configuration.antennaPort);
    record.setATUStatus("Not available");
    record.setRxAntenna("Not available");
    record.setPowerLevel(configuration.RFPowerMode);
    // Readings are compared as one-decimal text. Forward power of 512.46 and then 512.44 both give
    // "512.5", so the second status emits no OutputPowerChanged.
    record.setOutputPower(oneDecimal(configuration.fFwdPower));
    record.setSWRATU(swr);
    record.setSWRANT(swr);
    record.setVPA(oneDecimal(configuration.fVoltage));
    record.setIPA(oneDecimal(configuration.fAmps));
    // One temperature reading fills all three temperature fields, so a change emits three signals
    // in a row.
    record.setTempUpper(configuration.temperature);
    record.setTempLower(configuration.temperature);
    record.setTempCombiner(configuration.temperature);
    record.setWarning("Not used");
    // Every alarm state other than NoAlarm collapses to "Yes".
    record.setAlarm(state.alarm == Type2_enumAlarmState::NoAlarm ? "No alarm" : "Yes");
    // Set last, and emits only when it turns true.
    record.setMsgPresent(true);
}
