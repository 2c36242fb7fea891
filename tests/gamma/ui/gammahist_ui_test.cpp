// The gamma history manager window: in process with the link's messages sent to
// it, and end to end in the program against the simulated gamma probe.
#include "testsupport.h"
#include "../gammafixture.h"
#include "base/recordingmessenger.h"
#include "gamma/gammahistfile.h"
#include "gamma/ui/gammahistodata.h"
#include "kora/koraapp.h"
#include "mainframe/commandids.h"
#include "mainframe/ui/mainfrm.h"
#include "store/depthrecords.h"
#include "store/siderecords.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using testsupport::readAll;

using gammafixture::FromProbe;

// The history table g_GammaHistTable is global, so it is cleared before and after each test. This
// keeps records from one test out of the next. Messages go to a recorder so that tests can read
// them.
class GammaHistWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_GammaHistTable.Clear();
        // The data root lives in the temporary folder, and its folders must exist before any
        // window opens.
        m_app.m_dataRoot = DataRoot(m_dir.path());
        ASSERT_TRUE(m_app.m_dataRoot.EnsureFolders());
        m_app.SetMessenger(&m_messages);
    }
    void TearDown() override { g_GammaHistTable.Clear(); }
    // Reads a grid cell's display text through the model, the same text the user sees.
    QString Cell(int row, int column) const
    {
        return m_window->Grid()->model()->index(row, column).data().toString();
    }

    QTemporaryDir m_dir;
    RecordingMessenger m_messages;
    CKoraApp m_app;
    FakeTimerClock m_clock;
    // Declared last, the window is destroyed first, before the clock and the app it was
    // constructed with.
    std::unique_ptr<CGAMMAHISTODATA> m_window;
};

TEST_F(GammaHistWindow, ReadOutThenCloseAndReopenKeepsTheMembersAndTheTable)
{
    m_window = std::make_unique<CGAMMAHISTODATA>(m_app, m_clock);
    m_window->show();
    // Showing the window registers it with the app, which holds it in m_hGammaHistWnd.
    EXPECT_EQ(m_app.m_hGammaHistWnd, m_window.get());
    // No language is set on the app here, so column 3 carries the Chinese header.
    EXPECT_EQ(m_window->Grid()->model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("钻机模式"));
    // Nothing shown yet: nothing to export, report or print; the imports are there.
    for (int id : {1063, 1185, 1211})
        EXPECT_FALSE(m_window->findChild<QPushButton*>(QString::number(id))->isEnabled()) << id;
    for (int id : {1066, 1067, 1068})
        EXPECT_TRUE(m_window->findChild<QPushButton*>(QString::number(id))->isEnabled()) << id;

    // Button 1182 starts the read-out. The count and the records then arrive as link messages sent
    // straight to the window.
    m_window->findChild<QPushButton*>(QStringLiteral("1182"))->click();
    // The count message announces 2 records. Each record then comes numbered from 1, and the
    // second one (k = 1) carries 101.0.
    SendKoraMessage(m_window.get(), WM_HISTORY_COUNT, 2);
    for (int k = 0; k < 2; ++k) {
        const GammaData g = FromProbe(60 * k, 100.0f + k);
        SendKoraMessage<WM_GAMMA_HISTORY_RECORD>(m_window.get(), &g, k + 1);
    }
    EXPECT_EQ(m_window->Grid()->model()->rowCount(), 2);
    // The number column counts from 0, so the second row shows "1"; column 6 shows its 101.0 with
    // one decimal.
    EXPECT_EQ(Cell(1, 1), QStringLiteral("1"));
    EXPECT_EQ(Cell(1, 6), QStringLiteral("101.0"));
    EXPECT_EQ(m_window->findChild<QLabel*>(QStringLiteral("1192"))->text(), QStringLiteral("2组"));
    // Set by hand so the reopen below can show that the manager's members survive a close.
    m_window->Manager().m_nShownRows = 5;

    // Closing clears the app's open flag and its window pointer.
    m_window->close();
    EXPECT_EQ(m_app.m_bGammaHistOpen, 0);
    EXPECT_TRUE(m_app.m_hGammaHistWnd.isNull());
    // Closed: the link's answers reach nothing.
    SendKoraMessage(m_window.get(), WM_HISTORY_COUNT, 9);
    EXPECT_EQ(m_window->Manager().m_nTotal, 2);

    // The table still holds 2 records, but the reopened grid stays empty until rows are shown. The
    // status is blank and the buttons return to their resource state.
    m_window->show();
    EXPECT_EQ(m_window->Grid()->model()->rowCount(), 0);
    // A new window: status empty, the buttons as the resource has them.
    EXPECT_TRUE(m_window->findChild<QLabel*>(QStringLiteral("1192"))->text().isEmpty());
    EXPECT_TRUE(m_window->findChild<QPushButton*>(QStringLiteral("1182"))->isEnabled());
    EXPECT_FALSE(m_window->findChild<QPushButton*>(QStringLiteral("1064"))->isEnabled());
    EXPECT_EQ(m_window->Manager().m_nTotal, 2);
    EXPECT_EQ(m_window->Manager().m_nShownRows, 5);
    EXPECT_EQ(g_GammaHistTable.Size(), 2u);
}

