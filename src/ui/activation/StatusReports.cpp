/*
 * Builds the spoken sentences for one connection's status press. statusReport finds the connection
 * in the stored rows and picks a family from its amplifier's interface protocol. Both family entry
 * points then run the single compose routine, which differs only where it tests Family. compose
 * always speaks the name and the link state. Only for a Connected live link does it add the LED
 * sentences and the value sentences that the row's announcement flags select, with the texts read
 * from the live connection's status record.
 */
#include "ui/activation/StatusReports.h"

#include "control/DMRoot.h"
#include "link/Connection.h"
#include "support/IPUtils.h"

#include <charconv>
#include <cstdint>

namespace statusreport {

namespace {

// Compared with Default, Rev2 leaves out Warning, Memory bank and the after-tuner SWR, speaks one
// temperature instead of three, and speaks output power as received.
enum class Family { Default, Rev2 };

// Linear search that skips null entries; the first matching row wins.
std::shared_ptr<DBModelConnection> findRow(const ConnectionRows& rows, const qvstore::Uuid& connectionID)
{
    for (const auto& row : rows) {
        if (row && row->ConnectionID() == connectionID)
            return row;
    }
    return nullptr;
}

SpokenReport compose(Family family, const ConnectionRows& rows, const DMRoot& dataModel,
                     const qvstore::Uuid& connectionID)
{
    SpokenReport report;
    const auto row = findRow(rows, connectionID);
    if (!row)
        return report;
    const auto announce = row->Announce();
    if (!announce)
        return report;

    // The stored rate and volume are in tenths, so a stored 5 becomes 0.5. Every sentence of the
    // report uses these two values.
    const float rate = announce->rate() / 10.0f;
    const float volume = announce->volume() / 10.0f;
    // This is set only once a row and its announcement settings exist, so an empty report keeps
    // the default value.
    report.interrupts = true;
    const auto say = [&](std::string text) { report.sentences.push_back({std::move(text), rate, volume}); };

    say("Connection: " + row->name());
    const enumStateModelStates state = dataModel.stateOf(connectionID);
    say(std::string(rawValue(state)));

    // The registry's list only grows and every writer runs on this thread,
    // so the second look-up reads it without the lock.
    Connection* live = nullptr;
    for (const auto& c : dataModel.connections()) {
        if (c && c->ConnectionID == connectionID) {
            live = c.get();
            break;
        }
    }
    // With no live connection, or a state other than Connected, the report ends after the name and
    // state sentences.
    if (!live || state != enumStateModelStates::Connected)
        return report;

    const auto flags = live->UIP.flags();
    const auto statusObject = live->UIP.StatusMessageObj();
    // Without a status object a default record is used, so the selected sentences are still
    // spoken, with its default field texts.
    const Type1_structStatusMessage status = statusObject ? statusObject->record() : Type1_structStatusMessage{};

    if (announce->LEDs()) {
        // Missing flags count as Standby and as not active.
        const bool operate = flags && flags->operate() == enumOperateMode::Operate;
        const bool tune = flags && flags->tune() == enumTuneMode::Tune;
        const bool set = flags && flags->set() == enumSetMode::Set;
        say(operate ? "Operate mode" : "Standby mode");
        say(tune ? "Tune mode is: Active" : "Tune mode is: Not active");
        say("Transmit/Receive mode is: " + status.TxRx);
        if (family == Family::Default)
            say("Warning: " + status.Warning);
        say("Alarm: " + status.Alarm);
        say(set ? "Set mode is: Active" : "Set mode is: Not active");
    }

    if (announce->inputSource())
        say("Input port " + status.SignalSource);
    if (announce->band())
        say("Band " + status.Band);
    if (announce->antenna())
        say("Antenna port " + status.Antenna);
    if (family == Family::Default && announce->memoryBank())
        say("Memory bank " + status.MemoryBank);
    if (announce->powerLevel())
        say("Power level " + status.PowerLevel);
    if (announce->outputPower()) {
        // The default family normalises the text: "0500" is spoken as "500", and "abc" as "0".
        const std::string watts = family == Family::Default ? wholeNumberText(status.OutputPower) : status.OutputPower;
        say("RF Power " + watts + " Watts");
    }
    if (family == Family::Default) {
        if (announce->SWRATU())
            say("Standing Wave Ratio before Antenna Tuning Unit is " + status.SWRATU + " to 1");
        if (announce->SWRAntenna())
            say("Standing Wave Ratio after Antenna Tuning Unit is " + status.SWRANT + " to 1");
    } else if (announce->SWRATU()) {
        say("Standing Wave Ratio is " + status.SWRATU);
    }
    if (announce->VPA())
        say("Power amplifier Voltage is " + status.VPA + " Volts");
    if (announce->IPA())
        say("Power amplifier current is " + status.IPA + " Amps");
    if (announce->temperature()) {
        if (family == Family::Default) {
            say("Upper stage temperature is " + status.TempUpper);
            say("Lower stage temperature is " + status.TempLower);
            say("Combiner temperature stage is " + status.TempCombiner);
        } else {
            say("Temperature is " + status.TempUpper + " degrees");
        }
    }
    return report;
}

} // namespace

std::string wholeNumberText(std::string_view text)
{
    // from_chars takes a minus but not a plus; a plus followed by another
    // sign must still fail.
    std::string_view digits = text;
    if (!digits.empty() && digits.front() == '+') {
        digits.remove_prefix(1);
        if (!digits.empty() && digits.front() == '-')
            return "0";
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The empty check covers "" and a lone "+", both of which give "0", as does trailing text such
    // as "12W".
    if (digits.empty() || error != std::errc{} || end != digits.data() + digits.size())
        return "0";
    // to_string drops leading zeros and a minus on zero: "007" gives "7" and "-0" gives "0".
    return std::to_string(value);
}

SpokenReport defaultFamilyReport(const ConnectionRows& rows, const DMRoot& dataModel, const qvstore::Uuid& connectionID)
{
    return compose(Family::Default, rows, dataModel, connectionID);
}

SpokenReport rev2FamilyReport(const ConnectionRows& rows, const DMRoot& dataModel, const qvstore::Uuid& connectionID)
{
    return compose(Family::Rev2, rows, dataModel, connectionID);
}

SpokenReport statusReport(const ConnectionRows& rows, const DMRoot& dataModel, const qvstore::Uuid& connectionID)
{
    const auto row = findRow(rows, connectionID);
    if (!row) {
        SpokenReport fixed;
        fixed.sentences.push_back({kMissingConnection, kMissingConnectionRate, kMissingConnectionVolume});
        // The fixed sentence waits behind whatever is speaking instead of cutting it off.
        fixed.interrupts = false;
        return fixed;
    }
    const auto amplifier = row->Amplifier();
    // With no amplifier row, a default protocol name is tested, which selects the default family.
    const std::string protocol = amplifier ? amplifier->interfaceProtocol() : std::string("SPE Expert Default");
    return IsRev20Protocol(protocol) ? rev2FamilyReport(rows, dataModel, connectionID)
                                     : defaultFamilyReport(rows, dataModel, connectionID);
}

} // namespace statusreport
