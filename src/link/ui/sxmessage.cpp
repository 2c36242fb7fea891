/*
 * Two dialogs for the driller's display. SXMessage keeps a list mirrored from the message
 * database, sends the typed text and asks the display to switch pages. SXSetting shows the PC
 * clock and sends it to the display. Each send registers the dialog on the application as the
 * acknowledgement target, writes a frame through SendUnderTransmitState and starts a single-shot
 * wait of m_nAckWaitMs. An acknowledgement only sets a flag or restores the send state; the
 * timeout restores the transmit state and reads that flag to choose what to show.
 */
#include "link/ui/sxmessage.h"
#include "base/controlid.h"
#include "base/messages_text.h"
#include "kora/koraapp.h"
#include "link/displaymessage.h"
#include "link/sendstate.h"
#include "link/transmitwrite.h"
#include "store/messagedatabase.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Picks the Chinese text when m_nLanguage is 0 and the English text otherwise.
QString Text(const CKoraApp& app, const char* zh, const char* en)
{
    return QString::fromUtf8(app.m_nLanguage == 0 ? zh : en);
}

} // namespace

SXMessage::SXMessage(CKoraApp& app, QWidget* parent) : QDialog(parent), m_app(app)
{
    setObjectName(QStringLiteral("SXMessage"));
    setWindowTitle(Text(m_app, "消息", "Message"));
    m_edit = WithControlId(new QLineEdit, 1152);
    auto* send = WithControlId(new QPushButton(Text(m_app, "发送", "Send")), 1153);
    send->setDefault(true);
    m_listMessages = WithControlId(new QTreeWidget, 1154);
    m_listMessages->setRootIsDecorated(false);
    m_listMessages->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_listMessages->setColumnCount(1);
    // The filter catches Delete on the list and removes the selected message (see eventFilter).
    m_listMessages->installEventFilter(this);
    m_message = WithControlId(new QRadioButton(Text(m_app, "显示消息", "Show message")), 1175);
    m_dial = WithControlId(new QRadioButton(Text(m_app, "显示度盘", "Show dial")), 1176);
    m_auto = WithControlId(new QRadioButton(Text(m_app, "自动显示", "Auto display")), 1177);
    // The buttons show the acknowledged page, which may be none of them.
    for (QRadioButton* b : {m_message, m_dial, m_auto})
        b->setAutoExclusive(false);
    auto* exit = WithControlId(new QPushButton(Text(m_app, "退出", "Exit")), 1178);

    connect(send, &QPushButton::clicked, this, &SXMessage::OnSend);
    connect(m_message, &QRadioButton::clicked, this, &SXMessage::OnShowMessagePage);
    connect(m_dial, &QRadioButton::clicked, this, &SXMessage::OnShowDialPage);
    // clicked arrives after the click has already toggled the button. Inverting it back leaves the
    // auto button as it was, so only the code checks or unchecks it.
    connect(m_auto, &QRadioButton::clicked, this, [this] { m_auto->setChecked(!m_auto->isChecked()); });
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    // A double-click copies the first selected text into the edit box so it can be sent again.
    connect(m_listMessages, &QTreeWidget::itemDoubleClicked, this, [this] {
        const auto selected = m_listMessages->selectedItems();
        if (!selected.isEmpty())
            m_edit->setText(selected.first()->text(0));
    });

    auto* top = new QHBoxLayout;
    top->addWidget(m_edit, 1);
    top->addWidget(send);
    auto* pages = new QGroupBox(Text(m_app, "刷新屏幕", "Refresh screen"));
    auto* pageRow = new QHBoxLayout(pages);
    pageRow->addWidget(m_message);
    pageRow->addWidget(m_dial);
    pageRow->addWidget(m_auto);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(pages, 1);
    bottom->addWidget(exit, 0, Qt::AlignBottom);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_listMessages, 1);
    layout->addLayout(bottom);
    resize(520, 380);

    // The acknowledgement waits count milliseconds: coarse timers may end them early.
    m_timerText.setTimerType(Qt::PreciseTimer);
    m_timerPage.setTimerType(Qt::PreciseTimer);
    m_timerText.setSingleShot(true);
    m_timerPage.setSingleShot(true);
    connect(&m_timerText, &QTimer::timeout, this, &SXMessage::OnTextAckTimer);
    connect(&m_timerPage, &QTimer::timeout, this, &SXMessage::OnPageAckTimer);
}

