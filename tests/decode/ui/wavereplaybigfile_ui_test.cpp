// The replay of a wave file too large to count at once: it is indexed on a
// worker behind a progress dialog, and the replay then starts as for any file.
#include "testsupport.h"
#include "kora/koraapp.h"
#include "sim/wavewriter.h"

#include <QFileInfo>
#include <gtest/gtest.h>

// A wave file of more than 1 MiB is written, then replayed once per language. The replay must
// reach the state whose label is the pause text and must end with the replay text shown.
TEST(WaveReplayBigFile, AFileIndexedOnAWorkerIsReplayedInEachLanguage)
{
    testsupport::ProgramRun run;
    const QString wave = run.path("big.mft");
    {
        // The app only supplies the decode settings and sequence tables that the writer takes, and
        // its scope ends before any replay runs.
        CKoraApp app;
        app.InitSequenceTables();
        app.InitDecodeSettings();
        WaveWriter w;
        ASSERT_TRUE(w.Open(wave, app.m_decodeSettings, app.m_seqTables, WaveScale{600.0f, 0.0f, 300.0f}));
        ASSERT_TRUE(w.Append(std::vector<float>(250000, 800.0f))); // 25,000 lines
        ASSERT_TRUE(w.Close());
    }
    // 1 << 20 is 1 MiB, and the file must exceed it to be indexed on a worker.
    ASSERT_GT(QFileInfo(wave).size(), qint64(1) << 20); // past what is counted at once
    const struct {
        int language;
        const char* pause;
        const char* replay;
    } cases[] = {{0, "暂停回放", "重放波形"}, {1, "Pause Play", "Replay wave"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        // waitdump allows 60000 for item 32917 to read the pause label, which covers the indexing.
        // The file dialog's answers come from HXMWD_FILE_DIALOG, and every question is answered
        // no.
        const auto r = run.runScript(QStringLiteral("command 32913\n"
                                                    "waitdump CMainFrame 32917 60000 %1\t1\t0\n"
                                                    "command 32918\n"
                                                    "dump CMainFrame 32913\n"
                                                    "quit\n")
                                         .arg(QString::fromUtf8(c.pause)),
                                     {QStringLiteral("HXMWD_ANSWERS=no"),
                                      QStringLiteral("HXMWD_FILE_DIALOG=%1,%2")
                                          .arg(run.path(c.language ? "job-en.dat" : "job-zh.dat"), wave)},
                                     QString::number(c.language),
                                     run.path(c.language ? "root-en" : "root-zh"));
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        // Only the final dump is returned: after command 32918, item 32913 reads the replay label.
        EXPECT_EQ(testsupport::scriptDumps(r), QStringList{QString::fromUtf8(c.replay) + QStringLiteral("\t1\t0")});
        // The "No data" message may not appear on stderr in either language.
        EXPECT_FALSE(r.err.contains("No data") || r.err.contains(QStringLiteral("没有数据").toUtf8()))
            << r.err.toStdString();
    }
}
