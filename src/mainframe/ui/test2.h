#pragma once
// The decoded-data pane, right of the dial: a tab strip over one of three
// things in the same place, the survey panel (the tab control painting the
// latest real-time survey; shown while both lists are hidden), the decoded
// values (tab 0, one row a value, oldest dropped at the row limit) and the
// current values (tab 1, rebuilt from the application's table when chosen).
// Each value is also passed on (decodedpane.h).
//
// Controls: 1046 the tab control, 1154 the decoded-value list, 1171 the
// current-values list; scripts dump the lists as name, value, error rows and
// the tab control as the survey panel's rows.
#include "base/clock.h"
#include "base/ui/koraview.h"
#include "mainframe/decodedpane.h"

#include <memory>

class CMyTab;
class CXListCtrl_Decode;
class IWindowTimerSource;

class CTest2 : public KoraView, private IDecodedPaneHost
{
    Q_OBJECT
  public:
    Q_INVOKABLE explicit CTest2(QWidget* parent = nullptr);
    ~CTest2() override;

    // WM_DECODED_VALUE, WM_STICK_SLIP_TIME, WM_SURVEY_RECORD, WM_HIDE_SURVEY_TAB,
    // WM_SHOW_SURVEY_TAB, WM_CLEAR_DECODED_LISTS and WM_DISPLAY_VALUE_ACK.
    qintptr OnKoraMessage(unsigned msg, quintptr wParam, qintptr lParam) override;
    // Tabs, columns and the row limit, once per run of the application
    // (m_bDecodePaneReady); the frame's later updates only repaint.
    void OnInitialUpdate() override;
    // A repaint, as the frame asks on connect and after the real-time test command.
    void RefreshForm();
    // The frame's timers (a fake clock in tests).
    void SetTimerSource(IWindowTimerSource& source);

    void OnDecodedValue(const DecodedParam& param);
    void OnStickSlipTime(float seconds);
    void OnSurveyRecord(quintptr wParam, SurveyRecord* record);
    void OnHideSurveyTab();
    void OnShowSurveyTab();
    void OnClearLists();
    void OnTabSelChange();

    CMyTab* m_tab = nullptr;
    CXListCtrl_Decode* m_listDecoded = nullptr;
    CXListCtrl_Decode* m_listSurvey = nullptr;
    std::unique_ptr<DecodedPaneLogic> m_logic;

  protected:
    void OnModelSet() override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void WriteFrame(std::span<const std::uint8_t> frame) override;
    DisplayValueAnswers::Claim ClaimDisplayLine(const DisplayValueFrameId& frame,
                                                DisplayValueAnswers::Send send) override;
    void ReleaseDisplayLine(const DisplayValueFrameId& frame) override;
    DisplayValueAnswers::Clock::duration DisplayAnswerWait() override;
    void AnnounceGammaRecord(const GammaData& record) override;
    void Layout();
    void TabHousekeeping();
    void AppendDecodedRow(const DecodedRow& row);
    QString Text(const char* zh, const char* en) const;

    SystemClock m_clock;
    IWindowTimerSource* m_pTimerSource = nullptr;
};
