#pragma once
// The gamma trend curve report: a log of the gamma print set drawn downward at
// 1:N, one strip 210 mm wide on screen, cut into A4 pages when printed. Here
// everything is laid out in whole device pixels; the page painter only draws.
#include "base/bilingualtext.h"
#include "base/records.h"
#include "print/decodereport.h"

#include <QPoint>
#include <QString>
#include <array>
#include <climits>
#include <functional>
#include <optional>
#include <vector>

class CKoraApp;

namespace GammaReport {

// The print settings the page reads.
struct Settings {
    bool ByMd = true;          // depth of a record: measured (Depth) or vertical (TVD)
    float ScaleInv = 0.002f;   // 1/N
    int GridCols = 10;
    float XMin = 0.0f;
    float XMax = 300.0f;
    int Api = 1;
    int Cps = 0;
    QString Well;
    QString Team;
    QString Probe;
    // Millimetres of one metre of depth.
    double MmPerMetre() const { return static_cast<double>(ScaleInv) * 1000.0; }
};
Settings SettingsOf(const CKoraApp& app);

// Settings the page cannot draw with: equal limits (a division by their
// difference), fewer than one column, or a scale that never advances the depth.
std::optional<BilingualText> Refusal(const Settings& settings);

QString Title(int language);
float DepthOf(const GammaData& record, bool byMd);

// Start and end depth in whole metres and the strip length in millimetres.
struct Strip {
    int S = 0;
    int E = 0;
    double LengthMm = 0.0;
};
Strip StripOf(const std::vector<GammaData>& records, const Settings& settings);
// A4 pages a print takes: 1 below 250 mm, then one more for every 297 mm begun.
int PageCount(double lengthMm);
// Whole millimetres where the frame ends: the strip's, and the last page's of a print of `pages`.
int StripFrameBottomMm(const Strip& strip);
int LastPageFrameBottomMm(const Strip& strip, int pages);

// A rectangle as the page is drawn, as the decoded-data page has it.
using Box = DecodeReport::Box;

enum class Pen { Frame, Grid, Five, Api, Cps };
enum class Font { Title, Header, Axis, Legend };
enum class Align { Centre, CentreBottom, LeftBottom, RightBottom };

struct Line {
    int X1 = 0;
    int Y1 = 0;
    int X2 = 0;
    int Y2 = 0;
    Pen Kind = Pen::Frame;
    friend bool operator==(const Line&, const Line&) = default;
};

struct Label {
    Box Where;
    QString Text;
    Align How = Align::Centre;
    Font Face = Font::Axis;
};

// What is drawn besides the curves, in drawing order.
struct Drawing {
    std::vector<Line> Lines;
    std::vector<Label> Labels;
    std::vector<Box> Frames; // filled rectangles in the frame pen
    std::optional<Box> Logo;
};

// Pixels of the device and the fixed columns of the page.
struct Geometry {
    double Px = 0.0; // pixels a millimetre across
    double Py = 0.0; // and down
    int FrameLeft = 0;
    int FrameRight = 0;
    int TrackLeft = 0;
    int TrackRight = 0;
    int TrackWidth() const { return TrackRight - TrackLeft; }
    int X(double mm) const { return static_cast<int>(mm * Px); }
    int Y(double mm) const { return static_cast<int>(mm * Py); }
};
Geometry GeometryOf(double px, double py);

// Header with logo, title and the three numbers; arrangement B moves the team
// and probe numbers in from the frame's edges.
void AddHeader(Drawing& d, const Geometry& g, const Settings& s, int language, bool arrangementB);
// The depth-axis labels at the top of both side columns, the legend band with
// the limits and the curve names (arrangement B: API in the left half, CPS in the right).
void AddTrackHead(Drawing& d, const Geometry& g, const Settings& s, int language, bool arrangementB);
// The legend's curve names and sample lines alone.
void AddCurveNames(Drawing& d, const Geometry& g, const Settings& s, bool arrangementB);

// The whole strip's frame (trackBottom: where the plot ends, in pixels) and its
// depth grid by the strip rule; only lines and labels reaching [yMin, yMax] are kept.
int StripTrackBottom(const Geometry& g, const Strip& strip);
Drawing StripDecoration(const Geometry& g, const Settings& s, const Strip& strip, int language, bool withBackground,
                        bool arrangementB, int yMin = INT_MIN, int yMax = INT_MAX);

// One printed page of several.
struct Page {
    int Number = 1;          // 1-based
    double StartDepth = 0.0; // D at the plot top
    double PlotTop = 0.0;    // y0, pixels
    int PlotBottom = 0;      // pixels
    double NextStartDepth = 0.0;
    bool First = false;
    bool Last = false;
};
// The pages of a print of several, with the depths the page rule gives each.
std::vector<Page> PagesOf(const Geometry& g, const Settings& s, const Strip& strip);
// Frame, header on the first page, depth grid by the page rule, value columns.
Drawing PageDecoration(const Geometry& g, const Settings& s, const Page& page, int language);

// Curve points and their groups of four, each drawn as one cubic Bezier curve.
enum class Curve { Api, Cps };
using Group = std::array<QPoint, 4>;
using GroupSink = std::function<void(Curve, const Group&)>;

struct Plot {
    int Left = 0;     // track left
    int Width = 0;    // track width
    double Top = 0.0; // y0
    double Depth = 0.0; // depth at y0
    double PixelsPerMetre = 0.0;
};
// The point of record `index`, or none for a record not valid.
std::optional<QPoint> PointOf(const std::vector<GammaData>& records, std::size_t index, Curve curve,
                              const Settings& s, const Plot& plot);

// The curves over every valid record, the first and the last included: groups of
// four, each starting where the one before ended; the last one to three points
// close the curve as a shorter group filled up with its last point, and a curve
// of one point is a group of four equal points. The groups depend on the records
// alone, so the strip and every printed page draw the same ones, each page with
// its own plot; only those reaching [yMin, yMax] are given.
void StripCurves(const std::vector<GammaData>& records, const Settings& s, const Plot& plot, const GroupSink& sink,
                 int yMin = INT_MIN, int yMax = INT_MAX);
// The plot of a printed page: its depth at its plot top.
Plot PagePlot(const Geometry& g, const Settings& s, const Page& page);

} // namespace GammaReport
