#pragma once
// The gamma records of the gamma view: the job's records in memory, filled
// from table Gamma the first time the view is chosen.
#include "base/datetime.h"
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

// A gamma count decoded at `now`, as the decoded pane keeps it: at the hole depth the
// depth records give for `lagSeconds` before now, less the sensor offset. While
// drilling, and when no record holds that depth yet, it goes to m_vecGammaData and
// table Gamma (its RowId 0 when the table refused it; the caller says so) and true
// is returned. `record` is filled either way (its API).
bool KeepDecodedGamma(CKoraApp& app, KoraDateTime now, float count, double lagSeconds, GammaData& record);
