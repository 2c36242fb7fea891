// The gamma workbooks through the program: the gamma list's export, the
// refusal of an existing name, the print hand-off and the import; the history
// manager's merge, export, import and print hand-off. The workbooks are read
// back by openpyxl.
#include "testsupport.h"
#include "../gammafixture.h"
#include "../openpyxlsheets.h"
#include "gamma/gammahistfile.h"
#include "kora/koraapp.h"
#include "store/depthrecords.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

using testsupport::readAll;

class GammaSheetScript : public ::testing::Test {
protected:
    QString Path(const char* name) const { return m_run.path(name); }
    // Three probe records a minute apart, depth points near each, and three real-time records.
    void PrepareRoot(const QString& root)
    {
        const QString comDat = root + QStringLiteral("/com_dat/");
        ASSERT_TRUE(QDir().mkpath(comDat));
        std::vector<GammaData> probe;
        std::vector<DepthData> depth;
        for (int k = 0; k < 3; ++k) {
            probe.push_back(gammafixture::FromProbe(3600 + 60 * k, 100.0f + static_cast<float>(k)));
            DepthData d;
            d.Time = probe.back().Time;
            d.Depth = 500.0f + static_cast<float>(k);
            d.State = 1;
            depth.push_back(d);
        }
        ASSERT_TRUE(GammaHistFile::Replace(comDat + QStringLiteral("GammaHistData.dat"), probe).ok);
        ASSERT_TRUE(DepthRecords::Rewrite(comDat + QStringLiteral("Depth.dat"), depth).ok);
        CKoraApp app;
        app.m_dataRoot = DataRoot(root);
        ASSERT_TRUE(app.OpenGammaDatabase());
        for (const char* t : {"2026-03-01 08:00:01", "2026-03-01 08:00:05", "2026-03-01 08:00:09"})
            ASSERT_NE(app.InsertGammaRecord(QString::fromLatin1(t), 100.0f, 10.0f, 20.0f, 16, QStringLiteral("钻进"), 1),
                      0);
    }

    testsupport::ProgramRun m_run;
};

TEST_F(GammaSheetScript, ListAndManagerWorkbooksInEachLanguage)
{
    struct Case {
        int language;
        const char* listSheet;
        const char* mergedSheet;
        const char* refusal;
        const char* sent;
    };
    const Case cases[] = {
        {0, "gamma解码数据", "gamma历史数据", "请输入不同文件名!", "已发送到打印!"},
        {1, "gammaDecodeData", "gammaDataRecord", "Please re-enter different file name!", "Sent to Print!"},
    };
    const QByteArray takenBefore("a workbook of someone else");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        const QString list = Path(c.language ? "list-en.xlsx" : "list-zh.xlsx");
        const QString merged = Path(c.language ? "merged-en.xlsx" : "merged-zh.xlsx");
        const QString taken = Path("taken.xlsx");
        const QString root = Path(c.language ? "root-en" : "root-zh");
        PrepareRoot(root);
        ASSERT_TRUE(testsupport::writeAll(taken, takenBefore));
        // Each root keeps its own settings: each language's run is a first start with its own job file.
        const QStringList dialogs{Path(c.language ? "job-en.dat" : "job-zh.dat"), list, taken, merged, merged, list};
        const auto r = m_run.runScript(QStringLiteral("command 32926\n"
                                                      "command 32949\n"
                                                      "command 32949\n"
                                                      "select pane:0,2 1154 1\n"
                                                      "command 32977\n"
                                                      "command 32962\n"
                                                      "waitfor CGAMMAHISTODATA\n"
                                                      "click CGAMMAHISTODATA 1186\n"
                                                      "click CGAMMAHISTODATA 1064\n"
                                                      "click CGAMMAHISTODATA 1063\n"
                                                      "click CGAMMAHISTODATA 1066\n"
                                                      "dump CGAMMAHISTODATA 1\n"
                                                      "click CGAMMAHISTODATA 1211\n"
                                                      "close CGAMMAHISTODATA\n"
                                                      "command 32975\n"
                                                      "dump pane:0,2 1154\n"
                                                      "quit\n"),
                                       {QStringLiteral("HXMWD_FILE_DIALOG=") + dialogs.join(QLatin1Char(',')),
                                        QStringLiteral("HXMWD_ANSWERS=no,no")},
                                       QString::number(c.language), root);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QString err = QString::fromUtf8(r.err);

        const QStringList listRows = openpyxlsheets::Read(list);
        ASSERT_EQ(listRows.size(), 5) << listRows.join(u'\n').toStdString();
        EXPECT_EQ(listRows[0], QStringLiteral("SHEET\t") + QString::fromUtf8(c.listSheet));
        EXPECT_TRUE(listRows[2].startsWith(QStringLiteral("0\t2026-03-01 08:00:01\t100.000\t10.0\t20.0\t16\t")))
            << listRows[2].toStdString();
        EXPECT_TRUE(listRows[4].endsWith(QStringLiteral("\tTRUE")));
        EXPECT_TRUE(err.contains(QString::fromUtf8(c.refusal))) << err.toStdString();
        EXPECT_EQ(readAll(taken), takenBefore);

        const QStringList mergedRows = openpyxlsheets::Read(merged);
        ASSERT_EQ(mergedRows.size(), 5) << mergedRows.join(u'\n').toStdString();
        EXPECT_EQ(mergedRows[0], QStringLiteral("SHEET\t") + QString::fromUtf8(c.mergedSheet));
        EXPECT_TRUE(mergedRows[2].startsWith(QStringLiteral("TRUE\t0\t2010-01-01 01:00:00\t")))
            << mergedRows[2].toStdString();
        EXPECT_TRUE(mergedRows[2].contains(QStringLiteral("\t500.000\t"))) << mergedRows[2].toStdString();
        EXPECT_TRUE(err.contains(QString::fromUtf8(c.sent))) << err.toStdString();

        // The manager shows the imported records; the list its own, read back.
        const QStringList dumps = testsupport::scriptDumps(r);
        ASSERT_GE(dumps.size(), 2) << r.out.toStdString();
        EXPECT_EQ(dumps[0], QStringLiteral("#\t3"));
        EXPECT_EQ(dumps.filter(QStringLiteral("2026-03-01 08:00:0")).size(), 3) << r.out.toStdString();
        EXPECT_FALSE(err.contains(QStringLiteral("Import failed"))) << err.toStdString();
    }
}

} // namespace
