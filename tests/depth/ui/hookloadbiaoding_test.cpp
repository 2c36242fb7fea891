// The hook-load calibration dialog in process: opening's repair, sampling,
// Save, Apply, Load, Clear and Close with what each leaves in the job file and
// the history; the refusals; the sample grid's keys; the curve's pixels.
#include "../calibrationfixture.h"
#include "calibrationui.h"
#include "depth/ui/hookloadbiaoding.h"
#include "depth/ui/my_grid1.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

using namespace calibrationtest;

namespace {

// Joins each row's cells with one space, so a test compares whole rows such as "0 0.000 2345.000".
// The column count comes from the model, so the number column is included. An empty grid gives an
// empty list.
QStringList GridRows(const CMy_Grid1& grid)
{
    QStringList rows;
    for (int r = 0; r < grid.RowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < grid.model()->columnCount(); ++c)
            cells << grid.Text(r, c);
        rows << cells.join(QLatin1Char(' '));
    }
    return rows;
}

class HookLoadDialog : public CalibrationFixture {
protected:
    // The fake clock is set before show, so any timer the dialog starts is one that m_timers
    // counts. The test can then check ActiveCount without real waiting.
    std::unique_ptr<CHookLoadBiaoDing> Open()
    {
        auto d = std::make_unique<CHookLoadBiaoDing>(m_app);
        d->SetTimerSource(m_timers);
        d->show();
        return d;
    }
    void StoreCurrent(const HookLoadBiaoDing& c)
    {
        // Puts the record in the app's current calibration and writes it to the job file. Later
        // Job() and JobHookLoad() checks then start from this record, not from an all-zero
        // section.
        m_app.m_hookLoadCalib = c;
        ASSERT_TRUE(m_app.SaveHookLoadCalibration());
    }
    // A reading of the depth unit with the given hook-load value.
    static void Answer(CHookLoadBiaoDing& d, int raw)
    {
        // The eight bytes are the same in every reading. Only raw changes, and the dialog shows it
        // in control 1203.
        const std::uint8_t bytes[8] = {0x10, 0x27, 0, 0, 0, 0, 0, 0};
        SendKoraMessage<WM_DEPTH_SENSORS>(&d, bytes, &raw);
    }
    // Starts sampling when idle, then samples each hook-load value once.
    static void Sample(CHookLoadBiaoDing& d, std::initializer_list<int> raws)
    {
        // Button 1066 toggles sampling, so it is clicked only when idle; clicking while sampling
        // would stop it. Each raw value is answered first, so the 1063 click samples that value
        // into a new row.
        if (d.m_bSampling == 0)
            Click(d, 1066);
        for (int raw : raws) {
            Answer(d, raw);
            Click(d, 1063);
        }
    }
    FakeTimerClock m_timers;
};

// A fresh job has an all-zero section. The dialog opens with range 900 and limits 180 and 720, and
// with an empty grid. Save (1064) and Sample (1063) start disabled.
TEST_F(HookLoadDialog, AnAllZeroSectionOpensRepairedAndIsWrittenBackOnClose)
{
    auto d = Open();
    EXPECT_EQ(d->ControlText(1128), QStringLiteral("0"));
    EXPECT_EQ(d->ControlText(1129), QStringLiteral("0"));
    EXPECT_EQ(d->ControlText(1130), QStringLiteral("900"));
    EXPECT_EQ(d->ControlText(1131), QStringLiteral("180"));
    EXPECT_EQ(d->ControlText(1132), QStringLiteral("720"));
    EXPECT_EQ(d->ControlText(1203), QStringLiteral("0"));
    EXPECT_EQ(d->Grid()->RowCount(), 0);
    EXPECT_FALSE(d->Control(1063)->isEnabled());
    EXPECT_FALSE(d->Control(1064)->isEnabled());
    EXPECT_EQ(d->Grid()->objectName(), QStringLiteral("1192"));
    // Button 2 hides the dialog with Rejected. It still writes the repaired values back, and it
    // shows no message.
    Click(*d, 2);
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(d->result(), QDialog::Rejected);
    const HookLoadBiaoDing stored = JobHookLoad();
    EXPECT_EQ(stored.TeamNo, QStringLiteral("0"));
    EXPECT_EQ(stored.WellNo, QStringLiteral("0"));
    EXPECT_EQ(stored.Range, 900.0f);
    EXPECT_EQ(stored.UnderloadLimit, 180.0f);
    EXPECT_EQ(stored.OverloadLimit, 720.0f);
    EXPECT_TRUE(stored.Points.empty());
    EXPECT_TRUE(m_messages.Entries().empty());
}

