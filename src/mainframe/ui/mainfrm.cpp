/*
 * Builds the program's main window and routes its commands, status panes and pane layout. The
 * constructor's order matters: commands are made first because the menu bar and toolbar look their
 * actions up by id through Command, and the status panes and splitter tree follow. Every command
 * is triggered through RunCommand, which runs it through m_dispatch with a fresh RunState snapshot
 * and then refreshes every action's state; a 200 ms timer and each menu's opening refresh them
 * too. Status panes are found by their id as objectName and sized to their text. OnCreateClient
 * builds the splitter tree once, OnSize resets its sizes on every resize of the outer splitter,
 * and ReplaceView swaps the third top column between the dial and the gamma list.
 */
#include "mainframe/ui/mainfrm.h"

#include "kora/koraapp.h"
#include "mainframe/applook.h"
#include "mainframe/commandids.h"
#include "mainframe/commandtable.h"
#include "mainframe/connectsequence.h"
#include "mainframe/framelayout.h"
#include "mainframe/gammarecords.h"
#include "mainframe/lockkeys.h"
#include "decode/ui/diagram.h"
#include "mainframe/ui/gammalist.h"
#include "gamma/ui/gammascrollview.h"
#include "gamma/ui/gammatitle.h"
#include "mainframe/ui/pumpview.h"
#include "mainframe/ui/showview.h"
#include "mainframe/ui/test2.h"
#include "mainframe/ui/testsplider.h"
#include "mainframe/ui/toolbaricons.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPrinter>
#include <QScreen>
#include <QStatusBar>
#include <QStyleFactory>
#include <QToolBar>
#include <cstring>

namespace
{

// The five looks as palettes of the Fusion style: classic grey, flat office,
// office blue, themed beige and the light default.
QPalette LookPalette(int id)
{
    // Only these four colours differ between looks; every other role below is the same in all
    // five.
    struct Colours {
        QColor window, button, highlight, highlightedText;
    };
    Colours c;
    switch (id) {
    case 32826:
        c = {QColor(212, 208, 200), QColor(212, 208, 200), QColor(10, 36, 106), Qt::white};
        break;
    case 32827:
        c = {QColor(238, 238, 238), QColor(246, 246, 246), QColor(182, 189, 210), Qt::black};
        break;
    case 32828:
        c = {QColor(196, 218, 250), QColor(221, 236, 254), QColor(255, 200, 120), Qt::black};
        break;
    case 32829:
        c = {QColor(236, 233, 216), QColor(236, 233, 216), QColor(49, 106, 197), Qt::white};
        break;
    default:
        c = {QColor(238, 237, 229), QColor(245, 244, 238), QColor(193, 210, 238), Qt::black};
        break;
    }
    // The two-colour constructor derives a whole palette from button and window; the explicit sets
    // that follow override the derived roles that each look must show the same way.
    QPalette p(c.button, c.window);
    p.setColor(QPalette::Window, c.window);
    p.setColor(QPalette::Button, c.button);
    p.setColor(QPalette::WindowText, Qt::black);
    p.setColor(QPalette::ButtonText, Qt::black);
    p.setColor(QPalette::Text, Qt::black);
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::AlternateBase, c.window.lighter(105));
    p.setColor(QPalette::ToolTipBase, QColor(255, 255, 225));
    p.setColor(QPalette::ToolTipText, Qt::black);
    p.setColor(QPalette::Highlight, c.highlight);
    p.setColor(QPalette::HighlightedText, c.highlightedText);
    // Disabled text is the same grey in every look, so disabled commands look alike whichever look
    // is chosen.
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(128, 128, 128));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(128, 128, 128));
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(128, 128, 128));
    return p;
}

// Every '&' is removed, so a menu text such as "&File" becomes "File" in status tips and tooltips.
QString PlainText(QString text)
{
    return text.remove(QLatin1Char('&'));
}

} // namespace

