#pragma once

// The spoken status report of one connection, composed as sentences.
//
// A report is read at the moment of the press from the stored connection
// rows (the announcements window's list) and the registry's live
// connection, and handed whole to the speech queue: its name, its link
// state and, only while the amplifier is connected, the LED and value
// sentences its announcement settings ask for. Two families speak
// differently: the default family (also any amplifier model not of the
// 1K-FA Rev 2.0 family, and a connection without one) and the 1K-FA
// Rev 2.0 family.
//
// These functions are pure apart from their reads; they take the registry
// lock only through DMRoot::stateOf, so the caller must not hold it.
// Main thread only (the live connection's panel state lives there).

#include "store/DBSchemaV1.h"
#include "ui/speech/SpeechQueue.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class DMRoot;

namespace statusreport {

using ConnectionRows = std::vector<std::shared_ptr<DBModelConnection>>;

// Spoken when a button names a connection that is no longer stored.
inline constexpr const char* kMissingConnection = "Connection selected does not exist.  Has it been deleted?";
// Its rate and volume, whatever any connection's settings say.
inline constexpr float kMissingConnectionRate = 0.5f;
inline constexpr float kMissingConnectionVolume = 0.5f;

// The report the announcements window speaks for a press: the fixed
// sentence (queued behind what is speaking) when no row has the
// identifier, else the report of the row's amplifier family.
SpokenReport statusReport(const ConnectionRows& rows, const DMRoot& dataModel, const qvstore::Uuid& connectionID);

// The two families' reports; empty when no row has the identifier or the
// row has no announcement settings. The first sentence interrupts.
SpokenReport defaultFamilyReport(const ConnectionRows& rows, const DMRoot& dataModel,
                                 const qvstore::Uuid& connectionID);
SpokenReport rev2FamilyReport(const ConnectionRows& rows, const DMRoot& dataModel, const qvstore::Uuid& connectionID);

// The default family's output power as spoken: the whole text read as a
// signed 64-bit decimal (an optional sign, then digits only), written
// without leading zeros or "+"; anything else is "0".
std::string wholeNumberText(std::string_view text);

} // namespace statusreport
