#pragma once

// The settings and measurements of one Type 2 status, as display texts and
// numbers, with the two CAT settings, the firmware release and the alarm
// history. Every field starts at the default a freshly created status
// shows; the decoder overwrites what the record carries.

#include "codec/CAlarmHistory.h"
#include "codec/CCat.h"
#include "codec/CReleaseSerial.h"

#include <cstdint>
#include <string>
#include <vector>

class Type2_Configuration {
public:
    std::string startInStandby = "Standby"; // "Operate" or "Standby"
    std::string temperatureScale = "C";     // "C" or "F"
    std::string keyboardBeep = "On";
    std::string contestMode = "Off";
    std::string RFPowerMode = "HALF"; // "FULL" or "HALF"
    std::string band = "160 m";
    std::string input = "1";
    std::string antennaPort = "1"; // "1" to "4" or "NA"
    std::string swr;
    std::string gain;
    std::string temperature; // e.g. "35C"
    float fTemperature = 0;
    std::string FwdPower; // "500.0 W pep"
    float fFwdPower = 0;
    std::string RevPower;
    float fRevPower = 0;
    std::string Voltage; // "48.2 V"
    float fVoltage = 0;
    std::string Amps; // "21.5 A"
    float fAmps = 0;
    double backlightLevel = 0;
    double manualTuneInductance = 0;
    double manualTuneCapacitance = 0; // picofarads
    int Frequency = 0;                // kilohertz as reported
    int SubBand = 0;
    std::vector<uint8_t> antennaConfiguration; // one byte per band row
    CCat cat1;
    CCat cat2;
    CReleaseSerial version;
    CAlarmHistory alarms;
};
