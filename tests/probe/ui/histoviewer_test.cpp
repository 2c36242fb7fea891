// The probe history viewer as a window: the read-out fed by the link's
// messages, the grid's five sources, the enabling of its controls, the row
// clicks and the two depth entries, the settings window and closing, and the
// file buttons.
#include "testsupport.h"
#include "base/controlid.h"
#include "base/recordingmessenger.h"
#include "kora/koraapp.h"
#include "mainframe/commandids.h"
#include "mainframe/ui/mainfrm.h"
#include "probe/ui/diaglogshowhisto.h"
#include "probe/ui/histimesetting.h"
#include "probe/ui/histodepthdialogs.h"
#include "probe/ui/rz_gridctrl.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {
using namespace HistoCtl;

// A window that keeps what it was sent.
class Receiver : public QObject, public KoraMessageTarget {
public:
    qintptr OnKoraMessage(unsigned msg, quintptr, qintptr) override
    {
        messages.push_back(msg);
        return 0;
    }
    std::vector<unsigned> messages;
};

// Pump on for the even records, in the language's words as the link gives them.
HistorySample Sample(int i, int language = 0)
{
    HistorySample s;
    if (language == 1)
        s.PumpState = i % 2 == 0 ? QStringLiteral("Open") : QStringLiteral("Close");
    else
        s.PumpState = i % 2 == 0 ? QStringLiteral("开") : QStringLiteral("关");
    s.TimeText = QStringLiteral("2012-05-06 08:%1:00").arg(i, 2, 10, QLatin1Char('0'));
    s.Inclination = i;
    s.Azimuth = 358;
    return s;
}

// Runs `act` on the modal dialog that opens next.
void OnModal(std::function<void(QDialog&)> act)
{
    QTimer::singleShot(0, [act] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        act(*dialog);
    });
}

void Enter(QDialog& dialog, int edit, const QString& text)
{
    dialog.findChild<QLineEdit*>(QString::number(edit))->setText(text);
}

void Click(QWidget& window, int id)
{
    auto* button = window.findChild<QPushButton*>(QString::number(id));
    ASSERT_NE(button, nullptr) << id;
    button->click();
}

class Viewer : public ::testing::Test {
protected:
    explicit Viewer(int language = 0, std::size_t capacity = 100)
        : m_full(capacity), m_view(capacity), m_points(10)
    {
        m_app.SetMessenger(&m_messages);
        m_app.m_nLanguage = language;
        m_app.m_systemSettings.Declination = 5;
        m_core = std::make_shared<HistoViewerCore>(
            m_clock, [this] { return m_app.m_systemSettings; }, m_full, m_view, m_points);
        Open();
    }
    ~Viewer() override
    {
        delete m_viewer;
        m_app.SetMessenger(nullptr);
    }
    void Open()
    {
        m_viewer = new CDiaglogShowHisto(m_app, m_core);
        m_viewer->show();
        m_viewer->Initialize(nullptr, nullptr, m_viewer);
        m_app.m_hProbeHistoWnd = m_viewer;
    }
    // A read-out of n records as the link delivers it.
    void ReadOut(long long announced, int sent)
    {
        Click(*m_viewer, ReadProbe);
        SendKoraMessage(m_viewer, WM_HISTORY_COUNT, static_cast<quintptr>(announced));
        for (int i = 0; i < sent; ++i) {
            const HistorySample s = Sample(i, m_app.m_nLanguage);
            SendKoraMessage<WM_HISTORY_RECORD>(m_viewer, &s, i + 1);
        }
    }
    HistoGridModel& Model() const { return *m_viewer->Grid()->Model(); }
    int Rows() const { return Model().rowCount(); }
    QString Cell(int row, int column) const { return Model().index(row, column).data().toString(); }
    QString Header(int column) const { return Model().headerData(column, Qt::Horizontal, Qt::DisplayRole).toString(); }
    QString LabelText(int id) const { return m_viewer->findChild<QLabel*>(QString::number(id))->text(); }
    bool Shown(int id) const { return m_viewer->findChild<QWidget*>(QString::number(id))->isEnabled(); }
    void SetBox(int id, bool checked)
    {
        auto* box = m_viewer->findChild<QCheckBox*>(QString::number(id));
        if (box->isChecked() != checked)
            box->click();
    }
    void Combo(int item)
    {
        auto* combo = m_viewer->findChild<QComboBox*>(QString::number(ViewCombo));
        combo->setCurrentIndex(item);
        emit combo->activated(item);
    }
    void LeftClick(int row)
    {
        CRZ_GridCtrl* grid = m_viewer->Grid();
        const QRect cell = grid->visualRect(Model().index(row, 2));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    }
    void RightClick(int row)
    {
        CRZ_GridCtrl* grid = m_viewer->Grid();
        const QRect cell = grid->visualRect(Model().index(row, 2));
        QTest::mouseClick(grid->viewport(), Qt::RightButton, {}, cell.center());
    }
    HistoViewerState& State() { return m_core->State(); }

