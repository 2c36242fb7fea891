/*
 * Turns the fixed 800 x 800 canvas into the dial's shapes, with no state shared between calls.
 * CompassPoint does all the polar-to-canvas conversion that MarkPolygon and NeedleDart rely on.
 * ReduceAngleF runs ReduceAngle first and then checks again after the cast to float.
 * ComputeDialLayout derives every position from kCanvasSize using integer divisions, so the
 * results are whole pixels or halves.
 */
#include "mainframe/dialgeometry.h"

#include <cmath>
#include <cstdio>
#include <numbers>

namespace dialgeometry
{

namespace
{

double Radians(double degrees)
{
    return degrees * std::numbers::pi / 180.0;
}

} // namespace

Point CompassPoint(Point c, double r, double degrees)
{
    const double a = Radians(degrees);
    // y is subtracted because canvas y grows downwards: 0 degrees gives the top point (c.x, c.y -
    // r) and 90 degrees gives (c.x + r, c.y).
    return {c.x + r * std::sin(a), c.y - r * std::cos(a)};
}

Rect DestinationSquare(int left, int top, int width, int height)
{
    // A tall client area of 100 x 301 at (0, 0) gives the square at y = 0 + 150 - 50 = 100 with
    // side 100; odd sizes lose their half pixel.
    if (width < height)
        return {double(left), double(top + height / 2 - width / 2), double(width), double(width)};
    if (height < width)
        return {double(left + width / 2 - height / 2), double(top), double(height), double(height)};
    return {double(left), double(top), double(width), double(width)};
}

double ReduceAngle(double degrees)
{
    if (!std::isfinite(degrees))
        return degrees;
    // fmod keeps the sign of its argument, so -30 stays -30 here and becomes 330 below.
    double r = std::fmod(degrees, 360.0);
    if (r < 0.0)
        r += 360.0;
    // A tiny negative remainder plus 360 rounds to 360 itself.
    return r >= 360.0 ? 0.0 : r;
}

float ReduceAngleF(double degrees)
{
    const float r = static_cast<float>(ReduceAngle(degrees));
    // A double just below 360 can round to 360.0f in the cast, so the float is checked again.
    return std::isfinite(r) && r >= 360.0f ? 0.0f : r;
}

double ClampInclination(double degrees)
{
    if (!std::isfinite(degrees))
        return degrees;
    return degrees < 0.0 ? 0.0 : (degrees > 180.0 ? 180.0 : degrees);
}

std::vector<Point> MarkPolygon(Point c, double rOuter, double rInner, float v)
{
    if (!std::isfinite(v))
        return {};
    // Two points per whole degree: v = 10.2 gives ceil 11, 22 steps, angles 0 to 10.5, and 46
    // points in all.
    const int steps = v > 0.0f ? 2 * static_cast<int>(std::ceil(v)) : 0;
    std::vector<Point> points;
    points.reserve(2 * steps + 2);
    points.push_back({c.x, c.y - rOuter});
    for (int i = 0; i < steps; ++i)
        points.push_back(CompassPoint(c, rOuter, 0.5 * i));
    for (int i = steps - 1; i >= 0; --i)
        points.push_back(CompassPoint(c, rInner, 0.5 * i));
    points.push_back({c.x, c.y - rInner});
    return points;
}

Dart NeedleDart(Point g, double directionDegrees)
{
    return {g, CompassPoint(g, kNeedleSide, directionDegrees - 135.0),
            CompassPoint(g, kNeedleLength, directionDegrees),
            CompassPoint(g, kNeedleSide, directionDegrees + 135.0)};
}

PressureNeedle PressureNeedleFor(double pressureMpa)
{
    float a = static_cast<float>(pressureMpa * kDegreesPerMpa);
    const float full = static_cast<float>(kPressureFullScale * kDegreesPerMpa);
    // Holding the angle keeps pressures above 40 MPa at direction 470.
    if (a > full)
        a = full;
    PressureNeedle n;
    n.direction = static_cast<float>(kPressureNeedleZero) + a;
    // Direction 305 is 10 MPa (55 / 5.5) and 415 is 30 MPa, both still in the lower zone.
    if (n.direction <= 305.0f)
        n.zone = PressureZone::Low;
    else if (n.direction <= 415.0f)
        n.zone = PressureZone::Mid;
    else
        n.zone = PressureZone::High;
    return n;
}

std::array<std::string, 4> PressureScaleLabels(bool calibrated, double pressureHigh)
{
    if (!calibrated)
        return {"0", "40", "10", "30"};
    const auto whole = [](double v) {
        char text[64];
        std::snprintf(text, sizeof text, "%.0f", v);
        return std::string(text);
    };
    // pressureHigh 60 gives "0", "60", "15", "45".
    return {"0", whole(pressureHigh), whole(pressureHigh / 4), whole(pressureHigh * 3 / 4)};
}

DialLayout ComputeDialLayout()
{
    constexpr int W = kCanvasSize;
    constexpr int H = kCanvasSize;
    DialLayout l;

    // Rings: the square (W/6, H/6) of side 2H/3, shrunk by 30 on every side
    // five times.
    const double ringLeft = W / 6;
    // 2 * H / 3 is integer division: 533, so r0 = 266.5, the centre is (399.5, 399.5) and r5 =
    // 116.5.
    const double ringSide = 2 * H / 3;
    l.ringRadius[0] = ringSide / 2.0;
    l.centre = {ringLeft + l.ringRadius[0], H / 6 + l.ringRadius[0]};
    for (int i = 1; i < 6; ++i)
        l.ringRadius[i] = l.ringRadius[i - 1] - 30.0;

    // Centre texts hang from the upper-left 45 degree point of the innermost ring.
    const double s = l.ringRadius[5] / std::numbers::sqrt2;
    const Point p{l.centre.x - s, l.centre.y - s};
    l.titleRect = {p.x + 18, p.y + 50, 2 * s + 10, s - 10};
    l.labelRect = {p.x, p.y, 2 * s + 10, s - 10};
    l.valueRect = {p.x - 3, p.y + 45, 2 * s + 10, s};
    l.timeRect = {p.x - 3, p.y + 90, 2 * s + 10, s};

    const double gaugeSide = H / 5;
    // Integer divisions give x = 32 - 80 = -48, y = 33 and side 160.
    l.incSquare = {double(W / 25 - H / 10), double(H / 24), gaugeSide, gaugeSide};
    l.incCentre = {l.incSquare.x + gaugeSide / 2, l.incSquare.y + gaugeSide / 2};
    // x = 800 - 176 - 20 = 604.
    l.aziSquare = {double(W - (H / 5 + W / 50) - 20), double(H / 24), gaugeSide, gaugeSide};
    l.aziCentre = {l.aziSquare.x + gaugeSide / 2, l.aziSquare.y + gaugeSide / 2};

    l.presCentre = {111.0, 684.0};
    l.presOuterRadius = 100.0;
    l.presInnerRadius = 65.0;

    // The ellipse's box is at (584, 584), about 213.3 wide and 160 high.
    l.infoEllipse = {double(W - (H / 4 + W / 50)), double(H - (H / 48 + H / 4)), 4.0 / 3.0 * (H / 5),
                     double(H / 5)};
    return l;
}

} // namespace dialgeometry
