/*
 * Builds the history viewer window and turns clicks and posted Kora messages into calls on the
 * shared HistoViewerCore, then writes the step objects the core returns back onto the widgets. A
 * handler asks the readout, views or file operations for a step, and an Apply overload shows the
 * step's text, progress, grid mode and rows, raises its enabling event and reports its message.
 * Which controls are enabled is kept in m_enabled, updated from the rule table on each event and
 * copied onto the widgets by RefreshEnabled. The constructor calls OnInitDialog only after every
 * widget exists, and the watchdog sink is cleared before the window goes away.
 */
#include "probe/ui/diaglogshowhisto.h"

#include "probe/ui/multipointdataexport.h"

#include "base/controlid.h"
#include "kora/koraapp.h"
#include "probe/histodepth.h"
#include "probe/ui/histimesetting.h"
#include "probe/ui/histodepthdialogs.h"
#include "probe/ui/rz_gridctrl.h"

#include <QCheckBox>
#include <QSignalBlocker>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>

namespace {
using namespace HistoCtl;

// One control's id with its Chinese and English caption; Text picks one of the two by the app's
// language.
struct ControlText {
    int id;
    const char* zh;
    const char* en;
};
// English texts in the manner of the grid's English titles.
const ControlText kBoxTexts[] = {
    {PumpOn, "显示开泵数据", "Show pump-on data"},
    {PumpOff, "显示关泵数据", "Show pump-off data"},
    {CompHighSide, "显示补偿高边", "Show compensated HS"},
    {CompAzimuth, "显示补偿方位", "Show compensated AZ"},
};
// Buttons are laid out in this order from left to right, and the constructor puts a stretch before
// Close so it sits at the right end.
const ControlText kButtonTexts[] = {
    {Settings, "设置...", "Settings..."},
    {ReadProbe, "读探管", "Read Probe"},
    {SaveFile, "保存文件", "Save File"},
    {ReadFile, "读取文件", "Read File"},
    {ExportAll, "导出全数据...", "Export All..."},
    {ExportPoints, "导出多点数据...", "Export Points..."},
    {SavePoints, "保存多点数据...", "Save Points..."},
    {ReadPoints, "读取多点数据...", "Read Points..."},
    {AutoDepth, "自动生成井深...", "Auto Depth..."},
    {Close, "关闭", "Close"},
};
// The combo gets these items in this order, so the index that activated reports (0, 1 or 2) is
// what OnViewComboChange passes to the views.
const ControlText kComboTexts[] = {
    {0, "显示所有数据", "show all data"},
    {1, "只显示选中数据", "show selected data"},
    {2, "颠倒顺序", "reverse order"},
};

// Where OnSettings moves the settings window each time it shows it.
const QPoint kSettingsAt(200, 200);
} // namespace