    CKoraApp m_app;
    RecordingMessenger m_messages;
    FakeTimerClock m_clock;
    FixedTable<HistoRecord> m_full, m_view, m_points;
    std::shared_ptr<HistoViewerCore> m_core;
    QPointer<CDiaglogShowHisto> m_viewer;
};

class SmallViewer : public Viewer {
protected:
    SmallViewer() : Viewer(0, 5) {}
};

class EnglishViewer : public Viewer {
protected:
    EnglishViewer() : Viewer(1) {}
};

TEST_F(Viewer, OpensWithTheCreatedEnablingAndTheColumnsOfTheLanguage)
{
    EXPECT_EQ(m_viewer->objectName(), QStringLiteral("CDiaglogShowHisto"));
    EXPECT_NE(m_viewer->findChild<CRZ_GridCtrl*>(QStringLiteral("1105")), nullptr);
    EXPECT_EQ(Rows(), 0);
    EXPECT_EQ(Model().columnCount(), 23);
    EXPECT_EQ(Header(2), QStringLiteral("泵状态"));
    EXPECT_EQ(m_viewer->Grid()->columnWidth(3), 140);
    for (int id : {Settings, ReadProbe, Close})
        EXPECT_TRUE(Shown(id)) << id;
    for (int id : {PumpOn, PumpOff, CompHighSide, CompAzimuth, ExportPoints, AutoDepth, ViewCombo})
        EXPECT_FALSE(Shown(id)) << id;
    EXPECT_TRUE(Shown(ReadFile));
    for (int id : {SaveFile, ReadFile, ExportAll, SavePoints, ReadPoints})
        EXPECT_EQ(Shown(id), m_viewer->IsControlEnabled(id)) << id;
    for (int id : {PumpOn, PumpOff, CompHighSide, CompAzimuth})
        EXPECT_TRUE(m_viewer->findChild<QCheckBox*>(QString::number(id))->isChecked());
}

// No rows until the N-th record, then N at once with the progress at 200.
TEST_F(Viewer, AReadOutShowsItsRecordsWhenTheLastArrives)
{
    Click(*m_viewer, ReadProbe);
    for (int id : {Settings, Close, ViewCombo, PumpOn})
        EXPECT_FALSE(Shown(id)) << id;
    EXPECT_TRUE(Shown(ReadProbe));
    SendKoraMessage(m_viewer, WM_HISTORY_COUNT, 4);
    EXPECT_EQ(LabelText(1077), QStringLiteral("4组"));
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Rows(), 0) << i;
        const HistorySample s = Sample(i);
        SendKoraMessage<WM_HISTORY_RECORD>(m_viewer, &s, i + 1);
    }
    EXPECT_EQ(Rows(), 4);
    EXPECT_EQ(m_viewer->findChild<QProgressBar*>(QStringLiteral("1062"))->value(), 200);
    EXPECT_EQ(Cell(0, 1), QStringLiteral("0"));
    EXPECT_EQ(Cell(3, 5), QStringLiteral("3.00"));
    EXPECT_EQ(Cell(1, 7), QStringLiteral("3.0")) << "azimuth 358 with declination 5";
    EXPECT_EQ(Cell(1, 11), QStringLiteral("5.00"));
    for (int id : {PumpOn, PumpOff, CompHighSide, CompAzimuth, Settings, Close, ViewCombo})
        EXPECT_TRUE(Shown(id)) << id;
    EXPECT_FALSE(Shown(AutoDepth));
    EXPECT_TRUE(m_messages.Texts().isEmpty());
}