// m_linkClosing and m_appClosing are built from the application object, which is why it must
// outlive the frame.
CMainFrame::CMainFrame(CKoraApp& app, QWidget* parent)
    : QMainWindow(parent), m_app(app), m_linkClosing(app.m_link), m_appClosing(app)
{
    setObjectName(QStringLiteral("CMainFrame"));
    // The look is applied before any widget is made, so the bars and panes are created under the
    // chosen style and palette.
    m_nAppLook = LoadApplicationLook();
    OnApplicationLook(m_nAppLook);

    CreateCommands();
    CreateMenuBar();
    CreateToolBar();
    CreateStatusBar();
    OnCreateClient();

    // These two view-mode handlers go through m_dispatch like the others, so RunCommand reaches
    // them by id.
    m_dispatch.SetHandler(ID_VIEW_DIAL, [this] { OnDialMode(); });
    m_dispatch.SetHandler(ID_VIEW_GAMMA, [this] { OnGammaMode(); });
    CreateLink();
    CreateJobCommands();

    // Command states follow the run state without every writer of a flag
    // having to ask for it, as the platform's idle updates did.
    m_updateTimer.setInterval(kUpdateIntervalMs);
    connect(&m_updateTimer, &QTimer::timeout, this, &CMainFrame::UpdateCommandUI);
    m_updateTimer.start();
    // The first refresh runs at once, so the commands are already right before the timer's first
    // tick.
    UpdateCommandUI();
    UpdateTitle();
}

// Stopping the update timer first keeps UpdateCommandUI from firing while the members are being
// destroyed.
CMainFrame::~CMainFrame()
{
    // The panes go before the splitters; the driver's targets are guarded pointers.
    m_updateTimer.stop();
    m_timers.reset();
}

void CMainFrame::ActivateFrame()
{
    // Without a window manager a maximise request alone leaves the window at its
    // own size: place it over the available area first.
    if (QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen())
        setGeometry(s->availableGeometry());
    // Maximising after the geometry is set keeps the frame over the available area even where the
    // maximise request alone does nothing.
    showMaximized();
    // The waveform view's first paint belongs to the frame's appearing: a scale
    // sent after it (a replay started at once by a script) must hold.
    m_pDiagram->m_decoder.OnFirstPaint();
}

// Language 0 picks the first (Chinese) text; any other value picks the English one.
QString CMainFrame::Text(const char* zh, const char* en) const
{
    return m_app.m_nLanguage == 0 ? QString::fromUtf8(zh) : QString::fromUtf8(en);
}

// --- Commands ---

void CMainFrame::CreateCommands()
{
    for (const CommandText& command : MainCommands()) {
        // The action's first text comes from the command table in the current language;
        // UpdateCommandUI may relabel it later.
        auto* action = new QAction(command.text.For(m_app.m_nLanguage), this);
        action->setObjectName(QString::number(command.id));
        action->setData(command.id);
        action->setStatusTip(PlainText(action->text()));
        QList<QKeySequence> keys;
        for (const QString& key : command.shortcuts)
            keys << QKeySequence::fromString(key, QKeySequence::PortableText);
        // A command with no shortcuts in the table gets an empty list, which leaves it with no
        // keys.
        action->setShortcuts(keys);
        const unsigned id = command.id;
        // Every trigger, whether from a menu, the toolbar or a key, goes through RunCommand, so
        // the rule is checked and the states refreshed after it.
        connect(action, &QAction::triggered, this, [this, id] { RunCommand(id); });
        addAction(action); // keys work whether or not a menu shows the command
        // The map is keyed by id, so a later table entry with the same id takes the earlier one's
        // place in the map.
        m_commands[id] = action;
    }
}

