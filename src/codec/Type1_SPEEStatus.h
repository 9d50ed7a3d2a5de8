#pragma once

// Turns a received Type 1 status frame into a Type1_structStatusMessage.
// Never fails: unknown codes get fall-back texts, a malformed payload an
// empty record. Main thread only; one object per status frame.

#include <span>
#include <string_view>
#include <utility>

#include "codec/Type1_SPEERx.h"
#include "codec/Type1_structStatusMessage.h"

class Type1_SPEEStatus : public Type1_SPEERx {
public:
    using CodeTable = std::span<const std::pair<std::string_view, std::string_view>>;

    // Warning and alarm code tables (code -> text).
    static CodeTable Warnings();
    static CodeTable Alarms();

    // Copies the frame's header, payload and state; not its display-only
    // fields (unknownBytes, flags).
    void CopyFrom(const Type1_SPEERx& frame);

    // A new record from the copied frame; empty with MsgPresent false unless
    // it is a present status frame.
    Type1_structStatusMessage Parse() const;
};
