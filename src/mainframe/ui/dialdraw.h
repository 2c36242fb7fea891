#pragma once
// Painter of the orientation dial: the toolface dial with the five latest
// toolface marks and the newest reading in its middle, and the three corner
// gauges (inclination, azimuth, pump pressure) with the information panel.
// The picture is always drawn whole into an 800 x 800 canvas; the canvas is
// shown scaled into the largest square of the window (m_rcDest).
//
// Reads the application's language, data flag, real-time-test flag, system
// settings and pressure calibration at drawing time, and stamps its time
// texts (m_strToolfaceTime, m_strInclinationTime, m_strAzimuthTime) there,
// consuming m_nLastDialItem. UI thread only.
//
// Showing: Update and Redraw ask the window given to Init to repaint the
// destination square; the window's paint handler calls Present. Do not call
// Update from a paint handler (the repaint it asks for would loop).
#include "base/clock.h"
#include "kora/koraapp.h"
#include "mainframe/dialgeometry.h"

#include <QFont>
#include <QImage>
#include <QPointer>
#include <QStringList>
#include <QRect>
#include <QRectF>
#include <QWidget>
#include <memory>
#include <span>

class QPainter;

// The faces of the Windows pictures, on the fonts we ship: "宋体" is the
// pinned CJK family, "Times New Roman" and "Arial" their metric-compatible
// faces (CJK text in them falls back to the CJK family). Sizes in points,
// drawn on a 96 dpi canvas as the original did.
enum class PaintFace { Song, TimesNewRoman, Arial };
QFont PaintFont(PaintFace face, double points, bool bold);
// Marks a canvas as 96 dpi, so point sizes come out in the original's pixels.
void SetCanvasDpi(QImage& image);
// Live-display background, RGB(235,233,231).
QColor LiveBackground();

class DialDraw
{
  public:
    // The clock gives the time texts; null means the system clock. Neither is owned.
    explicit DialDraw(CKoraApp& app = theApp, const IClock* clock = nullptr);
    DialDraw(const DialDraw&) = delete;
    DialDraw& operator=(const DialDraw&) = delete;
    ~DialDraw();

    // Prepares the canvas for a window whose client rectangle is rc; the window
    // (may be null) is asked to repaint after each picture.
    void Init(const QRect& rc, QWidget* window);
    // Draws the whole picture: with data when m_bSurveyDataValid is 1, else the
    // no-data picture. Toolfaces newest first, degrees; kinds in the same order,
    // 1 gravity, 0 magnetic; inclination and azimuth in degrees; pressure MPa.
    void Update(std::span<const double, 5> toolfaces, double inclination, double azimuth, double pressure,
                std::span<const int, 5> kinds);
    // The no-data picture: dial with its title, gauges with rest needles, panel.
    void Redraw();
    // Frees the canvas and forgets the window.
    void Release();
    // The window asked to repaint after each picture (null: none).
    void SetWindow(QWidget* window) { m_pWindow = window; }

    // Copies the canvas into m_rcDest.
    void Present(QPainter& painter) const;
    // The canvas, or null before Init/Update and after Release.
    const QImage* Canvas() const { return m_pBitmap.get(); }
    // The panel texts of the last picture: system error and declination, label and value each.
    const QStringList& InfoTexts() const { return m_infoTexts; }

    QRect m_rcCanvas;
    QRectF m_rcDest;
    QRectF m_rcTitle; // where the no-data title was last drawn
    dialgeometry::DialLayout m_layout;

  private:
    void EnsureCanvas();
    void Show();
    void Layout();
    QString ClockText() const;
    // The time rule under a value: live clock during the real-time test, else
    // the stored text, stamped first when the value is the one that changed.
    QString TimeText(int item, QString* stored);

    void DrawToolfaceDial(QPainter& p, bool withTitle);
    void DrawMark(QPainter& p, int number, float value, int kind);
    void DrawInclinationGauge(QPainter& p, bool restNeedle);
    void DrawAzimuthGauge(QPainter& p, bool restNeedle);
    void DrawPressureGauge(QPainter& p, bool restNeedle);
    void DrawInfoPanel(QPainter& p);
    void DrawInclinationValue(QPainter& p, double inclination);
    void DrawAzimuthValue(QPainter& p, double azimuth);
    void DrawPressureValue(QPainter& p, double pressure);
    void DrawInfoTexts(QPainter& p);
    void DrawInclinationNeedle(QPainter& p, double inclination);
    void DrawAzimuthNeedle(QPainter& p, double azimuth);
    void DrawPressureNeedle(QPainter& p, double pressure);

    CKoraApp& m_app;
    const IClock* m_pClock;
    std::unique_ptr<QImage> m_pBitmap;
    QPointer<QWidget> m_pWindow;
    QStringList m_infoTexts;
};