CDiaglogShowHisto::CDiaglogShowHisto(CKoraApp& app, std::shared_ptr<HistoViewerCore> core, QWidget* parent)
    : QDialog(parent), m_app(app), m_core(std::move(core))
{
    setObjectName(QStringLiteral("CDiaglogShowHisto"));
    setWindowTitle(Text("历史数据", "History Data"));
    // The grid model is given the core's state and its full, view and point stores, the same ones
    // the views and file operations work on.
    HistoViews& views = m_core->Views();
    m_grid = WithControlId(new CRZ_GridCtrl(app, new HistoGridModel(app, m_core->State(), views.Full(), views.View(),
                                                                      views.Points())),
                           1105);

    auto* boxes = new QHBoxLayout;
    for (const ControlText& t : kBoxTexts) {
        auto* box = WithControlId(new QCheckBox(Text(t.zh, t.en)), t.id);
        // Each box passes its own id, but OnViewCheck reads all four boxes anyway and uses the id
        // only to pick the columns to put back.
        connect(box, &QCheckBox::clicked, this, [this, id = t.id] { OnViewCheck(id); });
        m_boxes[t.id] = box;
        boxes->addWidget(box);
    }
    m_combo = WithControlId(new QComboBox, ViewCombo);
    for (const ControlText& t : kComboTexts)
        m_combo->addItem(Text(t.zh, t.en));
    m_combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // activated fires only on a user choice and not on setCurrentIndex, so OnInitDialog resetting
    // the combo to item 0 does not reach the views.
    connect(m_combo, &QComboBox::activated, this, &CDiaglogShowHisto::OnViewComboChange);
    boxes->addWidget(m_combo);
    m_total = WithControlId(new QLabel, 1077);
    m_total->setAlignment(Qt::AlignCenter);
    m_total->setMinimumWidth(110);
    m_running = WithControlId(new QLabel, 1104);
    m_running->setMinimumWidth(70);
    // Keeping the label's space while it is hidden stops the progress bar from moving each time
    // the running label is shown or hidden.
    QSizePolicy keepPlace = m_running->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    m_running->setSizePolicy(keepPlace);
    m_progress = WithControlId(new QProgressBar, 1062);
    // Readout steps set the bar's value directly, so their progress counts in units of this range.
    m_progress->setRange(0, kHistoProgressRange);
    m_progress->setTextVisible(false);
    boxes->addWidget(m_total);
    boxes->addWidget(m_running);
    boxes->addWidget(m_progress, 1);

    auto* buttons = new QHBoxLayout;
    for (const ControlText& t : kButtonTexts) {
        auto* button = WithControlId(new QPushButton(Text(t.zh, t.en)), t.id);
        // Without auto-default, Enter does not press whichever button last had focus.
        button->setAutoDefault(false);
        m_buttons[t.id] = button;
        if (t.id == Close)
            buttons->addStretch(1);
        buttons->addWidget(button);
    }
    connect(m_buttons[ReadProbe], &QPushButton::clicked, this, &CDiaglogShowHisto::OnReadProbe);
    connect(m_buttons[Close], &QPushButton::clicked, this, &CDiaglogShowHisto::OnCloseButton);
    connect(m_buttons[Settings], &QPushButton::clicked, this, &CDiaglogShowHisto::OnSettings);
    connect(m_buttons[AutoDepth], &QPushButton::clicked, this, &CDiaglogShowHisto::OnAutoDepth);
    connect(m_buttons[SaveFile], &QPushButton::clicked, this, &CDiaglogShowHisto::OnSaveFile);
    connect(m_buttons[ReadFile], &QPushButton::clicked, this, &CDiaglogShowHisto::OnReadFile);
    connect(m_buttons[ExportAll], &QPushButton::clicked, this, &CDiaglogShowHisto::OnExportAll);
    connect(m_buttons[ExportPoints], &QPushButton::clicked, this, &CDiaglogShowHisto::OnExportMultiPoint);
    connect(m_buttons[SavePoints], &QPushButton::clicked, this, &CDiaglogShowHisto::OnSaveMultiPoint);
    connect(m_buttons[ReadPoints], &QPushButton::clicked, this, &CDiaglogShowHisto::OnReadMultiPoint);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_grid, 1);
    layout->addLayout(boxes);
    layout->addLayout(buttons);
    resize(1180, 640);
    // Runs last because it resets the progress bar, running label, grid, boxes and combo and
    // applies the enabling rules, so all of these must already exist.
    OnInitDialog();
}

CDiaglogShowHisto::~CDiaglogShowHisto()
{
    // The sink lambda captures this; clearing it stops the core, which outlives the window, from
    // calling into a destroyed viewer.
    m_core->Readout().SetWatchdogSink({});
}

QString CDiaglogShowHisto::Text(const char* zh, const char* en) const
{
    // Language 1 selects English; any other value, 0 included, selects Chinese.
    return QString::fromUtf8(m_app.m_nLanguage == 1 ? en : zh);
}

void CDiaglogShowHisto::OnInitDialog()
{
    HistoViewerState& s = m_core->State();
    // The core outlives earlier viewers, so its counts are zeroed here and a new window does not
    // start from an earlier session's totals.
    s.m_nTotal = s.m_nViewCount = s.m_nPointCount = s.m_nSource = 0;
    s.m_nStartRow = -1;
    m_progress->setValue(0);
    m_running->hide();
    ShowGrid(HistoGridMode::All, 0);
    CheckAllBoxes();
    m_combo->setCurrentIndex(0);
    // Every button starts disabled and only the close box enabled. The boxes and the combo have no
    // entry yet, which IsControlEnabled reads as disabled until a rule names them.
    for (const auto& [id, button] : m_buttons)
        m_enabled[id] = false;
    m_enabled[MenuItem] = true;
    Apply(HistoEvent::DialogCreated);
    // A watchdog failure shows in this window while it exists.
    m_core->Readout().SetWatchdogSink([this](const HistoReadoutStep& step) { Apply(step); });
}