TEST_F(HookLoadDialog, SamplingPollsEverySecondAndSamplesWhatWasShownLast)
{
    auto d = Open();
    Click(*d, 1066);
    EXPECT_EQ(d->m_bSampling, 1);
    EXPECT_EQ(d->ControlText(1066), QStringLiteral("停止标定"));
    // Starting sampling arms exactly one polling timer; stopping it at 1066 leaves none.
    EXPECT_EQ(m_timers.ActiveCount(), 1u);
    Answer(*d, 2345);
    EXPECT_EQ(d->ControlText(1203), QStringLiteral("2345"));
    // No answer in between: two equal rows.
    Click(*d, 1063);
    Click(*d, 1063);
    EXPECT_EQ(GridRows(*d->Grid()),
              (QStringList{QStringLiteral("0 0.000 2345.000"), QStringLiteral("1 0.000 2345.000")}));
    EXPECT_TRUE(d->Control(1064)->isEnabled());
    Click(*d, 1066);
    EXPECT_EQ(d->m_bSampling, 0);
    EXPECT_EQ(d->ControlText(1066), QStringLiteral("开始标定"));
    EXPECT_EQ(m_timers.ActiveCount(), 0u);
    EXPECT_FALSE(d->Control(1063)->isEnabled());
    // A closed dialog takes no answer.
    d->hide();
    Answer(*d, 99);
    EXPECT_EQ(d->ControlText(1203), QStringLiteral("2345"));
}

TEST_F(HookLoadDialog, SaveWithOneRowKeepsItInMemoryOnlyAndCloseWritesIt)
{
    auto d = Open();
    Sample(*d, {500});
    // One row is below the two-point minimum, so Save refuses and no history file is made. The row
    // still reaches m_app's calibration in memory.
    Click(*d, 1064);
    EXPECT_EQ(m_messages.Texts(), QStringList{QStringLiteral("至少需要2个采样点!")});
    EXPECT_FALSE(QFileInfo::exists(ComDat("GouzaiBiaoding.dat")));
    EXPECT_EQ(m_app.m_hookLoadCalib.Points, (std::vector<GouazaiData>{{0.0f, 500.0f}}));
    d->Grid()->setFocus();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // Enter sent while the grid has focus closes the dialog like Close, but ends with Accepted. It
    // writes the in-memory row to the job file.
    QApplication::sendEvent(d.get(), &enter); // Enter: as Close, ending with OK
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_EQ(JobHookLoad().Points, (std::vector<GouazaiData>{{0.0f, 500.0f}}));
}

TEST_F(HookLoadDialog, ThreeStoredPointsAndOneSampleSaveFourInGridOrder)
{
    StoreCurrent(HookRecord(QStringLiteral("渤海5队"), 1, {{0, 100}, {200, 900}, {400, 1700}}));
    auto d = Open();
    EXPECT_EQ(GridRows(*d->Grid()),
              (QStringList{QStringLiteral("0 0.000 100.000"), QStringLiteral("1 200.000 900.000"),
                           QStringLiteral("2 400.000 1700.000")}));
    Sample(*d, {2500});
    // The sampled row gets 600 in its first value column by hand. The saved fourth point is
    // therefore (600, 2500).
    d->Grid()->SetText(3, 1, QStringLiteral("600"));
    // Language 1 switches the success message to English.
    m_app.m_nLanguage = 1;
    Click(*d, 1064);
    EXPECT_EQ(m_messages.Texts(), QStringList{QStringLiteral("Save success!")});
    // A successful Save disables Save until something changes. The history then holds exactly one
    // record, equal to the current calibration.
    EXPECT_FALSE(d->Control(1064)->isEnabled());
    const auto list = HookList();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].Points, (std::vector<GouazaiData>{{0, 100}, {200, 900}, {400, 1700}, {600, 2500}}));
    EXPECT_EQ(list[0].TeamNo, QStringLiteral("渤海5队"));
    EXPECT_EQ(list[0], m_app.m_hookLoadCalib);
    // Save leaves the job file alone.
    EXPECT_EQ(JobHookLoad().Points.size(), 3u);
}

