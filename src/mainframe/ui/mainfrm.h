#pragma once
// The program's one top-level window: menu bar, toolbar "Standard", status
// panes, and the client area divided into a fixed tree of splitters:
//
//   m_wndSplitterMain (2 x 1)
//     (0,0) m_wndSplitterTop (1 x 4)
//             (0,0) pump gauge   (0,1) m_wndSplitterGamma (2 x 1): title, curve
//             (0,2) dial view, the gamma list in gamma mode   (0,3) decoded-data pane
//     (1,0) waveform view (owns the decode driver)
//
// The frame is always maximised and its pane sizes are set only by the
// program: the top row takes 0.7 of the client height, the columns the
// proportions of the view mode (framelayout.h).
//
// Commands: one QAction per command id (objectName the id, data() the id),
// enabled, marked and labelled from EvaluateCommand by UpdateCommandUI; a
// command asks its rule again before its handler runs.
//
// Headless hooks find things by objectName: the frame "CMainFrame", commands
// and status panes by id ("32926", "130"), panes "pane:0,0" to "pane:0,3" of the
// top row and "pane:1,0" of the outer splitter.
#include "base/messages.h"
#include "base/windowtimers.h"
#include "decode/decodestatussink.h"
#include "mainframe/commanddispatch.h"
#include "mainframe/closing.h"
#include "mainframe/commandstate.h"

#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>

class CCommunicationTest;
class DepthEngine;
class QDialog;
struct DepthPanelHost;
class CDiagram;
class CGAMMAHISTODATA;
class CDiaglogShowHisto;
class HistoViewerCore;
class ConnectSequence;
class IConnectHost;
class IConnectLink;
class PortSelect;
class ProbeModeSession;
class PressJz;
class ReadCompensateFileDlg;
class SXMessage;
class SXSetting;
class Systemset;
class CKoraApp;
class KoraView;
class QAction;
class QDialog;
class QLabel;
class QMenuBar;
class QStatusBar;
class QToolBar;
class Testsplider;
class QCloseEvent;
class QMenu;
class QPrinter;

// Status pane ids, in the bar's order.
enum StatusPaneId : unsigned {
    ID_INDICATOR_CONNECT = 130,
    ID_INDICATOR_SYNC = 129,
    ID_INDICATOR_PULSE_COUNT = 131,
    ID_INDICATOR_PULSE_DECODE = 132,
    ID_INDICATOR_SEQUENCE = 133,
    ID_INDICATOR_PUMP_TIME = 134,
};

class CMainFrame : public QMainWindow, public IDecodeStatusSink, public KoraMessageTarget
{
    Q_OBJECT
  public:
    static constexpr int kPumpTimePaneWidth = 100;
    static constexpr int kUpdateIntervalMs = 200;

    // The application object must outlive the frame. Builds the bars and the
    // pane tree and applies the stored look.
    explicit CMainFrame(CKoraApp& app, QWidget* parent = nullptr);
    ~CMainFrame() override;

    // Shows the frame maximised over the screen's available area, whatever was asked.
    void ActivateFrame();

    // --- Status panes (each fits the pane to its text) ---
    void SetConnectText(const QString& text);
    void SetSyncText(const QString& text) override;
    // n < 0 shows "none".
    void SetPulseCount(int n) override;
    void SetPulseDecodeText(const QString& text) override;
    void SetSequenceText(const QString& text) override;
    // Pane 134: the pump-time text.
    void SetPumpTimeText(const QString& text);
    QLabel* StatusPane(unsigned id) const;

    // --- Commands ---
    QAction* Command(unsigned id) const;
    RunState CurrentRunState() const;
    // Runs the command through its rule; false when the rule refused it.
    bool RunCommand(unsigned id);
    CommandDispatch& Dispatch() { return m_dispatch; }

    // --- Views and layout ---
    void OnApplicationLook(int id);
    // Swaps the view of one pane for a new one of the class `view` (made by its
    // Q_INVOKABLE constructor), unless the pane already shows that class. A pane
    // that is no view refuses. The decode driver's target of that column follows.
    bool ReplaceView(Testsplider* splitter, int row, int column, const QMetaObject& view);
    void OnDialMode();
    void OnGammaMode();
    // Column widths and row height from the client size, as the view mode asks.
    void OnSize();
    CDiagram* Diagram() const { return m_pDiagram; }

    // --- Link (mainfrm_link.cpp) ---
    // The link's messages to the frame: the display handshake, a port failure.
    qintptr OnKoraMessage(unsigned msg, quintptr wParam, qintptr lParam) override;
    // Timers by id: 1 the connect verdict, and the connect sequence's own waits.
    void OnTimer(int id);
    void OnConnect();
    void OnPortSelect();
    void OnSystemSet();
    // The dial shows settings (system error, declination): repaint it after they change.
    void RepaintDial();
    void OnDisplaySet();
    void OnDisplayMessage();
    void OnCommTest();