void SXMessage::OnInitDialog()
{
    // Counting comes first. With no database it shows the missing-database notice and returns 0,
    // so LoadMessages is skipped and the notice appears only once.
    m_nMessageCount = CountMessages();
    m_listMessages->setHeaderLabels({Text(m_app, "消息", "Message")});
    m_listMessages->header()->resizeSection(0, 500);
    m_listMessages->clear();
    if (m_nMessageCount != 0)
        LoadMessages();
    // Re-enables the auto button, which a page request may have left disabled.
    for (QRadioButton* b : {m_message, m_dial, m_auto})
        b->setEnabled(true);
}

void SXMessage::OnSend()
{
    // The buttons are set to the automatic display before the text goes out.
    m_auto->setEnabled(true);
    m_auto->setChecked(true);
    m_message->setChecked(false);
    m_dial->setChecked(false);

    QStringList listed;
    for (int i = 0; i < m_listMessages->topLevelItemCount(); ++i)
        listed += m_listMessages->topLevelItem(i)->text(0);
    // PlanMessageSend looks at the text, the texts already listed and the saved count. It decides
    // whether to refuse, resend, send only, or send and save.
    const MessageSendPlan plan = PlanMessageSend(m_edit->text(), listed, m_nMessageCount);
    using Kind = MessageSendPlan::Kind;
    switch (plan.kind) {
    case Kind::Empty:
        m_app.ShowMessage({QStringLiteral("消息不能为空!"), QStringLiteral("Message cannot to be empty!")});
        return;
    case Kind::TooLong:
        m_app.ShowMessage({QStringLiteral("您的输入已经超出字数上限，请重新输入!"),
                           QStringLiteral("Your input has exceeded maximum number of words, please re-enter!")});
        return;
    case Kind::Resend:
    case Kind::SendOnly:
        m_edit->clear();
        break;
    case Kind::SendAndSave:
        m_edit->clear();
        // The new row goes in at m_nMessageCount, just after the saved rows, and is also written
        // to the database.
        m_listMessages->insertTopLevelItem(m_nMessageCount, new QTreeWidgetItem(QStringList{plan.text}));
        AddMessage(plan.text);
        break;
    }

    // The text's acknowledgement is routed to this dialog, and the text is kept on the application
    // as well.
    m_app.m_hDisplayMessageAckWnd = this;
    m_app.m_strDisplayMessage = plan.text;
    // The frame takes only the low eight bits of the saved count: 12 stays 12, while 260 would
    // become 4.
    const int kind = m_nMessageCount & 0xFF;
    const SendOutcome sent = SendUnderTransmitState(m_app, kSendPendingDisplayText, [&] {
        CCommandFrames& frames = *m_app.m_pCommandFrames;
        frames.BuildDisplayTextFrame(plan.text, kind);
        // The frame may fail to build; it is freed either way.
        if (frames.m_pDisplayText)
            m_app.m_link.WriteFrame(*frames.m_pDisplayText);
        frames.FreeDisplayTextFrame();
    });
    // Only a frame that actually went out starts the acknowledgement wait, and OnTextAckTimer
    // later restores the send state.
    if (sent != SendOutcome::NotSent)
        m_timerText.start(m_app.m_nAckWaitMs);
    else
        m_app.ShowNotice(FixedNotice::My_FailInfo); // another frame waits: this one was not sent
    // The count grows only for a saved text and stops at kMaxSavedMessages. It is raised after the
    // send, so the frame carried the count from before this text.
    if (plan.kind == Kind::SendAndSave)
        m_nMessageCount = std::min(m_nMessageCount + 1, kMaxSavedMessages);
}

void SXMessage::OnTextAckTimer()
{
    m_timerText.stop();
    // On timeout the send state is restored whether or not an acknowledgement came. The flag set
    // by OnKoraMessage picks the notice and is cleared for the next send.
    RestoreSendState(m_app);
    if (m_bMessageAcked == 1) {
        m_bMessageAcked = 0;
        m_app.ShowNotice(FixedNotice::My_Warnning);
    } else {
        m_app.ShowNotice(FixedNotice::My_FailInfo);
    }
}

