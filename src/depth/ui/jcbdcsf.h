#pragma once
// The drawworks calibration by drum parameters (dialog 232): d, N1, N, L1 and
// K give the layer circumferences of the current calibration m_winchCalib.
// "应用" (and Enter) makes them current and writes the job file, "保存" also
// appends them to the history first, "载入" takes a record of the history,
// "关闭" writes the job file and closes. Modal, opened by the depth panel.
#include "depth/ui/calibrationdialog.h"
#include "depth/winchcalibration.h"

#include <optional>

class CJCBDCSF : public CalibrationDialog {
    Q_OBJECT
public:
    explicit CJCBDCSF(CKoraApp& app, QWidget* parent = nullptr);

    void OnInitDialog();
    void OnApply(); // 1 and Enter
    void OnSave();  // 1064
    void OnLoad();  // 1063
    void OnClose(); // 2 and the close box

protected:
    void reject() override { OnClose(); }
    void accept() override { OnApply(); }
    void OnEnter() override { OnApply(); }

private:
    // The current calibration into the edits; Lines with one decimal or none.
    void ShowCalibration(bool linesWhole);
    // The edits into the dialog's fields; nothing, with the refusal shown and the
    // fields as they were, when a number edit holds no number.
    std::optional<WinchCalibration::Parameters> Exchange();

    WinchCalibration::Parameters m_fields; // all 0 when the dialog is made
};
