#pragma once
// The gamma records of the gamma view: the job's records in memory, filled
// from table Gamma the first time the view is chosen.
#include "base/records.h"
#include "store/gammadecodedata.h"

class CKoraApp;

// One row of table Gamma as a record in memory: the sample interval truncated
// to whole seconds, state 1 for a drilling row and 2 otherwise.
GammaData GammaDataFromRow(const GammaDecodeData& row);

// When m_vecGammaData is empty, appends every row of table Gamma and sets
// m_nGammaDepthCount to the number of records; records already in memory are
// kept and the table is not read. True when the table was read.
bool LoadGammaDataIfEmpty(CKoraApp& app);
