#pragma once
// The painter of the gamma curve panes: renders the title band or the depth
// track whole into an off-screen 32-bit ARGB image of the pane's size, which
// the pane then copies onto itself in one step, so it never shows a half-drawn
// track. The geometry comes from gamma/gammaplot.h.
#include "base/records.h"

#include <QImage>
#include <QRect>
#include <vector>

class QPainter;

class GammaDraw
{
  public:
    virtual ~GammaDraw() = default;

    // An image of the rectangle's size.
    void Create(const QRect& rect);
    void Release();
    void SetTitle(int scale, int xMin, int xMax);
    // Also sets the row step to 1.
    void SetGrid(int columns, int labelSpacing);

    // The depth track from topDepth (m) down: grid, then the API curve of the valid records.
    void Paint(float topDepth, const std::vector<GammaData>& records);
    // The band: depth heading, scale and x-axis range in the language (0 Chinese, 1 English).
    void PaintTitle(int language);
    // Copies the image onto a pane's painter at the destination rectangle.
    void CopyTo(QPainter& window) const;

    const QImage& Image() const { return m_image; }
    float BottomDepth() const { return m_fBottomDepth; }

  private:
    // Clears the image to the background and draws on it with smoothing.
    template <class Drawing> void Render(Drawing drawing);
    void DrawTitle(QPainter& p, int language);
    void DrawGrid(QPainter& p, float topDepth);
    void DrawCurves(QPainter& p, const std::vector<GammaData>& records);

    QImage m_image;
    QRect m_rcPane;
    int m_nScale = 0;
    int m_nXMin = 0;
    int m_nXMax = 0;
    int m_nColumns = 0;
    int m_nLabelSpacing = 0;
    int m_nRowStep = 1;
    float m_fTopDepth = 0.0f;
    float m_fBottomDepth = 0.0f;
};