void CMainFrame::CreateMenuBar()
{
    m_wndMenuBar = menuBar();
    const int lang = m_app.m_nLanguage;
    for (const MenuLayout& menuLayout : MainMenu()) {
        QMenu* menu = m_wndMenuBar->addMenu(menuLayout.title.For(lang));
        // Refreshing on opening makes the menu show the current states even between two timer
        // ticks.
        connect(menu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandUI);
        for (const MenuEntry& entry : menuLayout.entries) {
            if (entry.IsSeparator()) {
                menu->addSeparator();
            } else if (!entry.items.empty()) {
                QMenu* sub = menu->addMenu(entry.submenu.For(lang));
                connect(sub, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandUI);
                for (unsigned id : entry.items)
                    sub->addAction(Command(id));
            } else {
                menu->addAction(Command(entry.id));
            }
        }
    }
}

void CMainFrame::CreateToolBar()
{
    m_wndToolBar = addToolBar(ToolbarTitle().For(m_app.m_nLanguage));
    m_wndToolBar->setObjectName(QStringLiteral("Standard"));
    m_wndToolBar->setIconSize(QSize(24, 24));
    for (unsigned id : ToolbarCommands()) {
        QAction* action = Command(id);
        // The icon is set on the shared action, so a menu entry of the same command shows it too.
        action->setIcon(ToolbarIcon(id));
        action->setToolTip(PlainText(action->text()));
        m_wndToolBar->addAction(action);
    }
}

QAction* CMainFrame::Command(unsigned id) const
{
    const auto it = m_commands.find(id);
    // An id with no action gives null.
    return it == m_commands.end() ? nullptr : it->second;
}

RunState CMainFrame::CurrentRunState() const
{
    RunState s;
    s.m_nLanguage = m_app.m_nLanguage;
    s.m_bConnected = m_bConnected;
    s.m_bSamplingOn = m_bSamplingOn;
    s.m_bPulseTestOn = m_bPulseTestOn;
    s.m_bRealTimeTestOn = m_bRealTimeTestOn;
    s.m_bReplaying = m_bReplaying;
    s.m_bReplayPaused = m_bReplayPaused;
    s.m_bReplayStarted = m_bReplayStarted;
    s.m_bRecordingWave = m_bRecordingWave;
    s.m_bSystemSetOpen = m_bSystemSetOpen;
    s.m_bWorkSetOpen = m_bWorkSetOpen;
    s.m_bHistoPending = m_bHistoPending;
    s.m_bStickSlipOn = m_bStickSlipOn;
    s.m_bProbeModeWait = m_bProbeModeWait;
    s.m_bGammaCalibWait = m_bGammaCalibWait;
    s.m_nViewMode = m_nViewMode;
    s.m_bDirChannelPresent = m_app.m_bDirChannelPresent;
    s.m_bProbePresent = m_app.m_bProbePresent;
    s.m_bDisplayPresent = m_app.m_bDisplayPresent;
    s.m_bDepthUnitPresent = m_app.m_bDepthUnitPresent;
    s.m_bDirChannelExPresent = m_app.m_bDirChannelExPresent;
    s.m_bGammaChannelPresent = m_app.m_bGammaChannelPresent;
    s.m_bDirChannelExAnswered = m_app.m_bDirChannelExAnswered;
    s.m_bGammaChannelAnswered = m_app.m_bGammaChannelAnswered;
    s.m_bProbeHistoOpen = m_app.m_bProbeHistoOpen;
    s.m_bGammaHistOpen = m_app.m_bGammaHistOpen;
    s.m_bDepthCtrlOpen = m_app.m_bDepthCtrlOpen;
    s.m_bWorkSetEnabled = m_app.m_bWorkSetEnabled;
    s.m_bCompensationLoaded = m_app.m_bCompensationLoaded;
    s.m_bGammaCalibRead = m_app.m_bGammaCalibRead;
    // A status bar not yet made, or one that is hidden, counts as not shown.
    s.m_bStatusBarShown = m_wndStatusBar != nullptr && !m_wndStatusBar->isHidden();
    s.m_bWorkSetBuilt = m_bWorkSetBuilt;
    s.m_bDepthPanelBuilt = m_bDepthPanelBuilt;
    s.m_bProbeInfoBuilt = m_bProbeInfoBuilt;
    s.m_bProbeClockBuilt = m_bProbeClockBuilt;
    s.m_bFlowTestBuilt = m_bFlowTestBuilt;
    s.m_bGammaHistoBuilt = m_bGammaHistoBuilt;
    s.m_bPreviewBuilt = m_bPreviewBuilt;
    s.m_bGammaPrintSetBuilt = m_bGammaPrintSetBuilt;
    s.m_bProbeModeBuilt = m_bProbeModeBuilt;
    s.m_bProbeHistoBuilt = m_bProbeHistoBuilt;
    s.m_bDecodeRecordBuilt = m_bDecodeRecordBuilt;
    s.m_bGammaSetupBuilt = m_bGammaSetupBuilt;
    s.m_bGammaInfoBuilt = m_bGammaInfoBuilt;
    s.m_bGammaCalibBuilt = m_bGammaCalibBuilt;
    s.m_bGammaDrawSetBuilt = m_bGammaDrawSetBuilt;
    return s;
}

