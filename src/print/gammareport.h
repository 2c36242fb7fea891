#pragma once
// The gamma trend curve report: a log of the gamma print set drawn downward at
// 1:N, one strip 210 mm wide on screen, cut into A4 pages when printed. Here
// everything is laid out in whole device pixels; the page painter only draws.
#include "base/bilingualtext.h"
#include "base/records.h"
#include "print/decodereport.h"

#include <QPoint>
#include <QString>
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
// A print set whose depths the page cannot lay out: one that is not a finite
// number, or one beyond any well (a damaged record, which would make a strip
// of thousands of pages).
std::optional<BilingualText> SpanRefusal(const std::vector<GammaData>& records, const Settings& settings);
// The settings first, then the span.
std::optional<BilingualText> RefusalOf(const std::vector<GammaData>& records, const Settings& settings);

// Asked before a print of very many pages.
BilingualText PagesQuestion(int pages);

QString Title(int language);
float DepthOf(const GammaData& record, bool byMd);

// Start and end depth in whole metres (the decades around the set's least and
// greatest depth) and the strip length in millimetres.
struct Strip {
    int S = 0;
    int E = 0;
    double LengthMm = 0.0;
};
Strip StripOf(const std::vector<GammaData>& records, const Settings& settings);
// Whole millimetres where the strip's frame ends.
int StripFrameBottomMm(const Strip& strip);

// A rectangle as the page is drawn, as the decoded-data page has it.
using Box = DecodeReport::Box;

enum class Pen { Frame, Grid, Five, Api, Cps };
enum class Font { Title, Header, Axis, Legend };
enum class Align { Centre, CentreBottom, CentreTop, LeftBottom, RightBottom };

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
// depth grid by the strip rule; only lines and labels reaching [yMin, yMax] are
// kept, and the frames and the lines down the track are cut to those rows.
int StripTrackBottom(const Geometry& g, const Strip& strip);
Drawing StripDecoration(const Geometry& g, const Settings& s, const Strip& strip, int language, bool withBackground,
                        bool arrangementB, int yMin = INT_MIN, int yMax = INT_MAX);

// A printed page: the strip cut at every A4 length, so that each page goes on
// where the one before ended and the whole strip, to its frame's end, is on
// the pages once. Coordinates stay those of the strip.
struct Page {
    int Number = 1;          // 1-based
    int Offset = 0;          // the strip's pixel row at the page's top edge
    int Rows = 0;            // pixel rows of the strip the page holds (the paper's length)
    double StartDepth = 0.0; // depth at the page's top edge; the first page's: at the plot top
    // Depth at its bottom edge, where the next page starts; the last page's: at the frame's end.
    double EndDepth = 0.0;
    bool First = false;
    bool Last = false;
};
// The pages of a print, one when the strip's frame ends within the first sheet.
std::vector<Page> PagesOf(const Geometry& g, const Settings& s, const Strip& strip);
// The plot's top on the strip (pixels), and the depth at strip row y.
double PlotTopOf(const Geometry& g);
double DepthAt(const Geometry& g, const Settings& s, const Strip& strip, double y);
// What the strip draws on the page's rows, in strip coordinates: the header
// (arrangement B on the first of several pages), frame, grid and labels. A
// depth label whose line is on the page but which would stand above its top
// edge stands below its line instead.
Drawing PageDecoration(const Geometry& g, const Settings& s, const Strip& strip, const Page& page,
                       int language, int pageCount);

// The curves as the gamma panes draw them: straight segments through every
// valid record, in stored order.
enum class Curve { Api, Cps };
struct Plot {
    int Left = 0;     // track left
    int Width = 0;    // track width
    double Top = 0.0; // y0
    double Depth = 0.0; // depth at y0
    double PixelsPerMetre = 0.0;
};
// The strip's plot: its top below the legend band, at depth S.
Plot StripPlot(const Geometry& g, const Settings& s, const Strip& strip);
// The point of record `index`, or none for a record not valid.
std::optional<QPoint> PointOf(const std::vector<GammaData>& records, std::size_t index, Curve curve,
                              const Settings& s, const Plot& plot);

// The points of each switched-on curve, one a valid record, in stored order.
struct CurvePoints {
    std::vector<QPoint> Api;
    std::vector<QPoint> Cps;
};
CurvePoints PointsOf(const std::vector<GammaData>& records, const Settings& s, const Plot& plot);
// Connected points: a polyline, or a single point where a curve has one.
using Polyline = std::vector<QPoint>;
using PolylineSink = std::function<void(Curve, const Polyline&)>;
// The runs of the segments that reach [yMin, yMax]; a curve of one point is a
// run of that point. Every run starts and ends at a curve point.
void CurveRuns(const CurvePoints& points, const PolylineSink& sink, int yMin = INT_MIN, int yMax = INT_MAX);
// PointsOf and CurveRuns at once.
void StripCurves(const std::vector<GammaData>& records, const Settings& s, const Plot& plot,
                 const PolylineSink& sink, int yMin = INT_MIN, int yMax = INT_MAX);

} // namespace GammaReport
