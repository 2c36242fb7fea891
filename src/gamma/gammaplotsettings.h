#pragma once
// What the gamma plot and print settings dialogs store on OK and on cancel.
// Each entry is tested on its own; one that fails is dropped without a word and
// its member keeps its value, as does every member of an empty entry.
#include <QString>
#include <optional>

class CKoraApp;

// An entry's leading number (blanks, a sign, digits, for floats a fraction and
// an exponent); nullopt when the text does not start with one or it does not
// fit (an int out of range, a float that is not finite).
std::optional<int> EntryInt(const QString& text);
std::optional<float> EntryFloat(const QString& text);

// CGammaDrawSeting's OK with the texts of its edits 1228 (minimum) and 1229
// (maximum): each bound is taken when min >= 0, max > 0 and min < max.
void ApplyGammaPlotRange(CKoraApp& app, const QString& minText, const QString& maxText);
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
// With a gamma print set, the next print previews it (gamma print mode).
void ApplyGammaPrintEntries(CKoraApp& app, const GammaPrintEntries& entries);
// "复位并退出" and every other cancel: the defaults, the team and well numbers
// emptied; the probe number and the print mode stay.
void ResetGammaPrintSettings(CKoraApp& app);
