// Reply processing: what a received Type 1 or Type 2 frame does to the
// connection's time stamps, hardware flags, link state and panel state.
// Everything here runs on the main thread, one frame at a time.

#include "link/Connection.h"

#include "codec/Type1_LCD.h"
#include "codec/Type1_MessageTypeTranslator.h"
#include "codec/Type1_RxMessageExtraction.h"
#include "codec/Type1_SPEEStatus.h"
#include "codec/Type2_LCDProcessor.h"
#include "codec/Type2_SPEEStatus.h"
#include "link/PanelDerivation.h"
#include "link/PollScheduler.h"
#include "support/FileLogger.h"

#include <QMetaObject>

void Connection::SetUIControls(uint8_t flagsByte, uint8_t extra)
{
    log(enumLogLevel::debug, "SetUIControls()", [&] { return "Flags=" + binaryDigits(flagsByte); });
    applyPanelDerivation(UIP, flagsByte, extra);
}

void Connection::finishReply()
{
    UIP.setRxMessageCount(UIP.RxMessageCount() + 1);
    const TimePoint now = clock->Now();
    timeOfLastResponse.Set(now);
    UIP.setTimeOfLastResponse(QString::fromStdString(logDateText(timeOfLastResponse.Get().value_or(now))));
}

void Connection::markConnected()
{
    // A frame that was already on its way when the link closed is counted
    // but must never make a closed link look connected.
    if (state.State() != enumStateModelStates::InterfaceClosed)
        state.setState(enumStateModelStates::Connected);
}

bool Connection::linkClosed() const
{
    return state.State() == enumStateModelStates::InterfaceClosed;
}

void Connection::RxMsgProcessorType1(const RxEnvelopePtr& envelope)
{
    const Type1_SPEERx& frame = envelope->Type1;
    const auto T = [&envelope] { return logDateText(envelope->dateTime); };

    if (!Type1_MessageTypeTranslator::shared().RequestTypeForResponseID(frame.Operation)) {
        log(enumLogLevel::debug, "RxMsgProcessorType1()",
            [&] { return "Received unknown response message with timestamp: " + T() + ".  Connection: " + idText(); });
        return;
    }

    // A frame still queued when the link closed is logged and counted, and
    // its contents are dropped: a closed link keeps the flags, panel and
    // state it was closed with.
    const bool closed = linkClosed();
    switch (frame.Operation) {
    case Type1_enumResponseID::Status: {
        log(enumLogLevel::debug, "RxMsgProcessorType1()",
            [&] { return "Received Status Message with timestamp: " + T() + ". Connection: " + idText(); });
        if (closed)
            break;
        timeOfGetStatusResponse.Set(envelope->dateTime);
        Type1_SPEEStatus status;
        status.CopyFrom(frame);
        auto record = std::make_shared<ObservableStatusMessage>(status.Parse());
        flags->SetAlarm(record->Alarm() == "No alarms" ? enumAlarmMode::NoAlarm : enumAlarmMode::Alarm);
        QMetaObject::invokeMethod(
            &UIP, [uip = &UIP, record] { uip->setStatusMessageObj(record); }, Qt::QueuedConnection);
        log(enumLogLevel::debug, "RxMsgProcessorType1()", [&] { return hexDump(toBytes(frame.Message)); });
        break;
    }
    case Type1_enumResponseID::LCD: {
        log(enumLogLevel::debug, "RxMsgProcessorType1()",
            [&] { return "Received LCD Message with timestamp: " + T() + ". Connection: " + idText(); });
        if (closed)
            break;
        if (frame.Message.size() != Type1_RxMessageExtraction::kDisplayMatrixLength) {
            // A short echo of the display request carries no picture and no
            // flags; taken as one, it would blank the LCD and light Transmit
            // and Operate through the default flags byte.
            log(enumLogLevel::debug, "RxMsgProcessorType1()", [&] {
                return "LCD Message without display data (" + std::to_string(frame.Message.size())
                    + " bytes), not decoded. Connection: " + idText();
            });
            break;
        }
        timeOfGetLCDResponse.Set(envelope->dateTime);
        QMetaObject::invokeMethod(
            &UIP,
            [uip = &UIP, envelope] {
                uip->setLCDContent(QString::fromStdString(Type1_LCD::Decode(envelope->Type1.Message)));
            },
            Qt::QueuedConnection);
        UIP.setUnknownBytes(toBytes(frame.unknownBytes));
        T1flags.Update(frame.flags);
        flags->UpdateFromType1(T1flags);
        UIP.setFlags(flags);
        SetUIControls(flags->flags(), 0);
        log(enumLogLevel::debug, "RxMsgProcessorType1()", [&] { return hexDump(toBytes(frame.Message)); });
        log(enumLogLevel::debug, "RxMsgProcessorType1()",
            [&] { return "Hardware flags: " + binaryDigits(frame.flags) + ". Connection: " + idText(); });
        break;
    }
    case Type1_enumResponseID::Off:
        log(enumLogLevel::debug, "RxMsgProcessorType1()",
            [&] { return "Received Off Message with timestamp: " + T() + ". Connection: " + idText(); });
        if (closed) {
            // A late Off after the link already closed: nothing left to close.
        } else if (keepInterfaceOpen_) {
            if (interfaceType_ == enumInterfaceType::Serial)
                PowerCtrl(false, false);
        } else {
            closeLink(CloseCause::OffReply);
            log(enumLogLevel::debug, "RxMsgProcessorType1()", [&] {
                return "Connection closed by Off Response. State: " + std::string(caseName(state.State()))
                    + ", Connection: " + idText();
            });
        }
        break;
    default:
        log(enumLogLevel::debug, "RxMsgProcessorType1()", [&] {
            return "Received message: " + std::string(caseName(frame.Operation)) + " with timestamp: " + T()
                + ". Connection: " + idText();
        });
        break;
    }

    finishReply();
    if (frame.Operation != Type1_enumResponseID::Off)
        markConnected();
}