// The values are only stored here; OnReadProbe is what passes them to the link, and with no link
// it skips the memory request.
void CDiaglogShowHisto::Initialize(CInstrumentLink* link, const std::uint8_t* coefficientBlock, QObject* self)
{
    m_link = link;
    m_coefficients = coefficientBlock;
    m_self = self;
}

void CDiaglogShowHisto::CheckAllBoxes()
{
    for (const auto& [id, box] : m_boxes)
        box->setChecked(true);
    // The switches go back to their default-constructed values along with the boxes. setChecked
    // does not emit clicked, so OnViewCheck does not run.
    m_core->State().Switches = HistoDisplaySwitches{};
}

void CDiaglogShowHisto::ShowGrid(HistoGridMode mode, int rows)
{
    m_grid->Model()->Show(mode, rows);
}

void CDiaglogShowHisto::ShowMessage(const BilingualText& text) const
{
    // A message that is empty in both languages means the step has nothing to report.
    if (!text.zh.isEmpty() || !text.en.isEmpty())
        m_app.ShowMessage(text);
}

bool CDiaglogShowHisto::IsControlEnabled(int id) const
{
    const auto it = m_enabled.find(id);
    // An id missing from the map counts as disabled.
    return it != m_enabled.end() && it->second;
}

void CDiaglogShowHisto::RefreshEnabled()
{
    for (const auto& [id, button] : m_buttons)
        button->setEnabled(IsControlEnabled(id));
    for (const auto& [id, box] : m_boxes)
        box->setEnabled(IsControlEnabled(id));
    m_combo->setEnabled(IsControlEnabled(ViewCombo));
}

void CDiaglogShowHisto::Apply(HistoEvent event)
{
    // The time rebuild disables its controls before it meets the anomaly; what the
    // anomaly does not enable again (1072) stays disabled.
    if (event == HistoEvent::TimeAnomaly)
        Apply(HistoEvent::StartChosen);
    // Each rule first enables its ids and then disables its ids, so an id that appears in both
    // lists ends up disabled.
    const HistoEnableRule& rule = HistoEnableRuleFor(event);
    for (int id : rule.enabled)
        m_enabled[id] = true;
    for (int id : rule.disabled)
        m_enabled[id] = false;
    RefreshEnabled();
}

void CDiaglogShowHisto::Apply(const HistoReadoutStep& step)
{
    // Every field of a readout step is optional. They are applied in this order: total, running
    // label, progress, grid, enabling event, and the message last, after the window has been
    // updated.
    if (step.totalText)
        m_total->setText(step.totalText->For(m_app.m_nLanguage));
    if (step.showRunning) {
        m_running->setText(step.runningText);
        m_running->show();
    }
    if (step.hideRunning) {
        m_running->clear();
        m_running->hide();
    }
    // A negative progress leaves the bar unchanged.
    if (step.progress >= 0)
        m_progress->setValue(step.progress);
    if (step.showFullList)
        ShowGrid(HistoGridMode::All, m_core->State().m_nTotal);
    if (step.event)
        Apply(*step.event);
    ShowMessage(step.message);
}

void CDiaglogShowHisto::Apply(const HistoViewStep& step)
{
    if (step.grid)
        ShowGrid(*step.grid, step.rows);
    if (step.event)
        Apply(*step.event);
    ShowMessage(step.message);
}

HistoFileOps CDiaglogShowHisto::Files()
{
    HistoViews& views = m_core->Views();
    // A HistoFileOps is built for each action over the core's state and three stores, the same
    // data the grid model reads.
    return HistoFileOps(m_core->State(), views.Full(), views.View(), views.Points());
}