bool CMainFrame::RunCommand(unsigned id)
{
    // The rule is evaluated against a state taken right now, not the one the last refresh saw; the
    // states are refreshed whether or not the command ran.
    const bool ran = m_dispatch.Run(id, CurrentRunState());
    UpdateCommandUI();
    return ran;
}

void CMainFrame::UpdateCommandUI()
{
    const RunState state = CurrentRunState();
    for (const auto& [id, action] : m_commands) {
        const CommandState command = EvaluateCommand(id, state);
        action->setEnabled(command.enabled);
        // setCheckable is called only when the mark differs from the checked state: an action
        // never marked stays uncheckable, and once it has been marked it stays checkable. For
        // example, marked true while unchecked makes it checkable and checked; a later false
        // unchecks it but leaves it checkable.
        if (command.marked != action->isChecked()) {
            action->setCheckable(true);
            action->setChecked(command.marked);
        }
        // The label is optional; the text, status tip and tooltip are reset only when the text
        // really changes.
        if (command.label) {
            const QString text = command.label->For(state.m_nLanguage);
            if (action->text() != text) {
                action->setText(text);
                action->setStatusTip(PlainText(text));
                action->setToolTip(PlainText(text));
            }
        }
    }
}

// --- Status panes ---

void CMainFrame::CreateStatusBar()
{
    m_wndStatusBar = statusBar();
    const std::pair<unsigned, QString> panes[] = {
        {ID_INDICATOR_CONNECT, Text("未连接", "Not Connect")},
        {ID_INDICATOR_SYNC, Text("未同步", "Non synchronous")},
        {ID_INDICATOR_PULSE_COUNT, Text("脉冲计数：无", "Pulse counter：none")},
        {ID_INDICATOR_PULSE_DECODE, Text("脉冲解码：无", "Pulse decode：None")},
        {ID_INDICATOR_SEQUENCE, Text("序列：无", "Serial：None")},
        {ID_INDICATOR_PUMP_TIME, Text("状态： --:--:--", "Status： --:--:--")},
    };
    // Each pane's objectName is its id as a number, for example "130", which is how StatusPane
    // finds it later.
    for (const auto& [id, text] : panes) {
        auto* pane = new QLabel(this);
        pane->setObjectName(QString::number(id));
        pane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        pane->setMargin(1);
        m_wndStatusBar->addPermanentWidget(pane);
        // SetPaneText also fixes the pane's width to this first text.
        SetPaneText(id, text);
    }
    // The pump-time pane starts 100 pixels wide (wider only when its text needs it).
    QLabel* pump = StatusPane(ID_INDICATOR_PUMP_TIME);
    pump->setFixedWidth(std::max(kPumpTimePaneWidth, pump->width()));
    // Panes 7 to 9: the lock keys, named while on, each as wide as its name.
    for (const char* name : {"indicator:caps", "indicator:num", "indicator:scroll"}) {
        auto* pane = new QLabel(this);
        pane->setObjectName(QLatin1String(name));
        pane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        pane->setMargin(1);
        pane->setAlignment(Qt::AlignCenter);
        // Each pane is as wide as the text "SCRL" plus its frame and margin on both sides and 6
        // pixels, so all three panes keep one width whatever they show.
        pane->setFixedWidth(pane->fontMetrics().horizontalAdvance(QStringLiteral("SCRL")) +
                            2 * (pane->frameWidth() + pane->margin()) + 6);
        m_wndStatusBar->addPermanentWidget(pane);
    }
    // The panes are filled at once, then polled every 500 ms.
    UpdateLockKeyPanes();
    connect(&m_lockKeyTimer, &QTimer::timeout, this, &CMainFrame::UpdateLockKeyPanes);
    m_lockKeyTimer.start(500);
}

