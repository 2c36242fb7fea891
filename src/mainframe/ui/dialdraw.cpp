/*
 * Paints the orientation picture into an off-screen square image of kCanvasSize pixels, using
 * fixed canvas coordinates, and scales it into the window's destination square when the window
 * paints. Update and Redraw each clear the canvas, recompute the layout, and draw every part in a
 * fixed order inside a scoped QPainter. Only after that painter ends do they ask the window to
 * repaint; Present then copies the image. Ring radii, needle darts, mark polygons and pressure
 * zones come from dialgeometry. This file holds the colours, fonts, text positions and tick sets.
 * Application state is read at draw time, and the time texts are stamped back into it.
 */
#include "mainframe/ui/dialdraw.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QVarLengthArray>
#include <cmath>
#include <numbers>

using namespace dialgeometry;

namespace
{

// Every face lists this family, last or alone, so CJK characters always have a face to fall back
// to.
const QString kCjkFamily = QStringLiteral("WenQuanYi Micro Hei");

// Converters from the dialgeometry point and rectangle types to Qt's floating-point types, used
// wherever geometry meets the painter.
QPointF Q(Point p)
{
    return {p.x, p.y};
}
QRectF Q(const Rect& r)
{
    return {r.x, r.y, r.width, r.height};
}

QPen SolidPen(const QColor& c, double width)
{
    // Flat ends and mitred joins, as the original's pens draw.
    return QPen(c, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
}

const QColor kBlack(0, 0, 0);
const QColor kWhite(255, 255, 255);
const QColor kIncFill(255, 255, 53); // inclination half-disc, azimuth needle
const QColor kAziFill(255, 153, 0);  // azimuth disc, inclination needle
const QColor kInfoFill(130, 193, 193);

// Text with its layout box's top-left corner at (x, y).
void TextAt(QPainter& p, double x, double y, const QString& text)
{
    // The large box only anchors the text's top-left corner; its size leaves room for any label
    // placed on the canvas.
    p.drawText(QRectF(x, y, 4000.0, 4000.0), Qt::AlignLeft | Qt::AlignTop, text);
}

// Text centred in a rectangle.
void TextIn(QPainter& p, const QRectF& r, const QString& text)
{
    // TextDontClip lets text larger than the rectangle spill out, still centred, rather than be
    // cut.
    p.drawText(r, Qt::AlignCenter | Qt::TextDontClip, text);
}

QString Fixed(double v, int decimals)
{
    return QString::number(v, 'f', decimals);
}

// A pie from sweep angle `start` clockwise over `sweep` degrees.
QPainterPath Pie(const QRectF& box, double start, double sweep)
{
    QPainterPath path;
    path.moveTo(box.center());
    // Qt angles run counterclockwise from 3 o'clock, so negating both values turns this clockwise
    // convention into Qt's. For example, start 270 with sweep 180 becomes -270 over -180: from the
    // top through the right to the bottom, the right half of the box.
    path.arcTo(box, -start, -sweep);
    path.closeSubpath();
    return path;
}

void Arc(QPainter& p, const QRectF& box, double start, double sweep)
{
    QPainterPath path;
    // arcMoveTo starts the path on the arc itself, so only the curve is stroked, with no line from
    // the centre.
    path.arcMoveTo(box, -start);
    path.arcTo(box, -start, -sweep);
    p.drawPath(path);
}

// A point at sweep angle a on a circle (the arcs' convention).
QPointF SweepPoint(QPointF c, double r, double a)
{
    // Screen y grows downward, so positive angles turn clockwise: 90 points straight down and 270
    // up, matching the negated angles in Pie and Arc.
    const double rad = a * std::numbers::pi / 180.0;
    return {c.x() + r * std::cos(rad), c.y() + r * std::sin(rad)};
}

QPolygonF DartPolygon(const Dart& d)
{
    // Corners in the order centre, side, tip, side give an arrow-head outline that closes back at
    // the centre.
    return QPolygonF({Q(d.centre), Q(d.side1), Q(d.tip), Q(d.side2)});
}

void DrawDart(QPainter& p, const Dart& d, const QBrush& fill)
{
    p.setPen(SolidPen(kBlack, 1.0));
    p.setBrush(fill);
    p.drawPolygon(DartPolygon(d));
}

// Radial ticks from radius r0 to r1 at the given compass angles.
template <typename Angles> void Ticks(QPainter& p, Point c, double r0, double r1, const Angles& compassAngles)
{
    // The 72 inline slots hold the largest tick set, the toolface dial's 69, without a heap
    // allocation.
    QVarLengthArray<QLineF, 72> lines;
    for (double a : compassAngles)
        lines.append(QLineF(Q(CompassPoint(c, r0, a)), Q(CompassPoint(c, r1, a))));
    p.drawLines(lines.constData(), int(lines.size()));
}

QColor ZoneColour(PressureZone zone)
{
    switch (zone) {
    case PressureZone::Low:
        return QColor(0, 0, 255);
    case PressureZone::Mid:
        return QColor(0, 255, 0);
    case PressureZone::High:
        break;
    }
    // High, and any value outside the enumerators, falls through to red.
    return QColor(255, 0, 0);
}

} // namespace

QFont PaintFont(PaintFace face, double points, bool bold)
{
    QFont f;
    switch (face) {
    case PaintFace::Song:
        f.setFamilies({kCjkFamily});
        break;
    case PaintFace::TimesNewRoman:
        f.setFamilies({QStringLiteral("Liberation Serif"), kCjkFamily});
        break;
    case PaintFace::Arial:
        f.setFamilies({QStringLiteral("Liberation Sans"), kCjkFamily});
        break;
    }
    f.setPointSizeF(points);
    f.setBold(bold);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

void SetCanvasDpi(QImage& image)
{
    // 96 dots per inch over 0.0254 m is about 3779.5, rounded to 3780. With it, a 14-point font is
    // about 18.7 pixels high on the canvas (14 x 96 / 72).
    constexpr int kDotsPerMeter96 = 3780; // 96 dpi
    image.setDotsPerMeterX(kDotsPerMeter96);
    image.setDotsPerMeterY(kDotsPerMeter96);
}

QColor LiveBackground()
{
    return QColor(235, 233, 231);
}

DialDraw::DialDraw(CKoraApp& app, const IClock* clock) : m_app(app), m_pClock(clock)
{
}

DialDraw::~DialDraw() = default;

void DialDraw::Init(const QRect& rc, QWidget* window)
{
    // The canvas is stretched into this square, so every other coordinate stays in canvas pixels
    // whatever the window size.
    const Rect d = DestinationSquare(rc.left(), rc.top(), rc.width(), rc.height());
    m_rcDest = Q(d);
    m_rcCanvas = QRect(0, 0, kCanvasSize, kCanvasSize);
    m_pWindow = window;
    EnsureCanvas();
    // Init clears even a canvas kept from before, since EnsureCanvas leaves an existing one
    // untouched.
    m_pBitmap->fill(QColor(235, 234, 231));
}

void DialDraw::Release()
{
    // After this, Present draws nothing and Canvas returns null until Update or Redraw recreates
    // the canvas through EnsureCanvas.
    m_pBitmap.reset();
    m_pWindow = nullptr;
}

void DialDraw::EnsureCanvas()
{
    // Lazy creation lets Update and Redraw work even when Init was never called; m_rcDest then
    // keeps its default rectangle.
    if (m_pBitmap)
        return;
    m_rcCanvas = QRect(0, 0, kCanvasSize, kCanvasSize);
    // Premultiplied ARGB is the format QPainter draws into most efficiently.
    m_pBitmap = std::make_unique<QImage>(kCanvasSize, kCanvasSize, QImage::Format_ARGB32_Premultiplied);
    SetCanvasDpi(*m_pBitmap);
    m_pBitmap->fill(QColor(235, 234, 231));
}

void DialDraw::Present(QPainter& painter) const
{
    if (!m_pBitmap)
        return;
    painter.save();
    // The smooth transform filters the scaled canvas instead of repeating pixels; save and restore
    // keep the hint out of the caller's painter.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(m_rcDest, *m_pBitmap, QRectF(m_rcCanvas));
    painter.restore();
}

void DialDraw::Show()
{
    if (m_pWindow)
        m_pWindow->update(m_rcDest.toAlignedRect());
}

void DialDraw::Layout()
{
    m_layout = ComputeDialLayout();
}

QString DialDraw::ClockText() const
{
    // A function-local static, built on first use and shared by every DialDraw.
    static const SystemClock systemClock;
    const IClock& clock = m_pClock ? *m_pClock : systemClock;
    return clock.Now().time().toString(QStringLiteral("HH:mm:ss"));
}

QString DialDraw::TimeText(int item, QString* stored)
{
    // During the real-time test the clock is live, and the stored texts are neither read nor
    // changed.
    if (m_app.m_bRealTimeTest == 1)
        return ClockText();
    // Example: after a new inclination, m_nLastDialItem is 2. The inclination call (item 2)
    // restamps m_strInclinationTime and resets the flag to 0, so toolface (1) and azimuth (3) keep
    // their older times.
    if (m_app.m_nLastDialItem == item) {
        *stored = ClockText();
        m_app.m_nLastDialItem = 0;
    }
    return *stored;
}

void DialDraw::Update(std::span<const double, 5> toolfaces, double inclination, double azimuth,
                      double pressure, std::span<const int, 5> kinds)
{
    EnsureCanvas();
    m_pBitmap->fill(LiveBackground());
    // Any value but 1 gives the no-data picture, and the readings passed in are ignored.
    if (m_app.m_bSurveyDataValid != 1) {
        Redraw();
        return;
    }
    {
        // The painter ends with this block, before Show asks for a repaint, so the canvas is
        // complete when Present copies it.
        QPainter p(m_pBitmap.get());
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        // The layout is recomputed for every picture, before anything reads m_layout.
        Layout();
        DrawInclinationGauge(p, false);
        DrawAzimuthGauge(p, false);
        DrawPressureGauge(p, false);
        DrawInfoPanel(p);
        // Oldest first, so the newest mark and its texts end on top.
        for (int i = 0; i < 5; ++i)
            DrawMark(p, 5 - i, ReduceAngleF(toolfaces[4 - i]), kinds[4 - i]);
        DrawInclinationValue(p, inclination);
        DrawAzimuthValue(p, azimuth);
        DrawPressureValue(p, pressure);
        DrawInfoTexts(p);
        // The dial's rings, ticks and axes come after the marks so they stay visible over the mark
        // fills. No title is drawn here.
        DrawToolfaceDial(p, false);
    }
    Show();
}

void DialDraw::Redraw()
{
    EnsureCanvas();
    m_pBitmap->fill(LiveBackground());
    {
        QPainter p(m_pBitmap.get());
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        Layout();
        // Here the dial comes first and draws the title. DrawMark blanks the title's rectangle,
        // m_rcTitle, once a data picture is drawn.
        DrawToolfaceDial(p, true);
        DrawInclinationGauge(p, true);
        DrawAzimuthGauge(p, true);
        DrawPressureGauge(p, true);
        DrawInfoPanel(p);
        DrawInfoTexts(p);
    }
    Show();
}

// --- Toolface dial and marks ---

void DialDraw::DrawToolfaceDial(QPainter& p, bool withTitle)
{
    const Point c = m_layout.centre;
    const auto& r = m_layout.ringRadius;

    // Every 5 degrees counterclockwise from 3 o'clock, without the right, top
    // and left directions (compass = 90 - angle).
    QVarLengthArray<double, 72> tickAngles;
    // a runs from 0 to 355 in steps of 5: 72 values, less 0, 90 and 180, gives 69 ticks. The
    // compass angle 90 - a maps a = 270 to -180, pointing down.
    for (int a = 0; a < 360; a += 5) {
        if (a != 0 && a != 90 && a != 180)
            tickAngles.append(90.0 - a);
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(SolidPen(kBlack, 3.0));
    Ticks(p, c, r[0], r[0] + 5.0, tickAngles);

    p.setPen(kBlack);
    p.setFont(PaintFont(PaintFace::TimesNewRoman, 14, true));
    // Hard-coded canvas positions that do not follow m_layout, so a layout change leaves these
    // labels where they are.
    TextAt(p, 390.5, 105, QStringLiteral("0"));
    TextAt(p, 87, 390.5, QStringLiteral("270"));
    TextAt(p, 381.5, 676, QStringLiteral("180"));
    TextAt(p, 676, 390.5, QStringLiteral("90"));

    // Axes from radius r5 - 10 out to r0 + 10.
    p.setPen(SolidPen(kBlack, 2.0));
    // The axes reach 10 pixels inside the innermost ring, r[5], and 10 pixels outside the
    // outermost ring, r[0].
    const double in = r[5] - 10.0;
    const double out = r[0] + 10.0;
    for (double a : {0.0, 270.0, 180.0, 90.0})
        p.drawLine(Q(CompassPoint(c, in, a)), Q(CompassPoint(c, out, a)));

    p.setPen(SolidPen(kBlack, 1.0));
    for (double radius : r)
        p.drawEllipse(Q(c), radius, radius);

    Ticks(p, c, r[5], r[5] - 5.0, tickAngles);

    if (withTitle) {
        QRectF title = Q(m_layout.titleRect);
        // In any language but Chinese the title box moves 16 pixels left.
        if (m_app.m_nLanguage != 0)
            title.translate(-16.0, 0.0);
        m_rcTitle = title;
        p.setPen(kBlack);
        p.setFont(PaintFont(PaintFace::TimesNewRoman, 22, true));
        TextIn(p, m_rcTitle, m_app.m_nLanguage == 0 ? QStringLiteral("工具面") : QStringLiteral("TF"));
    }
}

void DialDraw::DrawMark(QPainter& p, int number, float value, int kind)
{
    if (!std::isfinite(value))
        return;
    // The shade grows with the number: 0 for mark 1, 120 for mark 5. Gravity marks run from pure
    // red to (255,120,120) and magnetic marks from pure blue to (120,120,255), so older marks are
    // paler.
    const int g = 30 * (number - 1);
    const QColor colour = kind == 1 ? QColor(255, g, g) : QColor(g, g, 255);
    // Mark 1, the newest, fills the innermost band between ringRadius[4] and [5]; mark 5 fills the
    // outermost band between [0] and [1]. This needs at least six radii.
    const double rOuter = m_layout.ringRadius[5 - number];
    const double rInner = m_layout.ringRadius[6 - number];

    // The texts of this reading, over those of the older ones.
    const QColor background = LiveBackground();
    // m_rcTitle is empty until Redraw has drawn the title; filling it removes that title once data
    // is shown.
    for (const QRectF& r : {Q(m_layout.labelRect), Q(m_layout.valueRect), Q(m_layout.timeRect), m_rcTitle})
        p.fillRect(r, background);
    p.setPen(kBlack);
    const bool chinese = m_app.m_nLanguage == 0;
    QString label;
    // A kind other than 1 or 0 gets no label, but still a value, a time and a blue mark.
    if (kind == 1)
        label = chinese ? QStringLiteral("重力工具面") : QStringLiteral("GTF");
    else if (kind == 0)
        label = chinese ? QStringLiteral("磁性工具面") : QStringLiteral("MTF");
    p.setFont(PaintFont(PaintFace::Song, 18, false));
    if (!label.isEmpty())
        TextIn(p, Q(m_layout.labelRect), label);
    p.setFont(PaintFont(PaintFace::Song, 33, true));
    TextIn(p, Q(m_layout.valueRect), Fixed(value, 1));
    p.setFont(PaintFont(PaintFace::Song, 18, false));
    // Every mark passes item 1, so when a toolface change is pending, the first finite mark drawn
    // stamps the time and later marks reuse it.
    TextIn(p, Q(m_layout.timeRect), TimeText(1, &m_app.m_strToolfaceTime));

    const std::vector<Point> shape = MarkPolygon(m_layout.centre, rOuter, rInner, value);
    QPolygonF polygon;
    polygon.reserve(qsizetype(shape.size()));
    for (const Point& pt : shape)
        polygon.append(Q(pt));
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    // OddEvenFill decides what is filled wherever the mark's outline crosses itself.
    p.drawPolygon(polygon, Qt::OddEvenFill);
}

// --- Inclination half-dial, top left ---

void DialDraw::DrawInclinationGauge(QPainter& p, bool restNeedle)
{
    const Point g = m_layout.incCentre;
    const QRectF box = Q(m_layout.incSquare);
    p.setPen(kBlack);
    p.setFont(PaintFont(PaintFace::Song, 10, true));
    TextAt(p, 17, 21, QStringLiteral("180"));
    TextAt(p, 27, 193, QStringLiteral("0"));
    TextAt(p, 112, 107, QStringLiteral("90"));

    p.setPen(Qt::NoPen);
    p.setBrush(kIncFill);
    p.drawPath(Pie(box, 270, 180));
    p.setBrush(Qt::NoBrush);
    p.setPen(SolidPen(kBlack, 1.0));
    Arc(p, box, 270, 180);
    p.drawLine(QPointF(g.x, box.top()), QPointF(g.x, box.bottom()));
    p.setPen(SolidPen(kBlack, 2.0));
    p.drawLine(Q(g), QPointF(box.right(), g.y));
    QVarLengthArray<double, 36> angles;
    // Ticks every 5 degrees from 5 to 175 except 90, 34 in all, run from the needle's length out
    // to the rim.
    for (int a = 5; a <= 175; a += 5) {
        if (a != 90)
            angles.append(a);
    }
    p.setPen(SolidPen(kBlack, 1.0));
    Ticks(p, g, kNeedleLength, box.width() / 2, angles);

    if (restNeedle)
        DrawInclinationNeedle(p, 0.0);

    p.setPen(kBlack);
    p.setFont(PaintFont(PaintFace::Song, 18, false));
    TextAt(p, 2, 213, m_app.m_nLanguage == 0 ? QStringLiteral("井斜：") : QStringLiteral("Tilt："));
}

void DialDraw::DrawInclinationNeedle(QPainter& p, double inclination)
{
    // 0 points down, 90 right, 180 up; the half-dial shows no more.
    DrawDart(p, NeedleDart(m_layout.incCentre, 180.0 - ClampInclination(inclination)), kAziFill);
}

void DialDraw::DrawInclinationValue(QPainter& p, double inclination)
{
    // The value is narrowed to float before the finiteness test. A double beyond float range
    // becomes infinite, so neither needle nor text is drawn.
    const float v = static_cast<float>(inclination);
    if (std::isfinite(v)) {
        DrawInclinationNeedle(p, v);
        p.setPen(kBlack);
        p.setFont(PaintFont(PaintFace::Song, 24, true));
        TextAt(p, 62, 213, Fixed(v, 2));
    }
    p.setPen(kBlack);
    p.setFont(PaintFont(PaintFace::Song, 14, false));
    // The time line is drawn even when the value is not finite.
    TextAt(p, 32, 243, TimeText(2, &m_app.m_strInclinationTime));
}

// --- Azimuth compass, top right ---

void DialDraw::DrawAzimuthGauge(QPainter& p, bool restNeedle)
{
    const Point g = m_layout.aziCentre;
    const QRectF box = Q(m_layout.aziSquare);
    p.setPen(kBlack);
    p.setFont(PaintFont(PaintFace::Song, 10, true));
    TextAt(p, 678, 21, QStringLiteral("0"));
    TextAt(p, 669, 193, QStringLiteral("180"));
    TextAt(p, 578, 107, QStringLiteral("270"));
    TextAt(p, 764, 107, QStringLiteral("90"));

    p.setPen(SolidPen(kBlack, 1.0));
    p.setBrush(kAziFill);
    p.drawEllipse(box);
    p.setBrush(Qt::NoBrush);
    p.setPen(SolidPen(kBlack, 2.0));
    p.drawLine(QPointF(g.x, box.top()), QPointF(g.x, box.bottom()));
    p.drawLine(QPointF(box.left(), g.y), QPointF(box.right(), g.y));
    QVarLengthArray<double, 72> angles;
    // 5 to 355 in steps of 5, without the four cardinal directions: 68 ticks.
    for (int a = 5; a < 360; a += 5) {
        if (a % 90 != 0)
            angles.append(a);
    }
    p.setPen(SolidPen(kBlack, 1.0));
    Ticks(p, g, kNeedleLength, box.width() / 2, angles);

    if (restNeedle)
        DrawAzimuthNeedle(p, 0.0);

    p.setPen(kBlack);
    p.setFont(PaintFont(PaintFace::TimesNewRoman, 18, false));
    TextAt(p, 609, 213, m_app.m_nLanguage == 0 ? QStringLiteral("方位：") : QStringLiteral(" Az： "));
}

void DialDraw::DrawAzimuthNeedle(QPainter& p, double azimuth)
{
    DrawDart(p, NeedleDart(m_layout.aziCentre, azimuth), kIncFill);
}

void DialDraw::DrawAzimuthValue(QPainter& p, double azimuth)
{
    // The reduced angle feeds both the needle and the text, so the two always agree.
    const float v = ReduceAngleF(azimuth);
    if (std::isfinite(v)) {
        DrawAzimuthNeedle(p, v);
        p.setPen(kBlack);
        p.setFont(PaintFont(PaintFace::Song, 24, true));
        TextAt(p, 669, 213, Fixed(v, 1));
    }
    p.setPen(kBlack);
    p.setFont(PaintFont(PaintFace::Song, 14, false));
    TextAt(p, 654, 243, TimeText(3, &m_app.m_strAzimuthTime));
}

// --- Pump-pressure gauge, bottom left ---

void DialDraw::DrawPressureGauge(QPainter& p, bool restNeedle)
{
    const QPointF c = Q(m_layout.presCentre);
    const double ro = m_layout.presOuterRadius;
    const double ri = m_layout.presInnerRadius;
    const QRectF outer(c.x() - ro, c.y() - ro, 2 * ro, 2 * ro);
    const QRectF inner(c.x() - ri, c.y() - ri, 2 * ri, 2 * ri);

    // The span runs from sweep 160 over the top to 380: a quarter low, half
    // middle, a quarter high, each pie shaded from white along its chord.
    struct Band {
        double start;
        double sweep;
        QColor colour;
    };
    // Sweep degrees run clockwise from 160: 160 + 55 = 215, 215 + 110 = 325, 325 + 55 = 380 (20
    // degrees), a 220-degree span over the top.
    const Band bands[] = {
        {160, 55, QColor(0, 0, 255)}, {215, 110, QColor(0, 255, 0)}, {325, 55, QColor(255, 0, 0)}};
    p.setPen(Qt::NoPen);
    for (const Band& b : bands) {
        // Each gradient runs along its band's chord, white at the start and full colour at the
        // end; RepeatSpread repeats it beyond the chord.
        QLinearGradient shade(SweepPoint(c, ro, b.start), SweepPoint(c, ro, b.start + b.sweep));
        shade.setColorAt(0.0, kWhite);
        shade.setColorAt(1.0, b.colour);
        shade.setSpread(QGradient::RepeatSpread);
        p.setBrush(shade);
        p.drawPath(Pie(outer, b.start, b.sweep));
    }
    // Painting the inner disc over the pies leaves only the ring between ri and ro coloured.
    p.setBrush(LiveBackground());
    p.drawEllipse(inner);

    p.setBrush(Qt::NoBrush);
    p.setPen(SolidPen(kBlack, 1.0));
    Arc(p, outer, 160, 220);
    Arc(p, inner, 160, 220);
    p.setPen(SolidPen(kBlack, 2.0));
    // Radial dividers at both ends of the span and at the two band boundaries.
    for (double a : {160.0, 380.0, 215.0, 325.0})
        p.drawLine(SweepPoint(c, ro, a), SweepPoint(c, ri, a));

    if (restNeedle)
        DrawPressureNeedle(p, 0.0);

    p.setPen(SolidPen(kBlack, 1.0));
    QVarLengthArray<QLineF, 44> ticks;
    // 165 to 375 in steps of 5 gives 43 ticks with the ends excluded, each running 5 pixels out
    // from the inner radius.
    for (int a = 165; a < 380; a += 5)
        ticks.append(QLineF(SweepPoint(c, ri + 5.0, a), SweepPoint(c, ri, a)));
    p.drawLines(ticks.constData(), int(ticks.size()));

    p.setPen(kBlack);
    p.setFont(PaintFont(PaintFace::Arial, 12, true));
    // PressureScaleLabels decides the four scale texts from the calibration flag and
    // m_fPressureHigh.
    const auto labels = PressureScaleLabels(m_app.m_bPressureCalibrated == 1, m_app.m_fPressureHigh);
    TextAt(p, 11.03, 718.20, QString::fromStdString(labels[0]));
    TextAt(p, 192.97, 718.20, QString::fromStdString(labels[1]));
    TextAt(p, 5.08, 614.64, QString::fromStdString(labels[2]));
    TextAt(p, 193.92, 614.64, QString::fromStdString(labels[3]));

    p.setFont(PaintFont(PaintFace::Song, 18, false));
    if (m_app.m_nLanguage == 0) {
        TextAt(p, 83, 699, QStringLiteral("泵压"));
        TextAt(p, 78, 721, QStringLiteral("(MPa)"));
    } else {
        TextAt(p, 77, 699, QStringLiteral("Press"));
        TextAt(p, 72, 721, QStringLiteral("(MPa)"));
    }
}

void DialDraw::DrawPressureNeedle(QPainter& p, double pressure)
{
    const PressureNeedle n = PressureNeedleFor(pressure);
    const Dart d = NeedleDart(m_layout.presCentre, n.direction);
    // The zone colour sits at the side2 edge of the dart and fades to white toward side1.
    QLinearGradient shade(Q(d.side2), Q(d.side1));
    shade.setColorAt(0.0, ZoneColour(n.zone));
    shade.setColorAt(1.0, kWhite);
    shade.setSpread(QGradient::RepeatSpread);
    DrawDart(p, d, shade);
}

void DialDraw::DrawPressureValue(QPainter& p, double pressure)
{
    // A non-finite pressure draws nothing here, neither needle nor value; unlike the other gauges,
    // this one has no time line.
    if (!std::isfinite(pressure))
        return;
    DrawPressureNeedle(p, pressure);
    p.setPen(kBlack);
    p.setFont(PaintFont(PaintFace::Song, 24, true));
    TextAt(p, 58, 742, Fixed(pressure, 3));
}

// --- Information panel, bottom right ---

void DialDraw::DrawInfoPanel(QPainter& p)
{
    p.setPen(SolidPen(kBlack, 1.0));
    p.setBrush(kInfoFill);
    p.drawEllipse(Q(m_layout.infoEllipse));
}

void DialDraw::DrawInfoTexts(QPainter& p)
{
    // Settings are read afresh for every picture, so a change shows on the next Update or Redraw.
    SystemSettings s;
    m_app.GetSystemSettings(&s);
    const bool chinese = m_app.m_nLanguage == 0;
    p.setPen(kBlack);
    p.setFont(PaintFont(PaintFace::Song, 16, true));
    // The offsets are summed with 3600 before fmod, so negative sums down to -3600 still land in 0
    // to 360. For example, -30 gives 3570, then 330.0.
    m_infoTexts = {chinese ? QStringLiteral("系统误差：") : QStringLiteral("Sys Err:"),
                   Fixed(std::fmod(s.ProbeOffset + s.ToolOffset + 3600.0, 360.0), 1),
                   chinese ? QStringLiteral("东磁偏角：") : QStringLiteral("EMV："), Fixed(s.Declination, 2)};
    TextAt(p, 609, 634, m_infoTexts[0]);
    TextAt(p, 709, 634, m_infoTexts[1]);
    TextAt(p, 609, 674, m_infoTexts[2]);
    TextAt(p, 709, 674, m_infoTexts[3]);
}
