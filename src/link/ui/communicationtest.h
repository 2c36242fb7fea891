#pragma once
// The link test: pings the chosen device once a period for a hundred trials
// and shows how many were answered at once, after a retry, or not at all.
#include "link/linktrial.h"

#include <QDialog>
#include <QTimer>

class CKoraApp;
class QComboBox;
class QLabel;
class QPushButton;

class CCommunicationTest : public QDialog {
    Q_OBJECT
public:
    explicit CCommunicationTest(CKoraApp& app, QWidget* parent = nullptr);

    void OnInitDialog();
    void OnTest();
    void OnTimer();
    // The close box: no ping is written after the dialog closed.
    void OnClose();

    QComboBox* m_list = nullptr; // 1144
    LinkTrial m_trial;
    QTimer m_timer; // timer 0

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Ping();
    void ShowCounts();

    CKoraApp& m_app;
    QLabel* m_answered = nullptr; // 1141
    QLabel* m_retried = nullptr;  // 1142
    QLabel* m_failed = nullptr;   // 1143
    QPushButton* m_test = nullptr; // 1139
};
