#pragma once
// The probe's recording timing (dialog 170): clearing the probe's memory and
// reading and writing the start delay and the recording interval. Modeless,
// owned by the history viewer, whose buttons it disables while it is open:
// closing it tells the owner (m_hHistoSettingsParentWnd) to enable them again.
#include "probe/ui/servicedialog.h"

class QLineEdit;

class HisTimeSetting : public ServiceDialog {
    Q_OBJECT
public:
    explicit HisTimeSetting(CKoraApp& app, QWidget* parent = nullptr);

    // Shows the start values "1" and "10" and puts the focus on 关闭.
    void Initialize();
    void OnClear();
    void OnRead();
    void OnWrite();

    qintptr OnKoraMessage(unsigned msg, quintptr wParam, qintptr lParam) override;

    QLineEdit* m_editDelay = nullptr;    // 1106
    QLineEdit* m_editInterval = nullptr; // 1112

protected:
    void done(int result) override;

private:
    QPushButton* m_close = nullptr; // 1111
};