TEST_F(GammaHistWindow, EnglishColumnsAndStateTexts)
{
    // Language 1 gives English headers and texts; State 2 is shown as "UnDrilling".
    m_app.m_nLanguage = 1;
    GammaData g = FromProbe(0, 50.0f);
    g.State = 2;
    g_GammaHistTable.Append(g);
    m_window = std::make_unique<CGAMMAHISTODATA>(m_app, m_clock);
    m_window->show();
    // Opening does not fill the grid, so ShowRows puts the one record in. FromProbe(0, ...) lands
    // on 2010-01-01 00:00:00.
    m_window->ShowRows(1);
    EXPECT_EQ(m_window->Grid()->model()->headerData(8, Qt::Horizontal).toString(), QStringLiteral("SAMPLE INTERVAL"));
    EXPECT_EQ(m_window->Grid()->columnWidth(5), 120);
    EXPECT_EQ(Cell(0, 3), QStringLiteral("UnDrilling"));
    EXPECT_EQ(Cell(0, 2), QStringLiteral("2010-01-01 00:00:00"));
}

// The number column keeps its width for small tables and grows to show the last
// number of a full table (899999) whole.
TEST_F(GammaHistWindow, NumberColumnFitsTheLargestNumber)
{
    m_window = std::make_unique<CGAMMAHISTODATA>(m_app, m_clock);
    m_window->show();
    CMyGammaGrid* grid = m_window->Grid();
    // The margin is the style's focus-frame margin plus 1, counted on both sides of the text.
    const int margin = grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
    for (const int rows : {1, 1000, 900000}) {
        SCOPED_TRACE(rows);
        // Records are only added to reach each size: 1, then 999 more, then the rest up to 900000,
        // whose last number is 899999.
        while (g_GammaHistTable.Size() < static_cast<std::size_t>(rows))
            g_GammaHistTable.Append(FromProbe(0, 50.0f));
        m_window->ShowRows(rows);
        const QString last = QString::number(rows - 1);
        EXPECT_EQ(Cell(rows - 1, 1), last);
        EXPECT_GE(grid->columnWidth(1), grid->fontMetrics().horizontalAdvance(last) + 2 * margin);
        // With one row the column keeps its width of 40.
        if (rows == 1) {
            EXPECT_EQ(grid->columnWidth(1), 40);
        }
    }
}

