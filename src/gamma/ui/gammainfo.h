#pragma once
// Dialog 244 "伽马探管信息": reads the gamma probe's number and calibration
// date; the dialog stays open for further reads.
#include "probe/ui/servicedialog.h"

class QLineEdit;

class CGammaInfo : public ServiceDialog {
    Q_OBJECT
public:
    explicit CGammaInfo(CKoraApp& app, QWidget* parent = nullptr);
    void OnRead(); // 1
    qintptr OnKoraMessage(unsigned msg, quintptr wParam, qintptr lParam) override;

private:
    QLineEdit* m_date = nullptr;   // 1242
    QLineEdit* m_number = nullptr; // 1243
};
