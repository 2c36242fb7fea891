#pragma once
// What the replay says of a wave file before it takes any setting from it.
#include "base/bilingualtext.h"

#include <QString>
#include <optional>

// Why the file chosen for the replay is no wave file to replay, or nothing when it is
// one (or holds no bytes: "No data in this file!"): a link whose target is missing, or
// a file whose header (probe set-up, pressure calibration, system settings, waveform
// scale, CR LF at 0x1C00) is none, which would otherwise be read as the job data
// file's sections and said of them.
std::optional<BilingualText> WaveReplayFileProblem(const QString& path);
