#pragma once
// Geometry of the orientation dial and its corner gauges on the fixed
// 800 x 800 canvas: canvas pixels, x to the right, y downwards. A compass
// angle is in degrees clockwise from 12 o'clock; a sweep angle (arcs, pies)
// in degrees clockwise from 3 o'clock, i.e. compass - 90.
//
// Plain arithmetic, no Qt: the painter turns these into paths.
#include <array>
#include <string>
#include <vector>

namespace dialgeometry
{

struct Point {
    double x = 0.0;
    double y = 0.0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Rect {
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

constexpr int kCanvasSize = 800; // W = H

// The point at compass angle `degrees` on the circle of centre c and radius r.
Point CompassPoint(Point c, double r, double degrees);

// The largest square that fits the client rectangle, centred along its longer
// side (integer halves, as the window's integer coordinates have them).
Rect DestinationSquare(int left, int top, int width, int height);

// Into [0, 360); a non-finite value stays non-finite.
double ReduceAngle(double degrees);
// The same, as the single-precision value the marks and needles are drawn
// from: a value that rounds up to 360 in float becomes 0.
float ReduceAngleF(double degrees);
// Into [0, 180]; a non-finite value stays non-finite.
double ClampInclination(double degrees);

// A toolface mark: the ring sector from 12 o'clock clockwise to ceil(v) - 0.5
// degrees between the radii rOuter and rInner, as one closed polygon (fill it
// with the odd-even rule): the top point of the outer circle, the outer points
// at 0, 0.5, ... ceil(v) - 0.5 degrees, the inner points at the same angles in
// reverse, the top point of the inner circle. v is expected in [0, 360); a
// value of 0 or less gives only the two top points (no area), a non-finite
// one no points.
std::vector<Point> MarkPolygon(Point c, double rOuter, double rInner, float v);

// A gauge needle: the centre g, the side point at d - 135 degrees, the tip at
// d and the side point at d + 135 degrees, in that order.
struct Dart {
    Point centre;
    Point side1; // d - 135
    Point tip;
    Point side2; // d + 135
};
constexpr double kNeedleLength = 75.0;
constexpr double kNeedleSide = 5.0;
Dart NeedleDart(Point g, double directionDegrees);

// The pump-pressure needle of the dial: 5.5 degrees per MPa from compass 250
// (0 MPa) to 470 (40 MPa). Above 40 MPa the needle stays at the 40 MPa mark.
enum class PressureZone { Low, Mid, High }; // blue, green, red
constexpr double kDegreesPerMpa = 5.5;
constexpr double kPressureNeedleZero = 250.0;
constexpr double kPressureFullScale = 40.0; // MPa
struct PressureNeedle {
    float direction = 0.0f; // compass degrees, 250 + a
    PressureZone zone = PressureZone::Low;
};
// The angle a = pressure x 5.5 (single precision, as it is handed to the
// gauge), held at 220 above 40 MPa. Zones by direction: up to 305 low, up to
// 415 mid, beyond high. A negative pressure points below the 0 mark (low).
PressureNeedle PressureNeedleFor(double pressureMpa);
// The pressure scale's labels at 0, full scale, a quarter and three quarters:
// the calibrated upper pressure when calibrated (whole numbers), else the
// fixed 0, 40, 10, 30. The needle keeps its 5.5 degrees per MPa either way.
std::array<std::string, 4> PressureScaleLabels(bool calibrated, double pressureHigh);

// The places of everything on the canvas that the layout step fixes.
struct DialLayout {
    // Toolface dial: six rings r0 (outermost) ... r5 around one centre.
    Point centre;
    std::array<double, 6> ringRadius{};
    // The title and the three centre-text rectangles.
    Rect titleRect; // Chinese; English is 16 px further left
    Rect labelRect;
    Rect valueRect;
    Rect timeRect;

    // Inclination half-dial, top left.
    Point incCentre;
    Rect incSquare;
    // Azimuth compass, top right.
    Point aziCentre;
    Rect aziSquare;
    // Pump-pressure gauge, bottom left.
    Point presCentre;
    double presOuterRadius = 0.0;
    double presInnerRadius = 0.0;
    // Information panel, bottom right.
    Rect infoEllipse;
};
DialLayout ComputeDialLayout();

} // namespace dialgeometry
