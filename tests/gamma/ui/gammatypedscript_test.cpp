// The gamma dialogs' number entries through the program against the simulated
// gamma probe: text that is no number is refused in the window's language
// naming the field, the dialog stays open (the script's next step reaches it),
// nothing reaches the probe and the job file keeps every byte; and a refused
// set-up followed by Cancel takes nothing, also when the calibration closes.
#include "store/jobfile.h"
#include "testsupport.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

namespace
{

class GammaTypedNumbers : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_run.isValid());
        m_pty = testsupport::startSimulator(m_sim, {QStringLiteral("--devices"),
                                                    QStringLiteral("instrument,gamma,probe"),
                                                    QStringLiteral("--log"), m_run.path("requests.log")});
        ASSERT_FALSE(m_pty.isEmpty());
        const auto first = Run(QStringLiteral("quit\n"), QStringLiteral("0"));
        ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
        // Values with more digits than the dialogs show: a save of what the
        // dialogs hold would still write them back as they are.
        QFile job(Job());
        ASSERT_TRUE(job.open(QIODevice::ReadWrite));
        const std::vector<std::uint8_t> bytes = EncodeSection<GammaParamsLayout>(
            {1.23456f, 1.2345f, 0.123456f, 0, 12.3456f, 5, 7.654321f, 30, 60});
        ASSERT_TRUE(job.seek(GammaParamsLayout::kOffset));
        ASSERT_EQ(job.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size())),
                  static_cast<qint64>(bytes.size()));
    }
    void TearDown() override
    {
        m_sim.terminate();
        m_sim.waitForFinished(10000);
    }
    QString Job() const { return m_run.path("root/Data/job.dat"); }
    testsupport::ProcessResult Run(const QString& script, const QString& language)
    {
        return m_run.runScript(
            script,
            {QStringLiteral("HXMWD_FILE_DIALOG=") + Job(), QStringLiteral("HXMWD_PORT_COM1=") + m_pty},
            language);
    }
    // Requests to the gamma channel that write: timing (5), normalisation (6), sampling interval (8).
    QStringList GammaWrites() const
    {
        QStringList lines;
        for (const QByteArray& line : testsupport::readAll(m_run.path("requests.log")).split('\n'))
            for (const char* write : {"01\t47\t5\t", "01\t47\t6\t", "01\t47\t8\t"})
                if (line.startsWith(write))
                    lines << QString::fromLatin1(line);
        return lines;
    }

    testsupport::ProgramRun m_run;
    QProcess m_sim;
    QString m_pty;
};

struct Entry {
    const char* dialog;
    int edit;
    int button;        // what takes the edit's text
    const char* valid; // put back after the refusals, so that the next entry's check is reached
    const char* zh;    // the field's name in the message
    const char* en;
};

// Every gamma number entry that takes any text; the digits-only edits of the
// set-up (which take no letters) and the hidden compensation edit are tested
// on their checks and on the dialog.
const Entry kEntries[] = {
    {"CGammaSetup", 1129, 1, "1.23", "环境补偿系数", "Environment coefficient"},
    {"CGammaSetup", 1130, 1, "12.35", "与钻头相距(米)", "Distance to bit (m)"},
    {"CGammaSetup", 1133, 1, "30", "采样间隔(秒)", "Sampling interval (s)"},
    {"CGammaSetup", 1133, 1067, "30", "采样间隔(秒)", "Sampling interval (s)"},
    {"CGammaBiaoding", 1216, 1217, "", "伽马计数规范化系数", "Count normalisation coefficient"},
    {"CBLXIK", 1128, 1, "", "比例系数K", "Scale coefficient K"},
    {"CInputDistance", 1128, 1, "", "井深偏移长度（米）", "Depth offset (m)"},
};

const char* const kNoNumbers[] = {"abc", "9,3", "inf", "9.3m", "1e999"};

