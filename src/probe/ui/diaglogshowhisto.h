#pragma once
// The probe history viewer (dialog 168 "历史数据"): modeless, one at a time,
// made by the frame and destroyed when closed. Its state lives in the frame's
// HistoViewerCore, which outlives it; the window shows that state, asks the
// link for the probe's memory with itself as receiver and passes the answers on.
//
// The file buttons (1065, 1066, 1067, 1069, 1071, 1072) are present and keep
// their place in the enabling rules, but stay disabled: the history files are
// not part of the program yet.
#include "base/messages.h"
#include "probe/histofileops.h"
#include "probe/histoviewer.h"

#include <QDialog>
#include <functional>
#include <map>
#include <memory>

class CCESHEN;
class CInstrumentLink;
class CKoraApp;
class CRZ_GridCtrl;
class HisTimeSetting;
class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;

class CDiaglogShowHisto : public QDialog, public KoraMessageTarget {
    Q_OBJECT
public:
    CDiaglogShowHisto(CKoraApp& app, std::shared_ptr<HistoViewerCore> core, QWidget* parent = nullptr);
    ~CDiaglogShowHisto() override;

    // The link, the probe's coefficient block and the window the link answers;
    // called by the frame right after it showed the viewer.
    void Initialize(CInstrumentLink* link, const std::uint8_t* coefficientBlock, QObject* self);
    // Called once the viewer closed, before it is destroyed.
    void SetOnClosed(std::function<void()> onClosed) { m_onClosed = std::move(onClosed); }

    qintptr OnKoraMessage(unsigned msg, quintptr wParam, qintptr lParam) override;
    bool IsKoraTargetOpen() const override { return isVisible(); }

    void OnReadProbe();                    // 1064
    void OnCloseButton();                  // 1068
    void OnSettings();                     // 1063
    void OnViewCheck(int boxId);           // 1057, 1059, 1060, 1061
    void OnViewComboChange(int item);      // 1134
    void OnGridRowSelected(int a);         // WM_GRID_ROW_SELECTED
    void OnGridRowRightClick(int a);       // WM_GRID_ROW_RIGHTCLICK
    void OnAutoDepth();                    // 1073
    void OnEnableButtons();                // WM_ENABLE_HISTORY_BUTTONS
    void OnSaveFile();                     // 1065
    void OnReadFile();                     // 1066
    void OnExportAll();                    // 1067
    void OnExportMultiPoint();             // 1069
    void OnSaveMultiPoint();               // 1071
    void OnReadMultiPoint();               // 1072

    // Whether the rules enable a control (HistoCtl ids, the close box as
    // HistoCtl::MenuItem); a file button is shown disabled all the same.
    bool IsControlEnabled(int id) const;
    CRZ_GridCtrl* Grid() const { return m_grid; }
    HisTimeSetting* SettingsDialog() const { return m_settings; }
    HistoViewerCore& Core() { return *m_core; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Enter and Esc leave the viewer open.
    void accept() override {}
    void reject() override {}

private:
    void OnInitDialog();
    void Apply(HistoEvent event);
    void Apply(const HistoReadoutStep& step);
    void Apply(const HistoViewStep& step);
    void Apply(const HistoFileStep& step);
    HistoFileOps Files();
    void ShowMessage(const BilingualText& text) const;
    void ShowGrid(HistoGridMode mode, int rows);
    void CheckAllBoxes();
    void RefreshEnabled();
    void CloseViewer();
    QString Text(const char* zh, const char* en) const;

    CKoraApp& m_app;
    std::shared_ptr<HistoViewerCore> m_core;
    CInstrumentLink* m_link = nullptr;
    const std::uint8_t* m_coefficients = nullptr;
    QObject* m_self = nullptr;
    std::function<void()> m_onClosed;
    bool m_closed = false;

    CRZ_GridCtrl* m_grid = nullptr;       // 1105
    std::map<int, QCheckBox*> m_boxes;    // 1057, 1059, 1060, 1061
    QLabel* m_total = nullptr;            // 1077
    QLabel* m_running = nullptr;          // 1104
    QComboBox* m_combo = nullptr;         // 1134
    QProgressBar* m_progress = nullptr;   // 1062
    std::map<int, QPushButton*> m_buttons;
    std::map<int, bool> m_enabled;        // by the rules, the close box included
    HisTimeSetting* m_settings = nullptr; // made at the first 1063
};
