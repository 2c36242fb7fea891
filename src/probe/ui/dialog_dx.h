#pragma once
// The directional page of the probe mode dialog (dialog 172, tab "模式"):
// performance, pulse width, pump waits, the A/B alternation, the three
// sequence choices, the toolface threshold and the probe's two switches. The
// number boxes change only by their arrows, so their ranges always hold.
#include "probe/probemodepages.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QSpinBox;

class CDialog_DX : public QWidget
{
    Q_OBJECT
  public:
    CDialog_DX(int language, QWidget* parent = nullptr);

    // The page's opening: its defaults, and the two switches from the settings.
    void OpenPage(const DecodeSettings& settings);
    void SetDefaults(); // the check boxes are not touched
    void Show(const DirectionalPage& values);
    // What the controls and the two switch states hold.
    DirectionalPage Values() const;

    void OnFlowSwitch(); // 1057 clicked
    void OnGyro();       // 1058 clicked

    QComboBox* m_comboPerformance = nullptr; // 1072
    QComboBox* m_comboPulseWidth = nullptr;  // 1073
    QSpinBox* m_spinPumpOn = nullptr;        // 1075 (up-down 1102)
    QSpinBox* m_spinPumpOff = nullptr;       // 1081 (up-down 1103)
    QSpinBox* m_spinRatioA = nullptr;        // 1100 (up-down 1105)
    QSpinBox* m_spinRatioB = nullptr;        // 1099 (up-down 1104)
    QComboBox* m_comboSequenceA = nullptr;   // 1082
    QComboBox* m_comboSequenceB = nullptr;   // 1083
    QComboBox* m_comboSequenceOff = nullptr; // 1090
    QSpinBox* m_spinThreshold = nullptr;     // 1088 (up-down 1106)
    QSpinBox* m_spinHysteresis = nullptr;    // 1089 (up-down 1107)
    QCheckBox* m_checkFlowSwitch = nullptr;  // 1057
    QCheckBox* m_checkGyro = nullptr;        // 1058

  private:
    // The bytes collected for FlowSwitch and RotatingGyro.
    std::uint8_t m_flowSwitchState = 0;
    std::uint8_t m_gyroState = 0;
    // Each toolface value and the whole degrees its box showed for it.
    struct Shown {
        float from = 0.0f;
        int shown = 0;
    };
    Shown m_threshold;
    Shown m_hysteresis;
};