void SXMessage::ShowPage(int page)
{
    // Kept for OnPageAckTimer, which applies it once the display acknowledges.
    m_nRequestedPage = page;
    // While the request is out, auto is disabled and both page buttons are cleared.
    m_auto->setEnabled(false);
    m_message->setChecked(false);
    m_dial->setChecked(false);
    m_app.m_hDisplayModeAckWnd = this;
    const SendOutcome sent =
        SendUnderTransmitState(m_app, page == 1 ? kSendPendingMessagePage : kSendPendingDialPage, [&] {
            CCommandFrames& frames = *m_app.m_pCommandFrames;
            // The message page sends mode 1; the dial page sends mode 0.
            frames.BuildDisplayModeFrame(page == 1 ? 1 : 0);
            m_app.m_link.WriteFrame(frames.m_frmDisplayMode);
        });
    if (sent != SendOutcome::NotSent)
        m_timerPage.start(m_app.m_nAckWaitMs);
    else
        CheckPage(m_nShownPage); // not sent: the buttons show the page the display has
}

void SXMessage::CheckPage(int page)
{
    // Any page other than 1 or 2, such as the initial 0, clears both page buttons and leaves auto
    // as it is.
    m_message->setChecked(page == 1);
    m_dial->setChecked(page == 2);
    // One group: a page shown is no longer the automatic display.
    if (page == 1 || page == 2)
        m_auto->setChecked(false);
}

void SXMessage::OnPageAckTimer()
{
    m_timerPage.stop();
    RestoreSendState(m_app);
    // If acknowledged, the requested page becomes the shown page; otherwise the buttons go back to
    // the last page the display confirmed.
    if (m_bPageAcked == 1) {
        m_bPageAcked = 0;
        CheckPage(m_nRequestedPage);
        m_nShownPage = m_nRequestedPage;
    } else {
        CheckPage(m_nShownPage);
    }
}

bool SXMessage::HasDatabase()
{
    // With an open connection nothing is shown; each failing call shows a notice of its own.
    if (m_app.m_pMessageConn && m_app.m_pMessageConn->IsOpen())
        return true;
    const BilingualText missing{QStringLiteral("找不到已连接数据库!"),
                                QStringLiteral("Can't find the connected database!")};
    // A database file that is there but of no use (damaged, a folder) is said as such.
    m_app.ShowMessage(m_app.m_pMessageConn ? m_app.m_pMessageConn->UnusableText(missing) : missing);
    return false;
}

int SXMessage::CountMessages()
{
    // No database counts as zero messages.
    return HasDatabase() ? m_app.m_pMessageConn->Count() : 0;
}

void SXMessage::LoadMessages()
{
    if (!HasDatabase())
        return;
    QStringList texts;
    const StoreStatus status = m_app.m_pMessageConn->Load(texts);
    // Texts read before a failure are still listed. The failure's message is shown only when it
    // has one.
    for (const QString& t : texts)
        m_listMessages->addTopLevelItem(new QTreeWidgetItem(QStringList{t}));
    if (!status && status.HasMessage())
        m_app.ShowMessage(status.message);
}

void SXMessage::AddMessage(const QString& text)
{
    if (!HasDatabase())
        return;
    const StoreStatus status = m_app.m_pMessageConn->Add(text);
    if (!status && status.HasMessage())
        m_app.ShowMessage(status.message);
}

void SXMessage::DeleteMessage(const QString& text)
{
    if (!HasDatabase())
        return;
    const StoreStatus status = m_app.m_pMessageConn->Remove(text);
    if (!status && status.HasMessage())
        m_app.ShowMessage(status.message);
}

qintptr SXMessage::OnKoraMessage(unsigned msg, quintptr, qintptr)
{
    // Acknowledgements only set flags; the ack timers read and clear them when their wait ends.
    if (msg == WM_DISPLAY_MESSAGE_ACK)
        m_bMessageAcked = 1;
    else if (msg == WM_DISPLAY_MODE_ACK)
        m_bPageAcked = 1;
    return 0;
}

