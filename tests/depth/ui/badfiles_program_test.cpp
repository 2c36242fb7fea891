// Files the program reads that no run of it could have made: each is refused
// at once, with a message in the language of the window, where the program
// reads it. A row names the file, how it is spoilt and where it is read (a
// window through a script, or hxmwd-tool); each is read in both languages.
#include "../sidefilecases.h"
#include "gamma/gammahistfile.h"
#include "store/calibrationrecords.h"
#include "store/decodelog.h"
#include "store/depthrecords.h"
#include "store/recordfile.h"
#include "store/siderecords.h"
#include "linkfiles.h"
#include "testsupport.h"

#include <QDir>
#include <QProcess>
#include <functional>
#include <gtest/gtest.h>

namespace {

constexpr qint64 kTwoGiB = qint64{2} << 30;

// A file of `size` zero bytes that takes no room on the disk.
bool MakeSparse(const QString& path, qint64 size)
{
    QFile f(path);
    return QDir().mkpath(QFileInfo(path).absolutePath()) && f.open(QIODevice::WriteOnly) && f.resize(size);
}

// Three records of a gamma read-out, for the history manager's Read File.
bool MakeGammaHistory(const QString& path)
{
    std::vector<GammaData> records(3);
    for (int k = 0; k < 3; ++k) {
        records[k].Validate = 1;
        records[k].Time = KoraDateTime::FromParts(2010, 1, 1, 1, k, 0);
        records[k].State = 3;
        records[k].Cnt = 100.0f + static_cast<float>(k);
        records[k].Sample = 16;
    }
    return GammaHistFile::Replace(path, records).ok;
}

// Three depth records at the times of the gamma read-out, for a merge that gets as far as the stations.
bool MakeDepth(const QString& path)
{
    std::vector<DepthData> records(3);
    for (int k = 0; k < 3; ++k) {
        records[k].Time = KoraDateTime::FromParts(2010, 1, 1, 1, k, 0);
        records[k].Depth = 500.0f + static_cast<float>(k);
        records[k].State = 1;
    }
    return DepthRecords::Rewrite(path, records).ok;
}

QString TooLarge(const QString& path, qint64 limit, int language)
{
    const StoreStatus s = TooLargeStatus(path, kTwoGiB, limit);
    return language == 0 ? s.message.zh : s.message.en;
}

// The hook-load dialog of the depth panel; the panel opens once a probe answered.
QString HookLoadDialog(int language)
{
    return testsupport::connectScript(language)
           + QStringLiteral("command 32972\n"
                            "waitfor CDepthcontrol\n"
                            "click CDepthcontrol 1064\n"
                            "waitfor CHookLoadBiaoDing\n");
}

class BadFiles : public ::testing::Test {
protected:
    QString Root() const { return m_run.path("root"); }
    QString ComDat(const char* name) const
    {
        return Root() + QStringLiteral("/com_dat/") + QLatin1String(name);
    }
    // The decoded-record view (32895) opened and closed once its list is shown empty.
    testsupport::ProcessResult DecodedView(int language)
    {
        return Program(QStringLiteral("command 32895\n"
                                      "waitfor DeCodeDataRecord\n"
                                      "waitdump DeCodeDataRecord 1159 60000 #\t0\n"
                                      "close DeCodeDataRecord\n"
                                      "quit\n"),
                       language, false);
    }
    testsupport::ProcessResult Program(const QString& script, int language, bool devices,
                                       const QStringList& wrapper = {})
    {
        // The first start keeps the stores laid out here; closing with the depth panel open is agreed.
        QStringList env{QStringLiteral("HXMWD_FILE_DIALOG=") + m_run.path("root/job.dat"),
                        QStringLiteral("HXMWD_ANSWERS=no,yes,yes,yes"),
                        QStringLiteral("HXMWD_PORT_COM1=") + m_run.noPort()};
        QProcess sim;
        if (devices) {
            const QString pty = testsupport::startSimulator(
                sim, {QStringLiteral("--devices"), QStringLiteral("instrument,probe,depth")});
            env.last() = QStringLiteral("HXMWD_PORT_COM1=") + pty;
        }
        const auto r = depthtest::RunScriptAs(m_run, script, env, QString::number(language), wrapper);
        sim.terminate();
        sim.waitForFinished(10000);
        return r;
    }

