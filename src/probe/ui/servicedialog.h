#pragma once
// What the probe's service windows share: the application, the reply-target
// contract (an answer for a closed window goes nowhere), texts in the chosen
// language, controls named by resource id, and window timers that tests drive.
#include "base/bilingualtext.h"
#include "base/messages.h"
#include "base/windowtimers.h"

#include <QDialog>
#include <memory>

class CKoraApp;
class QLabel;
class QPushButton;

class ServiceDialog : public QDialog, public KoraMessageTarget {
    Q_OBJECT
public:
    bool IsKoraTargetOpen() const override { return isVisible(); }
    // Where the dialog's timers come from; the program's are QTimers.
    void SetTimerSource(IWindowTimerSource& source);

protected:
    ServiceDialog(CKoraApp& app, const char* className, QWidget* parent);
    virtual void OnTimer(int id);

    QString Text(const char* zh, const char* en) const;
    void Show(const BilingualText& text) const;
    QLabel* Label(const char* zh, const char* en) const;
    QLabel* ValueLabel(int id) const;
    QPushButton* Button(int id, const char* zh, const char* en);
    IWindowTimers& Timers() { return *m_timers; }

    CKoraApp& m_app;

private:
    QtWindowTimerSource m_qtTimers;
    std::unique_ptr<IWindowTimers> m_timers;
};
