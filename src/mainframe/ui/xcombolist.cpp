/*
 * A frameless, always-on-top popup holding a QListWidget without scroll bars next to a separate
 * vertical QScrollBar whose value is a row index. The list box and its viewport are filtered
 * through eventFilter, which turns Enter, Escape, a third focus loss and left clicks into
 * registered messages to the list control given at construction, and moves the scroll bar for
 * moving keys. Activate lays the children out only on its first call and starts an 80 ms hover
 * timer that makes the row under the mouse current.
 */
#include "mainframe/ui/xcombolist.h"

#include "base/messages.h"
#include "base/registeredmessage.h"
#include "base/windowtimers.h"

#include <QCursor>
#include <QKeyEvent>
#include <QListWidget>
#include <QScrollBar>
#include <algorithm>

namespace
{
// Id of the only timer this popup runs through its timer object.
constexpr int kHoverTimer = 1;
}

CXComboList::CXComboList(QObject* list, IWindowTimerSource& timers, QWidget* parent)
    : QFrame(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_pListCtrl(list)
{
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    m_pListBox = new QListWidget(this);
    m_pListBox->setFrameStyle(QFrame::NoFrame);
    // Both of the list box's own scroll bars are off; the separate bar placed at the right
    // replaces the vertical one.
    m_pListBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pListBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pListBox->setUniformItemSizes(true);
    // Filtering both objects matters: key and focus events arrive at the list box, mouse presses
    // at its viewport.
    m_pListBox->installEventFilter(this);
    m_pListBox->viewport()->installEventFilter(this);
    m_pScrollBar = new QScrollBar(Qt::Vertical, this);
    // Without a parent both children keep their default font.
    if (parent) {
        m_pListBox->setFont(parent->font());
        m_pScrollBar->setFont(parent->font());
    }
    // The list box scrolls with the own scroll bar.
    connect(m_pScrollBar, &QScrollBar::valueChanged, this, [this](int value) {
        // The value is taken as a row index; a value with no item behind it changes nothing.
        if (QListWidgetItem* item = m_pListBox->item(value))
            m_pListBox->scrollToItem(item);
    });
    // The callback ignores any id other than kHoverTimer.
    m_timers = timers.Create([this](int id) {
        if (id == kHoverTimer)
            OnHoverTimer();
    });
}

CXComboList::~CXComboList()
{
    // The hover timer's callback works on this object, so the timer is stopped here.
    m_timers->Kill(kHoverTimer);
}

void CXComboList::Send(int message)
{
    // Messages carry no parameters; only the id tells the list control what happened.
    SendKoraMessage(m_pListCtrl.data(), unsigned(message), 0, 0);
}

void CXComboList::Activate(int scrollBarWidth)
{
    // After the first call m_bFirstTime is 0, so the repeated calls from the list control's button
    // timer only give the list box the focus again.
    if (!m_bFirstTime) {
        m_pListBox->setFocus();
        return;
    }
    m_bFirstTime = 0;
    const QRect client = rect();
    // Row height comes from the first row's size hint, or from the font height when the list is
    // empty, and is at least 1 because it is used as a divisor below.
    const int rowHeight = std::max(1, m_pListBox->sizeHintForRow(0) > 0 ? m_pListBox->sizeHintForRow(0)
                                                                        : m_pListBox->fontMetrics().height());
    // The height is trimmed down to whole rows: a client area 101 high with 16-pixel rows gives
    // 100, then 100 - 4 = 96, six rows.
    int height = client.height() - 1;
    height -= height % rowHeight;
    height = std::max(height, rowHeight);
    m_pListBox->setGeometry(1, 1, std::max(1, client.width() - 1 - scrollBarWidth), height);
    // The frame is resized to the trimmed list height plus 4 pixels for its border, so no part-row
    // shows below the last row.
    resize(width(), height + 4);
    m_pScrollBar->setGeometry(width() - scrollBarWidth - 1, 1, scrollBarWidth, height);
    const int page = std::max(1, height / rowHeight);
    const int count = m_pListBox->count();
    // One scroll step is one row, so the range runs from 0 to count - 1 (0 for an empty list).
    m_pScrollBar->setRange(0, std::max(0, count - 1));
    m_pScrollBar->setPageStep(page);
    // currentRow is -1 when nothing is selected; that is treated as row 0.
    const int selection = std::max(0, m_pListBox->currentRow());
    // The row above the selection goes to the top, so the selected row shows second with one row
    // of context above it; at row 0 the selection itself is on top.
    if (QListWidgetItem* top = m_pListBox->item(std::max(0, selection - 1)))
        m_pListBox->scrollToItem(top, QAbstractItemView::PositionAtTop);
    // Signals are blocked so the valueChanged handler does not scroll the list again after the top
    // row was just placed.
    m_pScrollBar->blockSignals(true);
    m_pScrollBar->setValue(selection);
    m_pScrollBar->blockSignals(false);
    show();
    raise();
    activateWindow();
    m_pListBox->setFocus();
    // The hover timer polls the cursor every 80 ms.
    m_timers->Start(kHoverTimer, 80);
}

void CXComboList::OnHoverTimer()
{
    // The cursor is polled instead of using mouse tracking; a cursor outside the viewport leaves
    // the current row as it is.
    const QPoint pos = m_pListBox->viewport()->mapFromGlobal(QCursor::pos());
    if (!m_pListBox->viewport()->rect().contains(pos))
        return;
    const int row = m_pListBox->indexAt(pos).row();
    // The row changes only when it differs, so a still cursor causes no selection changes.
    if (row >= 0 && row != m_pListBox->currentRow())
        m_pListBox->setCurrentRow(row);
}

void CXComboList::MoveScrollTo(int selection)
{
    // The target is kept inside the list: with 12 rows a target of 14 becomes 11, and an empty
    // list gives 0.
    const int last = std::max(0, m_pListBox->count() - 1);
    m_pScrollBar->setValue(std::clamp(selection, 0, last));
}

bool CXComboList::eventFilter(QObject* watched, QEvent* event)
{
    // Returning false lets the list box still handle viewport events, so a click both selects the
    // row and sends the message; press and release each send it.
    if (watched == m_pListBox->viewport()) {
        if (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::MouseButtonPress) {
            // The list takes the selection 50 ms later, after the press has set it.
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
                Send(WM_XCOMBOLIST_LBUTTONUP);
        }
        return false;
    }
    // Only the list box itself is handled below; any other watched object passes through.
    if (watched != m_pListBox)
        return false;
    if (event->type() == QEvent::FocusOut) {
        // Each focus loss of the list box is counted; only the third one sends Escape.
        if (++m_nFocusLosses == 3)
            Send(WM_XCOMBOLIST_VK_ESCAPE);
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    const int sel = m_pListBox->currentRow();
    const int page = std::max(1, m_pScrollBar->pageStep());
    const int last = m_pListBox->count() - 1;
    // -2 marks a key this filter does not handle; -1 is a real result (Up from row 0) that
    // MoveScrollTo clamps to 0.
    int target = -2;
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Send(WM_XCOMBOLIST_VK_RETURN);
        return true;
    case Qt::Key_Escape:
        Send(WM_XCOMBOLIST_VK_ESCAPE);
        return true;
    case Qt::Key_PageUp:
        // A page key moves page - 1 rows so the old edge row stays in view: with six rows a page,
        // PageUp from row 10 goes to row 5.
        target = sel - page + 1;
        break;
    case Qt::Key_PageDown:
        target = sel + page - 1;
        break;
    case Qt::Key_Home:
        target = 0;
        break;
    case Qt::Key_End:
        target = last;
        break;
    case Qt::Key_Up:
        target = sel - 1;
        break;
    case Qt::Key_Down:
        target = sel + 1;
        break;
    default:
        // A letter key finds the next item starting with that letter, ignoring case, and wraps
        // around; with no match the target stays at the current row, so the scroll bar stays put
        // but the notice is still sent.
        if (key->key() >= Qt::Key_A && key->key() <= Qt::Key_Z) {
            const QChar letter = QChar(u'A' + (key->key() - Qt::Key_A));
            target = sel;
            for (int k = 1; k <= m_pListBox->count(); ++k) {
                // k runs from 1 to count, so the current row is checked last: with 5 items and row
                // 3 current the order is 4, 0, 1, 2, 3; with no current row (-1) it is 0 to 4.
                const int i = (sel + k) % std::max(1, m_pListBox->count());
                if (m_pListBox->item(i)->text().startsWith(letter, Qt::CaseInsensitive)) {
                    target = i;
                    break;
                }
            }
        }
        break;
    }
    if (target == -2)
        return false;
    MoveScrollTo(target);
    Send(WM_XCOMBOLIST_KEYDOWN);
    // The scroll bar is moved and the list control told before the list box moves its own current
    // row.
    return false; // the list box moves its selection itself
}
