/*
 * Edits the probe's mode settings: a directional page, a read-only grid of fixed layouts and an
 * editable grid that shows one variable sequence table at a time. Each opening resets the pages,
 * rebuilds the grid columns and fills everything from the application's decode settings and
 * sequence tables, then seeds the session's editing tables from those tables. Moving the variable
 * selector stores the shown grid into the session before loading the next table, so m_nShownTable
 * has to name the table on screen. Writes and reads run through the session's chains, whose link
 * answers arrive in OnKoraMessage.
 */
#include "probe/ui/dialogtab.h"

#include "base/controlid.h"
#include "kora/koraapp.h"
#include "probe/probemodefile.h"
#include "probe/probemodesession.h"
#include "probe/ui/dialog_dx.h"
#include "probe/ui/my_grid.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

namespace
{

constexpr int kFixedRowsShown = 5;
constexpr int kVariableRowsShown = 10;

// The header and the frame besides the rows.
int GridHeight(int rows, int rowHeight)
{
    // With five rows of height 20 this gives (5 + 1) * 20 + 8 = 128 pixels.
    return (rows + 1) * rowHeight + 8;
}

} // namespace

CDialogTab::CDialogTab(CKoraApp& app, ProbeModeSession& session, std::function<bool()> probeBusy,
                       QObject* frame, QWidget* parent)
    : QDialog(parent), m_app(app), m_session(session), m_probeBusy(std::move(probeBusy)),
      m_link(app.m_link, this, frame)
{
    setObjectName(QStringLiteral("CDialogTab"));
    // Language 0 picks the Chinese text; any other value picks the English one.
    const int language = app.m_nLanguage;
    const auto text = [language](const char* zh, const char* en) {
        return QString::fromUtf8(language == 0 ? zh : en);
    };
    setWindowTitle(text("测量探管模式设定", "Probe mode settings"));

    m_tab = WithControlId(new QTabWidget, 1046);
    m_pageDX = new CDialog_DX(language);
    // Only the directional page: the survey page is never offered.
    m_tab->addTab(m_pageDX, text("模式", "Model"));

    m_comboFixed = WithControlId(new QComboBox, 1084);
    m_comboFixed->addItems(SequenceChoices(1, kFixedLayoutCount, language));
    m_gridFixed = WithControlId(new SequenceGridView(language, false), 1085);
    m_comboVariable = WithControlId(new QComboBox, 1086);
    // The variable selector lists only the tables after the fixed layouts, so its index 0 is the
    // first variable table, and that index is what m_nShownTable and the session calls receive.
    m_comboVariable->addItems(SequenceChoices(kFixedLayoutCount + 1, kSequenceTableCount, language));
    m_gridVariable = WithControlId(new CMy_Grid(app), 1087);
    // Both grids are sized from the fixed grid's row height, which SequenceGridView sets to the
    // font height plus 8.
    const int rowHeight = m_gridFixed->verticalHeader()->defaultSectionSize();
    // The longest fixed layout has five rows; the variable grid takes the rest.
    m_gridFixed->setFixedHeight(GridHeight(kFixedRowsShown, rowHeight));
    m_gridVariable->setMinimumHeight(GridHeight(kVariableRowsShown, rowHeight));
    // The handlers are connected after addItems, so filling the selectors does not call them.
    connect(m_comboFixed, &QComboBox::currentIndexChanged, this, &CDialogTab::OnFixedSelected);
    connect(m_comboVariable, &QComboBox::currentIndexChanged, this, &CDialogTab::OnVariableSelected);

    const auto button = [&](int id, const char* zh, const char* en) {
        auto* b = WithControlId(new QPushButton(text(zh, en)), id);
        // With auto-default off, a focused button does not become the dialog's default, so Enter
        // does not start a read or a write.
        b->setAutoDefault(false);
        return b;
    };
    m_btnRead = button(1094, "读取探管", "Read probe");
    m_btnWrite = button(1095, "写入", "Write");
    auto* close = button(1096, "关闭", "Close");
    connect(m_btnRead, &QPushButton::clicked, this, &CDialogTab::OnReadProbe);
    connect(m_btnWrite, &QPushButton::clicked, this, &CDialogTab::OnWrite);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    // The mode group is kept but never shown: its check state and handlers stay.
    auto* modeGroup = new QGroupBox(text("模式设定", "Mode setting"));
    m_radioDefault = WithControlId(new QRadioButton(text("默认模式", "Default mode")), 1092);
    m_radioUser = WithControlId(new QRadioButton(text("用户模式", "User mode")), 1093);
    connect(m_radioDefault, &QRadioButton::clicked, this, &CDialogTab::OnDefaultMode);
    connect(m_radioUser, &QRadioButton::clicked, this, &CDialogTab::OnUserMode);
    auto* modeLayout = new QHBoxLayout(modeGroup);
    modeLayout->addWidget(m_radioDefault);
    modeLayout->addWidget(m_radioUser);
    modeGroup->hide();

    auto* sequences = new QVBoxLayout;
    auto* fixedRow = new QHBoxLayout;
    fixedRow->addWidget(new QLabel(text("固定序列", "Fixed sequence")));
    fixedRow->addWidget(m_comboFixed, 1);
    sequences->addLayout(fixedRow);
    sequences->addWidget(m_gridFixed);
    auto* variableRow = new QHBoxLayout;
    variableRow->addWidget(new QLabel(text("可变序列", "Variable sequence")));
    variableRow->addWidget(m_comboVariable, 1);
    sequences->addLayout(variableRow);
    sequences->addWidget(m_gridVariable, 1);

    auto* body = new QHBoxLayout;
    body->addWidget(m_tab);
    // Only the sequence column stretches; the tab keeps its preferred width.
    body->addLayout(sequences, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(modeGroup);
    buttons->addStretch(1);
    buttons->addWidget(m_btnRead);
    buttons->addWidget(m_btnWrite);
    buttons->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addLayout(buttons);
}

void CDialogTab::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous shows, such as a restore from minimised, come from the window system and keep
    // the current edits; only a show requested by the program re-initialises.
    if (event->spontaneous())
        return;
    // Opening: the pages and grids anew, then the application's set-up.
    m_tab->setCurrentIndex(0);
    m_pages = ProbeModePages{};
    ShowMode(true);
    // done() removes the grids' columns, so they are rebuilt here before any rows are set; without
    // columns Rows() returns an empty list.
    m_gridFixed->CreateColumns();
    m_gridVariable->CreateColumns();
    m_pageDX->OpenPage(m_app.m_decodeSettings);
    UpdateButtons();
    // ResetGrids shows the saved table 0, and ShowSettings then replaces it with the application's
    // current table 0.
    ResetGrids();
    ShowSettings(m_app.m_decodeSettings, m_app.m_seqTables);
    // The editing tables start from the application's tables; later grid edits go into these
    // copies through KeepGrid.
    CKoraApp::CopySequenceTables(&m_session.EditingTables, &m_app.m_seqTables);
}