    testsupport::ProgramRun m_run;
};

TEST_F(BadFiles, EachIsRefusedWhereItIsReadWithAMessageInTheWindowsLanguage)
{
    // Each row is read in both languages.
    struct Row {
        const char* name;
        std::function<bool()> spoil;
        std::function<testsupport::ProcessResult(int language)> read;
        std::function<QStringList(int language)> said; // on stderr, each
        int exitCode;
    };
    const auto mergeDepth = [this](int language) {
        return Program(QStringLiteral("command 32962\n"
                                      "waitfor CGAMMAHISTODATA\n"
                                      "click CGAMMAHISTODATA 1186\n"
                                      "waitdump CGAMMAHISTODATA 1 60000 #\t3\n"
                                      "click CGAMMAHISTODATA 1064\n"
                                      "quit\n"),
                       language, false);
    };
    const auto loadHookLoad = [this](int language) {
        return Program(HookLoadDialog(language)
                           + QStringLiteral("click CHookLoadBiaoDing 1065\n"
                                            "waitfor CChooseBiaoDingData\n"
                                            "click CChooseBiaoDingData 2\n"
                                            "click CHookLoadBiaoDing 2\n"
                                            "quit\n"),
                       language, true);
    };
    const auto toolGamma = [this](int language) {
        return testsupport::runTool({QStringLiteral("gamma"), ComDat("GammaHistData.dat"),
                                     ComDat("Depth.dat"), QStringLiteral("--lang"),
                                     QString::number(language)});
    };
    const auto depth2GiB = [this] {
        return MakeGammaHistory(ComDat("GammaHistData.dat")) && MakeSparse(ComDat("Depth.dat"), kTwoGiB);
    };
    const auto depthSaid = [this](int language) {
        return QStringList{TooLarge(ComDat("Depth.dat"), DepthRecords::kMaxFileBytes, language),
                           language == 0 ? QStringLiteral("井深数据为空,无法合成!")
                                         : QStringLiteral("Depth Data is Empty! Can not Merge Data")};
    };
    const auto hookLoad2GiB = [this] { return MakeSparse(ComDat("GouzaiBiaoding.dat"), kTwoGiB); };
    const auto hookLoadSaid = [this](int language) {
        return QStringList{
            TooLarge(ComDat("GouzaiBiaoding.dat"), CalibrationRecords::kMaxHookLoadListBytes, language)};
    };
    const auto decodedView = [this](int language) { return DecodedView(language); };
    const auto printPreview = [this](int language) {
        return Program(QStringLiteral("command 57609\n"
                                      "waitfor CPreParent\n"
                                      "close CPreParent\n"
                                      "quit\n"),
                       language, false);
    };
    const auto decoded2GiB = [this] { return MakeSparse(ComDat("DeCode.dat"), kTwoGiB); };
    const auto decodedSaid = [this](int language) {
        return QStringList{TooLarge(ComDat("DeCode.dat"), DecodeLog::kMaxFileBytes, language)};
    };
    const auto toolGammaStations = [this](int language) {
        return testsupport::runTool({QStringLiteral("gamma"), ComDat("GammaHistData.dat"),
                                     ComDat("Depth.dat"), ComDat("ParamOfVeticalDepth.dat"),
                                     QStringLiteral("--lang"), QString::number(language)});
    };
    const auto stations2GiB = [this] {
        return MakeGammaHistory(ComDat("GammaHistData.dat")) && MakeDepth(ComDat("Depth.dat")) &&
               MakeSparse(ComDat("ParamOfVeticalDepth.dat"), kTwoGiB);
    };
    const auto stationsSaid = [this](int language) {
        return QStringList{
            TooLarge(ComDat("ParamOfVeticalDepth.dat"), SideRecords::kMaxStationsBytes, language)};
    };
    const auto toolDepth = [this](int language) {
        return testsupport::runTool({QStringLiteral("depth"), QStringLiteral("--root"), Root(),
                                     QStringLiteral("--lang"), QString::number(language)});
    };
    const auto snapshot2GiB = [this] { return MakeSparse(ComDat("DepthTempdata.dat"), kTwoGiB); };
    const auto snapshotSaid = [this](int language) {
        return QStringList{TooLarge(ComDat("DepthTempdata.dat"), SideRecords::kMaxSnapshotBytes, language)};
    };
    const auto drillTable2GiB = [this] { return MakeSparse(ComDat("ZJDATA.dat"), kTwoGiB); };
    const auto drillTableSaid = [this](int language) {
        return QStringList{TooLarge(ComDat("ZJDATA.dat"), SideRecords::kMaxDrillTableBytes, language)};
    };
    const Row rows[] = {
        {"Depth.dat of 2 GiB, Merge", depth2GiB, mergeDepth, depthSaid, 0},
        {"Depth.dat of 2 GiB, hxmwd-tool gamma", depth2GiB, toolGamma, depthSaid, 1},
        {"GouzaiBiaoding.dat of 2 GiB, Load in the hook-load dialog", hookLoad2GiB, loadHookLoad,
         hookLoadSaid, 0},
        {"DeCode.dat of 2 GiB, the decoded-record view", decoded2GiB, decodedView, decodedSaid, 0},
        {"DeCode.dat of 2 GiB, the print preview", decoded2GiB, printPreview, decodedSaid, 0},
        {"ParamOfVeticalDepth.dat of 2 GiB, Merge", stations2GiB, mergeDepth, stationsSaid, 0},
        {"ParamOfVeticalDepth.dat of 2 GiB, hxmwd-tool gamma", stations2GiB, toolGammaStations, stationsSaid,
         1},
        {"DepthTempdata.dat of 2 GiB, hxmwd-tool depth", snapshot2GiB, toolDepth, snapshotSaid, 0},
        {"ZJDATA.dat of 2 GiB, hxmwd-tool depth", drillTable2GiB, toolDepth, drillTableSaid, 0},
    };
    for (const Row& row : rows)
        for (int language : {0, 1}) {
            SCOPED_TRACE(std::string(row.name) + (language == 0 ? ", Chinese" : ", English"));
            QDir(Root()).removeRecursively();
            ASSERT_TRUE(QDir().mkpath(Root() + QStringLiteral("/com_dat")));
            ASSERT_TRUE(row.spoil());
            const testsupport::ProcessResult r = row.read(language);
            EXPECT_EQ(r.exitCode, row.exitCode) << r.err.toStdString();
            const QString err = QString::fromUtf8(r.err);
            for (const QString& text : row.said(language))
                EXPECT_TRUE(err.contains(text)) << text.toStdString() << "\n" << err.toStdString();
        }
}

// The depth side files where each is read, each a folder, a FIFO, a socket, a file
// that may not be read or a link to a FIFO: each says what is wrong, in the
// window's language, and none says it cannot find a file that is there. A
// snapshot that is a regular file is kept aside, renamed, before any is written.
TEST_F(BadFiles, EachDepthSideFileThatIsThereButCannotBeReadSaysWhy)
{
    using namespace depthtest;
    const std::optional<QStringList> unableToRead = UnableToOverrideModes();
    const QString pipes = m_run.path("pipes");
    const auto tool = [](const QStringList& args, const QStringList& wrapper) {
        return wrapper.isEmpty()
                   ? testsupport::runTool(args)
                   : testsupport::runProgram(
                         wrapper.front(),
                         wrapper.mid(1) + QStringList{QStringLiteral(HXMWD_TOOL_PATH)} + args, {});
    };
    const auto toolGamma = [&](bool stations, int language, const QStringList& wrapper) {
        QStringList args{QStringLiteral("gamma"), ComDat("GammaHistData.dat"), ComDat("Depth.dat")};
        if (stations)
            args << ComDat("ParamOfVeticalDepth.dat");
        return tool(args + QStringList{QStringLiteral("--lang"), QString::number(language)}, wrapper);
    };
    const auto toolDepth = [&](int language, const QStringList& wrapper) {
        return tool({QStringLiteral("depth"), QStringLiteral("--root"), Root(), QStringLiteral("--lang"),
                     QString::number(language)},
                    wrapper);
    };
    // Both histories through their choosers: the hook-load dialog's, then the drawworks dialog's.
    const auto choosers = [&](int language, const QStringList& wrapper) {
        return Program(HookLoadDialog(language) + QStringLiteral("click CHookLoadBiaoDing 1065\n"
                                                                 "waitfor CChooseBiaoDingData\n"
                                                                 "click CChooseBiaoDingData 2\n"
                                                                 "click CHookLoadBiaoDing 2\n"
                                                                 "click CDepthcontrol 1065\n"
                                                                 "waitfor CJCBDCSF\n"
                                                                 "click CJCBDCSF 1063\n"
                                                                 "waitfor CChooseBiaoDingData\n"
                                                                 "click CChooseBiaoDingData 2\n"
                                                                 "click CJCBDCSF 2\n"
                                                                 "quit\n"),
                       language, true, wrapper);
    };
    // What these files' readers say of a file that is not there.
    const char* const kMissing[] = {
        "没有找到深度文件!",         "Can not find the depth data file!",
        "没有找到垂深计算参数文件!", "Can not find the hang depth calculation data file!",
        "零时存储文件丢失!",         "Can not find the depth temporary data file!",
        "没有找到钻具表文件!",       "Can not find the drill table data file!",
        "没有找到钩载标定数据!",     "Can not find the hook load calibration data file!",
        "没有找到绞车标定数据!",     "Can not find the winch calibration data file!"};
    const auto mergeEmpty = [](int language) {
        return language == 0 ? QStringLiteral("井深数据为空,无法合成!")
                             : QStringLiteral("Depth Data is Empty! Can not Merge Data");
    };
    struct Row {
        QStringList files;         // spoilt, in com_dat
        std::function<bool()> lay; // the other files the reader needs
        std::function<testsupport::ProcessResult(int language, const QStringList& wrapper)> read;
        std::function<QStringList(int language)> after; // said after the files' causes
        int exitCode;
    };
    const Row rows[] = {
        {{"Depth.dat"},
         [&] { return MakeGammaHistory(ComDat("GammaHistData.dat")); },
         [&](int language, const QStringList& wrapper) { return toolGamma(false, language, wrapper); },
         [&](int language) { return QStringList{mergeEmpty(language)}; },
         1},
        {{"ParamOfVeticalDepth.dat"},
         [&] { return MakeGammaHistory(ComDat("GammaHistData.dat")) && MakeDepth(ComDat("Depth.dat")); },
         [&](int language, const QStringList& wrapper) { return toolGamma(true, language, wrapper); },
         [](int) { return QStringList{}; },
         1},
        {{"DepthTempdata.dat", "ZJDATA.dat"},
         [] { return true; },
         toolDepth,
         [](int) { return QStringList{}; },
         0},
        {{"GouzaiBiaoding.dat", "JCCSBDF.dat"},
         [&] { return testsupport::writeAll(ComDat("DepthTempdata.dat"), {}); }, // as a new job leaves it
         choosers,
         [](int) { return QStringList{}; },
         0},
    };
    for (const Row& row : rows)
        for (const SpoilCase& c : kSpoilCases) {
            if (c.spoil == Spoil::Missing)
                continue;
            if (c.spoil == Spoil::Unreadable && !unableToRead) {
                std::fprintf(stderr, "root cannot drop its right to read any file here: '%s' not run\n",
                             c.name);
                continue;
            }
            const QStringList wrapper = c.spoil == Spoil::Unreadable ? *unableToRead : QStringList{};
            for (int language : {0, 1}) {
                SCOPED_TRACE(row.files.join(QStringLiteral(", ")).toStdString() + ", " + c.name +
                             (language == 0 ? ", Chinese" : ", English"));
                QDir(Root()).removeRecursively();
                ASSERT_TRUE(QDir().mkpath(Root() + QStringLiteral("/com_dat")));
                ASSERT_TRUE(QDir().mkpath(pipes));
                ASSERT_TRUE(row.lay());
                QStringList said;
                for (const QString& name : row.files) {
                    const QString path = ComDat(name.toLatin1().constData());
                    ASSERT_TRUE(SpoilFile(path, c.spoil, pipes));
                    BilingualText why = CannotReadText(path, c.spoil);
                    if (name == QLatin1String("DepthTempdata.dat") && !NotRegular(c.spoil)) {
                        const BilingualText kept = SnapshotKeptText(path + QStringLiteral(".damaged"));
                        why = {why.zh + kept.zh, why.en + kept.en};
                    }
                    said << why.For(language);
                }
                said << row.after(language);
                const testsupport::ProcessResult r = row.read(language, wrapper);
                EXPECT_EQ(r.exitCode, row.exitCode) << r.err.toStdString();
                const QString err = QString::fromUtf8(r.err);
                for (const QString& text : said)
                    EXPECT_TRUE(err.contains(text)) << text.toStdString() << "\n" << err.toStdString();
                for (const char* missing : kMissing)
                    EXPECT_FALSE(err.contains(QString::fromUtf8(missing))) << missing << "\n"
                                                                           << err.toStdString();
            }
        }
}

// A two-link loop (a -> b -> a) where a file is read: said to be a link that
// cannot be followed, and why, in the window's language, never a missing file.
TEST_F(BadFiles, ALinkLoopWhereAFileIsReadIsSaidAsSuchNeverMissing)
{
    const QString sheet = m_run.path("s.xlsx");
    // The loop at `path`, through a second link beside it.
    const auto loop = [](const QString& path) {
        return testsupport::makeLink(path + QStringLiteral(".b"), path) &&
               testsupport::makeLink(path, path + QStringLiteral(".b"));
    };
    const auto decodedView = [this](int language) { return DecodedView(language); };
    // Read File, whose read the merge shares.
    const auto read = [this](int language) {
        return Program(QStringLiteral("command 32962\n"
                                      "waitfor CGAMMAHISTODATA\n"
                                      "click CGAMMAHISTODATA 1186\n"
                                      "quit\n"),
                       language, false);
    };
    // The depth import of the history manager, given the sheet; the buttons come back once it is read.
    const auto depthImport = [this, sheet](int language) {
        const QString button = language == 0 ? QStringLiteral("井深数据导入") : QStringLiteral("Import Depth Data");
        return depthtest::RunScriptAs(
            m_run,
            QStringLiteral("command 32962\n"
                           "waitfor CGAMMAHISTODATA\n"
                           "click CGAMMAHISTODATA 1068\n"
                           "waitdump CGAMMAHISTODATA 1068 60000 %1\t1\t0\n"
                           "quit\n")
                .arg(button),
            {QStringLiteral("HXMWD_FILE_DIALOG=") + m_run.path("root/job.dat") + QLatin1Char(',') + sheet,
             QStringLiteral("HXMWD_ANSWERS=no")},
            QString::number(language), {});
    };
    const struct {
        const char* name;
        QString path;
        std::function<testsupport::ProcessResult(int language)> read;
        BilingualText missing; // what was said of it before, never said of a loop
    } rows[] = {
        {"DeCode.dat, the decoded-record view", ComDat("DeCode.dat"), decodedView,
         {QStringLiteral("找不到当前数据文件!"), QStringLiteral("Can not find the current data file!")}},
        {"GammaHistData.dat, Read File", ComDat("GammaHistData.dat"), read,
         {QStringLiteral("没有找到gamma历史数据文件"), QStringLiteral("Do not found the Gamma history records file!")}},
        {"a sheet, the depth import", sheet, depthImport,
         {QStringLiteral("文件 s.xlsx 不存在！"), QStringLiteral("The file s.xlsx does not exist.")}},
    };
    for (const auto& row : rows)
        for (const int language : {0, 1}) {
            SCOPED_TRACE(std::string(row.name) + (language == 0 ? ", Chinese" : ", English"));
            QDir(Root()).removeRecursively();
            QFile::remove(sheet);
            QFile::remove(sheet + QStringLiteral(".b"));
            ASSERT_TRUE(QDir().mkpath(Root() + QStringLiteral("/com_dat")));
            ASSERT_TRUE(loop(row.path));
            const testsupport::ProcessResult r = row.read(language);
            EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
            const QString err = QString::fromUtf8(r.err);
            const BilingualText said{
                QStringLiteral("%1是无法跟随的符号链接（链接构成循环或链接层数过多）！").arg(row.path),
                QStringLiteral("%1 is a symbolic link that cannot be followed (its links form a loop or too long a "
                               "chain)!")
                    .arg(row.path)};
            EXPECT_TRUE(err.contains(said.For(language))) << err.toStdString();
            EXPECT_FALSE(err.contains(row.missing.For(language))) << err.toStdString();
            EXPECT_EQ(testsupport::linkText(row.path), row.path + QStringLiteral(".b")) << "the loop is left";
        }
}

} // namespace
