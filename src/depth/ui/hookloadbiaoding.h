#pragma once
// The hook-load sensor calibration (dialog 228): team, well, range and limits,
// the calibration date, the sample grid and the calibration curve of the
// current calibration m_hookLoadCalib. Sampling polls the depth unit every
// second (timer 1) and shows its hook-load value in 1203; Sample adds that
// value as a new row. Save appends to the history, Apply and Close write the
// job file, Load takes a record of the history through the chooser. Modal,
// opened by the depth panel.
//
// Scripts find it as "CHookLoadBiaoDing", its grid as 1192.
#include "depth/hookloadcalibration.h"
#include "depth/ui/calibrationdialog.h"
#include "depth/ui/choosebiaodingdata.h"

#include <span>

class CMy_Grid1;
class QDateTimeEdit;
class QImage;

class CHookLoadBiaoDing : public CalibrationDialog {
    Q_OBJECT
public:
    static constexpr int kSampleTimer = 1;
    static constexpr int kSampleMs = 1000;
    static constexpr int kGrid = 1192;
    static constexpr int kValue = 1203;
    static constexpr int kDate = 1202;
    static constexpr int kPicture = 1230;

    explicit CHookLoadBiaoDing(CKoraApp& app, QWidget* parent = nullptr);

    // The curve of the points over the whole image (frame, axes, grid, curve).
    static void DrawCalibrationCurve(QImage& image, std::span<const GouazaiData> points);

    qintptr OnKoraMessage(unsigned msg, quintptr wParam, qintptr lParam) override;

    void OnInitDialog();
    void OnStartStop(); // 1066
    void OnSample();    // 1063
    void OnSave();      // 1064
    void OnLoad();      // 1065
    void OnClear();     // 1067
    void OnApply();     // 1204
    void OnClose();     // 2 and the close box
    void OnOK();        // Enter

    CMy_Grid1* Grid() const { return m_grid; }
    QDateTimeEdit* DateControl() const { return m_date; }
    CChooseBiaoDingData& Chooser() { return m_chooser; }

    int m_bSampling = 0;

protected:
    void OnTimer(int id) override;
    void reject() override { OnClose(); }
    void accept() override { OnOK(); }

private:
    // The current calibration into the edits and the grid.
    void ShowCalibration();
    // The edits as the engineer left them.
    HookLoadCalibration::Entries Exchange() const;
    // Writes the job file, empties the grid and ends the dialog with `result`.
    void Finish(int result);

    HookLoadCalibration::Edit m_edit;
    CChooseBiaoDingData m_chooser;
    CMy_Grid1* m_grid = nullptr;
    QDateTimeEdit* m_date = nullptr;
    QWidget* m_picture = nullptr;
};