TEST_F(HookLoadDialog, SaveChecksTheEditsInOrderAndSaysSuccessOnlyForAWrittenRecord)
{
    StoreCurrent(HookRecord(QStringLiteral("A1"), 1, {{0, 100}, {200, 900}}));
    auto d = Open();
    Sample(*d, {1700});
    struct Case {
        int id;
        const char* message;
    };
    // Every round first refills all five edits, so only the case's own edit is empty. Each round
    // must then produce exactly one message, in the order 1128 to 1132.
    auto fill = [&] {
        const std::pair<int, const char*> entries[] = {
            {1128, "A1"}, {1129, "W"}, {1130, "1000"}, {1131, "100"}, {1132, "800"}};
        for (const auto& [id, text] : entries)
            Type(*d, id, QString::fromLatin1(text));
    };
    for (const Case& c :
         {Case{1128, "传感器编号不能为空!"}, Case{1129, "操作人员不能为空!"}, Case{1130, "量程不能为空!"},
          Case{1131, "欠载门限不能为空!"}, Case{1132, "过载门限不能为空!"}}) {
        m_messages.Clear();
        fill();
        Type(*d, c.id, QString());
        Click(*d, 1064);
        EXPECT_EQ(m_messages.Texts(), QStringList{QString::fromUtf8(c.message)});
        EXPECT_FALSE(QFileInfo::exists(ComDat("GouzaiBiaoding.dat")));
    }
    // A history that cannot be appended to (a folder in its place): the write error, and no success.
    fill();
    // A directory in the history's place makes the append fail. The message names the path, and
    // Save stays enabled because nothing was written.
    ASSERT_TRUE(QDir().mkpath(ComDat("GouzaiBiaoding.dat")));
    m_messages.Clear();
    Click(*d, 1064);
    EXPECT_EQ(m_messages.Texts(),
              QStringList{QStringLiteral("写文件异常！（%1不是普通文件）").arg(ComDat("GouzaiBiaoding.dat"))});
    EXPECT_TRUE(d->Control(1064)->isEnabled());
}

TEST_F(HookLoadDialog, ApplyTakesDateRangeLimitsAndPointsButNotTeamAndWell)
{
    StoreCurrent(HookRecord(QStringLiteral("A1"), 1, {{0, 100}, {200, 900}}));
    auto d = Open();
    // The changed 1128 text must not reach the job file: Apply keeps the stored TeamNo and WellNo.
    // It does take the range, date and points, and the limits, which are not retyped here, keep
    // their stored values.
    Type(*d, 1128, QStringLiteral("changed"));
    Type(*d, 1130, QStringLiteral("1500"));
    d->DateControl()->setDateTime(QDateTime(QDate(2026, 7, 8), QTime(6, 5, 4)));
    Click(*d, 1204);
    const HookLoadBiaoDing stored = JobHookLoad();
    EXPECT_EQ(stored.TeamNo, QStringLiteral("A1"));
    EXPECT_EQ(stored.WellNo, QStringLiteral("W-A1"));
    EXPECT_EQ(stored.Range, 1500.0f);
    EXPECT_EQ(stored.UnderloadLimit, 101.0f);
    EXPECT_EQ(stored.OverloadLimit, 800.0f);
    EXPECT_EQ(stored.Date, KoraDateTime::FromParts(2026, 7, 8, 6, 5, 4));
    EXPECT_EQ(stored.Points, (std::vector<GouazaiData>{{0, 100}, {200, 900}}));
    EXPECT_TRUE(m_messages.Entries().empty());
}

