#pragma once
// The picture control of the calibration dialogs: the chart is drawn whole into
// an image the size of the control at every paint, then shown in one go.
#include "depth/calibrationchart.h"

#include <QWidget>
#include <functional>

class QImage;

// Paints the layout over the image: white frame, axes, grid, the "0" and the curve.
void PaintCalibrationChart(QImage& image, const CalibrationChart::Layout& layout);

class CalibrationChartView final : public QWidget {
public:
    using Draw = std::function<void(QImage&)>;
    CalibrationChartView(Draw draw, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Draw m_draw;
};