    // --- Probe stream (mainfrm_probe.cpp) ---
    static constexpr int kPumpTimer = 3;
    static constexpr int kTransmitTimer = 5;
    static constexpr int kRealTimeTimer = 4;
    static constexpr int kProbeModeTimer = 2;
    void OnRealTimeTest();
    void OnRealTimePoll();
    void OnCompensationLoaded();
    void OnProbeSettingsWritten();
    void OnSampling();
    void OnPulseTest();
    // Disconnect's stops: a running pulse test or sampling ended as their commands end them.
    // True when a stop request went out.
    bool StopProbeStreams();
    void OnPumpTimer();
    void OnStartTransmit();
    void OnTransmitStep();

    // --- Wave replay (mainfrm_wave.cpp) ---
    static constexpr int kReplayTimer = 0;
    static constexpr int kReplayPeriodMs = 250;
    void OnRecordWave();
    void OnReplayWave();
    // The replay of a chosen file: counted (indexed) first, then started.
    void StartReplay(const QString& path);
    // A large file is indexed on a worker behind a progress dialog; the frame
    // takes the index over and starts the replay, or drops it when cancelled.
    void IndexWaveThenReplay(const QString& path);
    void OnPauseWave();
    void OnStopWave();
    // Command 135 from the replay slider: a seek once the button is released.
    void OnReplaySlider();
    void OnReplayStep();
    ConnectSequence& Connection() { return *m_connect; }

    // --- Gamma history manager (mainfrm_gamma.cpp) ---
    static constexpr int kGammaHistOpenTimer = 6;
    void OnGammaHistory();
    void OpenGammaHistory();
    CGAMMAHISTODATA* m_dlgGammaHist = nullptr; // made at the first opening, hidden when closed
    // Where the frame's timers come from; the program's are QTimers. Call before any command runs.
    void SetTimerSource(IWindowTimerSource& source);

    // --- Probe service windows (mainfrm_service.cpp) ---
    void OnWorkSet(); // shows the work settings, or closes them when shown
    void OnProbeClock();
    void OnFlowTest();
    void OnProbeInfo();

    // --- Depth panel (mainfrm_depth.cpp) ---
    // The depth engine's and the panel's timers (QTimers unless set); before the first opening.
    void SetDepthTimerSource(IWindowTimerSource& source);
    void OnDepthControl();
    // The engine kept for the whole run (null before the first opening) and the panel's window.
    DepthEngine* DepthTracking() const;
    QDialog* DepthPanel() const;

    // --- Job file, language and the remaining commands (mainfrm_commands.cpp) ---
    void OnFileNew();
    void OnFileOpen();
    void OnStickSlip();
    void OnLanguageChinese();
    void OnLanguageEnglish();
    void OnViewStatusBar();
    void OnFilePrintSetup();
    void OnAppAbout();
    void OnToolbarCustomize();
    // Commands of windows that other tools build; each stays disabled until its window exists.
    void OnFilePrintPreview();
    void OnGammaPrintSet();
    void OnProbeMode();
    void OnHistoryData();
    void OnViewDecodeRecord();
    void OnGammaSetup();
    void OnGammaInfo();
    void OnGammaDrawSet();
    void OnGammaCalibration();
    // The toolbar's context menu: the toolbar switch and 32770.
    QMenu* createPopupMenu() override;

    // --- Closing (mainfrm_close.cpp) ---
    // The closing steps; false when the engineer chose to keep the depth panel
    // (the program keeps running). Runs once: after it, closing repeats nothing.
    bool OnClose();
    // The closing steps but the window's end, then a new process of the program
    // (RestartProgram); 0 when the engineer chose to keep the depth panel, or
    // when no new process started (this one then goes on with its link closed).
    int ShutdownForRestart(int closeMain);
    bool ClosingDone() const { return m_bClosed != 0; }
    // Seams for tests; none restores the program's own. They must outlive their use.
    void SetClosingServices(IClosingLink* link, IClosingApp* app, const IClock* clock);