// Fractions the usual formats ("%.0f" limits, "%.3f" points) would round are
// shown with their digits, so Apply on the untouched dialog stores them as they were.
TEST_F(HookLoadDialog, ApplyOnTheUntouchedDialogKeepsFractionalLimitsAndPoints)
{
    // A point such as 12.3456 would become 12.346 under "%.3f". The grid keeps its digits, so the
    // stored points compare equal after Apply.
    HookLoadBiaoDing c = HookRecord(QStringLiteral("A1"), 1, {{12.3456f, 100.5f}, {200.0f, 900.0625f}});
    c.Range = 1500.5f;
    c.UnderloadLimit = 101.25f;
    StoreCurrent(c);
    auto d = Open();
    // "%.0f" would show 1501. The edit shows 1500.5, so Apply writes back 1500.5.
    EXPECT_EQ(d->ControlText(1130), QStringLiteral("1500.5"));
    EXPECT_EQ(d->ControlText(1132), QStringLiteral("800")); // whole values as before
    Click(*d, 1204);
    const HookLoadBiaoDing stored = JobHookLoad();
    EXPECT_EQ(stored.Range, 1500.5f);
    EXPECT_EQ(stored.UnderloadLimit, 101.25f);
    EXPECT_EQ(stored.OverloadLimit, 800.0f);
    EXPECT_EQ(stored.Points, c.Points);
}

TEST_F(HookLoadDialog, ClearThenCloseStoresNoPoints)
{
    StoreCurrent(HookRecord(QStringLiteral("A1"), 1, {{0, 100}, {200, 900}}));
    auto d = Open();
    // Clear (1067) empties only the grid. Close then writes a section with no points that keeps
    // the stored team.
    Click(*d, 1067);
    EXPECT_EQ(d->Grid()->RowCount(), 0);
    Click(*d, 2);
    EXPECT_TRUE(JobHookLoad().Points.empty());
    EXPECT_EQ(JobHookLoad().TeamNo, QStringLiteral("A1"));
}

TEST_F(HookLoadDialog, LoadShowsTheCurrentCalibrationWhateverTheChooserDid)
{
    const HookLoadBiaoDing current = HookRecord(QStringLiteral("A1"), 1, {{0, 100}, {200, 900}});
    const HookLoadBiaoDing other = HookRecord(QStringLiteral("B2"), 2, {{0, 50}, {100, 80}, {300, 200}});
    StoreCurrent(current);
    WriteHookHistory({current, other});
    auto d = Open();
    Type(*d, 1130, QStringLiteral("1234"));
    // The chooser opens in mode 1 and lists both history records. Button "2" closes it here
    // without choosing; Load still reloads the current calibration, which discards the typed 1234.
    OnChooser([](CChooseBiaoDingData& c) {
        EXPECT_EQ(c.m_nMode, 1);
        EXPECT_EQ(c.List()->rowCount(), 2);
        c.findChild<QPushButton*>(QStringLiteral("2"))->click();
    });
    Click(*d, 1065);
    EXPECT_EQ(m_app.m_hookLoadCalib, current);
    EXPECT_EQ(d->ControlText(1130), QStringLiteral("1000")); // the edit shows the calibration again
    EXPECT_EQ(d->Grid()->RowCount(), 2);

    OnChooser([](CChooseBiaoDingData& c) {
        // Row 1 is the second record, B2. Button "1" makes it current, and the edits and the grid
        // show its three points.
        c.List()->selectRow(1);
        c.findChild<QPushButton*>(QStringLiteral("1"))->click();
    });
    Click(*d, 1065);
    EXPECT_EQ(m_app.m_hookLoadCalib, other);
    EXPECT_EQ(d->ControlText(1128), QStringLiteral("B2"));
    EXPECT_EQ(GridRows(*d->Grid()),
              (QStringList{QStringLiteral("0 0.000 50.000"), QStringLiteral("1 100.000 80.000"),
                           QStringLiteral("2 300.000 200.000")}));
    // The curve shows the chosen points: red at the top right end.
    QImage image(320, 220, QImage::Format_RGB32);
    // The curve is drawn straight into a 320x220 image. A red pixel near the top-right corner and
    // a white one inside check the drawing without showing a window.
    CHookLoadBiaoDing::DrawCalibrationCurve(image, m_app.m_hookLoadCalib.Points);
    EXPECT_EQ(QColor(image.pixel(318, 2)).red(), 255);
    EXPECT_EQ(QColor(image.pixel(203, 155)), QColor(Qt::white));
}

