// The pressure calibration dialog: its edits from the stored calibration, OK
// storing and writing it, a refusal changing nothing; through the program, an
// untouched OK keeps the job file byte for byte and junk is refused by name.
#include "base/recordingmessenger.h"
#include "kora/koraapp.h"
#include "kora/startup.h"
#include "mainframe/ui/pressjz.h"
#include "store/jobfile.h"
#include "testsupport.h"

#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{

// The dialog member is built from m_app when the fixture is constructed, before SetUp runs, so
// m_app must stay declared above it; members are destroyed in reverse, so the dialog goes before
// the app and the messenger it uses.
class PressJzDialog : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The recording messenger is installed first so that a refusal is captured in m_messages,
        // where the test counts it.
        m_app.SetMessenger(&m_messages);
        m_app.m_nLanguage = 1;
        const auto bytes = NewJobFileBytes();
        m_path = m_dir.filePath(QStringLiteral("job.dat"));
        // A fatal failure here skips the test body, so no case runs against a job file that was
        // never written.
        ASSERT_TRUE(testsupport::writeAll(m_path, QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                                             static_cast<qsizetype>(bytes.size()))));
        m_app.SetDataFilePath(m_path);
        // The dialog is shown so that isVisible can tell a refusal, which leaves it open, from an
        // accepted OK, which hides it.
        m_dialog.show();
    }
    void Set(int id, const char* text)
    {
        // Edits are found by an object name that is their decimal control id; an unknown id gives
        // a null pointer here.
        m_dialog.findChild<QLineEdit*>(QString::number(id))->setText(QString::fromLatin1(text));
    }
    // The OK button carries the object name "1".
    void Ok() { m_dialog.findChild<QPushButton*>(QStringLiteral("1"))->click(); }
    QByteArray Section() const
    {
        // The file is read from disk on each call, so comparisons see only what was actually
        // written, not what is held in memory.
        return testsupport::readAll(m_path).mid(JobFileLayout::kPressureOffset, JobFileLayout::kPressureSize);
    }

    QTemporaryDir m_dir;
    QString m_path;
    RecordingMessenger m_messages;
    CKoraApp m_app;
    PressJz m_dialog{m_app};
};

TEST_F(PressJzDialog, OkStoresTheCalibrationAndARefusalChangesNothing)
{
    EXPECT_EQ(m_dialog.findChild<QLineEdit*>(QStringLiteral("1168"))->text(), QStringLiteral("40"));
    const QByteArray before = Section();
    Set(1168, "400"); // beyond the sensor ranges the dialog takes
    Ok();
    // A refusal produces exactly one message.
    ASSERT_EQ(m_messages.Texts().size(), 1);
    EXPECT_TRUE(m_dialog.isVisible());
    EXPECT_EQ(Section(), before);
    // The refused value reaches neither the file nor the app, which still holds 40.
    EXPECT_EQ(m_app.m_nPressureHigh, 40);

    // A value in range, together with a new correction, must now be accepted.
    Set(1168, "60");
    Set(1165, "0.5");
    Ok();
    EXPECT_FALSE(m_dialog.isVisible());
    EXPECT_EQ(m_app.m_nPressureHigh, 60);
    // Accepting also sets the calibrated flag, which was stored as 0.
    EXPECT_EQ(m_app.m_bPressureCalibrated, 1);
    EXPECT_NE(Section(), before);
}

// The program over a job whose correction has more digits than "%.3f" shows.
class PressJzScript : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The first run starts the simulator and must pass the whole connect, start and stop
        // sequence before any case depends on it.
        ASSERT_TRUE(m_run.isValid());
        const auto first = Run(QStringLiteral("quit\n"));
        ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    }
    void TearDown() override
    {
        // The simulator is started once per fixture and shared by every Run, so it is stopped only
        // here, with a wait of up to ten seconds.
        m_sim.terminate();
        m_sim.waitForFinished(10000);
    }
    QString Job() const { return m_run.path("root/Data/job.dat"); }
    // The calibration opens only while sampling: the script connects to the
    // simulated instrument and starts sampling first, and stops it before it ends.
    testsupport::ProcessResult Run(const QString& script, int language = 0)
    {
        // m_pty is the simulator's terminal path; it is empty only until the first call, which
        // starts the simulator.
        if (m_pty.isEmpty())
            // Samples of 20000 kPa: the pump is on from the first block.
            m_pty = testsupport::startSimulator(
                m_sim,
                {QStringLiteral("--devices"), QStringLiteral("instrument,probe"), QStringLiteral("--samples"),
                 QStringLiteral("4194304"), QStringLiteral("--block-period"), QStringLiteral("100")});
        // If the simulator gave no terminal, the run still goes ahead, and the program's exit code
        // reports the failure.
        EXPECT_FALSE(m_pty.isEmpty());
        // waitdump waits for these texts, so they must match the language the program is started
        // in; language 0 uses the Chinese texts.
        const QString connected =
            language == 0 ? QStringLiteral("已连接COM1端口") : QStringLiteral("Connected COM1");
        const QString pump =
            language == 0 ? QStringLiteral("开泵：00:00:01") : QStringLiteral("Open pump：00:00:01");
        QString body = script;
        // Each "quit" gets command 32867 in front of it, the same command that started sampling in
        // the prefix, so sampling is stopped before the program ends.
        body.replace(QStringLiteral("quit\n"), QStringLiteral("command 32867\nquit\n"));
        return m_run.runScript(
            QStringLiteral("command 32862\nwaitdump CMainFrame 130 60000 %1\ncommand 32867\n"
                           "waitdump CMainFrame 134 30000 %2\n")
                    .arg(connected, pump) +
                body,
            {QStringLiteral("HXMWD_FILE_DIALOG=") + Job(), QStringLiteral("HXMWD_PORT_COM1=") + m_pty},
            QString::number(language));
    }
    void Store(const PressureParams& p)
    {
        // Only the pressure section is overwritten in place; the rest of the job file keeps its
        // bytes.
        const std::vector<std::uint8_t> bytes = EncodeSection<PressureParamsLayout>(p);
        QFile job(Job());
        ASSERT_TRUE(job.open(QIODevice::ReadWrite));
        ASSERT_TRUE(job.seek(PressureParamsLayout::kOffset));
        ASSERT_EQ(job.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size())),
                  qint64(bytes.size()));
    }

    testsupport::ProgramRun m_run;
    QProcess m_sim;
    QString m_pty;
};