    // --- Members ---
    QMenuBar* m_wndMenuBar = nullptr;
    QStatusBar* m_wndStatusBar = nullptr;
    QToolBar* m_wndToolBar = nullptr;
    Testsplider* m_wndSplitterMain = nullptr;
    Testsplider* m_wndSplitterTop = nullptr;
    Testsplider* m_wndSplitterGamma = nullptr;
    int m_bSplittersReady = 0;
    int m_bRealTimeTestOn = 0;
    int m_bConnected = 0;
    int m_bSamplingOn = 0;
    int m_bPulseTestOn = 0;
    int m_bRecordingWave = 0;
    int m_bReplayStarted = 0;
    int m_bReplayPaused = 0;
    int m_bReplaying = 0;
    int m_bSystemSetOpen = 0;
    int m_bWorkSetOpen = 0;
    int m_bHistoPending = 0;
    int m_bStickSlipOn = 0;
    QPointer<QAction> m_pReplaySlider; // the replay slider while a replay runs
    int m_nReplayLine = 0;
    int m_nReplayLineCount = 0;
    int m_bProbeModeWait = 0;
    int m_nPumpState = 0;
    int m_nPumpStatePrev = 0;
    int m_nAppLook = 0;
    int m_nViewMode = 2; // 2 dial, 1 gamma
    int m_bClosed = 0; // the closing steps ran
    // The gamma history command's second between asking for the gamma
    // coefficient and saving it (timer kGammaHistOpenTimer); the command waits disabled.
    int m_bGammaCalibWait = 0;
    // Windows of other tools: each flag is set to 1 by the code that builds
    // that window into the frame, which lifts its command's disabled state.
    int m_bWorkSetBuilt = 0;
    int m_bDepthPanelBuilt = 0;
    int m_bProbeInfoBuilt = 0;
    int m_bProbeClockBuilt = 0;
    int m_bFlowTestBuilt = 0;
    int m_bGammaHistoBuilt = 0;
    int m_bPreviewBuilt = 0;
    int m_bGammaPrintSetBuilt = 0;
    int m_bProbeModeBuilt = 0;
    int m_bProbeHistoBuilt = 0;
    int m_bDecodeRecordBuilt = 0;
    int m_bGammaSetupBuilt = 0;
    int m_bGammaInfoBuilt = 0;
    int m_bGammaCalibBuilt = 0;
    int m_bGammaDrawSetBuilt = 0;
    // Dialogs, made with the frame and shown modally by their commands.
    Systemset* m_dlgSystemset = nullptr;
    PortSelect* m_dlgPortSelect = nullptr;
    CCommunicationTest* m_dlgCommTest = nullptr;
    SXSetting* m_dlgDisplaySet = nullptr;
    SXMessage* m_dlgDisplayMessage = nullptr;
    ReadCompensateFileDlg* m_dlgReadCompensation = nullptr;
    PressJz* m_dlgPressureCalib = nullptr;
    QPointer<QDialog> m_dlgWorkSet, m_dlgProbeClock, m_dlgFlowTest, m_dlgProbeInfo;
    QPointer<QDialog> m_dlgProbeMode; // CDialogTab, made with the frame
    // The probe mode dialog's editing tables and chains, kept between its openings.
    std::shared_ptr<ProbeModeSession> m_probeModeSession;
    // The probe history viewer's state, made at its first opening, and its window while open.
    std::shared_ptr<HistoViewerCore> m_histoCore;
    QPointer<CDiaglogShowHisto> m_dlgProbeHisto;

  public slots:
    // Enables, marks and labels every command from its rule.
    void UpdateCommandUI();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void CreateLink();
    void CreateJobCommands();
    // Steps 1 to 8 of closing; false when the depth panel's question was answered No.
    bool RunClosingSteps();
    void SwitchLanguage(int language);
    // The probe history viewer, once the coefficient table is there.
    void OpenProbeHisto();
    void CreateWaveCommands();
    void CreateProbeCommands();
    void CreateServiceCommands();
    void CreateDepthCommands();
    void CreateGammaCommands();
    void CreatePrintCommands();
    void CreateRecordCommands();
    void StopSampling();
    void StopPulseTest();
    void StopRealTimeTest();
    void StartRealTimePoll();
    // Blocks stopped: the waveform, the gauges and the lists reset, the survey table emptied.
    void ResetAfterStream();
    // The end of a replay and its stop: the slider gone, the panes reset, the
    // job file's settings and the default scale back.
    void EndReplay(bool stopped);
    void SendToPane(const char* pane, unsigned msg);
    void CreateCommands();
    void CreateMenuBar();
    void CreateToolBar();
    void CreateStatusBar();
    void UpdateLockKeyPanes();
    void OnCreateClient();
    void SetPaneText(unsigned id, const QString& text);
    void NameTopPanes();
    void InitialUpdateAll();
    void UpdateTitle();
    QString Text(const char* zh, const char* en) const;

    CKoraApp& m_app;
    CommandDispatch m_dispatch;
    std::map<unsigned, QAction*> m_commands;
    CDiagram* m_pDiagram = nullptr;
    QTimer m_updateTimer;
    QTimer m_lockKeyTimer; // polls the lock keys for status panes 7 to 9
    QtWindowTimerSource m_qtTimers;
    std::unique_ptr<IWindowTimers> m_timers;
    std::unique_ptr<IConnectLink> m_connectLink;
    std::unique_ptr<IConnectHost> m_connectHost;
    std::unique_ptr<ConnectSequence> m_connect;
    std::shared_ptr<DepthPanelHost> m_depth;

    LinkClosing m_linkClosing;
    AppClosing m_appClosing;
    SystemClock m_systemClock;
    IClosingLink* m_pClosingLink = &m_linkClosing;
    IClosingApp* m_pClosingApp = &m_appClosing;
    const IClock* m_pClock = &m_systemClock;
    std::unique_ptr<QPrinter> m_pPrinter; // the print set-up's choices
    IWindowTimerSource* m_pTimerSource = &m_qtTimers;
};
