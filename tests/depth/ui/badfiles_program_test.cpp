// Files the program reads that no run of it could have made: each is refused
// at once, with a message in the language of the window, where the program
// reads it. A row names the file, how it is spoilt and where it is read (a
// window through a script, or hxmwd-tool), in one language.
#include "gamma/gammahistfile.h"
#include "store/calibrationrecords.h"
#include "store/depthrecords.h"
#include "store/recordfile.h"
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
    testsupport::ProcessResult Program(const QString& script, int language, bool devices)
    {
        // The first start keeps the stores laid out here; closing with the depth panel open is agreed.
        QStringList env{QStringLiteral("HXMWD_FILE_DIALOG=") + m_run.path("root/job.dat"),
                        QStringLiteral("HXMWD_ANSWERS=no,yes,yes,yes"),
                        QStringLiteral("HXMWD_PORT_COM1=/dev/null")};
        QProcess sim;
        if (devices) {
            const QString pty = testsupport::startSimulator(
                sim, {QStringLiteral("--devices"), QStringLiteral("instrument,probe,depth")});
            env.last() = QStringLiteral("HXMWD_PORT_COM1=") + pty;
        }
        const auto r = m_run.runScript(script, env, QString::number(language), {}, 180000);
        sim.terminate();
        sim.waitForFinished(10000);
        return r;
    }

    testsupport::ProgramRun m_run;
};

TEST_F(BadFiles, EachIsRefusedWhereItIsReadWithAMessageInTheWindowsLanguage)
{
    struct Row {
        const char* name;
        int language;
        std::function<bool()> spoil;
        std::function<testsupport::ProcessResult()> read;
        std::function<QStringList()> said; // on stderr, each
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
    const Row rows[] = {
        {"Depth.dat of 2 GiB, Merge", 0, depth2GiB, [&] { return mergeDepth(0); },
         [&] { return depthSaid(0); }, 0},
        {"Depth.dat of 2 GiB, Merge", 1, depth2GiB, [&] { return mergeDepth(1); },
         [&] { return depthSaid(1); }, 0},
        {"Depth.dat of 2 GiB, hxmwd-tool gamma", 0, depth2GiB, [&] { return toolGamma(0); },
         [&] { return depthSaid(0); }, 1},
        {"Depth.dat of 2 GiB, hxmwd-tool gamma", 1, depth2GiB, [&] { return toolGamma(1); },
         [&] { return depthSaid(1); }, 1},
        {"GouzaiBiaoding.dat of 2 GiB, Load in the hook-load dialog", 0, hookLoad2GiB,
         [&] { return loadHookLoad(0); }, [&] { return hookLoadSaid(0); }, 0},
        {"GouzaiBiaoding.dat of 2 GiB, Load in the hook-load dialog", 1, hookLoad2GiB,
         [&] { return loadHookLoad(1); }, [&] { return hookLoadSaid(1); }, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.name) + (row.language == 0 ? ", Chinese" : ", English"));
        QDir(Root()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(Root() + QStringLiteral("/com_dat")));
        ASSERT_TRUE(row.spoil());
        const testsupport::ProcessResult r = row.read();
        EXPECT_EQ(r.exitCode, row.exitCode) << r.err.toStdString();
        const QString err = QString::fromUtf8(r.err);
        for (const QString& text : row.said())
            EXPECT_TRUE(err.contains(text)) << text.toStdString() << "\n" << err.toStdString();
    }
}

} // namespace
