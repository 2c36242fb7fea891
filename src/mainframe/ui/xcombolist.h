#pragma once
// The drop-down of a combo cell: a list box with its own scroll bar. It tells
// its list control about Enter, Escape, moving keys and clicks by the
// registered combo messages; the list decides what to do with them.
#include <QFrame>
#include <QPointer>
#include <memory>

class IWindowTimers;
class IWindowTimerSource;
class QListWidget;
class QScrollBar;

class CXComboList : public QFrame
{
    Q_OBJECT
  public:
    // list receives the messages; timers run the hover timer.
    CXComboList(QObject* list, IWindowTimerSource& timers, QWidget* parent = nullptr);
    ~CXComboList() override;

    QListWidget* ListBox() const { return m_pListBox; }
    QScrollBar* GetScrollBarCtrl() const { return m_pScrollBar; }
    // First time: lays the list box out with a scroll bar scrollBarWidth wide
    // and starts the hover timer; then it only gives the list box the focus.
    void Activate(int scrollBarWidth);
    int FocusLosses() const { return m_nFocusLosses; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void Send(int message);
    void MoveScrollTo(int selection);
    void OnHoverTimer();

    QPointer<QObject> m_pListCtrl;
    QListWidget* m_pListBox = nullptr;
    QScrollBar* m_pScrollBar = nullptr;
    std::unique_ptr<IWindowTimers> m_timers;
    int m_nFocusLosses = 0;
    int m_bFirstTime = 1;
};
