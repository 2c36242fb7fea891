#pragma once
// Probe mode settings (dialog 174 "测量探管模式设定"), shown modally by the main
// frame's command 32883 and kept by the frame between openings. The
// directional page, the fixed layouts 序列#1..#3 (read-only) and the user
// sequences 序列#4..#6 (CMy_Grid, one shown at a time). 写入 stores the set-up
// in the application and job section 0 and, with the directional channel,
// sends it to the probe; 读取探管 shows what the probe holds. The editing
// tables and both chains live in the session, which outlives the dialog.
//
// Write chain (one step per answer of the link, see ProbeWriteChain):
//   写入 -> 3 sequence echoes -> work parameters echo -> mode echo -> message
// A wrong sequence or work-parameter echo ends it silently.
#include "base/messages.h"
#include "probe/probemodechain.h"
#include "probe/probemodepages.h"

#include <QDialog>
#include <functional>

class CDialog_DX;
class CKoraApp;
class CMy_Grid;
class ProbeModeSession;
class QComboBox;
class QPushButton;
class QRadioButton;
class QTabWidget;
class SequenceGridView;

class CDialogTab : public QDialog, public KoraMessageTarget
{
    Q_OBJECT
  public:
    // probeBusy: the frame's busy period after a write is running. frame gets
    // WM_PROBE_SETTINGS_WRITTEN. The session must outlive the dialog.
    CDialogTab(CKoraApp& app, ProbeModeSession& session, std::function<bool()> probeBusy, QObject* frame,
               QWidget* parent = nullptr);

    bool IsKoraTargetOpen() const override { return isVisible(); }
    qintptr OnKoraMessage(unsigned msg, quintptr wParam, qintptr lParam) override;

    void OnWrite();       // 1095
    void OnReadProbe();   // 1094
    void OnDefaultMode(); // 1092
    void OnUserMode();    // 1093

    // The values and tables into the page, the selectors and both grids.
    void ShowSettings(const DecodeSettings& settings, const SequenceTables& tables);
    void ResetGrids();

    QTabWidget* m_tab = nullptr; // 1046
    CDialog_DX* m_pageDX = nullptr;
    QComboBox* m_comboFixed = nullptr;       // 1084
    SequenceGridView* m_gridFixed = nullptr; // 1085
    QComboBox* m_comboVariable = nullptr;    // 1086
    CMy_Grid* m_gridVariable = nullptr;      // 1087
    QPushButton* m_btnRead = nullptr;        // 1094
    QPushButton* m_btnWrite = nullptr;       // 1095
    QRadioButton* m_radioDefault = nullptr;  // 1092, hidden
    QRadioButton* m_radioUser = nullptr;     // 1093, hidden

  protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

  private:
    void OnFixedSelected(int index);
    void OnVariableSelected(int index);
    void ShowPages();
    void ShowMode(bool user);
    void ShowVariableTable(int index, const std::vector<SequenceGridRow>& rows);
    void UpdateButtons();

    CKoraApp& m_app;
    ProbeModeSession& m_session;
    std::function<bool()> m_probeBusy;
    InstrumentProbeModeLink m_link;
    ProbeModePages m_pages;
    // The editing table the variable grid shows; its rows go back into the
    // table when the selector moves on.
    int m_nShownTable = 0;
};
