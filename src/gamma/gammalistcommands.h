#pragma once
// The gamma list's editing commands on the job's gamma records
// (CKoraApp::m_vecGammaData) and table Gamma. Records are named by their
// index; each command changes memory and table together in one transaction:
// a statement that fails rolls the table back, restores the records in memory
// and is shown once.
#include "base/records.h"

#include <QString>
#include <cstddef>
#include <optional>
#include <vector>

class CKoraApp;

bool LessByTime(const GammaData& a, const GammaData& b);
bool LessByDepth(const GammaData& a, const GammaData& b);

// The drilling-state text stored with a record: "钻进"/"Drilling" for state 1,
// "非钻进"/"UnDrilling" otherwise, by the interface language.
QString GammaStoredStateText(int state, int language);

// Marks the records valid (1) or invalid (0).
bool MarkGammaRecords(CKoraApp& app, const std::vector<std::size_t>& records, int validate);
// API = count x K / divisor in extended precision, stored as float; 0 for a divisor
// of 0 or a result that is not finite.
float ComputedApi(float count, float mul, float div);
// ComputedApi for each record (no mud base subtracted).
bool ComputeGammaApi(CKoraApp& app, const std::vector<std::size_t>& records);
// Removes the records (any order, repeats ignored).
bool DeleteGammaRecords(CKoraApp& app, std::vector<std::size_t> records);
// Removes every record whose validity is not exactly 1.
bool DeleteInvalidGammaRecords(CKoraApp& app);
// Depth - distance for every record.
bool ShiftGammaDepths(CKoraApp& app, float distance);
// Sorts the records, keeping the order of equal keys; the table is not touched.
void SortGammaRecords(CKoraApp& app, bool byTime);

// Where a record moved by the removal of `removed` (sorted, unique): its new
// index, or none when it was removed itself.
std::optional<std::size_t> IndexAfterRemoval(std::size_t index, const std::vector<std::size_t>& removed);
