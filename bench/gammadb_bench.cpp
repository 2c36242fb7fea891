// Table Gamma addressed by rowid, as the gamma list and the re-depth after a connection
// address it: update, depth update and delete of one row among 10k, 100k and 900k rows.
// Each call alone is one transaction, whose cost is the disk's flush; in one transaction
// (as the re-depth of many rows runs) a call costs its look-up. The reference is a
// depth update by time, as rows were once addressed: a scan of every row.
#include "gammafill.h"
#include "store/gammadatabase.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr long kMostRows = 900000;

// The rows' sample times, made once by the first fixture (Own), before any timed loop:
// the calls, not the making of their arguments, are timed.
const std::vector<KoraDateTime>& SampleTimes()
{
    static const std::vector<KoraDateTime> times = [] {
        std::vector<KoraDateTime> t(kMostRows);
        for (std::size_t k = 0; k < t.size(); ++k)
            t[k] = KoraDateTime::FromQDateTime(GammaFillTime(static_cast<long>(k)));
        return t;
    }();
    return times;
}

const KoraDateTime& SampleTime(long i)
{
    return SampleTimes()[static_cast<std::size_t>(i)];
}

QTemporaryDir& Folder()
{
    static QTemporaryDir dir;
    return dir;
}

// A gamma database of n rows, one every 20 s, made once per size: row i has rowid i + 1.
QString GammaFile(long n)
{
    static std::map<long, QString> made;
    if (auto it = made.find(n); it != made.end())
        return it->second;
    const QString path = Folder().filePath(QStringLiteral("gamma-%1.db").arg(n));
    FillGammaDatabase(path, n, GammaFillRows::Drilling);
    made[n] = path;
    return path;
}

// Rows in time order as the re-depth takes them, or at random as the gamma list's edits
// do; each once before any again.
class Picks {
public:
    Picks(long n, bool shuffled) : m_order(static_cast<std::size_t>(n))
    {
        for (long i = 0; i < n; ++i)
            m_order[i] = i;
        if (shuffled)
            std::shuffle(m_order.begin(), m_order.end(), std::mt19937(3));
    }
    long Next() { return m_order[m_next++ % m_order.size()]; }

private:
    std::vector<long> m_order;
    std::size_t m_next = 0;
};

// Calls per transaction when grouped.
constexpr long kBatch = 1000;

// The rows one benchmark works on: its own copy of the made database, with
// its own sequence kept over its runs, so that no row is deleted twice and no
// benchmark addresses a row that another one deleted. Only the current
// benchmark's copy is kept on disk. Made outside the timed loop, with the
// sample times the first time.
struct OwnData {
    QString path;
    Picks picks;
};

OwnData* Own(benchmark::State& state, const char* benchmark, bool shuffled)
{
    static std::string current;
    static std::unique_ptr<OwnData> data;
    const long n = state.range(0);
    const std::string key = std::string(benchmark) + "/" + std::to_string(n);
    if (key != current || !data) {
        if (data)
            QFile::remove(data->path);
        data.reset();
        current = key;
        const QString path =
            Folder().filePath(QStringLiteral("own-%1-%2.db").arg(QLatin1String(benchmark)).arg(n));
        QFile::remove(path);
        if (!QFile::copy(GammaFile(n), path)) {
            state.SkipWithError("copy failed");
            return nullptr;
        }
        data = std::make_unique<OwnData>(OwnData{path, Picks(n, shuffled)});
        SampleTimes();
    }
    return data.get();
}

