// The program driven by UI scripts over its real main frame: dumps of panes
// and commands, a pane screenshot, each kind of failure with status 3.
#include "testsupport.h"
#include "decode/ui/diagram.h"
#include "kora/koraapp.h"
#include "sim/wavewriter.h"

#include <cmath>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class FrameScript : public ::testing::Test {
protected:
    testsupport::ProcessResult Run(const QString& script, int language = 1, const QString& fileDialog = {},
                                   const QString& answers = {})
    {
        return m_run.runScript(script,
                               {QStringLiteral("HXMWD_FILE_DIALOG=") + m_run.path("job.dat") +
                                    (fileDialog.isEmpty() ? QString() : QLatin1Char(',') + fileDialog),
                                QStringLiteral("HXMWD_ANSWERS=") + answers},
                               QString::number(language));
    }
    testsupport::ProgramRun m_run;
};

TEST_F(FrameScript, DumpsCommandsAndPanesAndSavesAPane)
{
    const QString shot = m_run.path(QStringLiteral("pane.png"));
    const auto r = Run(QStringLiteral("dump CMainFrame 130\n"
                                      "dump CMainFrame 131\n"
                                      "dump CMainFrame 32926\n"
                                      "dump CMainFrame 57670\n"
                                      "command 32926\n"
                                      "screenshot %1 pane:1,0\n"
                                      "quit\n")
                           .arg(shot));
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QList<QByteArray> lines = r.out.split('\n');
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines[0], QByteArray("DUMP\tNot Connect"));
    EXPECT_EQ(lines[1], QByteArray("DUMP\tPulse counter：none"));
    EXPECT_TRUE(lines[2].startsWith("DUMP\t") && lines[2].endsWith("\t1\t0")) << lines[2].toStdString();
    EXPECT_TRUE(lines[3].endsWith("\t0\t0")) << lines[3].toStdString(); // help topics: never enabled
    const QImage pane(shot);
    ASSERT_FALSE(pane.isNull());
    EXPECT_GT(pane.width(), 100);
}

// A replay through the window: the waveform pane draws the threshold at the
// file's scale while it plays, and at the default scale once it is stopped.
TEST_F(FrameScript, ReplayDrawsTheThresholdAtTheFilesScaleThenAtTheDefault)
{
    const QString wave = m_run.path(QStringLiteral("w.mft"));
    {
        CKoraApp app;
        app.InitSequenceTables();
        app.InitDecodeSettings();
        WaveWriter w;
        ASSERT_TRUE(w.Open(wave, app.m_decodeSettings, app.m_seqTables, WaveScale{600.0f, 0.0f, 300.0f}));
        ASSERT_TRUE(w.Append(std::vector<float>(400, 800.0f))); // 40 lines: 10 s of replay
        ASSERT_TRUE(w.Close());
    }
    const QString during = m_run.path(QStringLiteral("during.png"));
    const QString after = m_run.path(QStringLiteral("after.png"));
    // Paused for the first picture and stopped for the second, so that no
    // timing of a loaded machine decides what the pictures show.
    const auto r = Run(QStringLiteral("command 32913\n"
                                      "wait 600\n"
                                      "dump CMainFrame 32917\n"
                                      "command 32917\n"
                                      "screenshot %1 pane:1,0\n"
                                      "command 32918\n"
                                      "screenshot %2 pane:1,0\n"
                                      "dump CMainFrame 32913\n"
                                      "quit\n")
                           .arg(during, after),
                       1, wave);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith("DUMP\tPause Play\t1\t0")) << r.out.toStdString();
    EXPECT_TRUE(r.out.trimmed().endsWith("\t1\t0")) << r.out.toStdString(); // replay enabled again
    auto thresholdRowOf = [](const QImage& img, float value, float lower, float upper) {
        const PanelRect plot = CDiagram::PlotOf(img.rect());
        const int row = plot.bottom - static_cast<int>(std::trunc(plot.Height() * (value - lower) / (upper - lower) + 0.5));
        int n = 0;
        for (int x = plot.left; x < plot.right; ++x)
            n += img.pixelColor(x, row) == QColor(0, 255, 0);
        return n > plot.Width() * 9 / 10;
    };
    const QImage playing(during);
    const QImage ended(after);
    ASSERT_FALSE(playing.isNull());
    ASSERT_FALSE(ended.isNull());
    EXPECT_TRUE(thresholdRowOf(playing, 300, 0, 600));
    EXPECT_TRUE(thresholdRowOf(ended, 181, -20, 400));
    EXPECT_FALSE(thresholdRowOf(ended, 300, 0, 600));
}

