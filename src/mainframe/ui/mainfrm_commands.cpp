// The main frame's remaining commands: the job file (new and open), stick-slip
// decoding, the language, the platform's commands (print set-up, exit, status
// bar, About), the toolbar's customisation, and the commands whose windows the
// depth, probe, gamma and printing tools build.
#include "mainframe/ui/mainfrm.h"

#include "base/binaryfile.h"
#include "base/linkpath.h"
#include "depth/depthengine.h"
#include "kora/koraapp.h"
#include "kora/startup.h"
#include "kora/ui/readaside.h"
#include "link/ui/readcompensatefiledlg.h"
#include "mainframe/commandids.h"
#include "mainframe/commandtable.h"
#include "mainframe/ui/aboutdlg.h"
#include "mainframe/ui/toolbarcustomize.h"
#include "probe/ui/diaglogshowhisto.h"
#include "store/jobfile.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QStatusBar>
#include <QToolBar>
#include <cerrno>

void CMainFrame::CreateJobCommands()
{
    m_dispatch.SetHandler(ID_FILE_NEW, [this] { OnFileNew(); });
    m_dispatch.SetHandler(ID_FILE_OPEN, [this] { OnFileOpen(); });
    m_dispatch.SetHandler(ID_STICK_SLIP, [this] { OnStickSlip(); });
    m_dispatch.SetHandler(ID_LANGUAGE_CHINESE, [this] { OnLanguageChinese(); });
    m_dispatch.SetHandler(ID_LANGUAGE_ENGLISH, [this] { OnLanguageEnglish(); });
    m_dispatch.SetHandler(ID_VIEW_STATUS_BAR, [this] { OnViewStatusBar(); });
    m_dispatch.SetHandler(ID_FILE_PRINT_SETUP, [this] { OnFilePrintSetup(); });
    m_dispatch.SetHandler(ID_APP_ABOUT, [this] { OnAppAbout(); });
    m_dispatch.SetHandler(ID_APP_EXIT, [this] { close(); });
    m_dispatch.SetHandler(ID_TOOLBAR_CUSTOMIZE, [this] { OnToolbarCustomize(); });
    m_dispatch.SetHandler(ID_FILE_PRINT_PREVIEW, [this] { OnFilePrintPreview(); });
    m_dispatch.SetHandler(ID_GAMMA_PRINT_SET, [this] { OnGammaPrintSet(); });
    m_dispatch.SetHandler(ID_PROBE_MODE, [this] { OnProbeMode(); });
    m_dispatch.SetHandler(ID_HISTORY_DATA, [this] { OnHistoryData(); });
    m_bProbeHistoBuilt = 1;
    m_dispatch.SetHandler(ID_VIEW_DECODE_RECORD, [this] { OnViewDecodeRecord(); });
    m_dispatch.SetHandler(ID_GAMMA_SETUP, [this] { OnGammaSetup(); });
    m_dispatch.SetHandler(ID_GAMMA_INFO, [this] { OnGammaInfo(); });
    m_dispatch.SetHandler(ID_GAMMA_DRAW_SET, [this] { OnGammaDrawSet(); });
}

// --- Job file ---