void CDialogTab::done(int)
{
    // Closing saves nothing.
    m_gridFixed->ResetGrid();
    m_gridVariable->ResetGrid();
    QDialog::done(QDialog::Rejected);
}

void CDialogTab::UpdateButtons()
{
    // An empty busy callback counts as not busy.
    const ProbeButtons enabled = ProbeButtonsOf(m_app, m_probeBusy && m_probeBusy());
    m_btnRead->setEnabled(enabled.Read);
    m_btnWrite->setEnabled(enabled.Write);
}

void CDialogTab::ShowMode(bool user)
{
    // Keeps the page state and the hidden radio buttons in agreement.
    m_pages.UserMode = user;
    m_radioUser->setChecked(user);
    m_radioDefault->setChecked(!user);
}

void CDialogTab::ShowPages()
{
    m_tab->setCurrentIndex(m_pages.TabSelection);
    m_pageDX->Show(m_pages.Directional);
    ShowMode(m_pages.UserMode);
}

void CDialogTab::ShowVariableTable(int index, const std::vector<SequenceGridRow>& rows)
{
    // The blockers keep setCurrentIndex from calling OnVariableSelected, which would otherwise
    // store the old grid's rows into the session under the old index.
    const QSignalBlocker fixed(m_comboFixed);
    const QSignalBlocker variable(m_comboVariable);
    m_comboFixed->setCurrentIndex(0);
    m_gridFixed->SetRows(FixedLayoutRows(0, m_app.m_nLanguage));
    m_comboVariable->setCurrentIndex(index);
    m_gridVariable->SetRows(rows);
    // Set by hand because the selector's handler was blocked.
    m_nShownTable = index;
}

void CDialogTab::ShowSettings(const DecodeSettings& settings, const SequenceTables& tables)
{
    ::ShowSettings(m_pages, settings);
    ShowPages();
    // Table 0 is shown whatever table was selected before.
    ShowVariableTable(0, SequenceRowsOf(tables[0], m_app.m_nLanguage));
}

void CDialogTab::ResetGrids()
{
    // Reads the saved tables, not the current ones.
    ShowVariableTable(0, SequenceRowsOf(m_app.m_seqTablesSaved[0], m_app.m_nLanguage));
}

void CDialogTab::OnFixedSelected(int index)
{
    m_gridFixed->SetRows(FixedLayoutRows(index, m_app.m_nLanguage));
}

void CDialogTab::OnVariableSelected(int index)
{
    // An index of -1 comes from a selector with no current item; the same index would store the
    // table into itself.
    if (index == m_nShownTable || index < 0)
        return;
    // The order matters: with table 0 shown and 2 picked, the grid's rows go into table 0,
    // m_nShownTable becomes 2 and the grid loads table 2 from the session.
    m_session.KeepGrid(m_gridVariable->Rows(), m_nShownTable, m_app.m_nLanguage);
    m_nShownTable = index;
    m_gridVariable->SetRows(m_session.RowsOf(index, m_app.m_nLanguage));
}

