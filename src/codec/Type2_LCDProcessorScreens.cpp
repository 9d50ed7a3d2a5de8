// The everyday and information screens of the Type 2 display, the screen
// dispatch and the text conversion.

#include "codec/LCDMaps.h"
#include "codec/Type2_CatProtocols.h"
#include "codec/Type2_LCDProcessor.h"
#include "codec/Type2_LCDProcessorFormat.h"
#include "codec/Type2_SPEEStatus.h"

#include <algorithm>

namespace {

const CCat& currentCat(const Type2_Configuration& configuration)
{
    // Only an input text of exactly "1" selects cat1. Any other text, empty included, selects
    // cat2.
    return configuration.input == "1" ? configuration.cat1 : configuration.cat2;
}

} // namespace

std::string Type2_LCDProcessor::lcdText(std::span<const std::uint8_t> matrix)
{
    return lcdMatrixToText(matrix);
}

void Type2_LCDProcessor::drawSwrValueRow(const Type2_SPEEStatus& status)
{
    // Row-8 fields sit under the headings of drawBottomTableSWR, with the same columns and widths,
    // so changing one layout means changing the other. Power mode and SWR are right-aligned; the
    // other fields are centred.
    const Type2_Configuration& c = status.smp.configuration;
    const CatProtocols protocols;
    putText(lcdMatrix_, 1, 8, 4, alignCentre, c.input, false);
    putText(lcdMatrix_, 6, 8, 6, alignCentre, c.band, false);
    putText(lcdMatrix_, 13, 8, 3, alignCentre, c.antennaPort, false);
    putText(lcdMatrix_, 17, 8, 5, alignCentre, protocols.shortName(currentCat(c).makeID), false);
    putText(lcdMatrix_, 23, 8, 5, alignRight, c.RFPowerMode, false);
    putText(lcdMatrix_, 29, 8, 5, alignRight, c.swr, false);
    drawTemperature(c);
}

void Type2_LCDProcessor::drawGainValueRow(const Type2_SPEEStatus& status)
{
    // Mirrors drawSwrValueRow, matching drawBottomTableGain column for column.
    const Type2_Configuration& c = status.smp.configuration;
    const CatProtocols protocols;
    putText(lcdMatrix_, 1, 8, 3, alignCentre, c.input, false);
    putText(lcdMatrix_, 5, 8, 6, alignCentre, c.band, false);
    putText(lcdMatrix_, 12, 8, 3, alignCentre, c.antennaPort, false);
    putText(lcdMatrix_, 16, 8, 5, alignCentre, protocols.shortName(currentCat(c).makeID), false);
    putText(lcdMatrix_, 22, 8, 5, alignRight, c.RFPowerMode, false);
    putText(lcdMatrix_, 28, 8, 7, alignRight, c.gain, false);
    drawTemperature(c);
}

void Type2_LCDProcessor::drawTemperature(const Type2_Configuration& configuration)
{
    // Example: 41.7 with scale "C" gives "41", then byte 0xCA, then 'C'. After subtracting 0x20
    // the codes are 0x14 0x11 0xAA 0x23, and 0xAA is the Degree glyph.
    std::string text = type2lcd::integer(type2lcd::wholePart(configuration.fTemperature));
    text.push_back(static_cast<char>(0xCA)); // shows as the degree sign
    text.push_back(configuration.temperatureScale.empty() ? ' ' : configuration.temperatureScale.front());
    std::vector<std::uint8_t> codes;
    codes.reserve(text.size());
    for (char ch : text)
        codes.push_back(static_cast<std::uint8_t>(static_cast<unsigned char>(ch) - 0x20));
    // Placed so the last code lands in column 40; four codes start at column 37. putBytes drops a
    // run too long for the row.
    putBytes(lcdMatrix_, 41 - static_cast<int>(codes.size()), 8, codes, false);
}

