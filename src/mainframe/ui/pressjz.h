#pragma once
// The pressure-sensor calibration dialog: the correction, the sensor's
// pressure range and its output voltages; OK checks them, stores the
// calibration and writes it to the job file.
#include "mainframe/pressjzlogic.h"

#include <QDialog>

class QLineEdit;

class PressJz : public QDialog {
    Q_OBJECT
public:
    explicit PressJz(CKoraApp& app, QWidget* parent = nullptr);

    void OnInitDialog();
    void OnOK();

protected:
    void showEvent(QShowEvent* event) override;

private:
    PressJzFields Fields() const;

    CKoraApp& m_app;
    PressJzLogic m_logic;
    QLineEdit* m_correction = nullptr;   // 1165
    QLineEdit* m_pressureHigh = nullptr; // 1168
    QLineEdit* m_pressureLow = nullptr;  // 1171
    QLineEdit* m_voltageHigh = nullptr;  // 1170
    QLineEdit* m_voltageLow = nullptr;   // 1172
};