void CDiaglogShowHisto::Apply(const HistoFileStep& step)
{
    // An unchanged step is dropped whole, its message included.
    if (!step.changed)
        return;
    if (step.checkAllBoxes) {
        // The switches are set already: the boxes only follow.
        for (const auto& [id, box] : m_boxes) {
            const QSignalBlocker quiet(box);
            box->setChecked(true);
        }
    }
    if (step.clearGrid)
        m_grid->Model()->RemoveRows();
    if (step.totalText)
        m_total->setText(step.totalText->For(m_app.m_nLanguage));
    if (step.grid)
        ShowGrid(*step.grid, step.rows);
    if (step.event)
        Apply(*step.event);
    if (!step.message.zh.isEmpty() || !step.message.en.isEmpty())
        m_app.ShowMessage(step.message, step.failed ? MessageKind::Error : MessageKind::Info);
}

void CDiaglogShowHisto::OnSaveFile()
{
    QString job;
    m_app.GetDataFilePath(&job);
    Apply(Files().SaveFile(job));
}

void CDiaglogShowHisto::OnReadFile()
{
    QString job;
    m_app.GetDataFilePath(&job);
    Apply(Files().ReadFile(job));
}

void CDiaglogShowHisto::OnExportAll()
{
    // The export gets the grid's current mode and row count, the display switches, and the app's
    // settings and language.
    const HistoryExportView view{m_grid->Model()->Mode(), m_grid->Model()->rowCount(), m_core->State().Switches,
                                 m_app.m_systemSettings, m_app.m_nLanguage};
    Apply(Files().ExportAll(m_app.FileChooser(), view));
}

void CDiaglogShowHisto::OnExportMultiPoint()
{
    CMultiPointDataExport format(m_app, this);
    // Cancelling the format dialog exports nothing and applies no step.
    if (format.exec() != QDialog::Accepted)
        return;
    Apply(Files().ExportMultiPoint(m_app.FileChooser(), format.Separator(), m_app.m_systemSettings,
                                   m_app.m_nLanguage));
}

void CDiaglogShowHisto::OnSaveMultiPoint() { Apply(Files().SaveMultiPoint(m_app.FileChooser(), m_app.m_nLanguage)); }

void CDiaglogShowHisto::OnReadMultiPoint() { Apply(Files().ReadMultiPoint(m_app.FileChooser(), m_app.m_nLanguage)); }

void CDiaglogShowHisto::OnReadProbe()
{
    // The progress bar and the grid are cleared before the readout starts, so incoming records
    // fill an empty list.
    m_progress->setValue(0);
    ShowGrid(HistoGridMode::All, 0);
    Apply(m_core->Readout().Start());
    // Without a link, the readout state starts but no memory request is sent.
    if (m_link)
        m_link->ReadProbeMemory(m_self, m_coefficients);
    // m_self is recorded in the app as the probe history window.
    m_app.m_hProbeHistoWnd = m_self;
    CheckAllBoxes();
}

qintptr CDiaglogShowHisto::OnKoraMessage(unsigned msg, quintptr wParam, qintptr)
{
    // wParam is clamped to INT_MAX before the cast, so a large value does not wrap to a negative
    // row; for example, 3000000000 becomes 2147483647.
    const int number = static_cast<int>(std::min<quintptr>(wParam, INT_MAX));
    switch (msg) {
    case WM_HISTORY_COUNT:
        // The record count is clamped the same way, to LLONG_MAX.
        Apply(m_core->Readout().OnCount(static_cast<long long>(std::min<quintptr>(wParam, LLONG_MAX))));
        break;
    case WM_HISTORY_RECORD:
        // A record message whose wParam yields no sample is ignored.
        if (const HistorySample* sample = KoraWParam<WM_HISTORY_RECORD>(wParam))
            Apply(m_core->Readout().OnRecord(*sample));
        break;
    case WM_GRID_ROW_SELECTED:
        OnGridRowSelected(number);
        break;
    case WM_GRID_ROW_RIGHTCLICK:
        OnGridRowRightClick(number);
        break;
    case WM_ENABLE_HISTORY_BUTTONS:
        OnEnableButtons();
        break;
    default:
        break;
    }
    return 0;
}

