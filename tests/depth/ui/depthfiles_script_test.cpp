// The depth panel's opening through the program, connected to the simulated
// devices: a new job (a fresh root, File>New) opens it without a word and on the
// start values, a cut snapshot is still said, and a snapshot or drill-string table
// that cannot be read is said in the panel's language, never opened when it is no
// regular file.
#include "../sidefilecases.h"
#include "base/binaryfile.h"
#include "store/siderecords.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <future>
#include <gtest/gtest.h>
#include <optional>
#include <utility>

using namespace depthtest;

namespace
{

const char* const kLanguages[] = {"0", "1"};

// The program on `run`'s root with the script and the unit on `pty`; `wrapper` starts
// it (setpriv), when given.
testsupport::ProcessResult RunOn(const testsupport::ProgramRun& run, const QString& pty, const QString& script,
                                 const QString& language, const QString& answers, const QStringList& env = {},
                                 const QStringList& wrapper = {})
{
    return RunScriptAs(
        run, script,
        QStringList{QStringLiteral("HXMWD_ANSWERS=") + answers, QStringLiteral("HXMWD_PORT_COM1=") + pty} +
            env,
        language, wrapper);
}

QStringList UnitArguments()
{
    return {QStringLiteral("--devices"), QStringLiteral("instrument,probe,depth")};
}

class PanelOpening : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_run.isValid());
        m_pty = testsupport::startSimulator(m_sim, UnitArguments());
        ASSERT_FALSE(m_pty.isEmpty());
    }
    void TearDown() override
    {
        m_sim.terminate();
        m_sim.waitForFinished(10000);
    }
    QString ComDat(const char* name) const { return m_run.path("root/com_dat/") + QLatin1String(name); }

    testsupport::ProcessResult Run(const QString& script, const QString& language, const QString& answers,
                                   const QStringList& env = {}, const QStringList& wrapper = {})
    {
        return RunOn(m_run, m_pty, script, language, answers, env, wrapper);
    }

    testsupport::ProgramRun m_run;
    QProcess m_sim;
    QString m_pty;
};

QString OpenThePanel(const QString& language)
{
    return testsupport::connectScript(language.toInt()) +
           QStringLiteral("command 32972\nwaitfor CDepthcontrol\n");
}

// What the run said, "KIND<TAB>TEXT" a message, before the frame's closing question
// (the last whose default is No), checking that each came in `language`.
QStringList Said(const testsupport::ProcessResult& r, const QString& language)
{
    const QString tag = language == QLatin1String("0") ? QStringLiteral("zh") : QStringLiteral("en");
    QStringList said;
    std::optional<QStringList> beforeLastQuestion;
    for (const QString& line : QString::fromUtf8(r.err).split(QLatin1Char('\n'))) {
        const QStringList f = line.split(QLatin1Char('\t'));
        if (f.size() != 4 || f[0] != QLatin1String("MSG"))
            continue;
        EXPECT_EQ(f[1], tag) << line.toStdString();
        if (f[2] == QLatin1String("yesno-default-no"))
            beforeLastQuestion = said;
        else if (f[2] == QLatin1String("info") || f[2] == QLatin1String("error"))
            said << f[2] + QLatin1Char('\t') + f[3];
    }
    EXPECT_TRUE(beforeLastQuestion) << "the run ended without the frame's closing question";
    return beforeLastQuestion.value_or(said);
}

// --- A new job ---

class NewJobPanel : public PanelOpening, public ::testing::WithParamInterface<const char*>
{
};

// A job of its own whose snapshot, of the start values as a close writes them, is
// cut inside its leading values; the panel opened on it.
struct CutSnapshotRun {
    qsizetype whole = 0; // the snapshot's size before the cut
    testsupport::ProcessResult run;
    QString snapshot;
    QByteArray kept; // what DepthTempdata.dat.damaged holds after the run
};

