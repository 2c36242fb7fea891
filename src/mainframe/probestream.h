#pragma once
// The probe data stream as the main frame runs it: the transmit step that
// writes a waiting display or depth-unit frame in the gap after a probe block,
// the pump-time text of sampling, and the zero correction at sampling start.
//
//   probe block (13 or 14) -> the link answers it for the display, state 41,
//   WM_START_TRANSMIT -> timer 5 (300 ms) or the display's acknowledgement ->
//   step: 41 back to 13/14; a pending frame (1, 2, 3, 4, 6, 8) written, state
//   41 again, or 43 a depth-unit read -> the next step -> 13/14 -> next block
#include <QString>
#include <optional>
#include <utility>

class CKoraApp;

// One transmit step: 41 returns to the running stream's state, then at most
// one pending frame goes out (its state becomes 41 first).
void TransmitStep(CKoraApp& app);

// "开泵：01:02:05" / "Open pump：01:02:05", "关泵：..." / "Off pump：...".
QString PumpTimeText(bool pumpOn, int seconds, int language);

// The calibration voltages shifted by the pressure offset's voltage, to a
// thousandth of a volt: {high, low}; nothing when the entered pressures are
// equal (the voltages then stay as they are).
std::optional<std::pair<float, float>> ZeroCorrectedVoltages(float offsetMpa, int voltageHigh, int voltageLow,
                                                             int pressureHigh, int pressureLow);
