/*
 * Declares the two QObject holders the panels observe. ObservableStatusMessage wraps one status
 * record and gives each field a getter, a change-checking setter and a no-argument change signal.
 * UIProperties holds a shared handle to such a record, beside the flags handle, the colours, the
 * enable switches, the LCD text and the message counters. Getters hand out const references into
 * the holders, so a reader calls them again after each signal. fillStatusFromType2 is the one
 * method that writes many fields at once, and it does so through the record's own setters.
 */
#pragma once

// The observable panel state of one connection, and the observable status
// record it holds.
//
// Responsibilities: the link side (reply processing, panel-state derivation,
// the request path, Start) writes these objects; windows only read them.
// Every setter stores and emits only when the value changes: identity for
// the status record and the flags object, contents for byte arrays, value
// for everything else.
//
// Threads and lifetime: main thread only. A connection owns one
// UIProperties for its whole life. The status record and the flags object
// are shared handles, so a window that still holds a replaced record keeps
// a valid object.

#include "codec/Type1_structStatusMessage.h"
#include "link/HardwareStatusFlags.h"
#include "support/Colour.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>
#include <string>

// Only the name is needed here, because fillStatusFromType2 takes the status by reference.
class Type2_SPEEStatus;

// The decoded status record made observable field by field. A Type 1 link
// replaces the whole record for each status (observers of UIProperties hear
// StatusMessageObjChanged); a Type 2 link writes into the held record, whose
// per-field signals fire only for texts that changed.
class ObservableStatusMessage : public QObject {
    Q_OBJECT

public:
    // The default argument value-initialises an empty record.
    explicit ObservableStatusMessage(Type1_structStatusMessage record = {}, QObject* parent = nullptr);

    // Returns a reference into record_, so later setters change what it shows. Copy the struct to
    // keep a snapshot of one status.
    const Type1_structStatusMessage& record() const { return record_; }
    const std::string& ID() const { return record_.ID; }
    const std::string& Model() const { return record_.Model; }
    const std::string& Operate() const { return record_.Operate; }
    const std::string& TxRx() const { return record_.TxRx; }
    const std::string& MemoryBank() const { return record_.MemoryBank; }
    const std::string& SignalSource() const { return record_.SignalSource; }
    const std::string& Band() const { return record_.Band; }
    const std::string& Antenna() const { return record_.Antenna; }
    const std::string& ATUStatus() const { return record_.ATUStatus; }
    const std::string& RxAntenna() const { return record_.RxAntenna; }
    const std::string& PowerLevel() const { return record_.PowerLevel; }
    const std::string& OutputPower() const { return record_.OutputPower; }
    const std::string& SWRATU() const { return record_.SWRATU; }
    const std::string& SWRANT() const { return record_.SWRANT; }
    const std::string& VPA() const { return record_.VPA; }
    const std::string& IPA() const { return record_.IPA; }
    const std::string& TempUpper() const { return record_.TempUpper; }
    const std::string& TempLower() const { return record_.TempLower; }
    const std::string& TempCombiner() const { return record_.TempCombiner; }
    const std::string& Warning() const { return record_.Warning; }
    const std::string& Alarm() const { return record_.Alarm; }
    bool MsgPresent() const { return record_.MsgPresent; }

