// A print of very many pages through the program, alike for both reports: the
// question above 300 pages, the progress dialog whose Cancel abandons the
// document, and SIGTERM ending the program between two pages.
#include "reportrun.h"
#include "testsupport.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// How long a print the log makes.
enum class Length {
    Pages300,  // the most that goes without a question
    Pages301,  // the fewest that are asked first
    Thousands, // runs long enough to be cancelled or ended
};

// One report as the print command gets it.
struct Report {
    const char* name;
    // Writes into the data root a log that prints as long as asked.
    void (*write)(const QString& root, Length length);
    // The script lines that make the log the report of the print command.
    QString (*handOver)(Length length);
    // The page question, Chinese and English, with the page count as %1.
    const char* question[2];
};

const Report kReports[] = {
    {"decoded data",
     [](const QString& root, Length length) {
         // 34 records on the first page, 35 on each after it.
         const int records = length == Length::Pages300 ? 34 + 35 * 299
                             : length == Length::Pages301 ? 34 + 35 * 299 + 1
                                                          : 100000;
         reportrun::WriteDecodeLog(root + QStringLiteral("/com_dat/DeCode.dat"), records);
     },
     [](Length) { return QString(); },
     {"解码数据记录将打印%1页，是否全部打印?", "The decoded data record takes %1 pages. Print them all?"}},
    {"gamma trend",
     [](const QString& root, Length length) {
         // At 1:100 a page holds about 30 m; at 1:1 18 km take over 60,000 pages.
         GammaData shallow, deep;
         shallow.Depth = 1000.0f;
         deep.Depth = length == Length::Pages300 ? 9880.0f : length == Length::Pages301 ? 9910.0f : 19000.0f;
         shallow.Cnt = deep.Cnt = 200.0f;
         reportrun::WriteGammaHistory(root, {shallow, deep});
     },
     [](Length length) {
         return QString::fromLatin1(reportrun::kGammaHandOver) +
                reportrun::GammaScaleLines(length == Length::Thousands ? 1 : 100);
     },
     {"伽马趋势曲线图将打印%1页，是否全部打印?", "The gamma trend curve takes %1 pages. Print them all?"}},
};

// The page question as the program says it with HXMWD_MESSAGES=stderr, the
// page count captured.
QRegularExpression Asked(const Report& report, int language)
{
    // Only ASCII is escaped: the pattern's Chinese stays as it is.
    QString text;
    for (const QChar ch : QString::fromUtf8(report.question[language]))
        text += ch.unicode() < 128 && !ch.isLetterOrNumber() && ch != QLatin1Char('%') ? QStringLiteral("\\") + ch
                                                                                          : QString(ch);
    text.replace(QStringLiteral("%1"), QStringLiteral("([0-9]+)"));
    return QRegularExpression((language ? QStringLiteral("MSG\ten\tyesno-default-no\t")
                                        : QStringLiteral("MSG\tzh\tyesno-default-no\t")) +
                              text + QLatin1Char('\n'));
}

// The preview opened and its print pressed.
const char kPrint[] = "command 57609\n"
                      "waitfor CPreParent\n"
                      "click CPreParent 32819\n";

// A long print up to the progress dialog's page text.
const char kUpToProgress[] = "waitfor PrintProgress 60000\n"
                             "dump PrintProgress label\n";

class LongPrint : public ::testing::Test {
protected:
    // A data root of its own for each run, with the log of `report` written.
    QString Root(const Report& report, Length length)
    {
        const QString root = m_run.path(QStringLiteral("root%1").arg(++m_roots));
        report.write(root, length);
        return root;
    }
    // A first start on `root` (its clearing question answered No, so the logs
    // stay), then `answers`.
    QStringList Env(const QString& root, const QString& answers) const
    {
        return {QStringLiteral("HXMWD_FILE_DIALOG=") + root + QStringLiteral("/job.dat"),
                QStringLiteral("HXMWD_ANSWERS=no,") + answers, QStringLiteral("HXMWD_PRINTER=") + Pdf()};
    }
    QString Pdf() const { return m_run.path("out.pdf"); }
    testsupport::ProgramRun m_run;
    int m_roots = 0;
};