template <typename Call>
void ByRowId(benchmark::State& state, const char* benchmark, bool grouped, bool shuffled, Call call)
{
    const long n = state.range(0);
    OwnData* own = Own(state, benchmark, shuffled);
    if (!own)
        return;
    GammaDatabase db;
    if (!db.Open(own->path)) {
        state.SkipWithError("open failed");
        return;
    }
    Picks& picks = own->picks;
    bool failed = false;
    const auto run = [&] {
        if (!failed && !call(db, picks.Next())) {
            state.SkipWithError("call failed");
            failed = true;
        }
    };
    if (!grouped) {
        for (auto _ : state)
            run();
    }
    while (grouped && state.KeepRunningBatch(kBatch)) {
        SqliteTransaction batch = db.Transaction();
        for (long k = 0; k < kBatch; ++k)
            run();
        if (!batch.Commit() && !failed) {
            state.SkipWithError("commit failed");
            failed = true;
        }
    }
    state.counters["rows"] = static_cast<double>(n);
}

// A new value every call: SQLite skips writing a row that does not change.
float NextDepth()
{
    static long calls = 0;
    return 2000.0f + static_cast<float>(++calls % 1000000) * 0.001f;
}

bool UpdateDepth(GammaDatabase& db, long i)
{
    return bool(db.UpdateDepth(i + 1, NextDepth()));
}

bool Update(GammaDatabase& db, long i)
{
    GammaDecodeData row;
    row.Time = SampleTime(i);
    row.Depth = NextDepth();
    row.Cnt = 50.0f;
    row.API = 60.0f;
    row.Sample = 20.0f;
    row.State = QStringLiteral("钻进");
    row.Validate = 0;
    return bool(db.Update(i + 1, row));
}

bool Delete(GammaDatabase& db, long i)
{
    return bool(db.Delete(i + 1));
}

void BM_GammaRedepth(benchmark::State& state)
{
    ByRowId(state, "redepth", false, false, UpdateDepth);
}

void BM_GammaUpdate(benchmark::State& state)
{
    ByRowId(state, "update", false, true, Update);
}

void BM_GammaDelete(benchmark::State& state)
{
    ByRowId(state, "delete", false, true, Delete);
}

void BM_GammaRedepthInOneTransaction(benchmark::State& state)
{
    ByRowId(state, "redepth-grouped", true, false, UpdateDepth);
}

void BM_GammaUpdateInOneTransaction(benchmark::State& state)
{
    ByRowId(state, "update-grouped", true, true, Update);
}

void BM_GammaDeleteInOneTransaction(benchmark::State& state)
{
    ByRowId(state, "delete-grouped", true, true, Delete);
}

// The reference: the depth update's statement on the table without its index, grouped
// in one transaction as above, so that only the look-up differs.
void BM_ReferenceUpdateDepthWithoutIndex(benchmark::State& state)
{
    const long n = state.range(0);
    OwnData* own = Own(state, "reference", false);
    if (!own)
        return;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("reference"));
        db.setDatabaseName(own->path);
        db.open();
        Picks& picks = own->picks;
        db.transaction();
        QSqlQuery q(db);
        q.prepare(QStringLiteral("UPDATE Gamma SET Depth = ? WHERE Time = ?"));
        for (auto _ : state) {
            q.addBindValue(static_cast<double>(NextDepth()));
            q.addBindValue(GammaDatabase::TimeKey(SampleTime(picks.Next())));
            if (!q.exec()) {
                state.SkipWithError("update failed");
                break;
            }
        }
        db.commit();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("reference"));
    state.counters["rows"] = static_cast<double>(n);
}

// Deletes run a fixed count, well below the smallest table, so each finds its row.
#define SIZES ->Arg(10000)->Arg(100000)->Arg(kMostRows)->Unit(benchmark::kMicrosecond)
BENCHMARK(BM_GammaRedepthInOneTransaction) SIZES;
BENCHMARK(BM_GammaUpdateInOneTransaction) SIZES;
BENCHMARK(BM_GammaDeleteInOneTransaction) SIZES->Iterations(3 * kBatch);
BENCHMARK(BM_ReferenceUpdateDepthWithoutIndex) SIZES;
BENCHMARK(BM_GammaRedepth) SIZES->UseRealTime();
BENCHMARK(BM_GammaUpdate) SIZES->UseRealTime();
BENCHMARK(BM_GammaDelete) SIZES->UseRealTime()->Iterations(100);
#undef SIZES

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