// Opens each dialog once, tries every text that is no number in each of its
// entries, and leaves it with Cancel (or its close box).
QString EntriesScript(int language)
{
    QString script = testsupport::connectScript(language);
    const auto open = [](const QString& dialog) {
        if (dialog == QLatin1String("CGammaSetup"))
            return QStringLiteral("command 32959\nwaitfor CGammaSetup\n");
        if (dialog == QLatin1String("CGammaBiaoding"))
            return QStringLiteral("command 32963\nwaitfor CGammaBiaoding\n");
        if (dialog == QLatin1String("CBLXIK"))
            return QStringLiteral("command 32926\ncommand 32944\nwaitfor CBLXIK\n");
        return QStringLiteral("command 32926\ncommand 32939\nwaitfor CInputDistance\n");
    };
    const auto leave = [](const QString& dialog) {
        return dialog == QLatin1String("CGammaBiaoding") ? QStringLiteral("close CGammaBiaoding\n")
                                                         : QStringLiteral("click %1 2\n").arg(dialog);
    };
    QString current;
    for (const Entry& e : kEntries) {
        const QString dialog = QString::fromLatin1(e.dialog);
        if (dialog != current) {
            if (!current.isEmpty())
                script += leave(current);
            script += open(dialog);
            current = dialog;
        }
        for (const char* typed : kNoNumbers)
            script += QStringLiteral("set %1 %2 %3\nclick %1 %4\n")
                          .arg(dialog)
                          .arg(e.edit)
                          .arg(typed)
                          .arg(e.button);
        if (*e.valid)
            script += QStringLiteral("set %1 %2 %3\n").arg(dialog).arg(e.edit).arg(e.valid);
    }
    return script + leave(current) + QStringLiteral("wait 500\ncommand 32862\nquit\n");
}

TEST_F(GammaTypedNumbers, TextThatIsNoNumberIsRefusedNamingTheFieldAndNothingChanges)
{
    for (const char* language : {"0", "1"}) {
        SCOPED_TRACE(language);
        const QByteArray job = testsupport::readAll(Job());
        const auto r = Run(EntriesScript(*language - '0'), QString::fromLatin1(language));
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QString err = QString::fromUtf8(r.err);
        const bool english = *language == '1';
        for (const Entry& e : kEntries) {
            const QString field = QString::fromUtf8(english ? e.en : e.zh);
            for (const char* typed : kNoNumbers) {
                const QString message = english ? QStringLiteral("%1: \"%2\" is not").arg(field, typed)
                                                : QStringLiteral("%1：“%2”不是").arg(field, typed);
                EXPECT_TRUE(err.contains(message)) << message.toStdString();
            }
        }
        EXPECT_EQ(GammaWrites(), QStringList());
        EXPECT_EQ(testsupport::readAll(Job()), job);
    }
}

// Coefficient and distance pass, the sampling interval does not: OK is refused,
// Cancel drops all three, and closing the calibration afterwards writes nothing.
TEST_F(GammaTypedNumbers, ARefusedSetUpThenCancelLeavesTheJobFileAlsoAfterTheCalibrationCloses)
{
    const QByteArray job = testsupport::readAll(Job());
    const auto r = Run(testsupport::connectScript(0) + QStringLiteral("command 32959\n"
                                                                      "waitfor CGammaSetup\n"
                                                                      "set CGammaSetup 1129 0.5\n"
                                                                      "set CGammaSetup 1130 3.25\n"
                                                                      "set CGammaSetup 1133 5\n"
                                                                      "click CGammaSetup 1\n"
                                                                      "click CGammaSetup 2\n"
                                                                      "command 32963\n"
                                                                      "waitfor CGammaBiaoding\n"
                                                                      "close CGammaBiaoding\n"
                                                                      "wait 200\n"
                                                                      "command 32959\n"
                                                                      "waitfor CGammaSetup\n"
                                                                      "dump CGammaSetup 1129\n"
                                                                      "dump CGammaSetup 1130\n"
                                                                      "click CGammaSetup 2\n"
                                                                      "command 32862\n"
                                                                      "quit\n"),
                       QStringLiteral("0"));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(QString::fromUtf8(r.err).count(QStringLiteral("设定采样间隔超出范围!（12 ~ 60）")), 1)
        << r.err.toStdString();
    EXPECT_EQ(testsupport::readAll(Job()), job);
    // The set-up opened again shows the stored values, not the refused ones.
    EXPECT_EQ(testsupport::scriptDumps(r),
              (QStringList{QStringLiteral("1.2345"), QStringLiteral("12.3456")}));
}

} // namespace
