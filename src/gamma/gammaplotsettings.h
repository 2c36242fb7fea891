#pragma once
// What the gamma plot and print settings dialogs store on OK and on cancel.
// Every number entry is checked before any member is taken: text that is no
// number (or no whole number where the member is an int) is refused naming the
// field, and nothing is stored. A scale or a range that fails its own test
// (not above 0, a reversed pair) is dropped without a word and its member keeps
// its value, as does every member of an empty entry.
#include "base/bilingualtext.h"

#include <QString>

class CKoraApp;

// The most grid columns the print settings take: one a millimetre of the
// 120 mm gamma track. The track draws a column line per column, one-pixel
// dotted lines in whole device pixels; finer than a millimetre (under 3 pixels
// on a 72 to 96 dpi preview) they no longer show as a grid, and a count in the
// millions costs the preview seconds and gigabytes.
constexpr int kMaxGammaPrintGridCols = 120;

// CGammaDrawSeting's OK with the texts of its edits 1228 (minimum) and 1229
// (maximum): each bound is taken when min >= 0, max > 0 and min < max (an empty
// partner counts as 0). Empty when checked, else the refusal, nothing taken.
BilingualText ApplyGammaPlotRange(CKoraApp& app, const QString& minText, const QString& maxText);
// Its cancel: the range 0..300.
void ResetGammaPlotRange(CKoraApp& app);

// The edits of GammaPrintSet.
struct GammaPrintEntries {
    QString scale;    // 1220, N of 1:N
    QString gridCols; // 1221
    QString xMin;     // 1222
    QString xMax;     // 1223
    QString team;     // 1225
    QString well;     // 1228
    QString probe;    // 1229
};
// The texts the dialog opens with.
GammaPrintEntries GammaPrintEntriesOf(const CKoraApp& app);
// Its OK. A non-empty scale entry always recomputes the inverse from the scale kept.
// The column count must lie in 1 to kMaxGammaPrintGridCols; a probe number that
// is not the one shown must be one the probe takes (TypedGammaProbeNumber).
// With a gamma print set, the next print previews it (gamma print mode).
// Empty when stored, else the first refusal, and nothing is stored.
BilingualText ApplyGammaPrintEntries(CKoraApp& app, const GammaPrintEntries& entries);
// "复位并退出" and every other cancel: the defaults, the team and well numbers
// emptied; the probe number and the print mode stay.
void ResetGammaPrintSettings(CKoraApp& app);