// The gamma list in gamma mode: a row selected and marked invalid by script
// changes its own record, not the other one of the same second.
TEST_F(FrameScript, GammaListMarksTheSelectedRecord)
{
    {
        CKoraApp app;
        app.m_dataRoot = DataRoot(m_run.path(QStringLiteral("root")));
        ASSERT_TRUE(app.m_dataRoot.EnsureFolders());
        ASSERT_TRUE(app.OpenGammaDatabase());
        for (const char* t : {"2026-03-01 08:00:01", "2026-03-01 08:00:02", "2026-03-01 08:00:02"})
            ASSERT_NE(app.InsertGammaRecord(QString::fromLatin1(t), 100.0f, 10.0f, 20.0f, 16, QStringLiteral("钻进"), 1), 0);
    }
    const auto r = Run(QStringLiteral("command 32926\n"
                                      "select pane:0,2 1154 1\n"
                                      "command 32930\n"
                                      "dump pane:0,2 1154\n"
                                      "quit\n"),
                       0, {}, QStringLiteral("no")); // keep the records the new job would clear
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList out = QString::fromUtf8(r.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(out.size(), 4) << r.out.toStdString();
    EXPECT_EQ(out[0], QStringLiteral("DUMP\t#\t3"));
    EXPECT_TRUE(out[2].startsWith(QStringLiteral("DUMP\t1\t2026-03-01 08:00:02\t100.000\t10.0\t20.0\t16\t钻进"))) << out[2].toStdString();
    const auto table = testsupport::runProgram(
        QStringLiteral("sqlite3"), {m_run.path(QStringLiteral("root/com_dat/GammaDecodeData.db")),
                                    QStringLiteral("SELECT group_concat(Validate, ',') FROM Gamma")});
    EXPECT_EQ(QString::fromUtf8(table.out).trimmed(), QStringLiteral("1,0,1"));
}

// No menu carries the correction tables: the list's command by its id opens them.
TEST_F(FrameScript, TheGammaListOpensTheCorrectionTablesByItsCommand)
{
    const auto r = Run(QStringLiteral("command 32926\n"
                                      "command 32945\n"
                                      "waitfor CCheckTable\n"
                                      "dump CCheckTable 1128\n"
                                      "click CCheckTable 2\n"
                                      "quit\n"),
                       0);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(testsupport::scriptDumps(r), QStringList{QStringLiteral("1.05")});
}

TEST_F(FrameScript, EachFailureStopsWithStatusThree)
{
    struct Case {
        const char* script;
        const char* why; // part of the reason printed
    };
    const Case cases[] = {
        {"frobnicate\n", "line 1"},
        {"dump CMainFrame 130\ndump NoSuchDialog 1\n", "line 2"},
        {"dump CMainFrame 99999\n", "line 1"},
        {"command 57670\n", "line 1"},          // present, disabled
        {"waitfor PortSelect 200\n", "line 1"}, // never opens
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const auto r = Run(QString::fromLatin1(c.script));
        EXPECT_EQ(r.exitCode, 3);
        EXPECT_TRUE(r.err.contains(QByteArray("SCRIPT\t") + c.why)) << r.err.toStdString();
    }
}

} // namespace