void CDialogTab::OnWrite()
{
    // The page values are taken before the write; the variable grid goes along with its table
    // index because it has not been kept into the session yet.
    m_pages.Directional = m_pageDX->Values();
    const ProbeModeSession::WriteResult written =
        m_session.Write(m_app, m_pages, m_gridVariable->Rows(), m_nShownTable, nullptr);
    // A refused write shows its message with the default kind and neither stores nor sends
    // anything.
    if (written.Refused) {
        m_app.ShowMessage(written.StoreMessage);
        return;
    }
    // The job file first and said so, then the probe.
    m_app.ShowMessage(written.StoreMessage, written.Stored ? MessageKind::Info : MessageKind::Error);
    ShowMode(m_pages.UserMode);
    // The probe is written only when m_bDirChannelPresent equals 1; otherwise the settings are
    // only stored.
    if (m_app.m_bDirChannelPresent != 1)
        return;
    const RequestResult sent = m_session.Writer.Start(m_link);
    // A request the link does not start shows its refusal as an error.
    if (!sent)
        m_app.ShowMessage(sent.refusal, MessageKind::Error);
}

void CDialogTab::OnReadProbe()
{
    m_session.StartRead(m_app, m_link);
}

void CDialogTab::OnDefaultMode()
{
    // The saved grids, the survey defaults and the page defaults replace what is shown, and the
    // first tab is selected.
    ShowMode(false);
    ResetGrids();
    m_pages.Survey.SetDefaults();
    m_pageDX->SetDefaults();
    m_pages.TabSelection = 0;
    m_tab->setCurrentIndex(0);
}

void CDialogTab::OnUserMode()
{
    ShowMode(true);
    // Loads the settings and tables from the job data file into the application's fields.
    const ProbeModeLoad loaded =
        LoadProbeModeBlock(m_app.m_strDataFilePath, m_app.m_decodeSettings, m_app.m_seqTables);
    // A message is shown only when its Chinese text is non-empty, as an error on Failed and as
    // information otherwise.
    if (!loaded.message.zh.isEmpty())
        m_app.ShowMessage(loaded.message, loaded.result == ProbeModeLoad::Result::Failed ? MessageKind::Error
                                                                                         : MessageKind::Info);
    // Copied after the load so the editing tables follow the loaded tables.
    CKoraApp::CopySequenceTables(&m_session.EditingTables, &m_app.m_seqTables);
    ShowSettings(m_app.m_decodeSettings, m_app.m_seqTables);
}

qintptr CDialogTab::OnKoraMessage(unsigned msg, quintptr wParam, qintptr lParam)
{
    switch (msg) {
    case WM_PROBE_SEQUENCE_WRITTEN:
        // The sequence echo counts as correct only when lParam is 1.
        m_session.Writer.OnSequenceWritten(m_link, lParam == 1);
        break;
    case WM_PROBE_WORKPARAMS_WRITTEN:
        m_session.Writer.OnWorkParametersWritten(m_link, wParam != 0);
        break;
    case WM_PROBE_MODE_WRITTEN: {
        // A success has told the frame already, which starts its busy period.
        const ProbeWriteChain::Outcome outcome = m_session.Writer.OnProbeModeWritten(m_link, wParam != 0);
        // Pending means the chain is still running; nothing is shown yet.
        if (outcome == ProbeWriteChain::Outcome::Pending)
            break;
        const bool written = outcome == ProbeWriteChain::Outcome::Written;
        m_app.ShowMessage(ProbeWriteChain::Message(outcome),
                          written ? MessageKind::Info : MessageKind::Error);
        // After a successful write both buttons stay disabled until WM_ENABLE_PROBE_BUTTONS
        // arrives.
        if (written) {
            m_btnWrite->setEnabled(false);
            m_btnRead->setEnabled(false);
        }
        break;
    }
    case WM_PROBE_SEQUENCE_READ:
        m_session.Reader.OnSequencesRead(m_link, wParam);
        break;
    case WM_PROBE_WORKPARAMS_READ:
    // Both answers go to the same handler, which returns true once the read is complete; the
    // result then fills the pages and variable table 0.
    case WM_PROBE_MODE_READ:
        if (m_session.Reader.OnWorkParametersRead(wParam)) {
            m_app.ShowMessage(ProbeReadChain::DoneMessage());
            const std::vector<SequenceGridRow> rows = m_session.ShowRead(m_app, m_pages);
            ShowPages();
            ShowVariableTable(0, rows);
        }
        break;
    case WM_ENABLE_PROBE_BUTTONS:
        // The frame has ended its busy period: the buttons follow their rule again.
        UpdateButtons();
        break;
    default:
        break;
    }
    // Every message returns 0, handled or not.
    return 0;
}
