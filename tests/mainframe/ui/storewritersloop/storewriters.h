#pragma once
// What the writers' kill loop writes in each of its two turns, and what it
// appends, numbered: shared by the loop and the test that judges its files.
#include "base/datetime.h"
#include "base/records.h"
#include "store/calibrationrecords.h"
#include "store/siderecords.h"

#include <QString>
#include <vector>

namespace storewriters {

struct Turn {
    float initHookLoadA = 0.0f;
    float initHookLoadB = 0.0f;
    HookLoadBiaoDing hookLoad;         // 3 points, or 400 (its section then spans two pages)
    std::vector<HistoRecord> history;  // 10 or 30 records
    QString lastWorkTime;
    DepthSnapshot snapshot;
    std::vector<GammaData> gammaBase;     // the whole gamma history the turn writes: 200 or 120
    std::vector<GammaData> gammaAppended; // then appended: 5
};

inline Turn TurnValues(int turn)
{
    Turn t;
    t.initHookLoadA = turn == 0 ? 250.0f : 310.5f;
    t.initHookLoadB = turn == 0 ? 50.0f : 61.25f;
    t.hookLoad.TeamNo = turn == 0 ? QStringLiteral("T-A") : QStringLiteral("T-B");
    t.hookLoad.WellNo = QStringLiteral("W-%1").arg(turn);
    t.hookLoad.Range = 900.0f + static_cast<float>(turn);
    const int points = turn == 0 ? 3 : 400;
    for (int i = 0; i < points; ++i)
        t.hookLoad.Points.push_back({static_cast<float>(i * (turn + 2)), static_cast<float>(i * 10 + turn)});
    t.history.resize(turn == 0 ? 10 : 30);
    for (std::size_t i = 0; i < t.history.size(); ++i) {
        t.history[i].PumpState = QStringLiteral("开");
        t.history[i].TimeText = QStringLiteral("turn %1 %2").arg(turn).arg(i);
        t.history[i].Depth = 1000.0 + static_cast<double>(i) + turn;
    }
    t.lastWorkTime = turn == 0 ? QStringLiteral("2026-03-01 08:00:00") : QStringLiteral("2026-03-02 09:30:00");
    t.snapshot.BitDepth = turn == 0 ? 1500.0f : 1512.5f;
    t.snapshot.HoleDepth = t.snapshot.BitDepth + 3.0f;
    t.snapshot.Travel = turn == 0 ? 4.75 : 2.25;
    for (int i = 0; i < (turn == 0 ? 40 : 5); ++i)
        t.snapshot.Records.push_back({KoraDateTime::FromParts(2026, 3, 1, 8, 0, i % 60), 1500.0f + i, 0.0f, 1});
    const auto gamma = [turn](int i, int kind) {
        GammaData g;
        g.Validate = 1;
        g.Time = KoraDateTime::FromParts(2026, 3, 1 + turn, 10, i / 60 % 60, i % 60);
        g.Depth = 2000.0f + static_cast<float>(i);
        g.State = 1;
        g.Cnt = static_cast<float>(turn * 1000 + kind * 100000 + i); // says its turn, its kind and its place
        g.API = 50.0f;
        g.Sample = 10;
        return g;
    };
    for (int i = 0; i < (turn == 0 ? 200 : 120); ++i)
        t.gammaBase.push_back(gamma(i, 0));
    for (int i = 0; i < 5; ++i)
        t.gammaAppended.push_back(gamma(i, 1));
    return t;
}

// A hook-load calibration whose job file section crosses the page edge at 0x5000
// (120 points or more): 300 points for turn 0, 400 for turn 1, no point alike.
inline HookLoadBiaoDing PageCrossingHookLoad(int turn)
{
    HookLoadBiaoDing c;
    c.TeamNo = turn == 0 ? QStringLiteral("T-300") : QStringLiteral("T-400");
    c.WellNo = QStringLiteral("W-%1").arg(turn);
    c.Date = KoraDateTime::FromParts(2026, 3, 1 + turn, 8, 0, 0);
    c.Range = 900.0f + static_cast<float>(turn);
    c.UnderloadLimit = 180.0f;
    c.OverloadLimit = 720.0f;
    for (int i = 0; i < (turn == 0 ? 300 : 400); ++i)
        c.Points.push_back({static_cast<float>(i * (turn + 2)), static_cast<float>(i * 10 + turn + 1)});
    return c;
}

// Drilling records first .. first + n - 1, each with its number as its depth.
inline std::vector<DepthData> DepthRecordsFrom(int first, int n)
{
    std::vector<DepthData> v;
    for (int i = first; i < first + n; ++i)
        v.push_back({KoraDateTime::FromParts(2026, 3, 1, 12, i / 60 % 60, i % 60), static_cast<float>(i), 0.0f, 1});
    return v;
}

// The time text of gamma row n.
inline QString RowTime(int n)
{
    return QStringLiteral("2026-03-01 %1:%2:%3")
        .arg(n / 3600 % 24, 2, 10, QLatin1Char('0'))
        .arg(n / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(n % 60, 2, 10, QLatin1Char('0'));
}

} // namespace storewriters