void Connection::RxMsgProcessorType2(const RxEnvelopePtr& envelope)
{
    const Type2_SPEERx& frame = envelope->Type2;
    const auto T = [&envelope] { return logDateText(envelope->dateTime); };

    if (frame.Operation == Type2_enumResponseID::Status) {
        log(enumLogLevel::debug, "RxMsgProcessorType2()",
            [&] { return "Received Status message with timestamp: " + T() + ". Connection: " + idText(); });
        if (linkClosed()) {
            // Queued before the link closed: logged and counted, not applied.
        } else if (frame.Message.size() != Type2_SPEEStatus::recordLength) {
            // Not a status record (a one-byte status reply, say): decoding
            // it would give every default and clear a real alarm.
            log(enumLogLevel::debug, "RxMsgProcessorType2()", [&] {
                return "Status message with a payload of " + std::to_string(frame.Message.size())
                    + " bytes, not decoded. Connection: " + idText();
            });
        } else {
            auto status = std::make_shared<Type2_SPEEStatus>(frame, interfaceProtocol_);
            FileLogger* logger = &fileLogger;
            Type2_LCDProcessor renderer(interfaceProtocol_,
                                        [logger](std::string_view level, std::string_view className,
                                                 std::string_view function, std::string_view message) {
                                            logger->Log(logLevelFromRaw(level).value_or(enumLogLevel::debug), className,
                                                        function, message);
                                        });
            status->Decode();
            flags->UpdateFromType2(status->smp.state);
            UIP.setFlags(flags);
            const uint8_t extra =
                status->smp.view.displayCategory == Type2_LCDDisplayCategory::AlarmHistory ? 0x80 : 0x00;
            SetUIControls(flags->flags(), extra);
            QMetaObject::invokeMethod(
                &UIP, [uip = &UIP, status] { uip->fillStatusFromType2(*status); }, Qt::QueuedConnection);
            const LCDMatrix matrix = renderer.renderScreen(*status, CatKeyCounter.value);
            const QString text = QString::fromStdString(Type2_LCDProcessor::lcdText(matrix));
            QMetaObject::invokeMethod(
                &UIP, [uip = &UIP, text] { uip->setLCDContent(text); }, Qt::QueuedConnection);
        }
    } else {
        log(enumLogLevel::debug, "RxMsgProcessorType2()", [&] {
            return "Received message: " + std::string(caseName(frame.Operation)) + " with timestamp: " + T()
                + ". Connection: " + idText();
        });
    }

    // A Type 2 amplifier has no Off reply: the first acknowledgement after
    // Stop queued the Off command is taken as its answer, and like the Type 1
    // Off reply it closes the link without passing through Connected. The Off
    // of a sleep (keepInterfaceOpen) leaves the link open.
    const bool acknowledgement = frame.Operation == Type2_enumResponseID::ACK
        || frame.Operation == Type2_enumResponseID::NAK || frame.Operation == Type2_enumResponseID::UNK;
    if (acknowledgement && offAwaited_ && !keepInterfaceOpen_ && !linkClosed()) {
        closeLink(CloseCause::OffReply);
        log(enumLogLevel::debug, "RxMsgProcessorType2()", [&] {
            return "Connection closed by Off Response. State: " + std::string(caseName(state.State()))
                + ", Connection: " + idText();
        });
        finishReply();
        return;
    }

    finishReply();
    markConnected();
}
