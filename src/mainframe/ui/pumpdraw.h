#pragma once
// Painter of the pump-pressure gauge: a coloured bar beside a 0..40 MPa scale
// and the value under it, drawn whole into an image of the window's size.
// Reads the application's language at drawing time. UI thread only.
//
// Showing: DrawScale and Draw ask the window given to Init to repaint; the
// window's paint handler calls Present. Do not call them from a paint handler.
#include "kora/koraapp.h"

#include <QImage>
#include <QPointF>
#include <QPointer>
#include <QRect>
#include <QRectF>
#include <QWidget>
#include <memory>

class QPainter;

class PumpDraw
{
  public:
    explicit PumpDraw(CKoraApp& app = theApp);
    PumpDraw(const PumpDraw&) = delete;
    PumpDraw& operator=(const PumpDraw&) = delete;
    ~PumpDraw();

    // An image of the client rectangle's size; the window (may be null) is
    // asked to repaint after each drawing.
    void Init(const QRect& rc, QWidget* window);
    void Release();
    // The scale over what the image holds.
    void DrawScale();
    // The whole gauge for a pressure in MPa: scale, value and bar. A
    // non-finite pressure draws neither value nor bar.
    void Draw(float pressureMpa);

    // Copies the image to the window's top-left corner.
    void Present(QPainter& painter) const;
    // The image, or null before Init and after Release.
    const QImage* Image() const { return m_pBitmap.get(); }

    // Scale geometry of the drawing area (w, h): top h/10, bottom h/10 + 6h/8.
    float ScaleTop() const { return m_rcArea.height() / 10.0f; }
    float ScaleBottom() const { return m_rcArea.height() / 10.0f + 6.0f * m_rcArea.height() / 8.0f; }
    // The bar's width, 3w/7; the bar starts at x = 11.
    float BarWidth() const { return 3.0f * m_rcArea.width() / 7.0f; }

    QRect m_rcClient;
    QRectF m_rcArea;
    QPointF m_ptText;
    float m_fStep = 0.0f; // pixels per MPa

  private:
    void PaintScale(QPainter& p);
    void Show();

    CKoraApp& m_app;
    std::unique_ptr<QImage> m_pBitmap;
    QPointer<QWidget> m_pWindow;
};
