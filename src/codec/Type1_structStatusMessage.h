#pragma once

// The decoded amplifier status as display-ready texts. A plain value: the
// link wraps it in its observable panel state. Type 2 connections fill the
// same record from their own decoded status, so panels read one type.

#include <string>

struct Type1_structStatusMessage {
    std::string ID;
    std::string Model;
    std::string Operate;
    std::string TxRx;
    std::string MemoryBank;
    std::string SignalSource;
    std::string Band;
    std::string Antenna;
    std::string ATUStatus;
    std::string RxAntenna;
    std::string PowerLevel;
    std::string OutputPower;
    std::string SWRATU;
    std::string SWRANT;
    std::string VPA;
    std::string IPA;
    std::string TempUpper;
    std::string TempLower;
    std::string TempCombiner;
    std::string Warning;
    std::string Alarm;
    // True once a status message has been parsed into the record.
    bool MsgPresent = false;

    bool operator==(const Type1_structStatusMessage&) const = default;
};