    // Each setter does nothing for an equal value; otherwise it stores the value and then emits
    // the signal named after the same field.
    void setID(const std::string& value);
    void setModel(const std::string& value);
    void setOperate(const std::string& value);
    void setTxRx(const std::string& value);
    void setMemoryBank(const std::string& value);
    void setSignalSource(const std::string& value);
    void setBand(const std::string& value);
    void setAntenna(const std::string& value);
    void setATUStatus(const std::string& value);
    void setRxAntenna(const std::string& value);
    void setPowerLevel(const std::string& value);
    void setOutputPower(const std::string& value);
    void setSWRATU(const std::string& value);
    void setSWRANT(const std::string& value);
    void setVPA(const std::string& value);
    void setIPA(const std::string& value);
    void setTempUpper(const std::string& value);
    void setTempLower(const std::string& value);
    void setTempCombiner(const std::string& value);
    void setWarning(const std::string& value);
    void setAlarm(const std::string& value);
    void setMsgPresent(bool value);

signals:
    // Signals carry no value. A slot reads the matching getter, which already holds the new value
    // when the signal fires.
    void IDChanged();
    void ModelChanged();
    void OperateChanged();
    void TxRxChanged();
    void MemoryBankChanged();
    void SignalSourceChanged();
    void BandChanged();
    void AntennaChanged();
    void ATUStatusChanged();
    void RxAntennaChanged();
    void PowerLevelChanged();
    void OutputPowerChanged();
    void SWRATUChanged();
    void SWRANTChanged();
    void VPAChanged();
    void IPAChanged();
    void TempUpperChanged();
    void TempLowerChanged();
    void TempCombinerChanged();
    void WarningChanged();
    void AlarmChanged();
    void MsgPresentChanged();

private:
    // The single storage every getter and setter reads or writes; no field has its own cached
    // copy.
    Type1_structStatusMessage record_;
};

// Stores one connection's panel state. Each field pairs a getter with a signal named after it plus
// "Changed". For the b-prefixed switches the setter drops the prefix: setOperateEnabled pairs with
// bOperateEnabled and bOperateEnabledChanged.
class UIProperties : public QObject {
    Q_OBJECT

public:
    explicit UIProperties(QObject* parent = nullptr);

    // Returns a reference to the member handle, not a copy. Code that keeps this reference sees
    // the replacement after setStatusMessageObj, while code that copies the shared_ptr keeps the
    // old record alive.
    const std::shared_ptr<ObservableStatusMessage>& StatusMessageObj() const { return statusMessageObj_; }
    const QByteArray& unknownBytes() const { return unknownBytes_; }
    // Same reference rule as StatusMessageObj: copy the shared_ptr to keep a replaced flags
    // object.
    const std::shared_ptr<HWStatusFlags>& flags() const { return flags_; }
    Colour CommsInterfaceColour() const { return mCommsInterfaceColour_; }
    Colour OperateColour() const { return mOperateColour_; }
    Colour TuneColour() const { return mTuneColour_; }
    Colour TxRxColour() const { return mTxRxColour_; }
    Colour AlarmColour() const { return mAlarmColour_; }
    Colour SetColour() const { return mSetColour_; }
    const QString& LCDContent() const { return lcdContent_; }
    bool bBacklightEnabled() const { return bBacklightEnabled_; }
    bool bOperateEnabled() const { return bOperateEnabled_; }
    bool bRFPowerEnabled() const { return bRFPowerEnabled_; }
    bool bTuneEnabled() const { return bTuneEnabled_; }
    bool bInputEnabled() const { return bInputEnabled_; }
    bool bAntennaEnabled() const { return bAntennaEnabled_; }
    bool bBandPlusEnabled() const { return bBandPlusEnabled_; }
    bool bBandMinusEnabled() const { return bBandMinusEnabled_; }
    bool bLMinusEnabled() const { return bLMinusEnabled_; }
    bool bLPlusEnabled() const { return bLPlusEnabled_; }
    bool bCMinusEnabled() const { return bCMinusEnabled_; }
    bool bCPlusEnabled() const { return bCPlusEnabled_; }
    bool bMinusEnabled() const { return bMinusEnabled_; }
    bool bPlusEnabled() const { return bPlusEnabled_; }
    bool bCatEnabled() const { return bCatEnabled_; }
    bool bDisplayEnabled() const { return bDisplayEnabled_; }
    bool bSetEnabled() const { return bSetEnabled_; }
    std::uint64_t TxMessageCount() const { return txMessageCount_; }
    std::uint64_t RxMessageCount() const { return rxMessageCount_; }
    const QString& TimeOfLastResponse() const { return timeOfLastResponse_; }

