#pragma once
// The choice of the drawworks calibration method (dialog 231): the parameter
// method (1) or the tape method (2). OK stores the choice in
// m_nWinchCalibMethod and the job file's depth section; Cancel changes nothing.
// The opener sets m_nMethod before showing it and then opens the chosen method.
#include "depth/ui/calibrationdialog.h"

class CJiaocheBDMethod : public CalibrationDialog {
    Q_OBJECT
public:
    explicit CJiaocheBDMethod(CKoraApp& app, QWidget* parent = nullptr);

    int DoModal();
    void OnInitDialog();
    void OnOK();

    int m_nMethod = 0;

protected:
    void accept() override { OnOK(); }
};
