#pragma once
// The drawworks calibration: the parameter method's computation of the layer
// circumferences from the drum parameters, made current and stored, and the
// tape method's counts per metre between two samples.
//
// The parameter method refuses a total of 0 turns a layer or 0 lines: the
// depth engine divides by both. Each number is bounded by what a drum can mean,
// so that no layer circumference it stores is beyond any drum, or not finite.
#include "base/bilingualtext.h"
#include "base/datetime.h"

#include <QString>
#include <array>
#include <optional>

class CKoraApp;
struct JCCSBDF;

namespace WinchCalibration {

// The parameter method's edits: d (1128), N1 (1129), N (1130), L1 (1131), K (1132),
// team (1133) and well (1134).
struct Parameters {
    float RopeDiameter = 0.0f;  // d, mm
    float OuterTurns = 0.0f;    // N1
    float TurnsPerLayer = 0.0f; // N
    float Circumference = 0.0f; // L1, mm
    float Lines = 0.0f;         // K
    QString TeamNo;
    QString WellNo;
    friend bool operator==(const Parameters&, const Parameters&) = default;
};

// What the dialog shows of a calibration: N1 as N less the first layer's turns.
Parameters Shown(const JCCSBDF& calib);
// The edits d, N1, N, L1 and K as typed, with team and well: nothing, with
// `refusal` naming the first field that is no number or beyond its bound.
std::optional<Parameters> Typed(const std::array<QString, 5>& numbers, const QString& team, const QString& well,
                                BilingualText* refusal);
// Why the parameters cannot be used (a number beyond its bound, no turns, no lines), or nothing.
std::optional<BilingualText> Refusal(const Parameters& p);
// FirstLayerTurns = N - N1, LayerCircumference[0] = L1 and [i] = sqrt(3) i pi d + L1
// (in double, stored as float), team, well and the date.
void Compute(JCCSBDF& calib, const Parameters& p, const KoraDateTime& now);

// "应用" (toHistory false) and "保存" (true, the history first): the parameters made
// m_winchCalib and written to the job file. False, with nothing changed, when refused.
bool Apply(CKoraApp& app, const Parameters& p, const KoraDateTime& now, bool toHistory);

// The tape method's counts per metre of the last row q against the row p before it:
// (count q - count p) / (height q - height p), "%.3f"; "-.--" when the heights are
// equal. Nothing, with `refusal` naming the cell, when a height or p's count is no number.
inline const QString kNoRate = QStringLiteral("-.--");
std::optional<QString> CountsPerMetre(const QString& countQ, const QString& countP, const QString& heightQ,
                                      const QString& heightP, int rowQ, BilingualText* refusal);

} // namespace WinchCalibration
