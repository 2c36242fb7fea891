#pragma once
// Section 0 of the job data file as the probe mode dialog writes and reads
// it: the decode settings and the three user sequence tables.
#include "base/bilingualtext.h"
#include "base/defaulttables.h"
#include "base/records.h"
#include "store/storestatus.h"

#include <QString>

// Writes into the existing file (never created); the message is "写入PC机成功!"
// only when the section was written, else the store's error, the file as it was.
StoreStatus SaveProbeModeBlock(const QString& jobFile, const DecodeSettings& settings, const SequenceTables& tables);

struct ProbeModeLoad {
    enum class Result {
        Loaded,   // settings and tables replaced
        NotHeld,  // a table count of 0: nothing changed, nothing to say
        Failed,   // not openable or refused: nothing changed
    };
    Result result = Result::NotHeld;
    BilingualText message; // empty for NotHeld
};
// Replaces settings and tables only when the section holds the whole set-up.
ProbeModeLoad LoadProbeModeBlock(const QString& jobFile, DecodeSettings& settings, SequenceTables& tables);