    // Accepts any handle, null included. fillStatusFromType2 dereferences the held record, so it
    // must not run while null is held.
    void setStatusMessageObj(std::shared_ptr<ObservableStatusMessage> record);
    void setUnknownBytes(const QByteArray& bytes);
    void setFlags(std::shared_ptr<HWStatusFlags> flags);
    void setCommsInterfaceColour(Colour value);
    void setOperateColour(Colour value);
    void setTuneColour(Colour value);
    void setTxRxColour(Colour value);
    void setAlarmColour(Colour value);
    void setSetColour(Colour value);
    void setLCDContent(const QString& text);
    void setBacklightEnabled(bool value);
    void setOperateEnabled(bool value);
    void setRFPowerEnabled(bool value);
    void setTuneEnabled(bool value);
    void setInputEnabled(bool value);
    void setAntennaEnabled(bool value);
    void setBandPlusEnabled(bool value);
    void setBandMinusEnabled(bool value);
    void setLMinusEnabled(bool value);
    void setLPlusEnabled(bool value);
    void setCMinusEnabled(bool value);
    void setCPlusEnabled(bool value);
    void setMinusEnabled(bool value);
    void setPlusEnabled(bool value);
    void setCatEnabled(bool value);
    void setDisplayEnabled(bool value);
    void setSetEnabled(bool value);
    void setTxMessageCount(std::uint64_t value);
    void setRxMessageCount(std::uint64_t value);
    void setTimeOfLastResponse(const QString& text);

    // Copies a decoded Type 2 status into the held record, field by field,
    // so that panels read one record type for both protocol families.
    void fillStatusFromType2(const Type2_SPEEStatus& status);

signals:
    // Each is emitted only when its stored value differs. fillStatusFromType2 raises none of
    // these, only the record's own field signals.
    void StatusMessageObjChanged();
    void unknownBytesChanged();
    void flagsChanged();
    void CommsInterfaceColourChanged();
    void OperateColourChanged();
    void TuneColourChanged();
    void TxRxColourChanged();
    void AlarmColourChanged();
    void SetColourChanged();
    void LCDContentChanged();
    void bBacklightEnabledChanged();
    void bOperateEnabledChanged();
    void bRFPowerEnabledChanged();
    void bTuneEnabledChanged();
    void bInputEnabledChanged();
    void bAntennaEnabledChanged();
    void bBandPlusEnabledChanged();
    void bBandMinusEnabledChanged();
    void bLMinusEnabledChanged();
    void bLPlusEnabledChanged();
    void bCMinusEnabledChanged();
    void bCPlusEnabledChanged();
    void bMinusEnabledChanged();
    void bPlusEnabledChanged();
    void bCatEnabledChanged();
    void bDisplayEnabledChanged();
    void bSetEnabledChanged();
    void TxMessageCountChanged();
    void RxMessageCountChanged();
    void TimeOfLastResponseChanged();

private:
    // Non-null from construction; fillStatusFromType2 writes through it in place.
    std::shared_ptr<ObservableStatusMessage> statusMessageObj_;
    QByteArray unknownBytes_;
    std::shared_ptr<HWStatusFlags> flags_;
    // The colours start as default-constructed Colour values, so a first setter call with that
    // value emits nothing.
    Colour mCommsInterfaceColour_;
    Colour mOperateColour_;
    Colour mTuneColour_;
    Colour mTxRxColour_;
    Colour mAlarmColour_;
    Colour mSetColour_;
    QString lcdContent_;
    // Every switch starts false, so a first call setting false emits nothing. A panel must read
    // the getters when it connects rather than wait for a first signal.
    bool bBacklightEnabled_ = false;
    bool bOperateEnabled_ = false;
    bool bRFPowerEnabled_ = false;
    bool bTuneEnabled_ = false;
    bool bInputEnabled_ = false;
    bool bAntennaEnabled_ = false;
    bool bBandPlusEnabled_ = false;
    bool bBandMinusEnabled_ = false;
    bool bLMinusEnabled_ = false;
    bool bLPlusEnabled_ = false;
    bool bCMinusEnabled_ = false;
    bool bCPlusEnabled_ = false;
    bool bMinusEnabled_ = false;
    bool bPlusEnabled_ = false;
    bool bCatEnabled_ = false;
    bool bDisplayEnabled_ = false;
    bool bSetEnabled_ = false;
    // Counters start at zero; the setters store any value given.
    std::uint64_t txMessageCount_ = 0;
    std::uint64_t rxMessageCount_ = 0;
    // Empty until the first setTimeOfLastResponse with non-empty text.
    QString timeOfLastResponse_;
};
