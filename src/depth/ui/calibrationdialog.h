#pragma once
// What the calibration dialogs share: the application, texts in the chosen
// language, controls named by resource id, number edits, window timers that
// tests drive, and the reply-target contract (an answer for a closed dialog
// goes nowhere).
#include "base/bilingualtext.h"
#include "base/messages.h"
#include "base/windowtimers.h"

#include <QDialog>
#include <initializer_list>
#include <memory>

class CKoraApp;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;

class CalibrationDialog : public QDialog, public KoraMessageTarget {
    Q_OBJECT
public:
    bool IsKoraTargetOpen() const override { return isVisible(); }
    qintptr OnKoraMessage(unsigned msg, quintptr wParam, qintptr lParam) override;
    // Where the dialog's timers come from; the program's are QTimers.
    void SetTimerSource(IWindowTimerSource& source);

    QWidget* Control(int id) const;
    QString ControlText(int id) const;
    void SetControlText(int id, const QString& text);
    void EnableControl(int id, bool enable);

protected:
    CalibrationDialog(CKoraApp& app, const char* className, QWidget* parent);
    virtual void OnTimer(int id);
    // The Enter key, also from an edit: the dialog's OK unless a dialog says otherwise.
    virtual void OnEnter() { accept(); }
    void keyPressEvent(QKeyEvent* event) override;

    QString Text(const char* zh, const char* en) const;
    QLabel* Label(const char* zh, const char* en) const;
    QPushButton* Button(int id, const char* zh, const char* en);
    QLineEdit* Edit(int id, bool number);
    // One labelled edit a row of the form, with its unit after it when it has one.
    struct EditRow {
        int id;
        const char* zh;
        const char* en;
        bool number;
        const char* unitZh = "";
        const char* unitEn = "";
    };
    // Adds the rows from the form's top; returns the row after them.
    int AddEditRows(QGridLayout* form, std::initializer_list<EditRow> rows);
    IWindowTimers& Timers() { return *m_timers; }

    CKoraApp& m_app;

private:
    QtWindowTimerSource m_qtTimers;
    std::unique_ptr<IWindowTimers> m_timers;
};