// A double click on a row toggles its record's mark once the marks are editable.
TEST_F(GammaHistWindow, DoubleClickTogglesTheRowsRecord)
{
    // Every record starts with Validate 1; the double click below targets the middle one.
    for (int k = 0; k < 3; ++k)
        g_GammaHistTable.Append(FromProbe(60 * k, 50.0f));
    m_window = std::make_unique<CGAMMAHISTODATA>(m_app, m_clock);
    m_window->show();
    m_window->Manager().m_nShownRows = 3;
    m_window->ShowRows(3);
    CMyGammaGrid* grid = m_window->Grid();
    // The current index is set before the double click at the centre of column 2 of that row.
    const auto doubleClick = [grid](int row) {
        const QRect cell = grid->visualRect(grid->model()->index(row, 2));
        grid->setCurrentIndex(grid->model()->index(row, 2));
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    };
    doubleClick(1);
    // While m_bMarksEditable is 0, a double click leaves the mark alone.
    EXPECT_EQ(g_GammaHistTable.At(1)->Validate, 1); // not editable yet
    m_window->Manager().m_bMarksEditable = 1;
    doubleClick(1);
    // Once marks are editable, the same double click clears the record's mark and column 0 shows
    // "×". Row 0 is left untouched.
    EXPECT_EQ(g_GammaHistTable.At(1)->Validate, 0);
    EXPECT_EQ(Cell(1, 0), QStringLiteral("×"));
    EXPECT_EQ(g_GammaHistTable.At(0)->Validate, 1);
}

// Command 32962 waits a second for the gamma coefficient on the frame's timer, then
// opens the manager; the command is disabled and checked while it is open.
TEST_F(GammaHistWindow, FrameOpensTheManagerAfterItsOneSecondTimer)
{
    // The job file path is set under the temporary folder, so the frame's files stay there.
    m_app.SetDataFilePath(m_dir.filePath(QStringLiteral("Data/job.dat")));
    CMainFrame frame(m_app);
    frame.SetTimerSource(m_clock);
    // The command succeeds at once, yet the window appears only when the fake clock reaches 1000
    // ms: not at 999, and at 999 + 1.
    ASSERT_TRUE(frame.RunCommand(ID_GAMMA_HISTORY));
    EXPECT_EQ(frame.findChild<CGAMMAHISTODATA*>(), nullptr);
    m_clock.Advance(999);
    EXPECT_EQ(frame.findChild<CGAMMAHISTODATA*>(), nullptr);
    m_clock.Advance(1);
    auto* window = frame.findChild<CGAMMAHISTODATA*>();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(m_app.m_bGammaHistOpen, 1);
    // UpdateCommandUI must run before the command's state is read: it is disabled and checked
    // while the window is open, and enabled again after the close.
    frame.UpdateCommandUI();
    EXPECT_FALSE(frame.Command(ID_GAMMA_HISTORY)->isEnabled());
    EXPECT_TRUE(frame.Command(ID_GAMMA_HISTORY)->isChecked());
    window->close();
    frame.UpdateCommandUI();
    EXPECT_TRUE(frame.Command(ID_GAMMA_HISTORY)->isEnabled());
    // Read already: no wait, the same window again.
    m_app.m_bGammaCalibRead = 1;
    ASSERT_TRUE(frame.RunCommand(ID_GAMMA_HISTORY));
    EXPECT_EQ(frame.findChild<CGAMMAHISTODATA*>(), window);
    EXPECT_TRUE(window->isVisible());
}

// --- End to end ---

// Connect, open the manager and start a read-out of the gamma probe memory.
QString ConnectOpenAndRead(int language)
{
    return testsupport::connectScript(language) + QStringLiteral("command 32962\n"
                                                                 "waitfor CGAMMAHISTODATA\n"
                                                                 "click CGAMMAHISTODATA 1182\n");
}

// Runs the whole program against a simulator on a pseudo-terminal. TearDown stops the simulator
// and waits up to 10 s for it to end.
class GammaHistScript : public ::testing::Test {
protected:
    void SetUp() override { QDir().mkpath(Path("root/com_dat")); }
    void TearDown() override
    {
        m_sim.terminate();
        m_sim.waitForFinished(10000);
    }
    QString Path(const char* name) const { return m_run.path(name); }
    testsupport::ProcessResult Run(const QString& script, const QString& pty, int language)
    {
        // The program's questions are answered No, the job-file dialog takes job.dat, and COM1 is
        // mapped to the simulator's terminal.
        return m_run.runScript(script,
                               {QStringLiteral("HXMWD_ANSWERS=no"), QStringLiteral("HXMWD_FILE_DIALOG=") + Path("job.dat"),
                                QStringLiteral("HXMWD_PORT_COM1=") + pty},
                               QString::number(language));
    }
    // Wraps the output in a ProcessResult so that scriptDumps can pick the dumped lines out of it.
    static QStringList Dumps(const QByteArray& out)
    {
        return testsupport::scriptDumps(testsupport::ProcessResult{0, false, out, {}});
    }

