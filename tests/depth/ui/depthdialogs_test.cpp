// The depth panel's small dialogs and the drill-string table in process: the
// record interval's range, the survey station with an emptied distance, the
// compensation coefficients made live by opening, and the table dialog's Save,
// Calculate, marks, exports and imports, including the bad input that must
// leave every stored thing as it was.
#include "../depthfixture.h"
#include "base/typednumber.h"
#include "depth/depthsheets.h"
#include "depth/ui/compendepth.h"
#include "depth/ui/depthcontrol.h"
#include "depth/ui/depthinit.h"
#include "depth/ui/hookloadbiaoding.h"
#include "depth/ui/inputdepthsavejiange.h"
#include "depth/ui/jcbdcsf.h"
#include "depth/ui/jcbdczf.h"
#include "depth/ui/my_grid1.h"
#include "depth/ui/redressdepth.h"
#include "depth/ui/zjtable.h"
#include "depth/ui/zjtabledlg.h"
#include "store/backgroundread.h"
#include "store/spreadsheet.h"
#include "testsupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QProgressDialog>
#include <QTest>
#include <QThreadPool>
#include <QTableWidget>
#include <QTimer>
#include <initializer_list>
#include <set>
#include <utility>

using namespace depthtest;
using testsupport::readAll;

namespace
{

// Builds a drill-table cell in the order flag, number, single, drill, depth, with the number taken
// as UTF-8. Drill and depth default to zero, so `Joint(0, "A", 9.5f)` gives a joint with only its
// single length set.
ZJTableCell Joint(int flag, const char* number, float single, float drill = 0.0f, float depth = 0.0f)
{
    return {flag, QString::fromUtf8(number), single, drill, depth};
}

// Appends the four raw bytes of `v` as they sit in memory. The Save test uses it to build, field
// by field, the byte image that ZJDATA.dat must match.
void PutFloat(QByteArray& b, float v)
{
    b.append(reinterpret_cast<const char*>(&v), 4); // little-endian on every machine we build for
}
// Appends a 32-bit integer's four raw bytes, the same way `PutFloat` does, for the count and flag
// fields of the expected ZJDATA.dat image.
void PutInt(QByteArray& b, std::int32_t v)
{
    b.append(reinterpret_cast<const char*>(&v), 4);
}

// Fixture for the depth dialogs: every test starts on the example job with a file chooser
// installed, and the panel and table windows it opened are deleted when it ends.
class DepthDialogs : public DepthFixture
{
  protected:
    void SetUp() override
    {
        DepthFixture::SetUp();
        // `m_job` is the job file path; the tests read its bytes and point a fresh `CKoraApp` at
        // it to check what was written.
        m_job = UseExampleJob();
        // A chooser with no answers is installed so a dialog opened without `ChooseFiles` still
        // has a chooser to ask.
        m_app.SetFileChooser(&m_files);
    }
    // Both windows are held by `QPointer`, so one already destroyed (for instance by `OnClose` and
    // a deferred delete) gives null here and the delete does nothing.
    void TearDown() override
    {
        delete m_table.data();
        delete m_panel.data();
        // The app's chooser pointer is cleared before the fixture's own choosers are destroyed, so
        // the app never holds a pointer to a freed chooser.
        m_app.SetFileChooser(nullptr);
    }

    // Runs `act` on the modal dialog T once it shows (the opener waits in exec()).
    template <class T> void WhenModal(std::function<void(T&)> act)
    {
        // The zero-delay timer fires only once the opener has entered `exec()` and its event loop
        // turns, so the active modal widget is then the dialog. A failed assertion returns from
        // this lambda only and does not stop the test.
        QTimer::singleShot(0, [act] {
            auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            act(*dialog);
        });
    }
    // Finds a line edit whose object name is the control id in decimal, for example 1128 gives
    // "1128". It returns null when there is none.
    static QLineEdit* Edit(QWidget& w, int id) { return w.findChild<QLineEdit*>(QString::number(id)); }
    // The found button is not checked, so an id with no button crashes the test rather than
    // failing it.
    static void Click(QWidget& w, int id) { w.findChild<QAbstractButton*>(QString::number(id))->click(); }
    // Every sheet is read off the window: true once the import started over `window`
    // has been read and taken (its bar gone).
    static bool ImportTaken(QWidget& window)
    {
        // Polls while processing events, for up to 120000 ms. It returns true when no visible
        // `SheetImportProgress` bar is left under `window`, which also holds for a sheet read in
        // place that never showed a bar.
        return QTest::qWaitFor(
            [&window] {
                for (const QProgressDialog* bar :
                     window.findChildren<QProgressDialog*>(QStringLiteral("SheetImportProgress")))
                    if (bar->isVisible())
                        return false;
                return true;
            },
            120000);
    }

    // Each call makes a new panel and only the latest is kept for deletion in `TearDown`, so a
    // test calls it once.
    CDepthcontrol& Panel()
    {
        m_panel = new CDepthcontrol(m_app, m_engine, m_timers);
        return *m_panel;
    }
    // Opens the drill-table window non-modally, the way the panel shows it. As with `Panel`, only
    // the latest window is tracked.
    CZJTableDlg& Table()
    {
        m_table = new CZJTableDlg(m_app);
        m_table->show();
        return *m_table;
    }
    // Answers the next file dialogs.
    void ChooseFiles(const QStringList& answers)
    {
        m_chooser = std::make_unique<ScriptedFileChooser>(answers);
        m_app.SetFileChooser(m_chooser.get());
    }
    // Path of the survey-station side file in the job's ComDat folder.
    QString Stations() const { return ComDat("ParamOfVeticalDepth.dat"); }
    // Path of the drill-table side file in the job's ComDat folder.
    QString Drill() const { return ComDat("ZJDATA.dat"); }
    // A sheet import through a dialog: the file it writes and what it takes.
    struct ImportCase {
        const char* what;
        QString sheet;
        QWidget* window;
        std::function<void()> import;
        const char* done;
        QString file;
        std::function<std::size_t()> taken;
    };