void CMainFrame::UpdateLockKeyPanes()
{
    const LockKeyStates keys = ReadLockKeyStates();
    const std::pair<const char*, QString> panes[] = {{"indicator:caps", CapsIndicatorText(keys)},
                                                     {"indicator:num", NumIndicatorText(keys)},
                                                     {"indicator:scroll", ScrollIndicatorText(keys)}};
    // A pane that is not found is skipped.
    for (const auto& [name, text] : panes)
        if (auto* pane = findChild<QLabel*>(QLatin1String(name)))
            pane->setText(text);
}

QLabel* CMainFrame::StatusPane(unsigned id) const
{
    // findChild searches all descendants for that name and returns null when none has it.
    return findChild<QLabel*>(QString::number(id));
}

void CMainFrame::SetPaneText(unsigned id, const QString& text)
{
    QLabel* pane = StatusPane(id);
    if (pane == nullptr)
        return;
    pane->setText(text);
    // The width is fixed to the text, so a pane also shrinks when its text gets shorter: with a
    // frame width of 1 and a margin of 1 the frame part is 4, and a text 60 pixels wide gives a
    // fixed width of 70.
    const int frame = 2 * (pane->frameWidth() + pane->margin());
    pane->setFixedWidth(pane->fontMetrics().horizontalAdvance(text) + frame + 6);
}

void CMainFrame::SetConnectText(const QString& text)
{
    SetPaneText(ID_INDICATOR_CONNECT, text);
}

void CMainFrame::SetSyncText(const QString& text)
{
    SetPaneText(ID_INDICATOR_SYNC, text);
}

void CMainFrame::SetPulseCount(int n)
{
    // Any negative count shows "none"; 0 shows the number 0.
    if (n < 0)
        SetPaneText(ID_INDICATOR_PULSE_COUNT, Text("脉冲计数：无", "Pulse counter：none"));
    else
        SetPaneText(ID_INDICATOR_PULSE_COUNT, Text("脉冲计数：%1", "Pulse counter：%1").arg(n));
}

void CMainFrame::SetPulseDecodeText(const QString& text)
{
    SetPaneText(ID_INDICATOR_PULSE_DECODE, text);
}

void CMainFrame::SetSequenceText(const QString& text)
{
    SetPaneText(ID_INDICATOR_SEQUENCE, text);
}

void CMainFrame::SetPumpTimeText(const QString& text)
{
    SetPaneText(ID_INDICATOR_PUMP_TIME, text);
}

// --- Look ---

void CMainFrame::OnApplicationLook(int id)
{
    // The number is stored before it is checked, so an unknown id is also kept and saved.
    m_nAppLook = id;
    // A number that names no look leaves the look as it is and is kept as it is.
    if (IsApplicationLook(id)) {
        // If the Fusion style cannot be created, only the palette changes.
        if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
            QApplication::setStyle(fusion);
        QApplication::setPalette(LookPalette(id));
    }
    // The id is saved even when it names no look.
    SaveApplicationLook(id);
    update();
}

// --- Panes ---