    testsupport::ProgramRun m_run;
    QProcess m_sim;
};

TEST_F(GammaHistScript, ReadOutMergeAndAClearThatIsDeclined)
{
    // Depth points 2 s and 5 s from the first two samples; none near the third.
    std::vector<DepthData> depth;
    // The gamma samples fall at 3600, 3660 and 3720 s. The depth points at 3602 and 3655 s lie 2 s
    // and 5 s from the first two; 3800 lies 80 s past the third.
    for (auto [seconds, md, state] : {std::tuple{3602, 100.0f, 1}, {3655, 100.5f, 1}, {3800, 101.0f, 2}}) {
        DepthData d;
        d.Time = KoraDateTime::FromParts(2010, 1, 1, 0, 0, 0);
        // The time counts in days, so the seconds are divided by 86400.
        d.Time.m_dt += seconds / 86400.0;
        d.Depth = md;
        d.State = state;
        depth.push_back(d);
    }
    ASSERT_TRUE(DepthRecords::Append(Path("root/com_dat/Depth.dat"), depth).ok);
    ASSERT_TRUE(SideRecords::AppendSurveyStation(Path("root/com_dat/ParamOfVeticalDepth.dat"), {90.0f, 12.0f, 350.0f}).ok);

    const QString log = Path("requests.log");
    const QString pty = testsupport::startSimulator(
        m_sim, {QStringLiteral("--devices"), QStringLiteral("instrument,gamma,probe"), QStringLiteral("--gamma-history"),
                QStringLiteral("3600:100,3660:200,3720:300"), QStringLiteral("--log"), log});
    ASSERT_FALSE(pty.isEmpty());
    // The grid shows the records once the last has come.
    const auto r = Run(ConnectOpenAndRead(0) +
                           QStringLiteral("waitdump CGAMMAHISTODATA 1 60000 #\t3\n"
                                          "dump CGAMMAHISTODATA 1192\n"
                                          "dump CGAMMAHISTODATA 1\n"
                                          "click CGAMMAHISTODATA 1064\n"
                                          "dump CGAMMAHISTODATA 1\n"
                                          "click CGAMMAHISTODATA 1184\n"
                                          "wait 1000\n" // time for a clear request that must not go out
                                          "dump CGAMMAHISTODATA 1184\n"
                                          "quit\n"),
                       pty, 0);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList dumps = Dumps(r.out);
    // There are 10 dumps: the status, the grid's "#\t3" line and 3 rows, then after button 1064
    // another "#\t3" and 3 merged rows, and finally button 1184.
    ASSERT_EQ(dumps.size(), 10) << r.out.toStdString();
    EXPECT_EQ(dumps[0], QStringLiteral("3组"));
    EXPECT_EQ(dumps[1], QStringLiteral("#\t3"));
    EXPECT_TRUE(QString::fromUtf8(r.err).contains(QStringLiteral("读取历史数据成功！"))) << r.err.toStdString();

    // The file holds the three records as the codec writes them.
    const QByteArray file = readAll(Path("root/com_dat/GammaHistData.dat"));
    // Each record takes 40 bytes, so three records make 120.
    ASSERT_EQ(file.size(), 3 * 40);
    GammaData first = FromProbe(3600, 100.0f);
    // The API value is taken from column 7 of the first grid row, because the program fills it in
    // and Encode needs it to match the file.
    first.API = dumps[2].split(QLatin1Char('\t')).value(7).toFloat();
    const std::vector<std::uint8_t> bytes = GammaHistFile::Encode(first);
    EXPECT_EQ(file.left(40), QByteArray(reinterpret_cast<const char*>(bytes.data()), 40));

    // The merged grid is what the tool makes of the same files.
    const auto tool = testsupport::runTool({QStringLiteral("gamma"), Path("root/com_dat/GammaHistData.dat"),
                                            Path("root/com_dat/Depth.dat"),
                                            Path("root/com_dat/ParamOfVeticalDepth.dat")});
    ASSERT_EQ(tool.exitCode, 0) << tool.err.toStdString();
    const QStringList toolRows = QString::fromUtf8(tool.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(dumps[5], QStringLiteral("#\t3"));
    ASSERT_EQ(toolRows.size(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const QStringList grid = dumps[6 + i].split(QLatin1Char('\t'));
        const QStringList t = toolRows[i].split(QLatin1Char('\t'));
        // The tool writes the state as a number. "1" is mapped to one grid label and any other
        // value to the other, before the grid columns, reordered, are compared with the tool's.
        const QString state = t[5] == QLatin1String("1") ? QStringLiteral("钻进") : QStringLiteral("非钻进");
        EXPECT_EQ((QStringList{grid[1], grid[2], grid[4], grid[5], grid[3], grid[6], grid[7], grid[8]}),
                  (QStringList{t[0], t[2], t[3], t[4], state, t[6], t[7], t[8]}));
    }
    // The first sample takes the depth 100.000 from the point 2 s away. The third has no point
    // near it and shows 0.000.
    EXPECT_EQ(toolRows[0].split(QLatin1Char('\t'))[3], QStringLiteral("100.000"));
    EXPECT_EQ(toolRows[2].split(QLatin1Char('\t'))[3], QStringLiteral("0.000"));

    // Declined: no clear request went out and the button stays enabled.
    EXPECT_TRUE(dumps[9].contains(QStringLiteral("历史数据清空\t1"))) << dumps[9].toStdString();
    const QByteArray requests = readAll(log);
    // The request log holds a command 3 from the read-out, but no command 2 from the clear that
    // was declined.
    EXPECT_TRUE(requests.contains("01\t47\t3\t")) << requests.toStdString();
    EXPECT_FALSE(requests.contains("01\t47\t2\t")) << requests.toStdString();
}

TEST_F(GammaHistScript, AStalledReadOutFailsWithTheCommunicationMessage)
{
    const QString pty = testsupport::startSimulator(
        m_sim, {QStringLiteral("--devices"), QStringLiteral("instrument,gamma,probe"), QStringLiteral("--gamma-history"),
                QStringLiteral("3600:100,3660:200"), QStringLiteral("--gamma-announce"), QStringLiteral("5")});
    ASSERT_FALSE(pty.isEmpty());
    // The read button is off while the read runs and on again once it has ended.
    const auto r = Run(ConnectOpenAndRead(1) +
                           QStringLiteral("waitdump CGAMMAHISTODATA 1182 60000 Read Gamma Memory\t1\t0\n"
                                          "dump CGAMMAHISTODATA 1192\n"
                                          "dump CGAMMAHISTODATA 1\n"
                                          "dump CGAMMAHISTODATA 1182\n"
                                          "quit\n"),
                       pty, 1);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList dumps = Dumps(r.out);
    ASSERT_EQ(dumps.size(), 3) << r.out.toStdString();
    // The status shows how many of the announced records arrived ("2/5"), while the grid shows
    // none.
    EXPECT_EQ(dumps[0], QStringLiteral("2/5"));
    EXPECT_EQ(dumps[1], QStringLiteral("#\t0"));
    EXPECT_EQ(dumps[2], QStringLiteral("Read Gamma Memory\t1\t0")); // enabled again
    EXPECT_TRUE(QString::fromUtf8(r.err).contains(QStringLiteral("Communication Error! Please try again!")))
        << r.err.toStdString();
    // The failed read-out must leave the history file either missing or empty.
    EXPECT_FALSE(QFile::exists(Path("root/com_dat/GammaHistData.dat")) &&
                 readAll(Path("root/com_dat/GammaHistData.dat")).size() > 0);
}

} // namespace
