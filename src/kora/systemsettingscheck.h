#pragma once
// The ranges the engineer's system settings must keep, checked in the
// dialog's order; the first value outside its range names the problem.
#include "base/bilingualtext.h"
#include "base/records.h"

#include <QString>
#include <optional>

// The text of an edit as a number; NaN for a text that is no number (empty
// included), which every range refuses.
double SettingNumber(const QString& text);

// The message for the first field outside its range (ends included; a value
// that is no number, NaN, is outside every range), or nothing when all pass.
std::optional<BilingualText> SystemSettingsRangeProblem(const SystemSettings& s);
