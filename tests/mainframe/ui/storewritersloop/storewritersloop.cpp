// The writers of a job's files by turns, forever: the victim of the writers'
// kill test. storewritersloop ROOT [--state P]: the job file ROOT/job.dat (made
// by the program) and the settings of ROOT.
//
// Each round writes, with the values of turn P (0 or 1, by turns): the depth and
// hook-load sections and the probe history of the job file, the settings, the
// depth snapshot, and the whole gamma history; and appends, numbered on from what
// the files hold, 300 drilling records to Depth.dat, 5 records to the gamma
// history and one row to GammaDecodeData.db. A line "round N" after each round.
// With --state P it writes turn P once, without appending, and ends.
//
// Only the hook-load section, with the page-crossing calibrations of
// storewriters.h: --hook-load P writes turn P's once; --hook-load-loop writes
// them by turns forever, page by page with a pause at each page edge, a line
// "save N" after each; --cut-hook-load P writes
// turn P's with a write that stops at the page edge, as SIGKILL can stop the
// kernel's copy, and kills itself there.
#include "storewriters.h"

#include "base/sectionjournal.h"
#include "base/stderrmessenger.h"
#include "gamma/gammahistfile.h"
#include "kora/koraapp.h"
#include "probe/historyfile.h"
#include "store/depthrecords.h"
#include "store/gammadatabase.h"

#include <QCoreApplication>
#include <QSettings>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

// Says on stderr which write failed.
bool Done(bool ok, const char* what)
{
    if (!ok)
        std::fprintf(stderr, "storewritersloop: %s failed\n", what);
    return ok;
}

bool WriteTurn(CKoraApp& app, int turn)
{
    const storewriters::Turn t = storewriters::TurnValues(turn);
    app.m_fInitHookLoadA = t.initHookLoadA;
    app.m_fInitHookLoadB = t.initHookLoadB;
    app.m_hookLoadCalib = t.hookLoad;
    const QString job = app.m_dataRoot.Root() + QStringLiteral("/job.dat");
    return Done(app.SaveDepthInitParams(), "depth section") && Done(app.SaveHookLoadCalibration(), "hook-load section")
        && Done(SaveHistorySection(job, t.history).ok, "history")
        && Done(app.SaveRegistrySettings(job, QString(), t.lastWorkTime) == 1, "settings")
        && Done(app.SaveDepthTempData(t.snapshot), "depth snapshot")
        && Done(GammaHistFile::Replace(app.m_dataRoot.ComDat(QStringLiteral("GammaHistData.dat")), t.gammaBase).ok,
                "gamma history");
}

constexpr off_t kPage = 4096;

// The bytes from offset up to the next page edge, at most n.
std::size_t ToThePageEdge(std::size_t n, off_t offset)
{
    return static_cast<std::size_t>(std::min<off_t>(static_cast<off_t>(n), kPage - offset % kPage));
}

// Writes up to the next page edge; a write that goes on past it is cut there and
// the writer killed, as SIGKILL stops the kernel between two pages.
ssize_t WriteToThePageEdgeAndDie(int fd, const void* buffer, std::size_t n, off_t offset)
{
    const std::size_t first = ToThePageEdge(n, offset);
    const ssize_t written = ::pwrite(fd, buffer, first, offset);
    if (first < n)
        std::raise(SIGKILL);
    return written;
}

// Writes page by page and pauses at each page edge, where the kernel's copy can
// be stopped: a kill at a random moment then often finds a section half written.
ssize_t WritePageByPageWithPauses(int fd, const void* buffer, std::size_t n, off_t offset)
{
    std::size_t done = 0;
    while (done < n) {
        const off_t at = offset + static_cast<off_t>(done);
        const ssize_t written =
            ::pwrite(fd, static_cast<const char*>(buffer) + done, ToThePageEdge(n - done, at), at);
        if (written <= 0)
            return done > 0 ? static_cast<ssize_t>(done) : written;
        done += static_cast<std::size_t>(written);
        if (done < n)
            ::usleep(100);
    }
    return static_cast<ssize_t>(done);
}

int HookLoadOnly(CKoraApp& app, const QString& mode, int turn)
{
    const auto save = [&app](int t) {
        app.m_hookLoadCalib = storewriters::PageCrossingHookLoad(t);
        return Done(app.SaveHookLoadCalibration(), "hook-load section");
    };
    if (mode == QLatin1String("--hook-load"))
        return save(turn) ? 0 : 1;
    if (mode == QLatin1String("--cut-hook-load")) {
        SetSectionPwriteForTests(WriteToThePageEdgeAndDie);
        save(turn);
        std::fprintf(stderr, "storewritersloop: the cut write did not stop the writer\n");
        return 1;
    }
    SetSectionPwriteForTests(WritePageByPageWithPauses);
    for (long n = 0;; ++n) {
        if (!save(static_cast<int>(n % 2)))
            return 1;
        std::printf("save %ld\n", n);
        std::fflush(stdout);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication qapp(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const QStringList hookLoadModes{QStringLiteral("--hook-load"), QStringLiteral("--cut-hook-load")};
    const bool hookLoadOnly = (args.size() == 4 && hookLoadModes.contains(args[2]))
                              || (args.size() == 3 && args[2] == QLatin1String("--hook-load-loop"));
    if (args.size() != 2 && !(args.size() == 4 && args[2] == QLatin1String("--state")) && !hookLoadOnly)
        return 2;
    const QString root = args[1];
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, root + QStringLiteral("/settings"));
    StderrMessenger messages;
    CKoraApp app;
    app.SetMessenger(&messages);
    app.m_dataRoot = DataRoot(root);
    app.SetDataFilePath(root + QStringLiteral("/job.dat"));
    // The other values of the depth section as the job holds them (a new job's file ends before it).
    app.LoadDepthInitParams();
    if (hookLoadOnly)
        return HookLoadOnly(app, args[2], args.size() == 4 ? args[3].toInt() : 0);
    if (args.size() == 4)
        return WriteTurn(app, args[3].toInt()) ? 0 : 1;

    const QString depthFile = app.m_dataRoot.ComDat(QStringLiteral("Depth.dat"));
    const QString gammaFile = app.m_dataRoot.ComDat(QStringLiteral("GammaHistData.dat"));
    std::vector<DepthData> depths;
    DepthRecords::Load(depthFile, depths);
    GammaDatabase db;
    std::vector<GammaDecodeData> rows;
    if (!Done(db.Open(app.m_dataRoot.ComDat(QStringLiteral("GammaDecodeData.db"))).ok && db.Load(rows).ok,
              "opening the gamma database"))
        return 1;
    int nextDepth = static_cast<int>(depths.size());
    int nextRow = static_cast<int>(rows.size());
    for (long n = 0;; ++n) {
        const int turn = static_cast<int>(n % 2);
        if (!WriteTurn(app, turn))
            return 1;
        const std::vector<DepthData> more = storewriters::DepthRecordsFrom(nextDepth, 300);
        if (!Done(DepthRecords::Append(depthFile, more).ok, "Depth.dat append"))
            return 1;
        nextDepth += 300;
        if (!Done(GammaHistFile::Append(gammaFile, storewriters::TurnValues(turn).gammaAppended).ok, "gamma append"))
            return 1;
        if (!db.Insert(storewriters::RowTime(nextRow), 100.0f + static_cast<float>(nextRow), 10.0f, 20.0f, nextRow,
                       QStringLiteral("Drilling"), 1)
                 .ok) {
            Done(false, "gamma row insert");
            return 1;
        }
        ++nextRow;
        std::printf("round %ld\n", n);
        std::fflush(stdout);
    }
}
