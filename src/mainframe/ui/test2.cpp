/*
 * Builds the decoded-data pane on top of DecodedPaneLogic: the view owns the tab control and two
 * lists, routes program messages to its handlers, and serves as the logic's host, writing frames,
 * claiming display-value lines and announcing gamma records through the application's link.
 * OnModelSet must run first, because it creates the controls and the logic. OnInitialUpdate then
 * sets up the tabs and columns, and Layout keeps the row limit matched to the list height. Which
 * view shows is decided only by hiding or showing the two lists, since the tab pages are empty
 * widgets.
 */
#include "mainframe/ui/test2.h"

#include "base/controlid.h"
#include "base/messages.h"
#include "kora/koraapp.h"
#include "mainframe/ui/mytab.h"
#include "mainframe/ui/testsplider.h"
#include "mainframe/ui/xlistctrl.h"

#include <QPainter>
#include <QResizeEvent>

namespace {

const QColor kBackground(235, 233, 231);
const QColor kBlack(0, 0, 0);
const QColor kRed(255, 0, 0);
constexpr int kTabStripHeight = 21;
constexpr int kTabOverhang = 500; // the strip reaches past the pane's right edge

} // namespace

CTest2::CTest2(QWidget* parent) : KoraView(parent) {}

CTest2::~CTest2() = default;

QString CTest2::Text(const char* zh, const char* en) const
{
    // Any language other than 0 picks English; with no application the Chinese text is used.
    return QString::fromUtf8(m_pApp && m_pApp->m_nLanguage != 0 ? en : zh);
}

void CTest2::OnModelSet()
{
    // The form's controls; the tabs, columns and colours come with the initial update.
    m_tab = new CMyTab(*m_pApp, this);
    m_listDecoded = WithControlId(new CXListCtrl_Decode(this), 1154);
    m_listSurvey = WithControlId(new CXListCtrl_Decode(this), 1171);
    IDecodedPaneHost& host = *this;
    // A timer source set before this point is applied here; one set later goes through
    // SetTimerSource.
    m_logic = std::make_unique<DecodedPaneLogic>(*m_pApp, host, m_clock, this);
    if (m_pTimerSource)
        m_logic->SetTimerSource(*m_pTimerSource);
    connect(m_tab, &QTabWidget::currentChanged, this, [this] { OnTabSelChange(); });
    m_listDecoded->hide();
    m_listSurvey->hide();
}

void CTest2::SetTimerSource(IWindowTimerSource& source)
{
    m_pTimerSource = &source;
    if (m_logic)
        m_logic->SetTimerSource(source);
}

void CTest2::OnInitialUpdate()
{
    if (!m_pApp || !m_tab)
        return;
    RefreshForm();
    // Once the application's flag is 1, only RefreshForm runs; the tab, column and row-limit setup
    // below runs only while the flag is unset.
    if (m_pApp->m_bDecodePaneReady == 1)
        return;
    // Blocking signals keeps the clearing and adding of tabs from running OnTabSelChange before
    // the lists have columns.
    const QSignalBlocker quiet(m_tab);
    m_tab->clear();
    m_tab->addTab(new QWidget, Text("数据列表", "Data List"));
    m_tab->addTab(new QWidget, Text("测斜数据", "Survey Data"));
    QFont font(QStringLiteral("WenQuanYi Micro Hei")); // the CJK face pinned for the whole program
    font.setPointSize(11);
    for (CXListCtrl_Decode* list : {m_listDecoded, m_listSurvey}) {
        list->DeleteAllItems();
        // Columns are removed from index 0 until none remain, so the three inserted below are the
        // only ones.
        while (list->GetColumnCount() > 0)
            list->DeleteColumn(0);
        list->SetLanguage(m_pApp->m_nLanguage);
        list->SetFullRowSelect(true);
        list->setFont(font);
        QPalette p = list->palette();
        p.setColor(QPalette::Base, kBackground);
        list->setPalette(p);
        list->InsertColumn(0, Text("参数名", "Parameter Name"), XListAlign::Left, 150);
        list->InsertColumn(1, Text("解码值", "Decode Value"), XListAlign::Left, 100);
        list->InsertColumn(2, Text("解码误差", "Decode Error"), XListAlign::Left, 120);
        list->hide();
    }
    // The row limit starts from kDecodedRowLimitStart; Layout then passes it through
    // RaisedRowLimit with the list's height.
    m_logic->m_nRowLimit = kDecodedRowLimitStart;
    Layout();
    m_pApp->m_bDecodePaneReady = 1;
}