// More than 300 pages are asked first: No prints nothing, Yes every page; 300
// pages print without a question.
TEST_F(LongPrint, AboveThreeHundredPagesTheQuestionDecides)
{
    const struct {
        Length length;
        const char* answer;
        int language;
        bool asked;
        int pages; // -1: no PDF
    } cases[] = {
        {Length::Pages300, "no", 1, false, 300},
        {Length::Pages301, "no", 0, true, -1},
        {Length::Pages301, "yes", 1, true, 301},
    };
    for (const Report& report : kReports)
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(report.name) + ", answered " + c.answer);
            QFile::remove(Pdf());
            const QString root = Root(report, c.length);
            const auto r = m_run.runScript(report.handOver(c.length) + QString::fromLatin1(kPrint) +
                                               QStringLiteral("waitgone PrintProgress 120000\n"
                                                              "close CPreParent\n"
                                                              "quit\n"),
                                           Env(root, QString::fromLatin1(c.answer)),
                                           QString::number(c.language), root);
            ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
            const auto asked = Asked(report, c.language).match(QString::fromUtf8(r.err));
            ASSERT_EQ(asked.hasMatch(), c.asked) << r.err.toStdString();
            if (c.asked) {
                EXPECT_EQ(asked.captured(1).toInt(), 301);
            }
            if (c.pages < 0) {
                EXPECT_FALSE(QFile::exists(Pdf())) << "a declined print writes nothing";
            } else {
                EXPECT_EQ(reportrun::PdfPages(Pdf()), c.pages) << r.err.toStdString();
            }
        }
}

// The long print runs page by page while the windows answer: the script reads
// the progress dialog, whose Cancel stops the print and leaves the preview.
TEST_F(LongPrint, AnswersAndItsCancelStopsIt)
{
    for (const Report& report : kReports) {
        SCOPED_TRACE(report.name);
        const QString root = Root(report, Length::Thousands);
        const auto r = m_run.runScript(report.handOver(Length::Thousands) + QString::fromLatin1(kPrint) +
                                           QString::fromLatin1(kUpToProgress) +
                                           QStringLiteral("click PrintProgress 2\n"
                                                          "dump CPreParent 32819\n"
                                                          "close CPreParent\n"
                                                          "quit\n"),
                                       Env(root, QStringLiteral("yes")), QStringLiteral("1"), root);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const auto asked = Asked(report, 1).match(QString::fromUtf8(r.err));
        ASSERT_TRUE(asked.hasMatch()) << r.err.toStdString();
        const int pages = asked.captured(1).toInt();
        EXPECT_GT(pages, 2000);
        const QStringList dumps = testsupport::scriptDumps(r);
        ASSERT_EQ(dumps.size(), 2) << r.out.toStdString();
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^Printing page [0-9]+ of %1\\.\\.\\.$").arg(pages))
                        .match(dumps[0])
                        .hasMatch())
            << dumps[0].toStdString();
        EXPECT_EQ(dumps[1], QStringLiteral("Print\t1\t0")); // the preview answers again
        EXPECT_FALSE(QFile::exists(Pdf())) << "an abandoned print leaves no file";
    }
}

// SIGTERM during a long print ends the program between two pages, as it does
// when no print runs.
TEST_F(LongPrint, SigtermEndsTheProgramBetweenTwoPages)
{
    for (const Report& report : kReports) {
        SCOPED_TRACE(report.name);
        const QString root = Root(report, Length::Thousands);
        const QString script = m_run.path("script.txt");
        ASSERT_TRUE(testsupport::writeAll(script, (report.handOver(Length::Thousands) + QString::fromLatin1(kPrint) +
                                                   QString::fromLatin1(kUpToProgress))
                                                      .toUtf8()));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString& entry :
             Env(root, QStringLiteral("yes")) +
                 QStringList{QStringLiteral("QT_QPA_PLATFORM=offscreen"), QStringLiteral("HXMWD_MESSAGES=stderr"),
                             QStringLiteral("XDG_CONFIG_HOME=") + m_run.path("config"),
                             QStringLiteral("XDG_RUNTIME_DIR=") + m_run.path("runtime")})
            env.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
        QProcess program;
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(HXMWD_APP_PATH), {QStringLiteral("--root"), root, QStringLiteral("--lang"),
                                                       QStringLiteral("0"), QStringLiteral("--script"), script});
        ASSERT_TRUE(program.waitForStarted());
        QByteArray out;
        while (!out.contains("DUMP\t") && program.state() == QProcess::Running) {
            program.waitForReadyRead(1000);
            out += program.readAllStandardOutput();
        }
        ASSERT_TRUE(out.contains(QStringLiteral("DUMP\t正在打印第").toUtf8())) << out.toStdString();
        program.terminate();
        const bool ended = program.waitForFinished(60000);
        if (!ended) {
            program.kill();
            program.waitForFinished();
        }
        const QByteArray err = program.readAllStandardError();
        ASSERT_TRUE(ended) << err.toStdString();
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0) << err.toStdString();
        EXPECT_TRUE(Asked(report, 0).match(QString::fromUtf8(err)).hasMatch()) << err.toStdString();
        EXPECT_FALSE(QFile::exists(Pdf())) << "an abandoned print leaves no file";
    }
}

} // namespace
