#include "mainframe/gammarecords.h"

#include "kora/koraapp.h"
#include "link/gammaapi.h"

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

bool KeepDecodedGamma(CKoraApp& app, KoraDateTime now, float count, double lagSeconds, GammaData& g)
{
    KoraDateTime time = now;
    float depth = 0.0f;
    int state = 0;
    int index = 0;
    app.FindNearestDepthAtTime(&time, lagSeconds, &depth, &state, &index);

    g = GammaData{};
    g.Validate = 1;
    g.State = state == 1 ? 1 : 2;
    g.Time = time;
    g.Depth = depth - app.m_fGammaSensorOffset;
    g.TVD = 0.0f; // worked out later by the gamma tools
    g.Cnt = count;
    g.API = GammaApi(count, GammaScaleOf(app));
    g.Sample = app.m_nGammaSampleInterval;
    if (g.State != 1 || app.HasGammaAtDepth(g.Depth) != 0)
        return false;
    app.m_vecGammaData.push_back(g);
    // The store would show its own words; the caller says it once in its own.
    const int shownBefore = app.m_bGammaInsertErrorShown;
    app.m_bGammaInsertErrorShown = 1;
    g.RowId = app.InsertGammaRecord(g.Time.Format("%Y-%m-%d %H:%M:%S"), g.Depth, g.Cnt, g.API, g.Sample,
                                    QStringLiteral("钻进"), 1);
    app.m_vecGammaData.back().RowId = g.RowId;
    app.m_bGammaInsertErrorShown = shownBefore;
    return true;
}
