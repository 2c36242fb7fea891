// The gamma dialogs' number entries through the program against the simulated
// gamma probe: text that is no number is refused in the window's language
// naming the field, the dialog stays open (the script's next step reaches it),
// nothing reaches the probe and the job file keeps every byte; a refused
// set-up followed by Cancel takes nothing, also when the calibration closes;
// the probe number reaches probe and job file only as a number the probe
// takes; and the plot and print settings refuse the same way.
#include "../gammafixture.h"
#include "store/jobfile.h"
#include "testsupport.h"

#include <QFile>
#include <QImage>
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

// Probe numbers the probe's 16 bits cannot carry, and texts that are no whole
// number, each written from the calibration: refused naming the field, with no
// calibration frame sent ("MWD" and the number) and no byte of the job file
// changed, also after the dialog closes. Then 1234 goes to the probe and into
// the job file, after the same refusals in the other language.
TEST_F(GammaTypedNumbers, AProbeNumberIsSentAndStoredOnlyAsAWholeNumberTheProbeTakes)
{
    const char* const refused[] = {"abc", "12.5", "70000", "9,3", "-1", "5abc",
                                   "1234567890123456789012345678901234567890"};
    const auto script = [&](int language, const char* accepted) {
        QString s = testsupport::connectScript(language) +
                    QStringLiteral("command 32963\nwaitfor CGammaBiaoding\n");
        for (const char* typed : refused)
            s += QStringLiteral("set CGammaBiaoding 1128 %1\nclick CGammaBiaoding 1063\n").arg(QLatin1String(typed));
        if (accepted)
            s += QStringLiteral("set CGammaBiaoding 1128 %1\nclick CGammaBiaoding 1063\n").arg(QLatin1String(accepted));
        return s + QStringLiteral("wait 1500\nclose CGammaBiaoding\nwait 200\ncommand 32862\nquit\n");
    };
    const auto calibrationWrites = [this] {
        QStringList lines;
        for (const QByteArray& line : testsupport::readAll(m_run.path("requests.log")).split('\n'))
            if (line.startsWith("01\t47\t50\t4D 57 44")) // "MWD": a write; a read has no data
                lines << QString::fromLatin1(line);
        return lines;
    };
    const QString digits = QString::fromLatin1(refused[6]);
    const auto expectRefusals = [&](const QString& err, bool english) {
        const QStringList said =
            english ? QStringList{QStringLiteral("Probe number: \"abc\" is not a number; please re-enter!"),
                                  QStringLiteral("Probe number: \"12.5\" is not a whole number; please re-enter!"),
                                  QStringLiteral("Probe number: \"70000\" is not from 0 to 65535; please re-enter!"),
                                  QStringLiteral("Probe number: \"9,3\" is not a number; please re-enter!"),
                                  QStringLiteral("Probe number: \"-1\" is not from 0 to 65535; please re-enter!"),
                                  QStringLiteral("Probe number: \"5abc\" is not a number; please re-enter!"),
                                  QStringLiteral("Probe number: \"%1\" is not from 0 to 65535").arg(digits)}
                    : QStringList{QStringLiteral("伽马管编号：“abc”不是数字，请重新输入！"),
                                  QStringLiteral("伽马管编号：“12.5”不是整数，请重新输入！"),
                                  QStringLiteral("伽马管编号：“70000”不在0到65535之间，请重新输入！"),
                                  QStringLiteral("伽马管编号：“9,3”不是数字，请重新输入！"),
                                  QStringLiteral("伽马管编号：“-1”不在0到65535之间，请重新输入！"),
                                  QStringLiteral("伽马管编号：“5abc”不是数字，请重新输入！"),
                                  QStringLiteral("伽马管编号：“%1”不在0到65535之间").arg(digits)};
        for (const QString& text : said)
            EXPECT_EQ(err.count(text), 1) << text.toStdString() << "\n" << err.toStdString();
        EXPECT_FALSE(err.contains(english ? QStringLiteral("Calibration success!") : QStringLiteral("标定成功!")));
    };

    const QByteArray job = testsupport::readAll(Job());
    const auto zh = Run(script(0, nullptr), QStringLiteral("0"));
    ASSERT_EQ(zh.exitCode, 0) << zh.err.toStdString();
    expectRefusals(QString::fromUtf8(zh.err), false);
    EXPECT_EQ(calibrationWrites(), QStringList());
    EXPECT_EQ(testsupport::readAll(Job()), job);

    const auto en = Run(script(1, "1234"), QStringLiteral("1"));
    ASSERT_EQ(en.exitCode, 0) << en.err.toStdString();
    const QString err = QString::fromUtf8(en.err);
    expectRefusals(err.section(QStringLiteral("Calibration success!"), 0, 0), true);
    EXPECT_EQ(err.count(QStringLiteral("Calibration success!")), 1) << en.err.toStdString();
    const QStringList writes = calibrationWrites();
    ASSERT_EQ(writes.size(), 1);
    EXPECT_TRUE(writes[0].startsWith(QStringLiteral("01\t47\t50\t4D 57 44 D2 04 "))) << writes[0].toStdString();
    const auto members = testsupport::runTool({QStringLiteral("job"), Job()});
    ASSERT_EQ(members.exitCode, 0) << members.err.toStdString();
    EXPECT_TRUE(QString::fromUtf8(members.out).contains(QStringLiteral("m_strGammaProbeNumber\t1234\n")))
        << members.out.toStdString();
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

// The print settings of a 400-record history: a column count no track can draw
// and a scale written with an exponent are refused naming the field, the dialog
// staying open; the counts it takes are stored and the preview opens. The plot
// range refuses a decimal comma, and a bad minimum keeps a good maximum with it.
TEST(GammaPlotAndPrintEntries, RefusedNamingTheFieldAndThePreviewOpens)
{
    testsupport::ProgramRun run;
    ASSERT_TRUE(run.isValid());
    std::vector<GammaData> log(400);
    for (std::size_t k = 0; k < log.size(); ++k) {
        log[k].Depth = 1000.0f + 0.5f * static_cast<float>(k);
        log[k].Cnt = 200.0f + static_cast<float>(k % 50);
    }
    const QString script = QString::fromLatin1(gammafixture::kHistoryToPrint) +
                           QStringLiteral("command 32991\n"
                                          "waitfor GammaPrintSet\n"
                                          "set GammaPrintSet 1221 2147483647\n"
                                          "click GammaPrintSet 1\n"
                                          "set GammaPrintSet 1221 10000000\n"
                                          "click GammaPrintSet 1\n"
                                          "set GammaPrintSet 1221 120\n"
                                          "set GammaPrintSet 1220 1e3\n"
                                          "click GammaPrintSet 1\n"
                                          "set GammaPrintSet 1220 200\n"
                                          "click GammaPrintSet 1\n"
                                          "command 32991\n"
                                          "waitfor GammaPrintSet\n"
                                          "dump GammaPrintSet 1220\n"
                                          "dump GammaPrintSet 1221\n"
                                          "click GammaPrintSet 1\n"
                                          "command 57609\n"
                                          "waitfor CPreParent\n"
                                          "screenshot %1 CPreParent\n"
                                          "close CPreParent\n"
                                          "command 32961\n"
                                          "waitfor CGammaDrawSeting\n"
                                          "set CGammaDrawSeting 1228 9,3\n"
                                          "click CGammaDrawSeting 1\n"
                                          "set CGammaDrawSeting 1228 abc\n"
                                          "set CGammaDrawSeting 1229 250\n"
                                          "click CGammaDrawSeting 1\n"
                                          "set CGammaDrawSeting 1228 50\n"
                                          "set CGammaDrawSeting 1229 0x10\n"
                                          "click CGammaDrawSeting 1\n"
                                          "set CGammaDrawSeting 1229 250\n"
                                          "click CGammaDrawSeting 1\n"
                                          "command 32961\n"
                                          "waitfor CGammaDrawSeting\n"
                                          "dump CGammaDrawSeting 1228\n"
                                          "dump CGammaDrawSeting 1229\n"
                                          "close CGammaDrawSeting\n"
                                          "quit\n");
    const struct {
        int language;
        QStringList said;
    } cases[] = {
        {0,
         {QStringLiteral("列向栅格数：“2147483647”不在1到120之间，请重新输入！"),
          QStringLiteral("列向栅格数：“10000000”不在1到120之间，请重新输入！"),
          QStringLiteral("打印比例：“1e3”不是整数，请重新输入！"),
          QStringLiteral("横坐标最小值：“9,3”不是数字，请重新输入！"),
          QStringLiteral("横坐标最小值：“abc”不是数字，请重新输入！"),
          QStringLiteral("横坐标最大值：“0x10”不是数字，请重新输入！")}},
        {1,
         {QStringLiteral("Grid columns: \"2147483647\" is not from 1 to 120; please re-enter!"),
          QStringLiteral("Grid columns: \"10000000\" is not from 1 to 120; please re-enter!"),
          QStringLiteral("Print scale: \"1e3\" is not a whole number; please re-enter!"),
          QStringLiteral("X-axis minimum: \"9,3\" is not a number; please re-enter!"),
          QStringLiteral("X-axis minimum: \"abc\" is not a number; please re-enter!"),
          QStringLiteral("X-axis maximum: \"0x10\" is not a number; please re-enter!")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        const QString root = run.path(QStringLiteral("root%1").arg(c.language));
        ASSERT_TRUE(gammafixture::WriteGammaHistory(root, log));
        const QString shot = run.path(QStringLiteral("preview%1.png").arg(c.language));
        // A first start on its own root; the clearing question answered No keeps the history.
        const auto r = run.runScript(script.arg(shot),
                                     {QStringLiteral("HXMWD_FILE_DIALOG=") + root + QStringLiteral("/job.dat"),
                                      QStringLiteral("HXMWD_ANSWERS=no")},
                                     QString::number(c.language), root);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QString err = QString::fromUtf8(r.err);
        for (const QString& text : c.said)
            EXPECT_EQ(err.count(text), 1) << text.toStdString() << "\n" << r.err.toStdString();
        EXPECT_EQ(testsupport::scriptDumps(r), (QStringList{"200", "120", "50", "250"}));
        EXPECT_FALSE(QImage(shot).isNull());
    }
}

} // namespace