TEST_F(Viewer, AnEmptyMemoryAndAStalledReadSayWhyAndFreeTheButtons)
{
    ReadOut(0, 0);
    EXPECT_EQ(m_messages.Texts(), QStringList{QStringLiteral("历史数据为空!")});
    EXPECT_EQ(LabelText(1077), QStringLiteral("0组"));
    EXPECT_TRUE(Shown(Settings));
    EXPECT_TRUE(Shown(Close));

    m_messages.Clear();
    ReadOut(3, 1);
    m_clock.Advance(5000);
    EXPECT_TRUE(m_messages.Texts().isEmpty());
    m_clock.Advance(5000);
    EXPECT_EQ(m_messages.Texts(), QStringList{QStringLiteral("通讯失败，请重新读取！")});
    EXPECT_EQ(Rows(), 0);
    for (int id : {Settings, ReadProbe, Close})
        EXPECT_TRUE(Shown(id)) << id;
    EXPECT_TRUE(m_viewer->IsControlEnabled(MenuItem));
}

// Records beyond the table are not stored; the viewer says how many.
TEST_F(SmallViewer, AnAnnouncedCountBeyondTheTableIsCutAndSaidSo)
{
    ReadOut(8, 8);
    ASSERT_EQ(m_messages.Texts().size(), 1);
    EXPECT_TRUE(m_messages.Texts()[0].contains(QStringLiteral("3组未保存"))) << m_messages.Texts()[0].toStdString();
    EXPECT_EQ(LabelText(1077), QStringLiteral("5组"));
    EXPECT_EQ(Rows(), 5);
    EXPECT_EQ(m_full.Size(), 5u);
}

// The pump boxes choose the full list's source; rows of the other pump state
// stay in place, empty. Both cleared: no rows, and the columns inserted again
// with the English titles of the box clicked last.
TEST_F(EnglishViewer, ThePumpBoxesChooseTheView)
{
    ReadOut(4, 4);
    struct Step {
        int box;
        bool checked;
        int rows;
        const char* pumps; // column 2 of each row, '-' for empty
        const char* noTitle;
        const char* temperatureTitle;
    };
    const Step steps[] = {
        {PumpOff, false, 4, "O-O-", "No.", "Temperature"},
        {PumpOn, false, 0, "", "NO.", "TEMP"},
        {PumpOff, true, 4, "-C-C", "NO.", "TEMP"},
        {PumpOff, false, 0, "", "No.", "TEMP"},
        {CompHighSide, false, 0, "", "No.", "Temperature"},
        {PumpOn, true, 4, "O-O-", "No.", "Temperature"},
        {PumpOff, true, 4, "OCOC", "No.", "Temperature"},
    };
    for (const Step& s : steps) {
        SetBox(s.box, s.checked);
        ASSERT_EQ(Rows(), s.rows) << s.box << s.checked;
        QString pumps;
        for (int r = 0; r < s.rows; ++r)
            pumps += Cell(r, 2).isEmpty() ? QStringLiteral("-") : Cell(r, 2).left(1);
        EXPECT_EQ(pumps, QLatin1String(s.pumps)) << s.box << s.checked;
        EXPECT_EQ(Header(1), QLatin1String(s.noTitle)) << s.box << s.checked;
        EXPECT_EQ(Header(13), QLatin1String(s.temperatureTitle)) << s.box << s.checked;
    }
}

TEST_F(Viewer, TheCompensationBoxesChangeTheShownValuesOnly)
{
    ReadOut(2, 2);
    EXPECT_EQ(Cell(0, 7), QStringLiteral("3.0"));
    SetBox(CompAzimuth, false);
    EXPECT_EQ(Cell(0, 7), QStringLiteral("358.0"));
    EXPECT_EQ(m_full.At(0)->Azimuth, 358.0);
}

