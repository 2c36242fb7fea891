#include "mainframe/gammarecords.h"

#include "kora/koraapp.h"

GammaData GammaDataFromRow(const GammaDecodeData& row)
{
    GammaData record;
    record.Validate = row.Validate;
    record.Time = row.Time;
    record.Depth = row.Depth;
    record.State = row.IsDrilling() ? 1 : 2;
    record.Cnt = row.Cnt;
    record.API = row.API;
    record.Sample = row.WholeSample();
    record.RowId = row.RowId;
    return record;
}

bool LoadGammaDataIfEmpty(CKoraApp& app)
{
    if (!app.m_vecGammaData.empty())
        return false;
    // Straight into the records, with no copy of the table in between (a job's table holds
    // about a million rows). A failure is shown by the store; whatever was read is kept.
    // Room made once: growing by doubling moved and touched the records twice over.
    app.m_vecGammaData.reserve(static_cast<std::size_t>(app.GammaRecordCount()));
    app.LoadGammaRecords([&app](const GammaDecodeData& row) { app.m_vecGammaData.push_back(GammaDataFromRow(row)); });
    app.m_nGammaDepthCount = static_cast<int>(app.m_vecGammaData.size());
    return true;
}
