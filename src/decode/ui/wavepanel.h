#pragma once
// The strip chart of the waveform view: one trace of samples per pixel column
// in a plot rectangle, a dotted grid, labels on both axes and a line at the
// detection threshold. It paints into an image of its own and shows it in one
// copy. The second trace is kept and rescaled with the first, never drawn.
#include "decode/wavepanelgeometry.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>
#include <vector>

class QPainter;

class CWavePanel {
public:
    CWavePanel();
    virtual ~CWavePanel() = default;

    // Takes the panel's client and plot rectangles, rebuilds the surface of the
    // client's size filled with the background, and marks every column empty.
    void Create(const PanelRect& client, const PanelRect& plot);
    void SetYRange(double minimum, double maximum, const QString& title, int divisions);
    void SetXRange(double minimum, double maximum, const QString& title, int divisions);
    // The last W values of each array for the W plot columns; nothing changes
    // unless length is above W. A missing array blanks its trace.
    void SetData(const float* trace1, const float* trace2, int length);
    void SetThreshold(float threshold) { m_fThreshold = threshold; }

    void SetBackColor(const QColor& c) { m_crBack = c; }
    void SetTrace1Color(const QColor& c) { m_crTrace1 = c; }
    void SetTrace2Color(const QColor& c) { m_crTrace2 = c; }
    void SetYAxisColor(const QColor& c) { m_crYAxis = c; }
    void SetXAxisColor(const QColor& c) { m_crXAxis = c; }
    void SetThresholdColor(const QColor& c) { m_crThreshold = c; }
    void SetGridColor(const QColor& c) { m_crGrid = c; }

    // Paints the surface, then shows it on the target at (0, 0).
    void Draw(QPainter& target);
    // Paints the surface only.
    void Render();
    const QImage& Image() const { return m_image; }

    QColor m_crGrid{64, 125, 64};
    QColor m_crBack{0, 0, 0};
    QColor m_crTrace1{0, 255, 0};
    QColor m_crTrace2{255, 0, 255};
    QColor m_crYAxis{255, 255, 0};
    QColor m_crXAxis{255, 255, 0};
    QColor m_crThreshold{0, 255, 0};
    std::vector<int> m_pixels1;
    std::vector<int> m_pixels2;
    std::vector<float> m_samples1;
    std::vector<float> m_samples2;
    float m_fThreshold = 0.0f;
    PanelRect m_rcClient;
    PanelRect m_rcPlot;
    PanelRect m_rcPlotPrev;

private:
    void Rescale(std::vector<int>& pixels, const std::vector<float>& samples, int columns);
    void DrawYAxis(QPainter& p);
    void DrawXAxis(QPainter& p);
    void DrawLabel(QPainter& p, const PanelRect& box, int flags, const QString& text, const QColor& colour);

    QImage m_image;
    QFont m_font;
    AxisScale m_yScale;
    AxisScale m_xScale;
    QString m_strYTitle;
    QString m_strXTitle;
};