CutSnapshotRun OpenOnACutSnapshot(const QString& language)
{
    const testsupport::ProgramRun run;
    QProcess sim;
    const QString pty = testsupport::startSimulator(sim, UnitArguments());
    CutSnapshotRun out;
    out.snapshot = run.path("root/com_dat/DepthTempdata.dat");
    if (!pty.isEmpty() &&
        RunOn(run, pty, QStringLiteral("quit\n"), language, QStringLiteral("yes")).exitCode == 0 &&
        SideRecords::SaveDepthSnapshot(out.snapshot, MakeDepthSnapshot(DepthState{}, 0.0, 0.0f, {})).ok) {
        const QByteArray whole = testsupport::readAll(out.snapshot);
        out.whole = whole.size();
        if (whole.size() >= 48 && testsupport::writeAll(out.snapshot, whole.left(30))) {
            out.run =
                RunOn(run, pty, OpenThePanel(language) + QStringLiteral("dump CDepthcontrol 1210\nquit\n"),
                      language, QStringLiteral("yes,yes")); // continue the job, frame
            out.kept = testsupport::readAll(out.snapshot + QStringLiteral(".damaged"));
        }
    }
    sim.terminate();
    sim.waitForFinished(10000);
    return out;
}

TEST_P(NewJobPanel, OpensWithoutAWordOnTheStartValuesACutSnapshotIsSaid)
{
    const QString language = QString::fromLatin1(GetParam());
    // The cut snapshot on a job of its own, beside the new jobs: each run mostly waits for its unit.
    auto cutRun = std::async(std::launch::async, OpenOnACutSnapshot, language);

    // A fresh root: the hole depth typed in its first job goes into the snapshot at the close.
    const auto fresh = Run(OpenThePanel(language) + QStringLiteral("dump CDepthcontrol 1210\n"
                                                                   "set CDepthcontrol 1134 100\n"
                                                                   "click CDepthcontrol 1077\n"
                                                                   "quit\n"),
                           language, QStringLiteral("yes,yes")); // clear, frame
    ASSERT_EQ(fresh.exitCode, 0) << fresh.err.toStdString();
    EXPECT_EQ(Said(fresh, language), QStringList{}) << fresh.err.toStdString();
    EXPECT_EQ(testsupport::scriptDumps(fresh), QStringList{"0.000"});
    DepthSnapshot old;
    ASSERT_TRUE(SideRecords::LoadDepthSnapshot(ComDat("DepthTempdata.dat"), old).ok);
    ASSERT_EQ(old.HoleDepth, 100.0f);

    // File>New empties it: the panel opens on the start values.
    const auto renewed = Run(QStringLiteral("command 57600\n") + OpenThePanel(language) +
                                 QStringLiteral("dump CDepthcontrol 1210\nquit\n"),
                             language, QStringLiteral("yes,yes,yes"), // continue the job, clear, frame
                             {QStringLiteral("HXMWD_FILE_DIALOG=") + m_run.path("root/Data/job2.dat")});
    ASSERT_EQ(renewed.exitCode, 0) << renewed.err.toStdString();
    EXPECT_TRUE(QFile::exists(m_run.path("root/Data/job2.dat")));
    EXPECT_EQ(Said(renewed, language), QStringList{}) << renewed.err.toStdString();
    EXPECT_EQ(testsupport::scriptDumps(renewed), QStringList{"0.000"});

    // The snapshot the close left, cut inside its leading values: said damaged and kept
    // aside whole, and the start values.
    const CutSnapshotRun cut = cutRun.get();
    ASSERT_GE(cut.whole, 48);
    ASSERT_EQ(cut.run.exitCode, 0) << cut.run.err.toStdString();
    const QString kept = cut.snapshot + QStringLiteral(".damaged");
    const BilingualText said{DamagedFileText(cut.snapshot).zh + SnapshotKeptText(kept).zh,
                             DamagedFileText(cut.snapshot).en + SnapshotKeptText(kept).en};
    EXPECT_EQ(Said(cut.run, language), QStringList{QStringLiteral("error\t") + said.For(language.toInt())})
        << cut.run.err.toStdString();
    EXPECT_EQ(cut.kept.size(), 30);
    EXPECT_EQ(testsupport::scriptDumps(cut.run), QStringList{"0.000"});
}

INSTANTIATE_TEST_SUITE_P(Languages, NewJobPanel, ::testing::ValuesIn(kLanguages));

