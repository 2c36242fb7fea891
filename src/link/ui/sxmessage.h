#pragma once
// Messages for the driller's display: a list of up to 30 saved texts in the
// message database, sending a typed or listed text, and switching the display
// between its message page and its dial page. Frames go onto the line under
// the transmit state; the display's acknowledgements come back as messages.
#include "base/clock.h"
#include "base/messages.h"

#include <QDialog>
#include <QTimer>

class CKoraApp;
class QLineEdit;
class QRadioButton;
class QTreeWidget;

class SXMessage : public QDialog, public KoraMessageTarget {
    Q_OBJECT
public:
    explicit SXMessage(CKoraApp& app, QWidget* parent = nullptr);

    void OnInitDialog();
    void OnSend();
    void OnShowMessagePage() { ShowPage(1); }
    void OnShowDialPage() { ShowPage(2); }
    void OnTextAckTimer(); // timer 2
    void OnPageAckTimer(); // timer 3

    int CountMessages();
    void LoadMessages();
    void AddMessage(const QString& text);
    void DeleteMessage(const QString& text);

    qintptr OnKoraMessage(unsigned msg, quintptr wParam, qintptr lParam) override;
    bool IsKoraTargetOpen() const override { return isVisible(); }

    int m_nMessageCount = 0;
    int m_bMessageAcked = 0;
    int m_nRequestedPage = 0; // 1 message page, 2 dial page
    int m_nShownPage = 0;
    int m_bPageAcked = 0;
    QTreeWidget* m_listMessages = nullptr; // 1154
    QTimer m_timerText;                    // timer 2
    QTimer m_timerPage;                    // timer 3

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowPage(int page);
    void CheckPage(int page);
    bool HasDatabase();

    CKoraApp& m_app;
    QLineEdit* m_edit = nullptr;      // 1152
    QRadioButton* m_message = nullptr; // 1175
    QRadioButton* m_dial = nullptr;    // 1176
    QRadioButton* m_auto = nullptr;    // 1177
};

// The display's clock: the PC's date and time every 100 ms, and a button
// that sets the display's clock to it.
class SXSetting : public QDialog, public KoraMessageTarget {
    Q_OBJECT
public:
    explicit SXSetting(CKoraApp& app, QWidget* parent = nullptr);
    // The PC clock it shows and sends (tests fix it).
    void SetClock(const IClock* clock) { m_clock = clock ? clock : &m_systemClock; }

    void OnInitDialog();
    void OnClockTimer(); // timer 0
    void OnSetDisplayClock();
    void OnAckTimer(); // timer 1

    qintptr OnKoraMessage(unsigned msg, quintptr wParam, qintptr lParam) override;
    bool IsKoraTargetOpen() const override { return isVisible(); }

    QTimer m_timerClock; // timer 0
    QTimer m_timerAck;   // timer 1

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    CKoraApp& m_app;
    SystemClock m_systemClock;
    const IClock* m_clock = &m_systemClock;
    class QLabel* m_date = nullptr; // 1147
    class QLabel* m_time = nullptr; // 1148
};