// A start point, marks 3 and 7, the set, reversed, depths for a trip out, one depth by hand.
TEST_F(Viewer, TheViewsTakeTheEngineerFromStartPointToDepths)
{
    ReadOut(10, 10);
    LeftClick(1); // view k is full-list row k + 1
    EXPECT_EQ(State().m_nViewState, 3);
    ASSERT_EQ(Rows(), 9);
    EXPECT_EQ(Cell(0, 3), QStringLiteral("00:00:00"));
    EXPECT_EQ(Cell(2, 3), QStringLiteral("00:02:00"));
    EXPECT_EQ(Cell(0, 0), QStringLiteral("√"));
    EXPECT_TRUE(Shown(ViewCombo));
    for (int id : {PumpOn, Settings, ReadProbe, Close})
        EXPECT_EQ(Shown(id), id == Close) << id;

    RightClick(3); // no depth entry in the view list
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    LeftClick(3);
    LeftClick(7);
    EXPECT_EQ(Cell(3, 0), QStringLiteral("√"));
    Combo(1);
    EXPECT_EQ(State().m_nViewState, 2);
    ASSERT_EQ(Rows(), 2);
    EXPECT_EQ(Cell(0, 5), QStringLiteral("4.00"));
    EXPECT_EQ(Cell(1, 5), QStringLiteral("8.00"));
    EXPECT_TRUE(Shown(AutoDepth));
    LeftClick(0); // nothing in the set
    EXPECT_EQ(Rows(), 2);

    Combo(2);
    EXPECT_EQ(Cell(0, 5), QStringLiteral("8.00"));
    OnModal([](QDialog& d) {
        EXPECT_EQ(d.objectName(), QStringLiteral("AutoJS"));
        Click(d, 1); // 2000 and 30
    });
    Click(*m_viewer, AutoDepth);
    EXPECT_EQ(Cell(0, 4), QStringLiteral("1970.00")) << "the earliest point gets the start depth";
    EXPECT_EQ(Cell(1, 4), QStringLiteral("2000.00"));

    OnModal([](QDialog& d) {
        EXPECT_EQ(d.objectName(), QStringLiteral("CCESHEN"));
        EXPECT_EQ(d.findChild<QLineEdit*>(QStringLiteral("1128"))->text(), QStringLiteral("0"));
        Enter(d, 1128, QStringLiteral("1234.5"));
        Click(d, 1);
    });
    RightClick(1);
    EXPECT_EQ(Cell(1, 4), QStringLiteral("1234.50"));
    EXPECT_EQ(Cell(0, 4), QStringLiteral("1970.00"));

    Combo(0);
    EXPECT_EQ(State().m_nViewState, 1);
    EXPECT_EQ(Rows(), 10);
    EXPECT_TRUE(Shown(PumpOn));
}

// The file buttons: a read-out saved into the job file comes back by 读取文件,
// the shown list goes out as text, and a failed read says so and keeps the list.
TEST_F(Viewer, TheFileButtonsSaveReadAndExportTheList)
{
    QTemporaryDir dir;
    const QString job = dir.filePath(QStringLiteral("job.dat"));
    ASSERT_TRUE(testsupport::writeAll(job, QByteArray(0xC800, '\0')));
    m_app.SetDataFilePath(job);
    const QString text = dir.filePath(QStringLiteral("all.txt"));
    ScriptedFileChooser chooser({text});
    m_app.SetFileChooser(&chooser);

    ReadOut(4, 4);
    ASSERT_TRUE(Shown(SaveFile));
    Click(*m_viewer, SaveFile);
    EXPECT_GT(QFileInfo(job).size(), 0xC800);
    Click(*m_viewer, ExportAll);
    const QByteArray exported = testsupport::readAll(text);
    EXPECT_TRUE(exported.startsWith(QDir::toNativeSeparators(text).toLocal8Bit())) << exported.left(80).toStdString();
    EXPECT_EQ(exported.count("\r\n"), exported.count('\n'));

    // Reopened, the viewer starts empty; 读取文件 brings the four back.
    delete m_viewer;
    Open();
    EXPECT_EQ(Rows(), 0);
    m_messages.Clear();
    Click(*m_viewer, ReadFile);
    EXPECT_EQ(Rows(), 4);
    EXPECT_EQ(Cell(3, 5), QStringLiteral("3.00"));

    // A job file that ends inside the section's count: the damage said, the list kept.
    ASSERT_TRUE(testsupport::writeAll(job, QByteArray(0xC802, '\0')));
    m_messages.Clear();
    Click(*m_viewer, ReadFile);
    ASSERT_EQ(m_messages.Texts().size(), 1);
    EXPECT_TRUE(m_messages.Texts()[0].contains(QStringLiteral("历史记录段已损坏"))) << m_messages.Texts()[0].toStdString();
    EXPECT_EQ(State().m_nTotal, 4);
    m_app.SetFileChooser(nullptr);
}