    QString m_job;
    ScriptedFileChooser m_files{QStringList{}};
    std::unique_ptr<ScriptedFileChooser> m_chooser;
    QPointer<CDepthcontrol> m_panel;
    QPointer<CZJTableDlg> m_table;
};

// --- Every number entry ---

// What the dialogs store: the job file, the side files and the members they set.
struct Stored {
    // `Stored` snapshots everything the dialogs can write. The defaulted `==` compares every
    // member, so one changed byte in the job file or in any ComDat file, or one changed float,
    // calibration or table cell, makes two snapshots unequal.
    QByteArray job;
    std::map<QString, QByteArray> comDat;
    std::vector<float> numbers;
    HookLoadBiaoDing hookLoad;
    JCCSBDF winch;
    std::vector<ZJTableCell> table;
    friend bool operator==(const Stored&, const Stored&) = default;
};

// Each number entry of the depth dialogs, with text that is no number typed and its
// button pressed, and each depth or length with a number beyond any well: refused
// in the dialog's language naming the field, nothing stored changes and the dialog
// stays open.
TEST_F(DepthDialogs, EveryNumberEntryRefusesTextThatIsNoNumberOrADepthBeyondAnyWellAndChangesNothing)
{
    // A calibration, a drill table and a station are stored first, so the side files exist and
    // have content that a wrongly accepted entry would alter.
    m_app.m_hookLoadCalib = {QStringLiteral("T"),
                             QStringLiteral("W"),
                             {},
                             900.5f,
                             180.25f,
                             720.0f,
                             {{0.0f, 100.0f}, {500.0f, 2100.0f}}};
    ASSERT_TRUE(m_app.SaveHookLoadCalibration());
    ASSERT_TRUE(m_app.SaveDrillToolTable({Joint(0, "1", 9.5f, 59.5f, 69.5f)}, 50.0f, 0.5f));
    ASSERT_TRUE(SideRecords::AppendSurveyStation(Stations(), {100.0f, 1.0f, 2.0f}).ok);
    // Takes a snapshot from the job file's bytes, the bytes of every plain file in the ComDat
    // folder keyed by name, and the thirteen float members read through member pointers.
    auto stored = [this] {
        Stored now{readAll(m_job), {}, {}, m_app.m_hookLoadCalib, m_app.m_winchCalib, m_app.m_vecZJTable};
        // `ComDat(QString())` names the folder itself, and only regular files are listed, so
        // subfolders are not compared.
        for (const QString& name : QDir(m_app.m_dataRoot.ComDat(QString())).entryList(QDir::Files))
            now.comDat[name] = readAll(ComDat(name.toUtf8().constData()));
        for (float CKoraApp::*m : std::initializer_list<float CKoraApp::*>{
                 &CKoraApp::m_fDepthSaveInterval, &CKoraApp::m_fDepthCompParam, &CKoraApp::m_fDepthCompTape,
                 &CKoraApp::m_fProbeToBit, &CKoraApp::m_fSurveyInclination, &CKoraApp::m_fSurveyAzimuth,
                 &CKoraApp::m_fSurveyDepth, &CKoraApp::m_fKellyLength, &CKoraApp::m_fHookLoadPerMeter,
                 &CKoraApp::m_fWobThreshold, &CKoraApp::m_fSlipsThreshold, &CKoraApp::m_fBhaLength,
                 &CKoraApp::m_fCallTolerance})
            now.numbers.push_back(m_app.*m);
        return now;
    };
    // Each factory returns a typer bound to one control id, so the entry table can list the
    // control beside its field name.
    auto edit = [](int id) { return [id](QDialog& d, const QString& text) { Edit(d, id)->setText(text); }; };
    auto button = [](int id) { return [id](QDialog& d) { Click(d, id); }; };
    // Types into column 1 of the given row of the depth-init grid.
    auto depthInitRow = [](int row) {
        return [row](QDialog& d, const QString& text) {
            static_cast<CDepthInit&>(d).Grid()->item(row, 1)->setText(text);
        };
    };
    // Writes through the model into row 0, as an edit of the first joint would. Row 0 exists
    // because one joint was stored above.
    auto drillCell = [](int column) {
        return [column](QDialog& d, const QString& text) {
            ZJTableModel& m = static_cast<CZJTableDlg&>(d).Grid()->Model();
            m.setData(m.index(0, column), text);
        };
    };
    // Types into row 1 at the given column of the hook-load calibration grid.
    auto hookCell = [](int column) {
        return [column](QDialog& d, const QString& text) {
            static_cast<CHookLoadBiaoDing&>(d).Grid()->SetText(1, column, text);
        };
    };
    // The hook-load dialog's save is reached by calling `OnSave` directly, as a second way in
    // beside button 1204.
    auto hookSave = [](QDialog& d) { static_cast<CHookLoadBiaoDing&>(d).OnSave(); };
    // Rebuilds the tape grid with two rows: row 0 holds a valid "10" and row 1 holds the typed
    // text. That is why the expected message names "(No. 1)".
    auto tapeHeight = [](QDialog& d, const QString& text) {
        CMy_Grid1& grid = *static_cast<CJCBDCZF&>(d).Grid();
        grid.RemoveAll();
        grid.AddEmptyRow();
        grid.AddEmptyRow();
        grid.SetText(0, 1, QStringLiteral("10"));
        grid.SetText(1, 1, text);
    };
    using Open = std::function<QDialog*()>;
    const Open interval = [this] { return new CInputDepthSaveJiange(m_app); };
    const Open compensation = [this] { return new CCompenDepth(m_app); };
    const Open station = [this] { return new CRedressDepth(m_app); };
    const Open depthInit = [this] { return new CDepthInit(m_app); };
    const Open drillTable = [this] { return new CZJTableDlg(m_app); };
    const Open hookLoad = [this] { return new CHookLoadBiaoDing(m_app); };
    const Open drum = [this] { return new CJCBDCSF(m_app); };
    const Open tape = [this] { return new CJCBDCZF(m_app); };
    // `field` is the name the refusal must carry. With `whenEmpty` null, an empty edit is refused
    // as no number; with "", empty is accepted and skipped here; any other text is the exact
    // message expected for empty. The drill table is tried through both button 1 (Save) and button
    // 1240 (Calculate).
    const struct {
        Open open;
        std::function<void(QDialog&, const QString&)> type;
        std::function<void(QDialog&)> press;
        const char* field;
        const char* whenEmpty = nullptr; // what an empty edit gives; "": it is taken
    } entries[] = {
        {interval, edit(1128), button(1), "Record interval"},
        {compensation, edit(1232), button(1), "Parameter method coefficient"},
        {station, edit(1235), button(1), "Probe to bottom distance", ""},
        {station, edit(1236), button(1), "Current tilt"},
        {station, edit(1237), button(1), "Current azimuth"},
        {station, edit(1238), button(1), "Current hole depth"},
        {depthInit, depthInitRow(0), button(1), "Drill length"},
        {depthInit, depthInitRow(1), button(1), "Load increment"},
        {depthInit, depthInitRow(2), button(1), "Pressure threshold"},
        {depthInit, depthInitRow(3), button(1), "Set slips conditions"},
        {drillTable, edit(1128), button(1), "BHA length"},
        {drillTable, edit(1129), button(1), "Call tolerance"},
        {drillTable, edit(1128), button(1240), "BHA length"},
        {drillTable, drillCell(ZJTableModel::kSingle), button(1), "Single length(m) (No. 0)"},
        {drillTable, drillCell(ZJTableModel::kDrill), button(1), "Drill length(m) (No. 0)"},
        {drillTable, drillCell(ZJTableModel::kDepth), button(1), "Depth(m) (No. 0)"},
        {drillTable, drillCell(ZJTableModel::kSingle), button(1240), "Single length(m) (No. 0)"},
        {hookLoad, edit(1130), button(1204), "Range"},
        {hookLoad, edit(1131), button(1204), "Underload threshold"},
        {hookLoad, edit(1132), button(1204), "Overload threshold"},
        {hookLoad, edit(1132), hookSave, "Overload threshold", "Overload threshold can not be empty!"},
        {hookLoad, hookCell(1), button(1204), "Hook(KN) (No. 1)"},
        {hookLoad, hookCell(2), hookSave, "Sampling value (No. 1)"},
        {drum, edit(1128), button(1), "Rope diameter d"},
        {drum, edit(1129), button(1), "Outer layer turns N1"},
        {drum, edit(1130), button(1), "Turns per layer N"},
        {drum, edit(1131), button(1064), "Outer layer circumference L1"},
        {drum, edit(1132), button(1064), "Effective lines K"},
        {tape, tapeHeight, [](QDialog& d) { static_cast<CJCBDCZF&>(d).OnSample(); }, "Ride high(m) (No. 1)"},
    };
    // Empty is no number too, unless the dialog gives it a meaning.
    const char* const junk[] = {"abc", "9,3", "inf", "1e39", "9.3m", ""};
    // The depths and lengths in metres also refuse a number beyond any well.
    const std::set<std::string> depths{"Probe to bottom distance", "Current hole depth", "Drill length",
                                       "BHA length", "Call tolerance", "Single length(m) (No. 0)",
                                       "Drill length(m) (No. 0)", "Depth(m) (No. 0)", "Ride high(m) (No. 1)"};
    // Just past ±20000 m on either side, plus a value far beyond it. For example "20000.001" must
    // be refused while 20000 would not be reached by these cases.
    const char* const beyond[] = {"1e30", "20000.001", "-20000.5"};
    // Every entry gets the six junk texts; the nine depth or length fields also get the three
    // out-of-range numbers, so a field such as "BHA length" is tried nine times.
    for (const auto& e : entries) {
        std::vector<std::pair<const char*, bool>> texts; // the text, whether it is a number beyond the well
        for (const char* typed : junk)
            texts.emplace_back(typed, false);
        if (depths.count(e.field) > 0)
            for (const char* typed : beyond)
                texts.emplace_back(typed, true);
        for (const auto& [typed, isNumber] : texts) {
            // An empty text is one whose first character is the terminating zero.
            const bool empty = !*typed;
            if (empty && e.whenEmpty && !*e.whenEmpty)
                continue; // the station's emptied distance keeps the values (tested apart)
            SCOPED_TRACE(std::string(e.field) + " \"" + typed + "\"");
            // Held by `QPointer`, so a dialog that deleted itself on the press becomes null and
            // the visibility check fails instead of touching freed memory.
            QPointer<QDialog> d = e.open();
            d->show();
            // The snapshot is taken after opening, so whatever opening itself stores (the
            // compensation dialog makes its coefficients live) is not counted as a change.
            const Stored before = stored();
            m_messages.Clear();
            e.type(*d, QString::fromLatin1(typed));
            e.press(*d);
            // The expected text is the entry's own empty message for an empty edit, the
            // out-of-range text for a number beyond the well, and the not-a-number text otherwise.
            // The English form is the one compared. For example "BHA length" with "1e30" expects
            // the out-of-range text naming that field and the value.
            const QString said =
                empty && e.whenEmpty ? QString::fromLatin1(e.whenEmpty)
                : isNumber           ? OutOfRangeText({QString(), QString::fromLatin1(e.field)},
                                                      QString::fromLatin1(typed),
                                                      {QString(), QStringLiteral("is beyond any well (±20000 m)")})
                                 .en
                                     : NotANumberText({QString(), QString::fromLatin1(e.field)}, QString::fromLatin1(typed))
                                 .en;
            // Exactly one message must be shown, so a second warning or a success note after the
            // refusal also fails.
            EXPECT_EQ(m_messages.Texts(), QStringList{said});
            EXPECT_TRUE(d && d->isVisible());
            EXPECT_TRUE(stored() == before);
            delete d.data();
        }
    }
}

// --- Record interval ---

TEST_F(DepthDialogs, RecordIntervalTakesBothBoundsAsTypedAndRefusesBeyond)
{
    // Both bounds, 0.001 and 0.2, are taken as typed, and the values just outside them, 0.0009 and
    // 0.2001, are refused.
    const struct {
        const char* typed;
        bool accepted;
    } cases[] = {{"0.2", true}, {"0.001", true}, {"0.2001", false}, {"0.0009", false}};
    for (const auto& c : cases) {
        // Reset on each case, so a refused case is checked against 0.05 and not against what an
        // earlier case stored.
        m_app.m_fDepthSaveInterval = 0.05f;
        m_messages.Clear();
        CInputDepthSaveJiange dialog(m_app);
        // The stored interval is shown with three decimals, so 0.05 reads "0.050".
        EXPECT_EQ(Edit(dialog, 1128)->text(), QStringLiteral("0.050"));
        dialog.show();
        Edit(dialog, 1128)->setText(QString::fromUtf8(c.typed));
        Click(dialog, 1);
        if (c.accepted) {
            EXPECT_EQ(dialog.result(), QDialog::Accepted) << c.typed;
            EXPECT_FALSE(dialog.isVisible()) << c.typed;
            EXPECT_FLOAT_EQ(m_app.m_fDepthSaveInterval, QString::fromUtf8(c.typed).toFloat());
            EXPECT_TRUE(m_messages.Texts().isEmpty());
        } else {
            EXPECT_TRUE(dialog.isVisible()) << c.typed;
            EXPECT_FLOAT_EQ(m_app.m_fDepthSaveInterval, 0.05f);
            EXPECT_EQ(m_messages.Texts(),
                      QStringList{QStringLiteral("Please enter a number between 0.001 and 0.2!")});
        }
    }
}

// Cancel (button 2) after typing 0.1 must leave the panel's readout and the value in the job file
// at 0.05. A fresh `CKoraApp` rereads the job file, so the check is on the disk rather than on
// memory.
TEST_F(DepthDialogs, RecordIntervalCancelChangesNothingButThePanelStillWritesTheSection)
{
    CDepthcontrol& panel = Panel();
    m_app.m_fDepthSaveInterval = 0.05f;
    WhenModal<CInputDepthSaveJiange>([](CInputDepthSaveJiange& d) {
        Edit(d, 1128)->setText(QStringLiteral("0.1"));
        Click(d, 2);
    });
    // Button 1068 opens the interval dialog modally, and the queued action above answers it.
    Click(panel, 1068);
    EXPECT_EQ(panel.ControlText(1192), QStringLiteral("0.050"));
    CKoraApp reread;
    reread.SetMessenger(&m_messages);
    reread.SetDataFilePath(m_job);
    ASSERT_TRUE(reread.LoadDepthInitParams());
    EXPECT_FLOAT_EQ(reread.m_fDepthSaveInterval, 0.05f);
}

// --- Survey station at depth ---

TEST_F(DepthDialogs, StationWithTheDistanceEmptiedIsStoredAtHoleDepthMinusTheStoredDistance)
{
    // The distance is stored as 12.5 and then zeroed in memory, so the 12.5 used below can only
    // come from what was stored.
    m_app.m_fProbeToBit = 12.5f;
    ASSERT_TRUE(m_app.SaveGammaParams());
    m_app.m_fProbeToBit = 0.0f; // the stored one comes back when the dialog opens
    m_app.m_fSurveyInclination = 3.5f;
    m_app.m_fSurveyAzimuth = 181.25f;
    CDepthcontrol& panel = Panel();
    m_app.m_depthState.HoleDepth = 1500.0f; // after the panel's opening set it
    // The distance edit is emptied and a tilt is typed. The station must come out at 1500.00 −
    // 12.5 = 1487.5, with the in-memory tilt 3.5 and azimuth 181.25 and not the typed 9.
    WhenModal<CRedressDepth>([](CRedressDepth& d) {
        EXPECT_EQ(Edit(d, 1235)->text(), QStringLiteral("0.00"));
        EXPECT_EQ(Edit(d, 1238)->text(), QStringLiteral("1500.00"));
        Edit(d, 1235)->clear();
        Edit(d, 1236)->setText(QStringLiteral("9")); // not taken without a distance
        Click(d, 1);
    });
    // Button 1234 opens the station dialog modally, and the queued action above answers it.
    Click(panel, 1234);
    std::vector<CalcVeticalDepth> stations;
    ASSERT_TRUE(SideRecords::LoadSurveyStations(Stations(), stations).ok);
    ASSERT_EQ(stations.size(), 1u);
    EXPECT_EQ(stations[0], (CalcVeticalDepth{1487.5f, 3.5f, 181.25f}));
    EXPECT_TRUE(m_messages.Texts().contains(QStringLiteral("The stop pump MD data record success!")));
}

TEST_F(DepthDialogs, StationImportOfAHeaderOnlySheetLeavesAnEmptyStationFile)
{
    ASSERT_TRUE(SideRecords::AppendSurveyStation(Stations(), {100.0f, 1.0f, 2.0f}).ok);
    // A workbook with the station sheet's name and headings but no data rows. The sheet's scope
    // closes before the import reads the file.
    const QString book = m_dir.filePath(QStringLiteral("stations.xlsx"));
    {
        CSpreadSheet sheet(book, QStringLiteral("Depth_MD_data"), true);
        sheet.BeginTransaction();
        sheet.AddHeaders({QStringLiteral("MD"), QStringLiteral("Tilt"), QStringLiteral("Azimuth")});
        ASSERT_TRUE(sheet.Commit());
    }
    // Importing it must leave the station file present but zero bytes long and the in-memory list
    // empty, and still report success.
    ChooseFiles({book});
    CRedressDepth dialog(m_app);
    dialog.OnImport();
    ASSERT_TRUE(ImportTaken(dialog));
    EXPECT_TRUE(QFile::exists(Stations()));
    EXPECT_EQ(QFileInfo(Stations()).size(), 0);
    EXPECT_TRUE(m_app.m_vecVerticalDepthStations.empty());
    EXPECT_EQ(m_messages.Texts().last(), QStringLiteral("Import success!"));
}

TEST_F(DepthDialogs, StationExportOntoAnExistingNameIsRefusedAndImportKeepsTheLastStation)
{
    ASSERT_TRUE(SideRecords::AppendSurveyStation(Stations(), {100.0f, 1.0f, 2.0f}).ok);
    ASSERT_TRUE(SideRecords::AppendSurveyStation(Stations(), {130.0f, 1.5f, 2.5f}).ok);
    const QString book = m_dir.filePath(QStringLiteral("out.xlsx"));
    const QString there = m_dir.filePath(QStringLiteral("there.xlsx"));
    ASSERT_TRUE(testsupport::writeAll(there, "keep me"));
    // The three answers are taken in order: an existing file for the first export, a name without
    // suffix for the second, and the written out.xlsx for the import.
    ChooseFiles({there, m_dir.filePath(QStringLiteral("out")), book});
    CRedressDepth dialog(m_app);
    // The first export targets there.xlsx, which already exists, so it is refused and its "keep
    // me" bytes stay as they were.
    dialog.OnExport();
    EXPECT_EQ(readAll(there), QByteArray("keep me"));
    EXPECT_EQ(m_messages.Texts().last(), QStringLiteral("Please re-enter different file name!"));
    dialog.OnExport(); // "out" gets its suffix
    EXPECT_EQ(m_messages.Texts().last(), QStringLiteral("Export success!"));

    // The station file is recreated before the import, and the import then reads out.xlsx, the
    // third answer.
    ASSERT_TRUE(SideRecords::CreateVerticalDepthFile(Stations()).ok);
    dialog.OnImport();
    // After the import the file holds both exported stations in order, and the last one (130 m,
    // azimuth 2.5) becomes the current survey depth and azimuth.
    ASSERT_TRUE(ImportTaken(dialog));
    std::vector<CalcVeticalDepth> stations;
    ASSERT_TRUE(SideRecords::LoadSurveyStations(Stations(), stations).ok);
    ASSERT_EQ(stations.size(), 2u);
    EXPECT_EQ(stations[1], (CalcVeticalDepth{130.0f, 1.5f, 2.5f}));
    EXPECT_FLOAT_EQ(m_app.m_fSurveyDepth, 130.0f);
    EXPECT_FLOAT_EQ(m_app.m_fSurveyAzimuth, 2.5f);
}

// A sheet too large to read in place: the click returns with nothing taken, a bar
// shows, and the window's event loop turns while the rows are read, converted,
// laid out for the grid and encoded; the window then only takes them. Cancel
// leaves the file, the list and the grid as they were.
TEST_F(DepthDialogs, LargeImportsTakeTheirRowsOffTheWindowAndCancelChangesNothing)
{
    // `kRows` rows are enough to push each text sheet past `kReadInPlaceBytes`, which the size
    // check below asserts, so the import has to take the background path.
    constexpr int kRows = 40000; // above the size read in place
    // Writes a text sheet: a heading line and then `kRows` lines, each joined with the given
    // separator string.
    const auto sheet = [this](const char* name, const QString& separator, const QStringList& headings,
                              const std::function<QStringList(int)>& row) {
        QByteArray text = headings.join(separator).toUtf8() + '\n';
        for (int i = 0; i < kRows; ++i)
            text += row(i).join(separator).toUtf8() + '\n';
        const QString path = m_dir.filePath(QLatin1String(name));
        EXPECT_TRUE(testsupport::writeAll(path, text));
        EXPECT_GT(text.size(), kReadInPlaceBytes);
        return path;
    };
    const QString drillSheet = sheet("drill.txt", QStringLiteral("DrillTable"),
                                     {QStringLiteral("Flag"), QStringLiteral("Num"), QStringLiteral("Single"),
                                      QStringLiteral("Drill"), QStringLiteral("Depth")},
                                     [](int i) {
                                         // Drill row `i` is numbered i + 1, so the last grid row
                                         // must read "40000".
                                         return QStringList{QStringLiteral("1"), QString::number(i + 1),
                                                            QStringLiteral("9.50"), QStringLiteral("1000.00"),
                                                            QStringLiteral("1000.00")};
                                     });
    const QString stationSheet =
        sheet("stations.txt", QStringLiteral("Depth_MD_data"),
              {QStringLiteral("MD"), QStringLiteral("Tilt"), QStringLiteral("Azimuth")}, [](int i) {
                  // Station depths rise by 0.25 m per row from 100, so the last is 100 + 39999 ×
                  // 0.25 = 10099.75, the survey depth checked at the end.
                  return QStringList{QString::number(100.0 + i * 0.25, 'f', 2), QStringLiteral("3.50"),
                                     QStringLiteral("181.25")};
              });
    ASSERT_TRUE(SideRecords::AppendSurveyStation(Stations(), {100.0f, 1.0f, 2.0f}).ok);
    CZJTableDlg& table = Table();
    CRedressDepth stations(m_app);
    stations.show();
    const ImportCase cases[] = {
        {"drill table", drillSheet, &table, [&] { Click(table, 1239); }, "Import the drill table successfully !",
         Drill(), [&] { return m_app.m_vecZJTable.size(); }},
        {"stations", stationSheet, &stations, [&] { stations.OnImport(); }, "Import success!", Stations(),
         [&] { return m_app.m_vecVerticalDepthStations.size(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each sheet is first cancelled and then imported again to the end, so the taken run
        // starts from the state the cancel left behind.
        for (const bool cancel : {true, false}) {
            SCOPED_TRACE(cancel ? "cancelled" : "taken");
            m_messages.Clear();
            const QByteArray before = readAll(c.file);
            const std::size_t held = c.taken();
            // A zero-interval timer counts event-loop turns, which shows the window kept running
            // while the rows were read.
            int ticks = 0;
            QTimer timer;
            QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
            timer.start(0);
            ChooseFiles({c.sheet});
            c.import();
            auto* bar = c.window->findChild<QProgressDialog*>(QStringLiteral("SheetImportProgress"));
            ASSERT_NE(bar, nullptr);
            // Right after the click the bar must exist and the app must still hold its old row
            // count, because the rows arrive later.
            EXPECT_EQ(c.taken(), held) << "nothing is taken while the click returns";
            if (cancel) {
                // Emitting `canceled` stands for pressing the bar's Cancel. The wait empties the
                // global thread pool, and the twenty event turns deliver any queued result, which
                // must then be dropped without a message.
                emit bar->canceled();
                QThreadPool::globalInstance()->waitForDone();
                for (int turn = 0; turn < 20; ++turn)
                    QCoreApplication::processEvents();
                EXPECT_TRUE(m_messages.Texts().isEmpty()) << m_messages.Texts().join('|').toStdString();
                EXPECT_EQ(readAll(c.file), before);
                EXPECT_EQ(c.taken(), held);
                continue;
            }
            // Success is known by the first message, waited for up to two minutes, and it must be
            // the only one.
            ASSERT_TRUE(QTest::qWaitFor([this] { return !m_messages.Texts().isEmpty(); }, 120000));
            EXPECT_EQ(m_messages.Texts(), QStringList{QString::fromUtf8(c.done)});
            EXPECT_GT(ticks, 0) << "the window's event loop turned while the rows were taken";
            EXPECT_EQ(c.taken(), static_cast<std::size_t>(kRows));
        }
    }
    // What the window took is whole: the grid, ZJDATA.dat and the station file.
    EXPECT_EQ(table.Grid()->Model().rowCount(), kRows);
    EXPECT_EQ(table.Grid()->Model().Text(kRows - 1, ZJTableModel::kNumber), QString::number(kRows));
    std::vector<ZJTableCell> drill;
    float bha = 0.0f, tolerance = 0.0f;
    ASSERT_TRUE(SideRecords::LoadDrillToolTable(Drill(), drill, bha, tolerance).ok);
    EXPECT_EQ(drill, m_app.m_vecZJTable);
    std::vector<CalcVeticalDepth> stored;
    ASSERT_TRUE(SideRecords::LoadSurveyStations(Stations(), stored).ok);
    EXPECT_EQ(stored, m_app.m_vecVerticalDepthStations);
    EXPECT_FLOAT_EQ(m_app.m_fSurveyDepth, 100.0f + (kRows - 1) * 0.25f);
}

// A workbook few in bytes can hold many rows (repeated rows compress well): how
// long its read takes is told by its rows, not its size. It too is read off the
// window under the bar, and taken whole once read.
TEST_F(DepthDialogs, AWorkbookSmallInBytesButManyRowsIsReadOffTheWindowUnderTheBar)
{
    // 200000 identical rows in a deflated workbook stay small on disk while being costly to read.
    constexpr int kRows = 200000;
    // The heading row and kRows equal rows, each cell a number, packed as tightly as
    // deflate packs them: a few hundred kilobytes at most.
    const auto book = [this](const char* name, const BilingualText& sheetName, const QStringList& headings,
                             const QStringList& row) {
        const QString path = m_dir.filePath(QLatin1String(name));
        // Renders each text through the given cell template and wraps the cells in one `<row>`.
        const auto cells = [](const QStringList& texts, const char* cell) {
            QString xml;
            for (const QString& text : texts)
                xml += QString::fromLatin1(cell).arg(text);
            return QStringLiteral("<row>") + xml + QStringLiteral("</row>");
        };
        // The script writes the fewest parts a workbook needs: content types, the package
        // relationship, the workbook with one sheet, its relationship and the worksheet. The
        // worksheet holds the heading row followed by the data row repeated n times. It relies on
        // python3 being at /usr/bin.
        const auto r = testsupport::runProgram(
            QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral(
                 "import sys, zipfile\n"
                 "path, sheet, heading, row, n = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4], int(sys.argv[5])\n"
                 "ns = 'http://schemas.openxmlformats.org/'\n"
                 "rel = ns + 'package/2006/relationships'\n"
                 "doc = ns + 'officeDocument/2006/relationships'\n"
                 "main = ns + 'spreadsheetml/2006/main'\n"
                 "ct = 'application/vnd.openxmlformats-officedocument.spreadsheetml.'\n"
                 "z = zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED, compresslevel=9)\n"
                 "z.writestr('[Content_Types].xml', '<Types xmlns=\"' + ns + 'package/2006/content-types\">'\n"
                 "  '<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>'\n"
                 "  '<Override PartName=\"/xl/workbook.xml\" ContentType=\"' + ct + 'sheet.main+xml\"/>'\n"
                 "  '<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"' + ct + 'worksheet+xml\"/></Types>')\n"
                 "z.writestr('_rels/.rels', '<Relationships xmlns=\"' + rel + '\"><Relationship Id=\"rId1\" '\n"
                 "  'Type=\"' + doc + '/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>')\n"
                 "z.writestr('xl/workbook.xml', '<workbook xmlns=\"' + main + '\" xmlns:r=\"' + doc + '\"><sheets>'\n"
                 "  '<sheet name=\"' + sheet + '\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>')\n"
                 "z.writestr('xl/_rels/workbook.xml.rels', '<Relationships xmlns=\"' + rel + '\"><Relationship '\n"
                 "  'Id=\"rId1\" Type=\"' + doc + '/worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>')\n"
                 "z.writestr('xl/worksheets/sheet1.xml', '<worksheet xmlns=\"' + main + '\"><sheetData>' + heading\n"
                 "  + row * n + '</sheetData></worksheet>')\n"),
             path, sheetName.For(m_app.m_nLanguage),
             cells(headings, "<c t=\"inlineStr\"><is><t>%1</t></is></c>"), cells(row, "<c><v>%1</v></c>"),
             QString::number(kRows)},
            {QStringLiteral("PYTHONIOENCODING=utf-8")});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        // Being under half of `kReadInPlaceBytes`, the workbook would be read in place if size
        // alone decided. The bar asserted below shows that the row count also sends it off the
        // window.
        EXPECT_LT(QFileInfo(path).size(), kReadInPlaceBytes / 2) << "small in bytes";
        return path;
    };
    // The sheet name and headings follow the app's current language, so the import finds its sheet
    // and columns.
    const int language = m_app.m_nLanguage;
    const QString drillBook =
        book("drill.xlsx", DepthSheets::kDrillSheet, DepthSheets::DrillHeadings(language),
             {QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("9.50"), QStringLiteral("1000.00"),
              QStringLiteral("1000.00")});
    const QString stationBook = book("stations.xlsx", DepthSheets::kStationSheet,
                                     DepthSheets::StationHeadings(language),
                                     {QStringLiteral("100.00"), QStringLiteral("3.50"), QStringLiteral("181.25")});
    CZJTableDlg& table = Table();
    CRedressDepth stations(m_app);
    stations.show();
    const ImportCase cases[] = {
        {"drill table", drillBook, &table, [&] { Click(table, 1239); }, "Import the drill table successfully !",
         Drill(), [&] { return m_app.m_vecZJTable.size(); }},
        {"stations", stationBook, &stations, [&] { stations.OnImport(); }, "Import success!", Stations(),
         [&] { return m_app.m_vecVerticalDepthStations.size(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_messages.Clear();
        const std::size_t held = c.taken();
        ChooseFiles({c.sheet});
        c.import();
        EXPECT_NE(c.window->findChild<QProgressDialog*>(QStringLiteral("SheetImportProgress")), nullptr)
            << "read under the bar";
        EXPECT_EQ(c.taken(), held) << "nothing is taken while the click returns";
        ASSERT_TRUE(QTest::qWaitFor([this] { return !m_messages.Texts().isEmpty(); }, 120000));
        EXPECT_EQ(m_messages.Texts(), QStringList{QString::fromUtf8(c.done)});
        EXPECT_EQ(c.taken(), static_cast<std::size_t>(kRows));
    }
}

// --- Depth compensation ---

TEST_F(DepthDialogs, OpeningTheCompensationMakesTheStoredCoefficientsLiveAndOkSavesBoth)
{
    // The stored coefficients are 1.25 and 0.75 while memory holds 1.0 for both. Only opening the
    // dialog can bring the stored pair into memory, and it must do so even when the dialog is
    // cancelled.
    ASSERT_TRUE(m_app.SaveCompensationDepth(1.25f, 0.75f));
    m_app.m_fDepthCompParam = 1.0f;
    m_app.m_fDepthCompTape = 1.0f;
    {
        CCompenDepth dialog(m_app);
        // The parameter coefficient is shown with three decimals, and the tape coefficient's edit
        // 1233 stays hidden.
        EXPECT_EQ(Edit(dialog, 1232)->text(), QStringLiteral("1.250"));
        EXPECT_FALSE(Edit(dialog, 1233)->isVisibleTo(&dialog));
        dialog.show();
        Click(dialog, 2);
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    }
    EXPECT_FLOAT_EQ(m_app.m_fDepthCompParam, 1.25f);
    EXPECT_FLOAT_EQ(m_app.m_fDepthCompTape, 0.75f);

    CDepthcontrol& panel = Panel();
    // Through the panel, OK with 1.5 stores the new parameter coefficient and keeps the stored
    // tape coefficient at 0.75.
    WhenModal<CCompenDepth>([](CCompenDepth& d) {
        Edit(d, 1232)->setText(QStringLiteral("1.5"));
        Click(d, 1);
    });
    panel.OnCompensation(); // button 1231 stays hidden and disabled
    EXPECT_FALSE(panel.findChild<QAbstractButton*>(QStringLiteral("1231"))->isEnabled());
    EXPECT_EQ(m_messages.Texts().last(), QStringLiteral("Success of MD calculating scale factor set!"));
    float k1 = 0.0f;
    float k2 = 0.0f;
    ASSERT_TRUE(m_app.LoadCompensationDepth(&k1, &k2));
    EXPECT_FLOAT_EQ(k1, 1.5f);
    EXPECT_FLOAT_EQ(k2, 0.75f);
}

// The only way to this dialog is the panel's hidden button, so no script reaches it.
TEST_F(DepthDialogs, AnUntouchedCompensationKeepsTheStoredCoefficientsDigits)
{
    // A coefficient with four decimals must show all four digits, not a three-decimal rounding. OK
    // on the untouched text must keep the exact float and leave the job file's bytes as they were.
    ASSERT_TRUE(m_app.SaveCompensationDepth(1.0125f, 0.75f));
    const QByteArray job = testsupport::readAll(m_job);
    {
        CCompenDepth dialog(m_app);
        EXPECT_EQ(Edit(dialog, 1232)->text(), QStringLiteral("1.0125"));
        EXPECT_EQ(Edit(dialog, 1233)->text(), QStringLiteral("0.750"));
        dialog.show();
        Click(dialog, 1);
    }
    // Compared exactly, not within float tolerance, because the typed digits must give back the
    // same float.
    EXPECT_EQ(m_app.m_fDepthCompParam, 1.0125f);
    EXPECT_EQ(testsupport::readAll(m_job), job);
}

// --- Drill-string table ---

TEST_F(DepthDialogs, SaveWritesZJDataByteForByteAndReadsBack)
{
    CZJTableDlg& dlg = Table();
    CZJTable& grid = *dlg.Grid();
    // Two Insert presses add two empty rows to fill in.
    grid.OnKeyDown(Qt::Key_Insert);
    grid.OnKeyDown(Qt::Key_Insert);
    ZJTableModel& m = grid.Model();
    m.setData(m.index(0, ZJTableModel::kNumber), QStringLiteral("钻杆1"));
    m.setData(m.index(0, ZJTableModel::kSingle), QStringLiteral("9.5"));
    m.setData(m.index(1, ZJTableModel::kNumber), QStringLiteral("2"));
    // A depth that is no number ("---") in a grid cell is written as 0, as the expected bytes
    // show.
    m.setData(m.index(1, ZJTableModel::kDepth), QStringLiteral("---"));
    // A double click on row 1 sets its flag to 2, which is written below and shown as "×" after
    // reloading.
    grid.OnLButtonDblClk(1);
    Edit(dlg, 1128)->setText(QStringLiteral("50"));
    Edit(dlg, 1129)->setText(QStringLiteral("0.5"));
    Click(dlg, 1);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(m_messages.Texts().last(), QStringLiteral("Save success!"));

    // Expected layout: BHA length, call tolerance and the row count, then for each row a 20-byte
    // zero-padded GBK number, the flag, and the single, drill and depth lengths.
    QByteArray expected;
    PutFloat(expected, 50.0f);
    PutFloat(expected, 0.5f);
    PutInt(expected, 2);
    const QByteArray gbk = QByteArray("\xd7\xea\xb8\xcb"
                                      "1"); // 钻杆1
    for (const auto& [number, flag, single] :
         {std::tuple{gbk, 0, 9.5f}, std::tuple{QByteArray("2"), 2, 0.0f}}) {
        QByteArray text = number;
        text.resize(20, '\0');
        expected += text;
        PutInt(expected, flag);
        PutFloat(expected, single);
        PutFloat(expected, 0.0f);
        PutFloat(expected, 0.0f);
    }
    // Compared as spaced hex, so a mismatch shows which byte differs.
    EXPECT_EQ(readAll(Drill()).toHex(' '), expected.toHex(' '));

    // `OnClose` asks for deferred deletion, and delivering DeferredDelete events destroys the
    // window so `m_table` goes null.
    dlg.OnClose();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(m_table);
    // The in-memory table is cleared, so the reopened window can only fill its grid from
    // ZJDATA.dat.
    m_app.m_vecZJTable.clear();
    CZJTableDlg& again = Table();
    EXPECT_EQ(again.Grid()->Model().Text(0, ZJTableModel::kNumber), QStringLiteral("钻杆1"));
    EXPECT_EQ(again.Grid()->Model().Text(1, ZJTableModel::kState), QStringLiteral("×"));
    EXPECT_EQ(Edit(again, 1128)->text(), QStringLiteral("50.00"));
    EXPECT_EQ(m_app.m_vecZJTable.size(), 2u);
}

TEST_F(DepthDialogs, ASaveThatCannotWriteGivesTheStoreErrorNotSuccess)
{
    // A folder made at the file's path makes the write fail on a path that exists but is not a
    // regular file.
    ASSERT_TRUE(QDir().mkpath(Drill())); // a folder where the file should be
    CZJTableDlg& dlg = Table();
    m_messages.Clear();
    dlg.Grid()->OnKeyDown(Qt::Key_Insert);
    Click(dlg, 1);
    ASSERT_FALSE(m_messages.Texts().isEmpty());
    EXPECT_FALSE(m_messages.Texts().contains(QStringLiteral("Save success!")));
    EXPECT_TRUE(m_messages.Texts().contains(
        QStringLiteral("Can not find the drill table data file! (%1 is not a regular file)").arg(Drill())))
        << m_messages.Texts().join(QLatin1Char('|')).toStdString();
}

// A save or an import whose file cannot be written (a folder stands at its path)
// says why and takes nothing: the joint tracking and the survey go on from what the
// files hold, and an import leaves the grid as it was.
TEST_F(DepthDialogs, ASaveOrImportWhoseFileCannotBeWrittenTakesNothing)
{
    // A one-joint table and one station are stored, and memory is set to match, so that any change
    // taken from a failed step shows against these values.
    const std::vector<ZJTableCell> table{Joint(1, "A-1", 9.5f, 59.5f, 69.5f)};
    ASSERT_TRUE(m_app.SaveDrillToolTable(table, 50.0f, 0.5f));
    const std::vector<CalcVeticalDepth> stations{{100.0f, 1.0f, 2.0f}};
    ASSERT_TRUE(SideRecords::AppendSurveyStation(Stations(), stations[0]).ok);
    m_app.m_vecVerticalDepthStations = stations;
    m_app.m_fSurveyDepth = 100.0f;
    const QString drillBook = m_dir.filePath(QStringLiteral("drill.xlsx"));
    const QString stationBook = m_dir.filePath(QStringLiteral("stations.xlsx"));
    // One workbook per import, each with a header and one row that differs from what is stored, so
    // a wrongly taken import would change memory.
    for (const auto& [book, name, headers, row] :
         {std::tuple{drillBook, "DrillTable", QStringList{"Flag", "Drill Number", "Single length", "Drill length", "Depth"},
                     QStringList{"0", "B-7", "9.1", "0", "0"}},
          std::tuple{stationBook, "Depth_MD_data", QStringList{"MD", "Tilt", "Azimuth"}, QStringList{"200", "3", "4"}}}) {
        CSpreadSheet sheet(book, QString::fromLatin1(name), true);
        sheet.BeginTransaction();
        sheet.AddHeaders(headers);
        sheet.AddRow(row);
        ASSERT_TRUE(sheet.Commit());
    }
    CZJTableDlg& dlg = Table();
    const struct {
        const char* what;
        QString file;
        bool import;
        std::function<void()> step;
    } cases[] = {
        {"drill table save", Drill(), false,
         [&] {
             dlg.Grid()->OnKeyDown(Qt::Key_Insert);
             Edit(dlg, 1128)->setText(QStringLiteral("60"));
             Click(dlg, 1);
         }},
        {"drill table import", Drill(), true,
         [&] {
             ChooseFiles({drillBook});
             Click(dlg, 1239);
             ASSERT_TRUE(ImportTaken(dlg));
         }},
        {"station import", Stations(), true,
         [&] {
             ChooseFiles({stationBook});
             CRedressDepth dialog(m_app);
             dialog.OnImport();
             ASSERT_TRUE(ImportTaken(dialog));
         }},
    };
    // For each case the side file is replaced by a folder, the step runs, and the original bytes
    // are then put back, so the next case starts from the real files.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray before = readAll(c.file);
        ASSERT_TRUE(QFile::remove(c.file));
        ASSERT_TRUE(QDir().mkpath(c.file));
        // The grid's row count is read before the step. Only the imports are held to it, because
        // the save case inserts a row itself.
        const int gridRows = dlg.Grid()->Model().rowCount();
        m_messages.Clear();
        c.step();
        EXPECT_EQ(m_app.m_vecZJTable, table);
        EXPECT_FLOAT_EQ(m_app.m_fBhaLength, 50.0f);
        EXPECT_EQ(m_app.m_vecVerticalDepthStations, stations);
        EXPECT_FLOAT_EQ(m_app.m_fSurveyDepth, 100.0f);
        if (c.import) {
            EXPECT_EQ(dlg.Grid()->Model().rowCount(), gridRows);
        }
        // Exactly one message must be shown, and it must name the blocked path.
        ASSERT_EQ(m_messages.Texts().size(), 1) << m_messages.Texts().join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(m_messages.Texts()[0].contains(QStringLiteral("%1 is not a regular file").arg(c.file)))
            << m_messages.Texts()[0].toStdString();
        ASSERT_TRUE(QDir(c.file).removeRecursively());
        ASSERT_TRUE(testsupport::writeAll(c.file, before));
    }
}

TEST_F(DepthDialogs, DeleteNumbersColumnOneAgainWhateverTheAnswer)
{
    ASSERT_TRUE(m_app.SaveDrillToolTable({Joint(0, "A", 9.5f), Joint(0, "B", 9.6f), Joint(0, "C", 9.4f)},
                                         50.0f, 0.5f));
    CZJTable& grid = *Table().Grid();
    const auto numbers = [&grid] {
        QStringList out;
        for (int row = 0; row < grid.Model().rowCount(); ++row)
            out << grid.Model().Text(row, ZJTableModel::kIndex);
        return out;
    };
    // Row 1's index is set to 7 and row 2's is emptied before each Delete. Whether the answer is
    // no (three rows left) or yes (two rows left), column one must read 0, 1, … again.
    for (const bool yes : {false, true}) {
        grid.Model().setData(grid.Model().index(1, ZJTableModel::kIndex), QStringLiteral("7"));
        grid.Model().setData(grid.Model().index(2, ZJTableModel::kIndex), QString());
        grid.selectRow(1);
        // Queues the answer to the delete confirmation that the next Delete asks for.
        m_messages.AddAnswer(yes);
        grid.OnKeyDown(Qt::Key_Delete);
        EXPECT_EQ(numbers(), yes ? QStringList({"0", "1"}) : QStringList({"0", "1", "2"})) << yes;
    }
}

TEST_F(DepthDialogs, CalculateThenMenuMarksReachTheRowShownAndTheTrackingSkipsIt)
{
    // Joint X has flag 2, so Calculate leaves it out of the in-memory table.
    ASSERT_TRUE(m_app.SaveDrillToolTable(
        {Joint(0, "A", 9.5f), Joint(2, "X", 9.0f), Joint(0, "B", 9.6f), Joint(0, "C", 9.4f)}, 50.0f, 0.5f));
    CZJTableDlg& dlg = Table();
    CZJTable& grid = *dlg.Grid();
    grid.selectRow(0);
    m_messages.AddAnswer(true);
    // Deleting grid row 0 (A) asks with the row numbered from 0 and changes only the grid.
    grid.OnKeyDown(Qt::Key_Delete);
    EXPECT_EQ(m_messages.Texts().last(), QStringLiteral("Do you want to delete the 0 line data?"));
    ASSERT_EQ(grid.Model().rowCount(), 3);
    EXPECT_EQ(m_app.m_vecZJTable.size(), 4u); // the table is not changed by a grid Delete
    // Calculate (button 1240) rebuilds the table from the grid rows X, B and C, skipping X, which
    // leaves two joints: B and C.
    Click(dlg, 1240);
    EXPECT_EQ(m_messages.Texts().last(), QStringLiteral("Drill computing has been done!"));
    ASSERT_EQ(m_app.m_vecZJTable.size(), 2u);

    grid.selectRow(1); // B
    // Grid row 1 is B, but B is entry 0 in memory because X is not there. Marking it used must
    // reach entry 0, and C stays unmarked.
    grid.OnMenuCommand(CZJTable::kMarkUsed);
    EXPECT_EQ(grid.Model().Text(1, ZJTableModel::kState), QStringLiteral("√"));
    EXPECT_EQ(m_app.m_vecZJTable[0].Flag, 1);
    EXPECT_EQ(m_app.m_vecZJTable[1].Flag, 0);

    m_app.m_depthState.BlockHeight = 9.0f;
    m_app.m_depthState.BitDepth = 70.0f; // kelly down at C's 79.00
    // The next-joint step must skip the used B and take C: it marks C used and sets its length,
    // 9.4, as the current joint.
    m_engine.AddNextJoint();
    EXPECT_EQ(m_app.m_vecZJTable[1].Flag, 1);
    EXPECT_FLOAT_EQ(m_app.m_depthState.JointLength, 9.4f);

    // Clearing the list empties both the grid and the in-memory table.
    grid.OnMenuCommand(CZJTable::kClearList);
    EXPECT_EQ(grid.Model().rowCount(), 0);
    EXPECT_TRUE(m_app.m_vecZJTable.empty());
}

TEST_F(DepthDialogs, TheEditMenuHasItsFiveCommandsInBothLanguages)
{
    // Language 0 gives the Chinese menu title and 1 the English. The five actions are named by
    // their command ids in the same order in both languages.
    for (int language : {0, 1}) {
        m_app.m_nLanguage = language;
        CZJTable grid(m_app);
        // The menu is made with no parent, so the `unique_ptr` is its only owner.
        std::unique_ptr<QMenu> menu(grid.CreateEditMenu(nullptr));
        QStringList ids;
        for (QAction* a : menu->actions())
            ids << a->objectName();
        EXPECT_EQ(ids, (QStringList{"32989", "32983", "32984", "32985", "32987"}));
        EXPECT_EQ(menu->title(),
                  language == 0 ? QStringLiteral("钻具表编辑") : QStringLiteral("Drill table edit"));
    }
}

TEST_F(DepthDialogs, ExportImportRoundTripAndBadImportsChangeNothingStored)
{
    // The joints cover each flag (1, 2 and 0) and a Chinese number, so the round trip checks
    // flags, text and lengths.
    const std::vector<ZJTableCell> table{Joint(1, "钻杆1号", 9.5f, 59.5f, 69.5f),
                                         Joint(2, "A-2", 9.25f, 0.0f, 0.0f),
                                         Joint(0, "3", 9.4f, 68.9f, 78.9f)};
    ASSERT_TRUE(m_app.SaveDrillToolTable(table, 50.0f, 0.5f));
    ASSERT_TRUE(SideRecords::AppendSurveyStation(Stations(), {100.0f, 1.0f, 2.0f}).ok);
    const QString book = m_dir.filePath(QStringLiteral("drill.xlsx"));
    const QString broken = m_dir.filePath(QStringLiteral("broken.xlsx"));
    ASSERT_TRUE(testsupport::writeAll(broken, "not a workbook"));
    CZJTableDlg& dlg = Table();

    // One answer is for each of the two exports. The second names the same file and must be
    // refused without touching what the first wrote.
    ChooseFiles({book, book});
    Click(dlg, 1238);
    EXPECT_EQ(m_messages.Texts().last(), QStringLiteral("Drill table has been export!"));
    const QByteArray exported = readAll(book);
    Click(dlg, 1238); // the same name again: refused, the file untouched
    EXPECT_EQ(m_messages.Texts().last(), QStringLiteral("Please enter a different file name!"));
    EXPECT_EQ(readAll(book), exported);

    // An English workbook read in Chinese has no sheet of that name; a broken one does not open.
    const QByteArray drillBefore = readAll(Drill());
    const QByteArray stationsBefore = readAll(Stations());
    // Importing in Chinese means the English export has no sheet of the expected name, and
    // broken.xlsx is no workbook at all.
    m_app.m_nLanguage = 0;
    for (const QString& path : {book, broken}) {
        // Two answers per path, one for the drill import and one for the station import. Each must
        // give one message naming the file and change neither file, memory nor the grid.
        ChooseFiles({path, path});
        m_messages.Clear();
        Click(dlg, 1239);
        ASSERT_TRUE(ImportTaken(dlg));
        CRedressDepth stations(m_app);
        stations.OnImport();
        ASSERT_TRUE(ImportTaken(stations));
        ASSERT_EQ(m_messages.Texts().size(), 2);
        for (const QString& text : m_messages.Texts())
            EXPECT_TRUE(text.contains(QStringLiteral("drill.xlsx")) ||
                        text.contains(QStringLiteral("broken.xlsx")))
                << text.toStdString();
        EXPECT_EQ(readAll(Drill()), drillBefore);
        EXPECT_EQ(readAll(Stations()), stationsBefore);
        EXPECT_EQ(m_app.m_vecZJTable, table);
        EXPECT_EQ(dlg.Grid()->Model().rowCount(), 3);
    }

    // Read back in English into an emptied table: flags, numbers and lengths as exported.
    m_app.m_nLanguage = 1;
    // The grid is emptied so that the three rows after the import can only come from the workbook.
    dlg.Grid()->OnMenuCommand(CZJTable::kClearList);
    ChooseFiles({book});
    Click(dlg, 1239);
    ASSERT_TRUE(ImportTaken(dlg));
    EXPECT_EQ(m_messages.Texts().last(), QStringLiteral("Import the drill table successfully !"));
    EXPECT_EQ(m_app.m_vecZJTable, table);
    // The imported table equals the one stored at the start, so ZJDATA.dat holds the same bytes as
    // before.
    EXPECT_EQ(readAll(Drill()), drillBefore);
    EXPECT_EQ(dlg.Grid()->Model().Text(1, ZJTableModel::kState), QStringLiteral("×"));
}

TEST_F(DepthDialogs, ThePanelKeepsOneDrillTableWindowAt20And80)
{
    CDepthcontrol& panel = Panel();
    panel.show();
    // A second click on button 1079 must reuse the drill-table window rather than open another. It
    // is placed at (20, 80) and shown.
    Click(panel, 1079);
    Click(panel, 1079);
    const QList<CZJTableDlg*> windows = panel.findChildren<CZJTableDlg*>();
    ASSERT_EQ(windows.size(), 1);
    EXPECT_EQ(windows[0]->pos(), QPoint(20, 80));
    EXPECT_TRUE(windows[0]->isVisible());
}

} // namespace