LCDMatrix Type2_LCDProcessor::doRenderStandby(const Type2_SPEEStatus& status)
{
    const Type2_Configuration& c = status.smp.configuration;
    // In transmit, a boxed exciter-power bar is drawn on a fresh matrix. Otherwise the template is
    // copied whole, mask row included, and only the Standby caption is added.
    if (status.smp.state.TransmitMode == enumTransmitMode::Transmit) {
        freshMatrix();
        drawBox(lcdMatrix_, 1, 1, 40, 5);
        // Written over the box's bottom edge on row 5. The 12-cell field leaves one blank on each
        // side of the caption.
        putText(lcdMatrix_, 15, 5, 12, alignCentre, "TX Exciter", false);
        putText(lcdMatrix_, 7, 2, 1, alignLeft, "0", false);
        putText(lcdMatrix_, 10, 2, 3, alignRight, "50", false);
        putText(lcdMatrix_, 16, 2, 3, alignRight, "100", false);
        putText(lcdMatrix_, 21, 2, 3, alignRight, "150", false);
        putText(lcdMatrix_, 26, 2, 3, alignRight, "200", false);
        putBytes(lcdMatrix_, 7, 3, makeBarGraph(c.fFwdPower, 0, 200), false);
        putText(lcdMatrix_, 28, 3, 11, alignRight, c.FwdPower, false);
    } else {
        const auto& picture = templateStandbyRx();
        lcdMatrix_.assign(picture.begin(), picture.end());
        putText(lcdMatrix_, 17, 5, 9, alignCentre, "Standby", false);
    }
    // Both branches redraw rows 6 to 8 from scratch, so the template's own table is replaced by
    // the current headings and values.
    clearBottomRows();
    drawBottomTableSWR(lcdMatrix_);
    drawSwrValueRow(status);
    return lcdMatrix_;
}

LCDMatrix Type2_LCDProcessor::doRenderOperate(const Type2_SPEEStatus& status)
{
    const Type2_Configuration& c = status.smp.configuration;
    freshMatrix();
    // Operate1 shows forward power and PA current. Any other category reaching here shows reverse
    // power and PA voltage.
    if (status.smp.view.displayCategory == Type2_LCDDisplayCategory::Operate1) {
        const bool half = c.RFPowerMode == "HALF";
        // A mode of exactly "HALF" halves the scale. 150 W then gives 150 / (600/21) ≈ 5.25, so
        // five of the 21 cells fill.
        const float fullScale = half ? 600.0f : 1200.0f;
        putText(lcdMatrix_, 8, 1, 1, alignLeft, "0", false);
        putText(lcdMatrix_, 12, 1, 3, alignLeft, half ? "150" : "300", false);
        putText(lcdMatrix_, 17, 1, 3, alignLeft, half ? "300" : "600", false);
        putText(lcdMatrix_, 22, 1, 3, alignLeft, half ? "450" : "900", false);
        putText(lcdMatrix_, 26, 1, 4, alignLeft, half ? "600" : "1200", false);
        putText(lcdMatrix_, 1, 2, 6, alignLeft, "PA OUT", false);
        // Bars run from column 8 to column 28, and the reading beside them is right-aligned in
        // columns 29 to 40.
        putBytes(lcdMatrix_, 8, 2, makeBarGraph(c.fFwdPower, 0, fullScale), false);
        putText(lcdMatrix_, 29, 2, 12, alignRight, c.FwdPower, false);
        putText(lcdMatrix_, 8, 3, 1, alignLeft, "0", false);
        putText(lcdMatrix_, 11, 3, 4, alignCentre, "12.5", false);
        putText(lcdMatrix_, 16, 3, 4, alignCentre, "25", false);
        putText(lcdMatrix_, 21, 3, 4, alignCentre, "37.5", false);
        putText(lcdMatrix_, 26, 3, 4, alignCentre, "50", false);
        putText(lcdMatrix_, 1, 4, 4, alignLeft, "I PA", false);
        putBytes(lcdMatrix_, 8, 4, makeBarGraph(c.fAmps, 0, 50), false);
        putText(lcdMatrix_, 29, 4, 12, alignRight, c.Amps, false);
    } else {
        putText(lcdMatrix_, 8, 1, 1, alignLeft, "0", false);
        putText(lcdMatrix_, 12, 1, 2, alignLeft, "50", false);
        putText(lcdMatrix_, 17, 1, 3, alignLeft, "100", false);
        putText(lcdMatrix_, 22, 1, 3, alignLeft, "150", false);
        putText(lcdMatrix_, 27, 1, 3, alignLeft, "200", false);
        putText(lcdMatrix_, 1, 2, 6, alignLeft, "PW REV", false);
        putBytes(lcdMatrix_, 8, 2, makeBarGraph(c.fRevPower, 0, 200), false);
        putText(lcdMatrix_, 29, 2, 12, alignRight, c.RevPower, false);
        putText(lcdMatrix_, 8, 3, 1, alignLeft, "0", false);
        putText(lcdMatrix_, 12, 3, 2, alignCentre, "15", false);
        putText(lcdMatrix_, 17, 3, 2, alignCentre, "30", false);
        putText(lcdMatrix_, 22, 3, 2, alignCentre, "45", false);
        putText(lcdMatrix_, 27, 3, 2, alignCentre, "60", false);
        putText(lcdMatrix_, 1, 4, 4, alignLeft, "V PA", false);
        putBytes(lcdMatrix_, 8, 4, makeBarGraph(c.fVoltage, 0, 60), false);
        putText(lcdMatrix_, 29, 4, 12, alignRight, c.Voltage, false);
    }
    clearBottomRows();
    drawBottomTableGain(lcdMatrix_);
    drawGainValueRow(status);
    return lcdMatrix_;
}