TEST_F(Viewer, ATimeAnomalyGoesBackToTheFullList)
{
    Click(*m_viewer, ReadProbe);
    SendKoraMessage(m_viewer, WM_HISTORY_COUNT, 2);
    HistorySample a = Sample(5), b = Sample(4); // the later record lies a minute before the start
    SendKoraMessage<WM_HISTORY_RECORD>(m_viewer, &a, 1);
    SendKoraMessage<WM_HISTORY_RECORD>(m_viewer, &b, 2);
    SendKoraMessage(m_viewer, WM_ENABLE_HISTORY_BUTTONS); // the settings closed after the read-out
    ASSERT_TRUE(Shown(ReadPoints));
    LeftClick(0);
    EXPECT_EQ(m_messages.Texts(), QStringList{QStringLiteral("历史数据时间有异常，请重新选择计时起点!")});
    EXPECT_EQ(State().m_nViewState, 1);
    EXPECT_EQ(Rows(), 2);
    EXPECT_EQ(Cell(1, 3), QStringLiteral("2012-05-06 08:04:00"));
    EXPECT_TRUE(Shown(PumpOn));
    // The rebuild disabled 1072 before it met the anomaly.
    for (int id : {ReadPoints, SavePoints, ExportPoints, AutoDepth})
        EXPECT_FALSE(Shown(id)) << id;
}

// A left click goes to the viewer only, never to the gamma history manager.
TEST_F(Viewer, ALeftClickReachesOnlyTheViewer)
{
    Receiver gamma;
    m_app.m_hGammaHistWnd = &gamma;
    ReadOut(3, 3);
    LeftClick(2);
    EXPECT_TRUE(gamma.messages.empty());
    EXPECT_EQ(State().m_nStartRow, 2);
    m_app.m_hGammaHistWnd = nullptr;
}

// Refused entries say why, keep the dialog open and change no depth.
TEST_F(Viewer, TheDepthEntriesRefuseBadValues)
{
    struct Case {
        const char* start;
        const char* segment; // null: the one-point entry
        const char* said;    // null: accepted
    };
    const Case cases[] = {
        {"-1", nullptr, "测深值不能为负，请重新输入!"},
        // Text that is no number is refused naming its field, the first one wrong.
        {"abc", nullptr, "测深：“abc”不是数字，请重新输入！"},
        {"9,3", nullptr, "测深：“9,3”不是数字，请重新输入！"},
        {"inf", nullptr, "测深：“inf”不是数字，请重新输入！"},
        {"", nullptr, "测深：没有输入数字，请重新输入！"},
        {"1.5m", "30", "起始井深：“1.5m”不是数字，请重新输入！"},
        {"50", "abc", "段长：“abc”不是数字，请重新输入！"},
        {"x", "", "起始井深：“x”不是数字，请重新输入！"},
        {"nan", "30", "起始井深：“nan”不是数字，请重新输入！"},
        {"0", nullptr, nullptr},
        {"-5", "30", "测深值不能为负，请重新输入!"},
        {"50", "-1", "段长不能为负，请重新输入!"},
        {"20", "30", "段长不能大于起始井深，请重新输入!"},
        {"30", "30", nullptr},
    };
    for (const Case& c : cases) {
        m_messages.Clear();
        std::unique_ptr<ServiceDialog> dialog;
        if (c.segment) {
            auto* d = new AutoJS(m_app);
            d->m_editStart->setText(QLatin1String(c.start));
            d->m_editSegment->setText(QLatin1String(c.segment));
            dialog.reset(d);
        } else {
            auto* d = new CCESHEN(m_app);
            d->m_edit->setText(QLatin1String(c.start));
            dialog.reset(d);
        }
        dialog->open();
        Click(*dialog, 1);
        if (c.said) {
            EXPECT_EQ(m_messages.Texts(), QStringList{QString::fromUtf8(c.said)}) << c.start;
            EXPECT_TRUE(dialog->isVisible()) << c.start;
            EXPECT_EQ(dialog->result(), QDialog::Rejected);
            if (auto* one = qobject_cast<CCESHEN*>(dialog.get())) {
                EXPECT_EQ(one->m_fDepth, 0.0) << c.start;
            }
            if (auto* trip = qobject_cast<AutoJS*>(dialog.get())) {
                EXPECT_TRUE(trip->m_fStartDepth == 2000.0 && trip->m_fSegment == 30.0) << c.start;
            }
        } else {
            EXPECT_TRUE(m_messages.Texts().isEmpty()) << c.start;
            EXPECT_EQ(dialog->result(), QDialog::Accepted) << c.start;
        }
    }
}