void CMainFrame::OnCreateClient()
{
    m_wndSplitterMain = new Testsplider(Qt::Vertical, this);
    m_wndSplitterMain->setObjectName(QStringLiteral("m_wndSplitterMain"));
    // The top and gamma splitters get their parent when they are added to the outer splitter.
    m_wndSplitterTop = new Testsplider(Qt::Horizontal);
    m_wndSplitterTop->setObjectName(QStringLiteral("m_wndSplitterTop"));
    m_wndSplitterMain->addWidget(m_wndSplitterTop);

    auto* pump = new CpumpView;
    m_wndSplitterTop->addWidget(pump);
    m_wndSplitterGamma = new Testsplider(Qt::Vertical);
    m_wndSplitterTop->addWidget(m_wndSplitterGamma);
    m_wndSplitterGamma->addWidget(new GammaTitle);
    m_wndSplitterGamma->addWidget(new CGAMMAScrollView);
    auto* dial = new CShowView;
    m_wndSplitterTop->addWidget(dial);
    auto* decoded = new CTest2;
    m_wndSplitterTop->addWidget(decoded);
    m_pDiagram = new CDiagram(m_app, this);
    m_wndSplitterMain->addWidget(m_pDiagram);
    setCentralWidget(m_wndSplitterMain);
    NameTopPanes();
    // Every view in the tree, including the two inside the gamma splitter, gets the application
    // object as its model before any initial update.
    for (KoraView* view : findChildren<KoraView*>())
        view->SetModel(m_app);

    // The decoder reaches the top row by column; the gamma column is a splitter,
    // which takes no program messages.
    m_pDiagram->m_decoder.SetPaneTarget(DiagramDecoder::kPumpGaugeColumn, pump);
    m_pDiagram->m_decoder.SetPaneTarget(DiagramDecoder::kGammaColumn, m_wndSplitterGamma);
    m_pDiagram->m_decoder.SetPaneTarget(DiagramDecoder::kDialColumn, dial);
    m_pDiagram->m_decoder.SetPaneTarget(DiagramDecoder::kDecodedPaneColumn, decoded);

    const int w = m_wndSplitterMain->width();
    const int h = m_wndSplitterMain->height();
    const auto gamma = GammaColumnHeights(w);
    m_wndSplitterGamma->setSizes({gamma[0], gamma[1]});
    // The proportions add up to 1.0: with w = 1000 the columns get 60, 270, 400 and 270 pixels.
    m_wndSplitterTop->setSizes({static_cast<int>(w * 0.06), static_cast<int>(w * 0.27),
                                static_cast<int>(w * 0.4), static_cast<int>(w * 0.27)});
    const int row0 = TopRowHeight(h);
    // The bottom row takes what the top row and the bar leave, and never less than 1 pixel.
    m_wndSplitterMain->setSizes({row0, std::max(1, h - row0 - Testsplider::kBarWidth)});
    // The initial updates run after the sizes are set.
    InitialUpdateAll();

    // The client size is known only once the frame is laid out: every resize of
    // the client area sets the panes again.
    m_wndSplitterMain->installEventFilter(this);
    // OnSize does nothing until this flag is set, so resize events during construction leave the
    // sizes set above.
    m_bSplittersReady = 1;
}

void CMainFrame::NameTopPanes()
{
    // Only the columns that have a pane are named, "pane:0,0" to "pane:0,3".
    for (int column = 0; column < kTopColumns; ++column)
        if (QWidget* pane = m_wndSplitterTop->Pane(0, column))
            pane->setObjectName(QStringLiteral("pane:0,%1").arg(column));
    m_pDiagram->setObjectName(QStringLiteral("pane:1,0"));
}

void CMainFrame::InitialUpdateAll()
{
    // Every view in the central widget is visited, so each call runs the initial update again on
    // all of them, not only on a new one.
    for (KoraView* view : centralWidget()->findChildren<KoraView*>())
        view->OnInitialUpdate();
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_wndSplitterMain && event->type() == QEvent::Resize)
        OnSize();
    // The filter never consumes an event; the resize still reaches the splitter.
    return QMainWindow::eventFilter(watched, event);
}