// --- Side files that cannot be read ---

class SideFilePanel : public PanelOpening, public ::testing::WithParamInterface<SpoilCase>
{
};

TEST_P(SideFilePanel, IsSaidInThePanelsLanguage)
{
    const SpoilCase c = GetParam();
    std::optional<QStringList> wrapper = QStringList{};
    if (c.spoil == Spoil::Unreadable) {
        wrapper = UnableToOverrideModes();
        if (!wrapper)
            GTEST_SKIP() << "root cannot drop its right to read any file here";
    }
    // The job made by a first start; the FIFOs' own folder.
    ASSERT_TRUE(QDir().mkpath(m_run.path("pipes")));
    ASSERT_EQ(Run(QStringLiteral("quit\n"), QStringLiteral("0"), QStringLiteral("yes")).exitCode, 0);
    const QString snapshot = ComDat("DepthTempdata.dat");
    const QString table = ComDat("ZJDATA.dat");
    const QString kept = snapshot + QStringLiteral(".damaged");
    for (const char* lang : kLanguages) {
        const QString language = QString::fromLatin1(lang);
        const int l = language.toInt();
        const BilingualText snapshotMissing{QStringLiteral("零时存储文件丢失!"),
                                            QStringLiteral("Can not find the depth temporary data file!")};
        const BilingualText tableMissing{QStringLiteral("没有找到钻具表文件!"),
                                         QStringLiteral("Can not find the drill table data file!")};
        const auto info = [l](const BilingualText& t) { return QStringLiteral("info\t") + t.For(l); };
        const auto error = [l](const BilingualText& t) { return QStringLiteral("error\t") + t.For(l); };
        // The panel's opening (snapshot, then table), then the drill-string table's own.
        // A snapshot that is there, a regular file, is kept aside before the panel writes one.
        QStringList expected;
        if (c.spoil == Spoil::Missing) { // a job without a table yet opens the panel silently
            expected = {info(snapshotMissing), info(tableMissing)};
        } else {
            BilingualText snapshotWhy = CannotReadText(snapshot, c.spoil);
            if (!NotRegular(c.spoil))
                snapshotWhy = {snapshotWhy.zh + SnapshotKeptText(kept).zh,
                               snapshotWhy.en + SnapshotKeptText(kept).en};
            const BilingualText tableWhy = CannotReadText(table, c.spoil);
            expected = {error(snapshotWhy), error(tableWhy), error(tableWhy)};
        }
        QFile::remove(kept);
        ASSERT_TRUE(SpoilFile(snapshot, c.spoil, m_run.path("pipes")));
        ASSERT_TRUE(SpoilFile(table, c.spoil, m_run.path("pipes")));
        const auto r = Run(OpenThePanel(language) + QStringLiteral("click CDepthcontrol 1079\n"
                                                                   "waitfor CZJTableDlg\n"
                                                                   "dump CZJTableDlg 1128\n"
                                                                   "quit\n"),
                           language, QStringLiteral("yes,yes"), {}, *wrapper); // continue the job, frame
        ASSERT_EQ(r.exitCode, 0) << c.name << " " << r.err.toStdString();
        EXPECT_EQ(Said(r, language), expected) << c.name << ", language " << lang << "\n"
                                               << r.err.toStdString();
        // The table the dialog shows is empty, its numbers the start values.
        EXPECT_EQ(testsupport::scriptDumps(r), QStringList{"0.00"}) << c.name;
        // The unread snapshot kept whole; the panel's close wrote a new one beside it.
        EXPECT_EQ(QFileInfo(kept).size() == 48, c.spoil == Spoil::Unreadable) << c.name;
        if (c.spoil == Spoil::Unreadable) {
            EXPECT_TRUE(QFileInfo(snapshot).isFile()) << c.name;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SideFilePanel, ::testing::ValuesIn(kSpoilCases),
                         [](const ::testing::TestParamInfo<SpoilCase>& info) {
                             QString name = QString::fromLatin1(info.param.name);
                             name.replace(QLatin1Char(' '), QString());
                             return name.toStdString();
                         });

} // namespace