TEST_F(Viewer, TheSettingsWindowHoldsTheButtonsUntilItCloses)
{
    Click(*m_viewer, Settings);
    HisTimeSetting* settings = m_viewer->SettingsDialog();
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(settings->isVisible());
    EXPECT_EQ(m_app.m_hHistoSettingsParentWnd, m_viewer.data());
    for (int id : {Settings, ReadProbe, Close})
        EXPECT_FALSE(Shown(id)) << id;
    settings->close();
    for (int id : {Settings, ReadProbe, Close})
        EXPECT_TRUE(Shown(id)) << id;
}

// Enter and Esc leave the viewer open; closing is refused while a read-out
// runs and afterwards ends the window, keeping the lists.
TEST_F(Viewer, ClosingIsByTheButtonOrTheTitleBarOnly)
{
    m_app.m_bProbeHistoOpen = 1;
    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter})
        QTest::keyClick(m_viewer, key);
    EXPECT_TRUE(m_viewer->isVisible());

    Click(*m_viewer, ReadProbe);
    SendKoraMessage(m_viewer, WM_HISTORY_COUNT, 2);
    EXPECT_FALSE(m_viewer->close());
    EXPECT_TRUE(m_viewer->isVisible());
    for (int i = 0; i < 2; ++i) {
        const HistorySample s = Sample(i);
        SendKoraMessage<WM_HISTORY_RECORD>(m_viewer, &s, i + 1);
    }
    LeftClick(0);
    EXPECT_EQ(State().m_nViewState, 3);
    Click(*m_viewer, Close);
    EXPECT_FALSE(m_viewer->isVisible());
    EXPECT_EQ(m_app.m_bProbeHistoOpen, 0);
    EXPECT_EQ(State().m_nViewState, 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(m_viewer.isNull());
    EXPECT_EQ(m_full.Size(), 2u);

    Open(); // the next opening starts with an empty grid
    EXPECT_EQ(Rows(), 0);
    EXPECT_EQ(State().m_nTotal, 0);
}

// Command 32884 with the coefficient table loaded: one viewer at (20, 80) from
// the frame, answered by the link; closing it lifts what it held disabled.
TEST(ViewerFromTheFrame, OneViewerOpensAndClosingFreesTheCommands)
{
    QTemporaryDir dir;
    RecordingMessenger messages;
    CKoraApp app;
    app.m_dataRoot = DataRoot(dir.path());
    ASSERT_TRUE(app.m_dataRoot.EnsureFolders());
    app.SetMessenger(&messages);
    app.SetDataFilePath(dir.filePath(QStringLiteral("Data/job.dat")));
    {
        CMainFrame frame(app);
        frame.show();
        frame.m_bConnected = 1;
        app.m_bDirChannelPresent = app.m_bProbePresent = app.m_bCompensationLoaded = 1;
        frame.UpdateCommandUI();
        ASSERT_TRUE(frame.RunCommand(ID_HISTORY_DATA));
        ASSERT_TRUE(frame.RunCommand(ID_HISTORY_DATA));
        const auto viewers = frame.findChildren<CDiaglogShowHisto*>();
        ASSERT_EQ(viewers.size(), 1);
        EXPECT_EQ(app.m_bProbeHistoOpen, 1);
        EXPECT_EQ(app.m_hProbeHistoWnd, viewers[0]);
        EXPECT_FALSE(frame.Command(ID_FLOW_TEST)->isEnabled());

        viewers[0]->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(frame.findChildren<CDiaglogShowHisto*>().isEmpty());
        EXPECT_EQ(app.m_bProbeHistoOpen, 0);
        EXPECT_TRUE(frame.Command(ID_FLOW_TEST)->isEnabled());
        ASSERT_TRUE(frame.RunCommand(ID_HISTORY_DATA)); // open while the frame goes
    }
    app.SetMessenger(nullptr);
}

} // namespace