bool SXMessage::eventFilter(QObject* watched, QEvent* event)
{
    // Delete removes the first selected row from the list, the count and the database. The key is
    // swallowed even when nothing is selected.
    if (watched == m_listMessages && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        const auto selected = m_listMessages->selectedItems();
        if (!selected.isEmpty()) {
            const QString text = selected.first()->text(0);
            delete selected.first();
            --m_nMessageCount;
            DeleteMessage(text);
        }
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void SXMessage::showEvent(QShowEvent* event)
{
    // Each showing recounts the messages and reloads the list from the database.
    OnInitDialog();
    QDialog::showEvent(event);
}

void SXMessage::hideEvent(QHideEvent* event)
{
    // The dialog's timers end with its window.
    m_timerText.stop();
    m_timerPage.stop();
    QDialog::hideEvent(event);
}

SXSetting::SXSetting(CKoraApp& app, QWidget* parent) : QDialog(parent), m_app(app)
{
    setObjectName(QStringLiteral("SXSetting"));
    setWindowTitle(Text(m_app, "司显设置", "Driller display settings"));
    m_date = WithControlId(new QLabel, 1147);
    m_time = WithControlId(new QLabel, 1148);
    auto* group = WithControlId(new QGroupBox(Text(m_app, "校准司显时间", "Set the display's clock")), 1150);
    auto* set = WithControlId(new QPushButton(Text(m_app, "校准时间", "Set clock")), 1151);
    auto* close = WithControlId(new QPushButton(Text(m_app, "关闭", "Close")), 1111);
    connect(set, &QPushButton::clicked, this, &SXSetting::OnSetDisplayClock);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto* row = new QHBoxLayout;
    row->addWidget(WithControlId(new QLabel(Text(m_app, "当前时间", "Current time")), 1149));
    row->addWidget(m_date);
    row->addWidget(m_time);
    row->addStretch();
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addLayout(row);
    groupLayout->addWidget(set, 0, Qt::AlignHCenter);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(close, 0, Qt::AlignRight);

    connect(&m_timerClock, &QTimer::timeout, this, &SXSetting::OnClockTimer);
    m_timerAck.setTimerType(Qt::PreciseTimer); // the acknowledgement wait counts milliseconds
    m_timerAck.setSingleShot(true);
    connect(&m_timerAck, &QTimer::timeout, this, &SXSetting::OnAckTimer);
}

void SXSetting::OnInitDialog()
{
    // The timer repeats every 100 ms until hideEvent. The labels stay empty until the first tick.
    m_timerClock.start(100);
    m_date->clear();
    m_time->clear();
}

void SXSetting::OnClockTimer()
{
    const QDateTime now = m_clock->Now();
    const QDate d = now.date();
    const QTime t = now.time();
    // Each tick also stores the PC time, field by field, on the application.
    m_app.m_pcClock = ClockFields{d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second()};
    m_date->setText(DisplayClockDate(now));
    m_time->setText(DisplayClockTime(now));
}

void SXSetting::OnSetDisplayClock()
{
    m_app.m_hDisplayClockAckWnd = this;
    // Follows the same send pattern as SXMessage, except that a failed send shows nothing. Both
    // the acknowledgement and the timeout just restore the send state.
    const SendOutcome sent = SendUnderTransmitState(m_app, kSendPendingDisplayClock, [&] {
        CCommandFrames& frames = *m_app.m_pCommandFrames;
        frames.BuildDisplayClockFrame(m_clock->Now());
        m_app.m_link.WriteFrame(frames.m_frmDisplayClock);
    });
    if (sent != SendOutcome::NotSent)
        m_timerAck.start(m_app.m_nAckWaitMs);
}

void SXSetting::OnAckTimer()
{
    m_timerAck.stop();
    RestoreSendState(m_app);
}

qintptr SXSetting::OnKoraMessage(unsigned msg, quintptr, qintptr)
{
    // The ack timer is not stopped here, so its later timeout also calls RestoreSendState.
    if (msg == WM_DISPLAY_CLOCK_ACK)
        RestoreSendState(m_app);
    return 0;
}

void SXSetting::showEvent(QShowEvent* event)
{
    OnInitDialog();
    QDialog::showEvent(event);
}

void SXSetting::hideEvent(QHideEvent* event)
{
    // Ends the clock ticks and any acknowledgement wait still running.
    m_timerClock.stop();
    m_timerAck.stop();
    QDialog::hideEvent(event);
}