TEST_F(HookLoadDialog, PointsNoStoreMayTakeAreRefusedAndNothingStoredChanges)
{
    StoreCurrent(HookRecord(QStringLiteral("A1"), 1, {{0, 100}, {200, 900}}));
    WriteHookHistory({HookRecord(QStringLiteral("A1"), 1, {{0, 100}, {200, 900}})});
    const QByteArray job = Job();
    const QByteArray history = HookHistory();
    auto d = Open();
    m_app.m_nLanguage = 1;
    // Two points on one sample value.
    Sample(*d, {100});
    Click(*d, 1064);
    Click(*d, 1204);
    EXPECT_EQ(
        m_messages.Texts(),
        QStringList(
            2, QStringLiteral(
                   "Two sampling points have the same sampling value, the hook load can not be computed!")));
    EXPECT_EQ(m_app.m_hookLoadCalib.Points.size(), 2u);
    // More points than the job file's section holds.
    d->Grid()->RemoveAll();
    // The loop adds kMaxSectionPoints + 1 rows, one more than the section holds. Both buttons
    // refuse again, and the job file and the history stay byte for byte as they were.
    for (int i = 0; i <= CalibrationRecords::kMaxSectionPoints; ++i)
        d->Grid()->AddRow(static_cast<float>(i), static_cast<float>(i));
    m_messages.Clear();
    Click(*d, 1064);
    Click(*d, 1204);
    ASSERT_EQ(m_messages.Texts().size(), 2);
    EXPECT_TRUE(
        m_messages.Texts()[0].startsWith(QStringLiteral("More than 503 hook load calibration points")));
    EXPECT_EQ(m_app.m_hookLoadCalib.Points.size(), 2u);
    EXPECT_EQ(Job(), job);
    EXPECT_EQ(HookHistory(), history);
}

TEST_F(HookLoadDialog, LongTextsAreCutOnACharacterBoundary)
{
    auto d = Open();
    Sample(*d, {10, 20});
    // Ten Chinese characters are 20 GBK bytes: nine fit beside the NUL.
    Type(*d, 1128, QStringLiteral("一二三四五六七八九十"));
    // The 26 letters are cut to 19, the most that fits beside the NUL.
    Type(*d, 1129, QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ"));
    Click(*d, 1064);
    const auto list = HookList();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].TeamNo, QStringLiteral("一二三四五六七八九"));
    EXPECT_EQ(list[0].WellNo, QStringLiteral("ABCDEFGHIJKLMNOPQRS"));
    // Bytes 18 and 19, just past the nine kept characters, are both NUL. No stray half of 十 is
    // stored.
    EXPECT_EQ(HookHistory().mid(18, 2), QByteArray(2, '\0'));
}

// --- The record chooser ---

class RecordChooser : public CalibrationFixture {};