void CMainFrame::OnFileNew()
{
    FileDialogRequest request;
    request.Save = true; // asks before it replaces a file; any new name is taken
    request.Filter = Text("数据文件 (*.dat)", "Data file (*.dat)");
    request.DefaultSuffix = QStringLiteral("dat");
    const std::optional<QString> chosen = m_app.FileChooser().Choose(request);
    if (!chosen)
        return;
    const QString path = WithDefaultSuffix(*chosen, request.DefaultSuffix);
    // A file that cannot be made is not taken: the open job stays as it was.
    // A FIFO or device is never opened (it would block or never end).
    if (IsNonRegularFile(path)) {
        m_app.ShowMessage(NotRegularFileText(path), MessageKind::Error);
        return;
    }
    const BilingualText cannotCreate{QStringLiteral("无法创建数据文件%1！").arg(path),
                                     QStringLiteral("Can not create the data file %1!").arg(path)};
    // A link loop is said in the window's language, not as the system's words.
    if (const std::optional<BilingualText> loop = ResolveWritePath(path).why) {
        m_app.ShowMessage(WithDetail(cannotCreate, *loop), MessageKind::Error);
        return;
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        // Why, taken before anything else can change it: read-only, no permission, a full disk.
        const std::optional<BilingualText> why = WriteErrorText(errno);
        m_app.ShowMessage(why ? WithDetail(cannotCreate, *why) : cannotCreate, MessageKind::Error);
        return;
    }
    file.close();
    m_app.InitSequenceTables();
    m_app.InitDecodeSettings();
    m_app.InitGammaCoefficients();
    m_app.SetDataFilePath(path);
    const bool clear = m_app.Ask({QStringLiteral("是否清空先前解码及井深数据"),
                                  QStringLiteral("Do you want to  clear the previously depth and decoded data?")});

    m_app.m_systemSettings = SystemSettings{};
    static_cast<PressureCalibration&>(m_app) = PressureCalibration{};
    m_app.m_waveScale = WaveScale{400.0f, -20.0f, 181.0f};
    m_app.SaveDepthInitParams();
    m_app.SaveGammaParams();
    m_app.SavePressureParams();
    // The new job, whole, is registered before the old job's stores are emptied:
    // a kill in between never leaves the old job registered without its data.
    // What a store that could not be emptied still holds is measured under a bar: it may be large.
    // The depth engine's pending work is the old job's: written to its files before
    // they are emptied, or said dropped; never written into the new job.
    DepthEngine* depth = DepthTracking();
    const bool cleared = m_app.RegisterNewJob(
        path,
        clear ? std::function<void()>([this, depth] { depth ? depth->NewJob(true) : m_app.ClearHistoryFiles(); })
              : std::function<void()>{},
        SayingFirstOver(m_app, this));
    if (depth && !(clear && cleared))
        depth->NewJob(false);
    UpdateTitle();
}

void CMainFrame::OnFileOpen()
{
    FileDialogRequest request;
    request.Save = false;
    request.Filter = Text("数据文件 (*.dat)", "Data files (*.dat)");
    request.DefaultSuffix = QStringLiteral("dat");
    const std::optional<QString> chosen = m_app.FileChooser().Choose(request);
    if (!chosen)
        return;
    const QString& path = *chosen;
    // A file that is missing or no job file is refused before it becomes the job.
    const std::optional<BilingualText> problem =
        QFile::exists(path) ? JobFileProblem(path)
                            : std::optional<BilingualText>(CannotOpenFileText(
                                  path, {QStringLiteral("找不到数据文件%1！").arg(path),
                                         QStringLiteral("Can not find the data file %1!").arg(path)}));
    if (problem) {
        m_app.ShowMessage(*problem, MessageKind::Error);
        return;
    }
    m_app.SetDataFilePath(path);
    m_app.LoadDecodeSettings(&m_app.m_decodeSettings, &m_app.m_seqTables);
    m_app.LoadGammaParams();
    m_app.LoadSystemSettings();
    m_app.LoadPressureParams();
    if (const auto damage = JobFileHistoryDamage(path, kHistoRecordCapacity))
        m_app.ShowMessage(damage->text, MessageKind::Error);
    UpdateTitle();
    RepaintDial();
}

// --- Work ---

void CMainFrame::OnStickSlip()
{
    m_bStickSlipOn = m_bStickSlipOn ? 0 : 1;
    m_app.m_bStickSlipDecode = m_bStickSlipOn;
    m_app.m_bStickSlipArmed = m_bStickSlipOn;
}

// --- Language ---

void CMainFrame::OnLanguageChinese()
{
    SwitchLanguage(0);
}

void CMainFrame::OnLanguageEnglish()
{
    SwitchLanguage(1);
}