void CDiaglogShowHisto::OnViewCheck(int boxId)
{
    // The switches are rebuilt from all four boxes, not only from the one that was clicked.
    HistoDisplaySwitches sw;
    sw.ShowPumpOn = m_boxes[PumpOn]->isChecked();
    sw.ShowPumpOff = m_boxes[PumpOff]->isChecked();
    sw.CompHighSide = m_boxes[CompHighSide]->isChecked();
    sw.CompAzimuth = m_boxes[CompAzimuth]->isChecked();
    const HistoViewStep step = m_core->Views().OnViewCheck(sw);
    // Rows are removed on every click, whatever the view state.
    m_grid->Model()->RemoveRows();
    if (m_core->State().m_nViewState != 1)
        return; // the grid stays empty until the next view command
    // When the step carries no grid mode, only the columns tied to the clicked box are put back.
    if (step.grid)
        ShowGrid(*step.grid, step.rows);
    else
        m_grid->Model()->SetColumns(HistoColumnsReinserted(boxId));
}

void CDiaglogShowHisto::OnViewComboChange(int item)
{
    const HistoViewStep step = m_core->Views().OnViewCombo(item);
    // A step that changed nothing is not applied.
    if (step.changed)
        Apply(step);
}

void CDiaglogShowHisto::OnGridRowSelected(int a)
{
    const HistoViewStep step = m_core->Views().OnRowSelected(a);
    // A selection step is applied when it changed the state or when it carries a grid mode.
    if (step.changed || step.grid)
        Apply(step);
}

void CDiaglogShowHisto::OnGridRowRightClick(int a)
{
    // The depth dialog opens only for rows the views accept.
    if (!m_core->Views().CanEnterPointDepth(a))
        return;
    CCESHEN entry(m_app, this);
    // Cancel leaves the depth unchanged, but the selected list is redrawn either way.
    if (entry.exec() == QDialog::Accepted)
        SetPointDepth(m_core->Views().Points(), a, entry.m_fDepth);
    ShowGrid(HistoGridMode::Selected, m_core->State().m_nPointCount);
}

void CDiaglogShowHisto::OnAutoDepth()
{
    const HistoViewerState& s = m_core->State();
    // Auto depths apply only in view state 2; in any other state the click does nothing.
    if (s.m_nViewState != 2)
        return;
    AutoJS entry(m_app, this);
    if (entry.exec() == QDialog::Accepted)
        AssignTripDepths(m_core->Views().Points(), s.m_nPointCount, s.m_bNormalOrder != 0, entry.m_fStartDepth,
                         entry.m_fSegment);
    ShowGrid(HistoGridMode::Selected, s.m_nPointCount);
}

void CDiaglogShowHisto::OnSettings()
{
    // The settings window is created once as a child, and later openings reuse it.
    if (!m_settings)
        m_settings = new HisTimeSetting(m_app, this);
    m_settings->move(kSettingsAt);
    m_settings->show();
    // Initialize runs after show, on every opening.
    m_settings->Initialize();
    Apply(HistoEvent::SettingsOpened);
    // WM_ENABLE_HISTORY_BUTTONS later answers this opening by applying SettingsClosed.
    m_app.m_hHistoSettingsParentWnd = this;
}

void CDiaglogShowHisto::OnEnableButtons()
{
    Apply(HistoEvent::SettingsClosed);
}

void CDiaglogShowHisto::OnCloseButton()
{
    // close() goes through closeEvent, so this button is refused too while the close box is
    // disabled.
    close();
}

void CDiaglogShowHisto::CloseViewer()
{
    // m_closed makes sure the teardown runs once, even if a close is requested again before
    // deletion.
    if (m_closed)
        return;
    m_closed = true;
    m_core->Readout().SetWatchdogSink({});
    if (m_settings && m_settings->isVisible())
        m_settings->close();
    m_grid->Model()->RemoveRows();
    m_app.m_bProbeHistoOpen = 0;
    // The shared core's view state goes back to 1 for the next viewer.
    m_core->State().m_nViewState = 1;
    // The frame's callback runs before deleteLater, while the window still exists.
    if (m_onClosed)
        m_onClosed();
    deleteLater();
}

void CDiaglogShowHisto::closeEvent(QCloseEvent* event)
{
    // The close box is off while a read-out runs.
    if (!IsControlEnabled(MenuItem)) {
        // Ignoring the event keeps the window open, and CloseViewer does not run.
        event->ignore();
        return;
    }
    CloseViewer();
    event->accept();
}

void CDiaglogShowHisto::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        // Accepting the event keeps these keys from reaching QDialog's default handling.
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}
