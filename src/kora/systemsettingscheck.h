#pragma once
// The ranges the engineer's system settings must keep, checked in the
// dialog's order; the first value outside its range names the problem.
#include "base/bilingualtext.h"
#include "base/records.h"

#include <QString>
#include <optional>

// The dialog's five edits: threshold 1083, stable time 1086, IMO 1087, DAO
// 1088, declination 1089.
struct SystemSettingsTexts {
    QString PumpThreshold;
    QString PumpStableTime;
    QString ProbeOffset;
    QString ToolOffset;
    QString Declination;
};

// Reads the five texts into `s`, in the dialog's order; the first text that is
// no number (empty included) is refused by its field's name, and `s` is left as
// it was. Nothing when every text is a number.
std::optional<BilingualText> ReadSystemSettingsTexts(const SystemSettingsTexts& texts, SystemSettings& s);

// The message for the first field outside its range (ends included; a value
// that is no number, NaN, is outside every range), or nothing when all pass.
std::optional<BilingualText> SystemSettingsRangeProblem(const SystemSettings& s);