void CTest2::RefreshForm()
{
    update();
}

void CTest2::Layout()
{
    if (!m_tab)
        return;
    const QRect client = rect();
    // The tab control is kTabOverhang pixels wider than the pane: a 400-pixel pane gives a
    // 900-pixel tab control, whose excess the pane clips.
    m_tab->setGeometry(client.adjusted(0, 0, kTabOverhang, 0));
    const QRect lists = client.adjusted(0, kTabStripHeight, 0, 0);
    m_listDecoded->setGeometry(lists);
    m_listSurvey->setGeometry(lists);
    // Raising puts both lists above the tab control, whose area overlaps theirs from
    // kTabStripHeight down.
    m_listDecoded->raise();
    m_listSurvey->raise();
    // The frame is taken off at top and bottom: a 300-pixel list with a 1-pixel frame gives 298.
    const int listHeight = m_listDecoded->height() - 2 * m_listDecoded->frameWidth();
    m_logic->m_nRowLimit = RaisedRowLimit(m_logic->m_nRowLimit, listHeight);
    update();
}

void CTest2::resizeEvent(QResizeEvent* event)
{
    KoraView::resizeEvent(event);
    Layout();
}

void CTest2::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), kBackground);
    // Only the list of the current tab is repainted: index 1 picks the current-values list, and
    // any other index picks the decoded list.
    if (m_tab)
        (m_tab->currentIndex() == 1 ? m_listSurvey : m_listDecoded)->viewport()->update();
}

qintptr CTest2::OnKoraMessage(unsigned msg, quintptr wParam, qintptr lParam)
{
    if (!m_logic)
        return 0;
    switch (msg) {
    case WM_DECODED_VALUE:
        if (const DecodedParam* param = KoraWParam<WM_DECODED_VALUE>(wParam))
            OnDecodedValue(*param);
        break;
    case WM_STICK_SLIP_TIME:
        if (const float* seconds = KoraWParam<WM_STICK_SLIP_TIME>(wParam))
            OnStickSlipTime(*seconds);
        break;
    case WM_SURVEY_RECORD:
        // The link's own record: the panel corrects it in place, as its last reader.
        OnSurveyRecord(wParam, const_cast<SurveyRecord*>(KoraLParam<WM_SURVEY_RECORD>(lParam)));
        break;
    case WM_HIDE_SURVEY_TAB:
        OnHideSurveyTab();
        break;
    case WM_SHOW_SURVEY_TAB:
        OnShowSurveyTab();
        break;
    case WM_CLEAR_DECODED_LISTS:
        OnClearLists();
        break;
    case WM_DISPLAY_VALUE_ACK:
        // Each parameter is cut to its low byte to build the acknowledged id that is handed to the
        // logic.
        m_logic->OnDisplayValueAck({static_cast<std::uint8_t>(wParam), static_cast<std::uint8_t>(lParam)});
        break;
    default:
        break;
    }
    return 0;
}

void CTest2::TabHousekeeping()
{
    if (m_tab->currentIndex() == 1) {
        m_listDecoded->hide();
        m_listSurvey->show();
        return;
    }
    m_listDecoded->show();
    // One blank row is enough to mark that values came: the tab rebuilds the list when chosen.
    if (m_listSurvey->GetItemCount() == 0) {
        const int row = m_listSurvey->InsertItem(0, QStringLiteral(" "), kBlack, kBackground);
        m_listSurvey->SetItemText(row, 1, QStringLiteral(" "), kBlack, kBackground);
        m_listSurvey->SetItemText(row, 2, QStringLiteral(" "), kBlack, kBackground);
    }
}

void CTest2::AppendDecodedRow(const DecodedRow& row)
{
    const QColor& text = row.red ? kRed : kBlack;
    // Oldest rows are deleted from the top until there is room: with a limit of 50 and 50 rows,
    // row 0 goes and the new row becomes row 49. The count check ends the loop when the limit is 0
    // or below.
    while (m_listDecoded->GetItemCount() >= m_logic->m_nRowLimit && m_listDecoded->GetItemCount() > 0)
        m_listDecoded->DeleteItem(0);
    const int at = m_listDecoded->InsertItem(m_listDecoded->GetItemCount(), row.name, text, kBackground);
    m_listDecoded->SetItemText(at, 1, row.value, text, kBackground);
    m_listDecoded->SetItemText(at, 2, row.error, text, kBackground);
    m_listDecoded->viewport()->update();
}

