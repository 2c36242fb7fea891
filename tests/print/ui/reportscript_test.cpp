// The print command in the program: the decoded-data report previewed and
// printed to PDF headless, in both languages; a log at its cap previewed in
// bounded memory.
#include "reportrun.h"
#include "store/decodelog.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace {

class ReportScript : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(QDir().mkpath(m_run.path("root/com_dat"))); }
    QString Log() const { return m_run.path("root/com_dat/DeCode.dat"); }
    void WriteLog(int records, int extraBytes = 0) { reportrun::WriteDecodeLog(Log(), records, extraBytes); }
    testsupport::ProcessResult Print(const QString& script, int language)
    {
        // The log stays: a first start is told not to clear it, a later one
        // goes on with the day's work.
        const bool started = QFile::exists(m_run.path("root/job.dat"));
        return m_run.runScript(script,
                               {QStringLiteral("HXMWD_ANSWERS=") + (started ? QStringLiteral("yes") : QStringLiteral("no")),
                                QStringLiteral("HXMWD_FILE_DIALOG=") + m_run.path("root/job.dat"),
                                QStringLiteral("HXMWD_PRINTER=") + Pdf()},
                               QString::number(language));
    }
    QString Pdf() const { return m_run.path("out.pdf"); }
    QString PdfText(int first, int last) const
    {
        const auto r = testsupport::runProgram(QStringLiteral("pdftotext"),
                                               {QStringLiteral("-f"), QString::number(first), QStringLiteral("-l"),
                                                QString::number(last), Pdf(), QStringLiteral("-")});
        return QString::fromUtf8(r.out);
    }
    int PdfPages() const { return reportrun::PdfPages(Pdf()); }

    testsupport::ProgramRun m_run;
};

const char kPreviewAndPrint[] = "command 57609\n"
                                "waitfor CPreParent\n"
                                "click CPreParent 32819\n"
                                "click CPreParent 32816\n"
                                "screenshot %1 CPreParent\n"
                                "close CPreParent\n"
                                "quit\n";

TEST_F(ReportScript, ADecodedLogOf105RecordsPrintsFourPagesInEitherLanguage)
{
    WriteLog(105);
    const struct {
        int language;
        const char* title;
        const char* lastPage;
        const char* name;
    } cases[] = {
        {0, "解码数据记录", "第 4 页/共 4 页", "井斜(近)"},
        {1, "Decode Data Record", "Page 4/Total 4", "Tilt(near)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        QFile::remove(Pdf());
        const QString shot = m_run.path("preview.png");
        const auto r = Print(QString::fromLatin1(kPreviewAndPrint).arg(shot), c.language);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(PdfPages(), 4);
        const QString title = QString::fromUtf8(c.title);
        EXPECT_TRUE(PdfText(1, 1).contains(title));
        EXPECT_FALSE(PdfText(2, 4).contains(title));
        const QString last = PdfText(4, 4);
        EXPECT_TRUE(last.contains(QString::fromUtf8(c.lastPage))) << last.toStdString();
        EXPECT_TRUE(last.contains(QStringLiteral("104"))) << last.toStdString();
        EXPECT_TRUE(last.contains(QString::fromUtf8(c.name))) << last.toStdString();
        EXPECT_FALSE(last.contains(QStringLiteral("103")));
        EXPECT_FALSE(QImage(shot).isNull());
    }
}

TEST_F(ReportScript, ATrailingPartialRecordIsIgnoredAndNamedOnce)
{
    WriteLog(1, 4);
    const QByteArray before = testsupport::readAll(Log());
    const auto r = Print(QStringLiteral("command 57609\nwaitfor CPreParent\nclick CPreParent 32819\n"
                                        "close CPreParent\nquit\n"),
                         0);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(QString::fromUtf8(r.err).count(QStringLiteral("4字节")), 1) << r.err.toStdString();
    EXPECT_EQ(PdfPages(), 1);
    EXPECT_TRUE(PdfText(1, 1).contains(QStringLiteral("2026-12-14 09:00:00")));
    EXPECT_EQ(testsupport::readAll(Log()), before);
}

// A log at its cap (1.49 GB, sparse: its last record written) is previewed
// with the program's data memory limited to far less than the log: the
// preview opens, answers its buttons and shows its last page, and the print
// counts the pages without reading them.
TEST_F(ReportScript, ALogAtItsCapPreviewsInBoundedMemory)
{
    {
        QFile f(Log());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(DecodeLog::kMaxRecords * qint64(DecodeLog::kRecordSize)));
        DecodeRecord r;
        r.TimeText = QStringLiteral("2026-12-14 09:10:11");
        r.Name = QStringLiteral("井斜");
        r.Value = 12.5;
        const auto bytes = DecodeLog::Encode(r);
        ASSERT_TRUE(f.seek(f.size() - qint64(bytes.size())));
        ASSERT_EQ(f.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size())),
                  qint64(bytes.size()));
    }
    const QString shot = m_run.path("last.png");
    const QString script = QStringLiteral("command 57609\nwaitfor CPreParent\nclick CPreParent 32816\n"
                                          "screenshot %1 CPreParent\nclick CPreParent 32819\n"
                                          "close CPreParent\nquit\n")
                               .arg(shot);
    // Far less than the log: a whole read of it cannot be made.
    constexpr rlim_t kDataLimit = rlim_t(768) << 20;
    const auto r = m_run.runScript(script,
                                   {QStringLiteral("HXMWD_ANSWERS=no"),
                                    QStringLiteral("HXMWD_FILE_DIALOG=") + m_run.path("root/job.dat"),
                                    QStringLiteral("HXMWD_PRINTER=") + Pdf()},
                                   QStringLiteral("1"), {}, 120000, [] {
                                       const rlimit limit{kDataLimit, kDataLimit};
                                       ::setrlimit(RLIMIT_DATA, &limit);
                                   });
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The print asks first, and No prints nothing.
    EXPECT_TRUE(r.err.contains("The decoded data record takes 444343 pages. Print them all?"))
        << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(Pdf()));
    EXPECT_FALSE(QImage(shot).isNull());
}

} // namespace