TEST_F(RecordChooser, DeleteTakesTheRowAwayAndTheOthersKeepTheirNumbers)
{
    WriteHookHistory({HookRecord(QStringLiteral("A1"), 1, {}), HookRecord(QStringLiteral("B2"), 2, {}),
                      HookRecord(QStringLiteral("C3"), 3, {})});
    CChooseBiaoDingData d(m_app);
    d.m_nMode = 1;
    d.OnInitDialog();
    d.show();
    EXPECT_EQ(d.List()->columnCount(), 3);
    // The third column shows each record's date and time. Row 2 is the third record, C3.
    EXPECT_EQ(d.List()->item(2, 2)->text(), QStringLiteral("2026-03-03 09:30:15"));
    EXPECT_EQ(d.List()->item(0, 1)->textAlignment(), int(Qt::AlignCenter));
    d.List()->selectRow(1);
    m_messages.AddAnswer(true);
    // Delete (1205) asks first, and the queued Yes confirms it. B2 goes from the list and from the
    // history. The other rows keep their numbers 0 and 2, and the dialog stays open.
    Click(d, 1205);
    ASSERT_EQ(d.List()->rowCount(), 2);
    EXPECT_EQ(d.List()->item(0, 0)->text(), QStringLiteral("0"));
    EXPECT_EQ(d.List()->item(1, 0)->text(), QStringLiteral("2"));
    EXPECT_EQ(d.List()->item(1, 1)->text(), QStringLiteral("C3"));
    EXPECT_TRUE(d.isVisible()); // the dialog stays open
    EXPECT_EQ(HookList().size(), 2u);
}

// --- The sample grid ---

class SampleGrid : public CalibrationFixture {};

TEST_F(SampleGrid, InsertAppendsAndDeleteAsksThenNumbersTheRowsAgain)
{
    CMy_Grid1 grid(m_app);
    grid.SetColumns({{{QStringLiteral("序号"), QStringLiteral("NO.")}, 50},
                     {{QStringLiteral("a"), QStringLiteral("a")}, 100},
                     {{QStringLiteral("b"), QStringLiteral("b")}, 100}});
    grid.show();
    auto key = [&](Qt::Key k) {
        QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier);
        QApplication::sendEvent(&grid, &e);
    };
    // AddValueRow fills only the first value column. The second shows "0", and an Insert row shows
    // "0 0", with no decimals.
    grid.AddValueRow(12.5f);
    grid.selectRow(0);
    // Delete on the only row neither removes it nor asks.
    key(Qt::Key_Delete); // a single row stays, unasked
    EXPECT_EQ(grid.RowCount(), 1);
    EXPECT_TRUE(m_messages.Entries().empty());
    key(Qt::Key_Insert);
    grid.AddRow(1.0f, 2.0f);
    EXPECT_EQ(GridRows(grid), (QStringList{QStringLiteral("0 12.500 0"), QStringLiteral("1 0 0"),
                                           QStringLiteral("2 1.000 2.000")}));
    // The number column is read-only; the value columns can be edited.
    EXPECT_FALSE(grid.model()->flags(grid.model()->index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_TRUE(grid.model()->flags(grid.model()->index(0, 1)) & Qt::ItemIsEditable);

    m_app.m_nLanguage = 1;
    m_messages.AddAnswer(false);
    m_messages.AddAnswer(true);
    // The prompt names the selected row by its number, 1. No keeps three rows; Yes removes the row
    // and renumbers the rest from 0.
    grid.selectRow(1);
    key(Qt::Key_Delete); // No
    EXPECT_EQ(grid.RowCount(), 3);
    key(Qt::Key_Delete); // Yes
    EXPECT_EQ(GridRows(grid), (QStringList{QStringLiteral("0 12.500 0"), QStringLiteral("1 1.000 2.000")}));
    ASSERT_EQ(m_messages.Entries().size(), 2u);
    EXPECT_EQ(m_messages.Entries()[0].text,
              QStringLiteral("是否要删除第1行数据？")); // Chinese in either language
    EXPECT_EQ(m_messages.Entries()[0].kind, MessageKind::YesNoDefaultNo);
    // Nothing selected: Delete does nothing.
    grid.clearSelection();
    // With nothing selected, Delete neither prompts nor removes a row.
    key(Qt::Key_Delete);
    EXPECT_EQ(grid.RowCount(), 2);
    EXPECT_EQ(m_messages.Entries().size(), 2u);
}

} // namespace