void CMainFrame::OnSize()
{
    if (!m_bSplittersReady)
        return;
    const int w = m_wndSplitterMain->width();
    const int h = m_wndSplitterMain->height();
    const int row0 = TopRowHeight(h);
    m_wndSplitterMain->SetPaneSizes({row0, std::max(1, h - row0 - Testsplider::kBarWidth)});
    // The column widths follow the current view mode, so the same client size gives different
    // columns in dial and gamma mode.
    const auto widths = TopColumnWidths(m_nViewMode, w, Testsplider::kBarWidth);
    m_wndSplitterTop->SetPaneSizes(QList<int>(widths.begin(), widths.end()));
    // The gamma title keeps its own height; the curve below takes the rest of the row.
    const int title = GammaColumnHeights(w)[0];
    // With a top row of 500, a title of 60 and a bar of 4, the curve would get 436 pixels.
    m_wndSplitterGamma->SetPaneSizes({title, std::max(1, row0 - title - Testsplider::kBarWidth)});
}

bool CMainFrame::ReplaceView(Testsplider* splitter, int row, int column, const QMetaObject& view)
{
    const int index = splitter->PaneIndex(row, column);
    QWidget* current = splitter->widget(index);
    // Only a KoraView pane can be swapped; the gamma column, a splitter, is refused.
    if (qobject_cast<KoraView*>(current) == nullptr) {
        qWarning("Unable to switch: pane (%d,%d) is not a view", row, column);
        return false;
    }
    // The same class name is a no-op that still reports success, and no initial update runs.
    if (std::strcmp(current->metaObject()->className(), view.className()) == 0)
        return true;
    // newInstance calls the class's Q_INVOKABLE constructor with no parent; the result is null
    // when there is none or when the object is no KoraView.
    auto* replacement = qobject_cast<KoraView*>(view.newInstance(Q_ARG(QWidget*, nullptr)));
    if (replacement == nullptr) {
        qWarning("Unable to switch: pane (%d,%d) cannot show %s", row, column, view.className());
        return false;
    }
    replacement->SetModel(m_app);
    // Focus is read before the old view is deleted, so the new one can take it over.
    const bool wasActive = current->isAncestorOf(QApplication::focusWidget()) || current->hasFocus();
    // The name moves to the new view, so the headless hooks still find, for example, "pane:0,2";
    // clearing the old name keeps two widgets from sharing it.
    replacement->setObjectName(current->objectName());
    current->setObjectName(QString());
    // replaceWidget hands back the old widget, which is deleted here.
    delete splitter->replaceWidget(index, replacement); // the new view takes the old one's place and size
    // Only the top row's columns match the decoder's columns, so only there does the decoder's
    // target follow.
    if (splitter == m_wndSplitterTop)
        m_pDiagram->m_decoder.SetPaneTarget(column, replacement);
    if (wasActive)
        replacement->setFocus();
    // The new view's model is set before this, so its initial update already sees the application.
    InitialUpdateAll();
    return true;
}

void CMainFrame::UpdateTitle()
{
    setWindowTitle(m_app.MainWindowTitle());
}

void CMainFrame::OnDialMode()
{
    // The decoded-data pane must not rebuild itself on the views' new initial update.
    m_app.m_bDecodePaneReady = 1;
    ReplaceView(m_wndSplitterTop, 0, DiagramDecoder::kDialColumn, CShowView::staticMetaObject);
    // The mode is set after the swap and before OnSize, so the column widths follow the new mode.
    m_nViewMode = kDialViewMode;
    OnSize();
    UpdateTitle();
}

void CMainFrame::OnGammaMode()
{
    // This runs before ReplaceView builds and initialises the list, so the list's initial update
    // comes after it.
    LoadGammaDataIfEmpty(m_app);
    m_app.m_bDecodePaneReady = 1;
    ReplaceView(m_wndSplitterTop, 0, DiagramDecoder::kDialColumn, CGAMMALIST::staticMetaObject);
    m_nViewMode = kGammaViewMode;
    OnSize();
    UpdateTitle();
}