LCDMatrix Type2_LCDProcessor::doRenderCat(const Type2_SPEEStatus& status)
{
    const Type2_Configuration& c = status.smp.configuration;
    const CatProtocols protocols;
    freshMatrix();
    drawRule(lcdMatrix_, 1, 1, 40, HLine);
    // Splits rows 2 to 5 at column 20. Starting below row 1 means the rule never crosses the top
    // line, so no junction forms there.
    drawVerticalRule(lcdMatrix_, 20, 2, 5);
    putText(lcdMatrix_, 8, 1, 6, alignCentre, "IN 1", false);
    putText(lcdMatrix_, 28, 1, 6, alignCentre, "IN 2", false);

    // Fills one half. The make goes on row 2. The model goes on row 3 only for make IDs 1, 3 and
    // 4. The data rate goes on row 4 only for make IDs 1, 2, 3 and 5. Rows not written stay blank.
    auto side = [&](const CCat& cat, int labelColumn, int valueColumn) {
        putText(lcdMatrix_, labelColumn, 2, 5, alignLeft, "CAT :", false);
        putText(lcdMatrix_, valueColumn, 2, 12, alignLeft, protocols.longName(cat.makeID), false);
        if (cat.makeID == 1 || cat.makeID == 3 || cat.makeID == 4) {
            putText(lcdMatrix_, labelColumn, 3, 5, alignLeft, "MOD :", false);
            putText(lcdMatrix_, valueColumn, 3, 12, alignLeft, protocols.modelName(cat.modelID), false);
        }
        if (cat.makeID == 1 || cat.makeID == 2 || cat.makeID == 3 || cat.makeID == 5) {
            putText(lcdMatrix_, labelColumn, 4, 5, alignLeft, "BAUD:", false);
            putText(lcdMatrix_, valueColumn, 4, 12, alignLeft, type2lcd::integer(cat.dataRate), false);
        }
    };
    side(c.cat1, 2, 8);
    side(c.cat2, 22, 28);

    clearBottomRows();
    drawBottomTableSWR(lcdMatrix_);
    drawSwrValueRow(status);
    return lcdMatrix_;
}

