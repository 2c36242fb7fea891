#pragma once
// Dialog 224 "伽马标定": the gamma probe's calibration information and count
// normalisation read and written, its count sampled once a second and
// collected into a sample grid, and the cubic fit of calibration points read
// from a workbook, stored in the job file. The compensation coefficient's
// controls exist but stay hidden: they write to the probe, and the fit does
// not need them.
#include "probe/ui/servicedialog.h"

#include <QImage>
#include <QWidget>

class CMy_Grid1;
class QLineEdit;

// The chart area: an image of its own size with a fixed red line, painted
// again at every paint without being cleared.
class CChartCanvas : public QWidget {
    Q_OBJECT
public:
    explicit CChartCanvas(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QImage m_image;
};

class CGammaBiaoding : public ServiceDialog {
    Q_OBJECT
public:
    static constexpr int kSampleTimer = 1;
    static constexpr int kSamplePeriodMs = 1000;

    explicit CGammaBiaoding(CKoraApp& app, QWidget* parent = nullptr);

    void OnReadCalibrationInfo();  // 1188
    void OnWriteCalibrationInfo(); // 1063
    void OnReadCompensation();     // 1065
    void OnWriteCompensation();    // 1064
    void OnReadNormalization();    // 1195
    void OnWriteNormalization();   // 1217
    void OnSampleToggle();         // 1066
    void OnCollectOnce();          // 1068
    void OnFit();                  // 1067
    qintptr OnKoraMessage(unsigned msg, quintptr wParam, qintptr lParam) override;

    int m_bSampling = 0;
    float m_fGammaCount = 0; // the latest count, rounded as shown

protected:
    void done(int result) override;
    void OnTimer(int id) override;

private:
    CMy_Grid1* m_grid = nullptr;          // 1193
    QLineEdit* m_probeNumber = nullptr;   // 1128
    QLineEdit* m_compensation = nullptr;  // 1191, hidden
    QLineEdit* m_normalization = nullptr; // 1216
    QLabel* m_calibDate = nullptr;        // 1189
    QLabel* m_count = nullptr;            // 1200
    QLabel* m_equation = nullptr;         // 1192
    QPushButton* m_sample = nullptr;      // 1066
    // What this dialog changes in the gamma section, as it opened: closing saves
    // the section only when one of them changed, so it never writes values that
    // other windows hold unsaved.
    float m_openedCalibration = 0;
    QString m_openedProbeNumber;
};