void CTest2::OnDecodedValue(const DecodedParam& param)
{
    TabHousekeeping();
    AppendDecodedRow(m_logic->OnDecodedValue(param));
}

void CTest2::OnStickSlipTime(float seconds)
{
    TabHousekeeping();
    AppendDecodedRow(StickSlipRow(seconds, m_pApp->m_nLanguage));
}

void CTest2::OnTabSelChange()
{
    if (m_tab->currentIndex() == 0) {
        // On either tab, an empty list hides both lists, which leaves the survey panel drawn by
        // the tab control in view.
        if (m_listDecoded->GetItemCount() == 0) {
            m_listDecoded->hide();
            m_listSurvey->hide();
        } else {
            m_listSurvey->hide();
            m_listDecoded->show();
        }
        return;
    }
    if (m_listSurvey->GetItemCount() == 0) {
        m_listDecoded->hide();
        m_listSurvey->hide();
        return;
    }
    m_listDecoded->hide();
    m_listSurvey->show();
    // The list is rebuilt on every switch to tab 1; the blank row from TabHousekeeping only makes
    // the count non-zero so that this branch is reached.
    m_listSurvey->DeleteAllItems();
    for (const DecodedRow& row : SurveyTableRows(*m_pApp)) {
        const QColor& text = row.red ? kRed : kBlack;
        const int at = m_listSurvey->InsertItem(m_listSurvey->GetItemCount(), row.name, text, kBackground);
        m_listSurvey->SetItemText(at, 1, row.value, text, kBackground);
        m_listSurvey->SetItemText(at, 2, row.error, text, kBackground);
    }
    m_listSurvey->viewport()->update();
}

void CTest2::OnSurveyRecord(quintptr wParam, SurveyRecord* record)
{
    // Hiding both lists uncovers the survey panel, which the tab control then draws with the
    // record.
    m_listDecoded->hide();
    m_listSurvey->hide();
    m_tab->m_bHasData = 1;
    m_tab->DrawSurveyData(wParam, record);
}

void CTest2::OnHideSurveyTab()
{
    if (m_tab->count() < 2)
        return;
    // The current tab is read before removal, because after removeTab(1) the strip reports tab 0;
    // signals are blocked so OnTabSelChange runs only when needed.
    const bool wasShown = m_tab->currentIndex() == 1;
    {
        const QSignalBlocker quiet(m_tab);
        m_tab->removeTab(1);
    }
    // The strip falls back to tab 0: its list, not the current values, shows.
    if (wasShown)
        OnTabSelChange();
}

void CTest2::OnShowSurveyTab()
{
    const QSignalBlocker quiet(m_tab);
    // Inserting only when exactly one tab remains keeps repeated show messages from adding a
    // second survey tab.
    if (m_tab->count() == 1)
        m_tab->insertTab(1, new QWidget, Text("测斜数据", "MD Data"));
}

void CTest2::OnClearLists()
{
    m_listSurvey->DeleteAllItems();
    m_listDecoded->DeleteAllItems();
    m_listSurvey->hide();
    m_listDecoded->hide();
}

// --- Where values leave the pane ---

void CTest2::WriteFrame(std::span<const std::uint8_t> frame)
{
    m_pApp->m_link.WriteFrame(frame);
}

DisplayValueAnswers::Claim CTest2::ClaimDisplayLine(const DisplayValueFrameId& frame, DisplayValueAnswers::Send send)
{
    return m_pApp->m_link.m_displayValueAnswers.TryClaim(frame, send);
}

void CTest2::ReleaseDisplayLine(const DisplayValueFrameId& frame)
{
    m_pApp->m_link.m_displayValueAnswers.Release(frame);
}

DisplayValueAnswers::Clock::duration CTest2::DisplayAnswerWait()
{
    return m_pApp->m_link.m_displayValueAnswers.AnswerWait();
}

void CTest2::AnnounceGammaRecord(const GammaData& record)
{
    QWidget* frame = window();
    // The receiving pane is given a pointer to this local copy rather than to the caller's record.
    GammaData copy = record;
    SendKoraMessage<WM_GAMMA_RECORD>(frame->findChild<QWidget*>(QStringLiteral("pane:0,2")), &copy);
    // The gamma pane is found by object name inside the frame; if the cast fails, no second
    // message is sent.
    if (auto* gamma = qobject_cast<Testsplider*>(frame->findChild<QWidget*>(QStringLiteral("pane:0,1"))))
        SendKoraMessage(gamma->Pane(1, 0), WM_GAMMA_RECORD);
}
