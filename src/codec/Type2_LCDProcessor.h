#pragma once

// Redraws the front-panel display of a Type 2 amplifier from one decoded
// status. Type 2 amplifiers never send a picture of their display, so the
// screen is rebuilt as the same 360-byte matrix a Type 1 amplifier sends
// (8 rows of 40 glyph codes, then one inverse-mask byte per column) and turned
// into the same eight lines of LCD text.
//
// Lifetime and threads: the link makes one processor per decoded status on
// the main thread, calls renderScreen once and lcdText once, and drops it.
// Nothing carries over between statuses: every screen starts from a fresh
// matrix. The processor performs no input or output; the single diagnostic
// line of the Variant 1 antenna screen goes to the log sink given at
// construction (the link connects it to the file logger), so this library
// does not depend on the logger.

#include "codec/Protocol.h"

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class Type2_Configuration;
class Type2_SPEEStatus;

// A display matrix: glyph rows 1 to 8 (bytes 0..319), then the mask row.
using LCDMatrix = std::vector<std::uint8_t>;

// Receives one log line: level raw text ("DEBUG", ...), class, function,
// message. An empty sink drops the line before it is formatted.
using Type2_LCDLogSink = std::function<void(std::string_view level, std::string_view className,
                                            std::string_view function, std::string_view message)>;

class Type2_LCDProcessor {
public:
    static constexpr int lcdColumns = 40;
    static constexpr int lcdRows = 9; // eight glyph rows and the mask row
    static constexpr std::size_t matrixSize = 360;
    static constexpr std::size_t maskOffset = 320;

    // Glyph codes the screens draw besides text.
    enum Glyph : std::uint8_t {
        Blank = 0x00,
        HLine = 0x8D,
        Junction = 0x8E,
        VLine = 0x8F,
        Degree = 0xAA,
        Micro = 0x80,
        KeyOneLeft = 0x99,
        KeyOneRight = 0x9A,
        KeyTwoLeft = 0x9B,
        KeyTwoRight = 0x9C,
        KeyMarkLeft = 0x9D,
        KeyMarkRight = 0x9E,
    };

    explicit Type2_LCDProcessor(enumInterfaceProtocols interfaceProtocol, Type2_LCDLogSink logSink = {});

    enumInterfaceProtocols interfaceProtocol() const { return interfaceProtocol_; }
    const LCDMatrix& lcdMatrix() const { return lcdMatrix_; }

    // Chooses the screen the status names and draws it. The CAT key counter
    // picks the CAT page (1 CAT, 2 system information, else standby). The
    // alarm-history screen moves the status's alarm cursor, hence non-const.
    // Returns the drawn matrix (also kept in lcdMatrix()), or an empty array
    // when the protocol has no such screen.
    LCDMatrix renderScreen(Type2_SPEEStatus& status, std::int64_t catKeyCount);

    // Eight lines of 40 characters joined by line feeds, none after the last;
    // the empty text for a matrix that is not 360 bytes. The same conversion
    // as a Type 1 display frame.
    static std::string lcdText(std::span<const std::uint8_t> matrix);

    // --- drawing primitives (columns 1..40, rows 1..8) ---

    // Alignment codes of putText.
    static constexpr int alignLeft = 0;
    static constexpr int alignRight = 1;
    static constexpr int alignCentre = 2;

    // Writes text padded to `width` cells. A field that would pass column 40
    // is not written; a text longer than its field is not cut but runs on
    // (never past row 8). Inverse replaces the mask of the written columns.
    static void putText(LCDMatrix& matrix, int column, int row, int width, int alignment, std::string_view text,
                        bool inverse);
    static void putBytes(LCDMatrix& matrix, int column, int row, std::span<const std::uint8_t> codes, bool inverse);
    static void drawBox(LCDMatrix& matrix, int left, int top, int right, int bottom);
    static void drawRule(LCDMatrix& matrix, int column, int row, int length, std::uint8_t glyph);
    // A vertical rule from `top` to `bottom` in one column; crossing a
    // horizontal line leaves a junction.
    static void drawVerticalRule(LCDMatrix& matrix, int column, int top, int bottom);
    // A caption centred on a rule row, one blank on each side; a caption too
    // long to fit (over 38 characters) is not drawn.
    static void drawCaption(LCDMatrix& matrix, int row, std::string_view caption);

    static std::array<std::uint8_t, 21> makeBarGraph(float value, float floor, float fullScale);
    static std::array<std::uint8_t, 17> makeSlider(double value, double minimum, double maximum);

    static void drawBottomTableSWR(LCDMatrix& matrix);
    static void drawBottomTableGain(LCDMatrix& matrix);

    // --- screens: each replaces lcdMatrix, draws and returns it ---
    LCDMatrix doRenderStandby(const Type2_SPEEStatus& status);
    LCDMatrix doRenderOperate(const Type2_SPEEStatus& status);
    LCDMatrix doRenderCat(const Type2_SPEEStatus& status);
    LCDMatrix doRenderSystemInfo(const Type2_SPEEStatus& status);
    LCDMatrix doRenderSystemMessage(std::string_view message);

    LCDMatrix doRenderSetup(const Type2_SPEEStatus& status);
    LCDMatrix doRenderSetCat(const Type2_SPEEStatus& status);
    LCDMatrix doRenderSetIcom(const Type2_SPEEStatus& status);
    LCDMatrix doRenderSetYaesu(const Type2_SPEEStatus& status);
    LCDMatrix doRenderSetTentec(const Type2_SPEEStatus& status);
    LCDMatrix doRenderSetBaudrate(const Type2_SPEEStatus& status);
    LCDMatrix doRenderAntennaRev20(const Type2_SPEEStatus& status);
    LCDMatrix doRenderAntenna(const Type2_SPEEStatus& status);
    LCDMatrix doRenderBacklight(const Type2_SPEEStatus& status);
    LCDMatrix doRenderManualTune(const Type2_SPEEStatus& status);
    LCDMatrix doRenderAlarmHistory(Type2_SPEEStatus& status);
    LCDMatrix doRenderWarning(std::string_view text);

    // The standby screen's fixed picture (logo, frame, table headings).
    static const std::array<std::uint8_t, 360>& templateStandbyRx();

private:
    void freshMatrix();
    void drawSwrValueRow(const Type2_SPEEStatus& status);
    void drawGainValueRow(const Type2_SPEEStatus& status);
    void drawTemperature(const Type2_Configuration& configuration);
    void clearBottomRows();
    // Set-up frame steps shared by the SET screens.
    void beginSetupFrame(std::string_view titlePrefix, const Type2_SPEEStatus& status);
    void endSetupFrame(std::string_view help, std::string_view confirmHint, int confirmWidth);
    LCDMatrix renderAntennaScreen(const Type2_SPEEStatus& status, bool variant1);

    enumInterfaceProtocols interfaceProtocol_;
    Type2_LCDLogSink logSink_;
    LCDMatrix lcdMatrix_;
};