LCDMatrix Type2_LCDProcessor::doRenderSystemInfo(const Type2_SPEEStatus& status)
{
    freshMatrix();
    drawRule(lcdMatrix_, 1, 1, 40, HLine);
    putText(lcdMatrix_, 14, 1, 13, alignCentre, "SYSTEM INFO", false);
    putText(lcdMatrix_, 1, 3, 40, alignCentre, "EXPERT 1K-FA", false);
    putText(lcdMatrix_, 1, 4, 40, alignCentre, "Rel." + status.smp.configuration.version.releaseText(), false);
    // Forty blank cells, which also clear anything the release line ran on to.
    putText(lcdMatrix_, 1, 5, 40, alignCentre, "", false);
    clearBottomRows();
    drawBottomTableSWR(lcdMatrix_);
    drawSwrValueRow(status);
    return lcdMatrix_;
}

LCDMatrix Type2_LCDProcessor::doRenderSystemMessage(std::string_view message)
{
    // No bottom table here. A message over 40 characters runs on to row 4.
    freshMatrix();
    drawRule(lcdMatrix_, 1, 1, 40, HLine);
    putText(lcdMatrix_, 14, 1, 16, alignCentre, "SYSTEM MESSAGE", false);
    putText(lcdMatrix_, 1, 3, 40, alignCentre, message, false);
    return lcdMatrix_;
}

LCDMatrix Type2_LCDProcessor::renderScreen(Type2_SPEEStatus& status, std::int64_t catKeyCount)
{
    using C = Type2_LCDDisplayCategory;
    // Each drawing branch replaces lcdMatrix_. A branch returning {} leaves the previous matrix in
    // place, which is all zeros for a new processor.
    switch (status.smp.view.displayCategory) {
    case C::Standby: return doRenderStandby(status);
    case C::Operate1:
    case C::Operate2: return doRenderOperate(status);
    case C::CAT:
        // Any count other than 1 or 2 falls back to standby, including 0, 3 and negative values.
        if (catKeyCount == 1)
            return doRenderCat(status);
        if (catKeyCount == 2)
            return doRenderSystemInfo(status);
        return doRenderStandby(status);
    case C::Set: return doRenderSetup(status);
    case C::SetAntenna:
        // Only the two Rev 2.0 protocols draw an antenna set-up screen. ExpertDefault falls
        // through to the empty result.
        switch (interfaceProtocol_) {
        case enumInterfaceProtocols::Expert1kfaRev20: return doRenderAntennaRev20(status);
        case enumInterfaceProtocols::Expert1kfaRev20v1: return doRenderAntenna(status);
        case enumInterfaceProtocols::ExpertDefault: break;
        }
        return {};
    case C::SetCAT: return doRenderSetCat(status);
    case C::SetYaesu: return doRenderSetYaesu(status);
    case C::SetIcom: return doRenderSetIcom(status);
    case C::SetTentec: return doRenderSetTentec(status);
    case C::SetBaudrate: return doRenderSetBaudrate(status);
    case C::SetBacklight: return doRenderBacklight(status);
    case C::SetManualTune: return doRenderManualTune(status);
    case C::AlarmHistory: return doRenderAlarmHistory(status);
    case C::DataStored: return doRenderSystemMessage("DATA STORED!");
    case C::Shutdown: return doRenderSystemMessage("SHUTDOWN");
    case C::Warn1: return doRenderWarning("POWER MANAGEMENT: V PA < 20 V");
    case C::Warn2: return doRenderWarning("POWER MANAGEMENT: V PA < 26 V");
    case C::Warn3:
    case C::Warn4: return doRenderWarning("POWER MANAGEMENT: V PA > 50 V");
    case C::Warn5: return doRenderWarning("POWER MANAGEMENT: I PA > 40 A");
    case C::Warn6: return doRenderWarning("POWER MANAGEMENT: I PA > 50 A");
    case C::Warn7: return doRenderWarning("OVER TEMPERATURE: TEMP > 90 C");
    case C::Warn8: return doRenderWarning("P.A. MANAGEMENT: OVER DRIVING");
    case C::Warn9: return doRenderWarning("P.A. MANAGEMENT: PW REV > 300 W");
    case C::Warn10: return doRenderWarning("P.A. MANAGEMENT: PA PROTECTION");
    }
    // Reached only by a category value outside the listed cases. Like the unsupported screens, it
    // returns an empty matrix.
    return {};
}