void CMainFrame::SwitchLanguage(int language)
{
    if (m_app.m_nLanguage == language)
        return;
    const BilingualText question =
        language == 0 ? BilingualText{QStringLiteral("是否将语言切换到中文？程序将进行重启以生效"),
                                      QStringLiteral("Switch the language to Chinese? The program will restart to "
                                                     "take effect.")}
                      : BilingualText{QStringLiteral("是否将语言切换到英文？程序将进行重启以生效"),
                                      QStringLiteral("Switch the language to English? The program will restart to "
                                                     "take effect.")};
    if (!m_app.Ask(question, MessageKind::OwnBoxQuestion))
        return;
    m_app.m_nLanguage = 1 - m_app.m_nLanguage;
    if (ShutdownForRestart(1) != 0)
        return;
    m_app.m_nLanguage = 1 - m_app.m_nLanguage;
    // A restart that did not start closed the link: the frame says so.
    if (m_bConnected == 1 && !m_app.m_link.IsRunning())
        OnConnect();
}

// --- The platform's commands ---

void CMainFrame::OnViewStatusBar()
{
    m_wndStatusBar->setVisible(m_wndStatusBar->isHidden());
}

void CMainFrame::OnFilePrintSetup()
{
    if (!m_pPrinter)
        m_pPrinter = std::make_unique<QPrinter>();
    QPageSetupDialog dialog(m_pPrinter.get(), this);
    dialog.exec();
}

void CMainFrame::OnAppAbout()
{
    CAboutDlg about(m_app.m_nLanguage, this);
    about.exec();
}

QMenu* CMainFrame::createPopupMenu()
{
    auto* menu = new QMenu(this);
    QAction* toolbar = m_wndToolBar->toggleViewAction();
    toolbar->setText(ToolbarTitle().For(m_app.m_nLanguage));
    menu->addAction(toolbar);
    menu->addSeparator();
    menu->addAction(Command(ID_TOOLBAR_CUSTOMIZE));
    return menu;
}

void CMainFrame::OnToolbarCustomize()
{
    std::vector<QAction*> buttons;
    for (unsigned id : ToolbarCommands())
        buttons.push_back(Command(id));
    auto* sheet = new ToolbarCustomize(*m_wndToolBar, std::move(buttons), m_app.m_nLanguage, this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->show();
}

// --- Windows of the other tools ---

void CMainFrame::OnHistoryData()
{
    if (!m_app.IsCompensationLoaded()) {
        // The viewer opens once the table has come (WM_COMPENSATION_LOADED).
        m_bHistoPending = 1;
        m_app.m_bProbeHistoOpen = 1;
        m_app.m_link.ReadCompensationFile();
        m_dlgReadCompensation->exec();
        // A read that ended without the table opens nothing: sampling, the
        // pulse test and depth control must not stay disabled for it.
        if (m_bHistoPending) {
            m_bHistoPending = 0;
            m_app.m_bProbeHistoOpen = 0;
        }
        return;
    }
    OpenProbeHisto();
}

void CMainFrame::OpenProbeHisto()
{
    m_bHistoPending = 0;
    if (!m_histoCore) {
        CKoraApp& app = m_app;
        m_histoCore = std::make_shared<HistoViewerCore>(
            *m_pTimerSource, [&app] { return app.m_systemSettings; }, g_HistoRecords, g_HistoViewRecords,
            g_HistoSelectedPoints);
    }
    // One viewer at a time: a second command brings the open one forward.
    if (m_dlgProbeHisto) {
        m_dlgProbeHisto->raise();
        m_dlgProbeHisto->activateWindow();
        return;
    }
    auto* viewer = new CDiaglogShowHisto(m_app, m_histoCore, this);
    viewer->SetOnClosed([this] { UpdateCommandUI(); });
    m_dlgProbeHisto = viewer;
    m_app.m_bProbeHistoOpen = 1;
    viewer->move(geometry().topLeft() + QPoint(20, 80));
    viewer->show();
    viewer->Initialize(&m_app.m_link, m_app.GetCompensationBlock(), viewer);
    m_app.m_hProbeHistoWnd = viewer;
    UpdateCommandUI();
}