TEST_F(PressJzScript, AnUntouchedOkKeepsTheJobFileByteForByte)
{
    const struct {
        float offset;
        const char* shown;
    } cases[] = {{0.2537f, "0.2537"}, {-9.87654321f, "-9.876543"}, {1e-10f, "1e-10"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        Store({c.offset, 1, 40, 0, 5, 1});
        const QByteArray before = testsupport::readAll(Job());
        const auto r =
            Run(QStringLiteral("command 32922\nwaitfor PressJz\ndump PressJz 1165\nclick PressJz 1\nquit\n"));
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        // The correction edit shows the stored value in full, so pressing OK writes the same float
        // back.
        EXPECT_EQ(testsupport::scriptDumps(r), QStringList{QString::fromLatin1(c.shown)});
        // The start's question whether to go on with the job, and no other message.
        EXPECT_EQ(r.err.count("MSG\t"), 1) << r.err.toStdString();
        EXPECT_EQ(testsupport::readAll(Job()), before);
    }
}

TEST_F(PressJzScript, TextThatIsNoNumberIsRefusedByNameAndTheJobFileStays)
{
    Store({0.2537f, 1, 40, 0, 5, 1});
    const QByteArray before = testsupport::readAll(Job());
    const struct {
        int edit;
        const char* typed;
        const char* zh;
        const char* en;
    } cases[] = {
        {1165, "9,3", "泵压校正值：“9,3”不是数字，请重新输入！",
         "Pump pressure correction: \"9,3\" is not a number; please re-enter!"},
        {1165, "inf", "泵压校正值：“inf”不是数字，请重新输入！",
         "Pump pressure correction: \"inf\" is not a number; please re-enter!"},
        // The range edits take digits only: emptied is the one way to leave no number there.
        {1168, "", "泵压上限：没有输入数字，请重新输入！",
         "Upper pump pressure: no number was entered; please re-enter!"},
        {1171, "", "泵压下限：没有输入数字，请重新输入！",
         "Lower pump pressure: no number was entered; please re-enter!"},
        {1170, "", "电压上限：没有输入数字，请重新输入！",
         "Upper voltage: no number was entered; please re-enter!"},
        {1172, "", "电压下限：没有输入数字，请重新输入！",
         "Lower voltage: no number was entered; please re-enter!"},
    };
    for (const int language : {0, 1}) {
        QString script;
        // A refusal leaves the dialog open, so every case closes it before the next one reopens
        // it.
        for (const auto& c : cases)
            script += QStringLiteral("command 32922\nwaitfor PressJz\nset PressJz %1 %2\nclick PressJz 1\n"
                                     "dump PressJz %1\nclose PressJz\n")
                          .arg(c.edit)
                          .arg(QString::fromUtf8(c.typed));
        const auto r = Run(script + QStringLiteral("quit\n"), language);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QString err = QString::fromUtf8(r.err);
        for (const auto& c : cases) {
            const QString message = QString::fromUtf8(language == 0 ? c.zh : c.en);
            // The tab and newline around the message make it match one whole message line, not
            // part of a longer one.
            EXPECT_TRUE(err.contains(QLatin1Char('\t') + message + QLatin1Char('\n')))
                << message.toStdString() << "\n"
                << r.err.toStdString();
        }
        // Each dump found the dialog still open with what was typed.
        EXPECT_EQ(testsupport::scriptDumps(r).size(), qsizetype(std::size(cases)));
        // After all six refusals in both languages, the job file still holds the bytes stored
        // before the first run.
        EXPECT_EQ(testsupport::readAll(Job()), before);
    }
}

} // namespace
