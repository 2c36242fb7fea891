#include "print/gammareport.h"

#include "kora/koraapp.h"
#include "print/previewpaging.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace GammaReport {

namespace {

constexpr double kPageMm = 297.0;

QString Number(double value) { return QString::asprintf("%.0f", value); }

// Truncates a pixel coordinate; far-off values are held where an int still holds them.
int Pixel(double v)
{
    if (!(v == v))
        return 0;
    return static_cast<int>(std::clamp(v, -2.0e9, 2.0e9));
}

bool Reaches(const Line& l, int yMin, int yMax) { return std::max(l.Y1, l.Y2) >= yMin && std::min(l.Y1, l.Y2) <= yMax; }
bool Reaches(const Box& b, int yMin, int yMax) { return b.Bottom >= yMin && b.Top <= yMax; }

// The grid pen's dots repeat every 3 pixels (1 on, 2 off) from the line's start.
constexpr int kDotPeriod = 3;

int Beyond(int y, int by) { return static_cast<int>(std::clamp<long long>(1LL * y + by, INT_MIN, INT_MAX)); }

// Cuts the filled frames and the lines down the track to the rows [yMin, yMax],
// so that a page or a band carries its own part of them and not the whole
// strip's. A frame ends just outside the rows, its border out of sight; a line
// starts on a dot of its own pattern and ends a dot past the rows, so that it
// draws on them exactly what the whole line does.
void CutTo(Drawing& d, int yMin, int yMax)
{
    for (Box& b : d.Frames) {
        b.Top = std::max(b.Top, Beyond(yMin, -4));
        b.Bottom = std::min(b.Bottom, Beyond(yMax, 4));
    }
    for (Line& l : d.Lines) {
        if (l.X1 != l.X2 || l.Y1 > l.Y2) // across the track: made for the rows already
            continue;
        if (l.Y1 < yMin)
            l.Y1 += static_cast<int>((1LL * yMin - l.Y1) / kDotPeriod * kDotPeriod);
        l.Y2 = std::min(l.Y2, Beyond(yMax, kDotPeriod));
    }
}

// The depth label just above a grid line at y, in both side columns.
void AddDepthLabels(Drawing& d, const Geometry& g, double y, double depth)
{
    const int top = Pixel(y - 8.0 * g.Py);
    const int bottom = Pixel(y) - 1;
    const QString text = Number(depth);
    d.Labels.push_back({{g.TrackLeft - g.X(10), top, g.TrackLeft - g.X(1), bottom}, text, Align::CentreBottom, Font::Axis});
    d.Labels.push_back({{g.TrackRight + g.X(1), top, g.TrackRight + g.X(10), bottom}, text, Align::CentreBottom, Font::Axis});
}

Line AcrossTrack(const Geometry& g, double y, Pen pen)
{
    return {g.TrackLeft, Pixel(y), g.TrackRight - 1, Pixel(y), pen};
}

bool On(const Settings& s, Curve c) { return (c == Curve::Api ? s.Api : s.Cps) != 0; }

int XOf(const GammaData& r, Curve curve, const Settings& s, const Plot& plot)
{
    const double value = curve == Curve::Api ? r.API : r.Cnt;
    return Pixel(plot.Left + plot.Width / (static_cast<double>(s.XMax) - s.XMin) * (value - s.XMin));
}

QPoint PointAt(const GammaData& r, Curve curve, const Settings& s, const Plot& plot)
{
    const double y = plot.Top + (static_cast<double>(DepthOf(r, s.ByMd)) - plot.Depth) * plot.PixelsPerMetre;
    return QPoint(XOf(r, curve, s, plot), Pixel(y));
}

// Each switched-on curve's point of every valid record, in stored order.
template <class F>
void EachPoint(const std::vector<GammaData>& records, const Settings& s, const Plot& plot, F&& add)
{
    const bool api = On(s, Curve::Api);
    const bool cps = On(s, Curve::Cps);
    for (const GammaData& r : records) {
        if (r.Validate != 1)
            continue;
        if (api)
            add(Curve::Api, PointAt(r, Curve::Api, s, plot));
        if (cps)
            add(Curve::Cps, PointAt(r, Curve::Cps, s, plot));
    }
}

// Gathers a curve's points into the runs of the segments that reach [yMin, yMax].
class RunCollector
{
  public:
    RunCollector(Curve curve, const PolylineSink& sink, int yMin, int yMax)
        : m_curve(curve), m_sink(sink), m_yMin(yMin), m_yMax(yMax)
    {
    }
    void Add(QPoint p)
    {
        if (m_points++ > 0) {
            if (std::max(m_last.y(), p.y()) >= m_yMin && std::min(m_last.y(), p.y()) <= m_yMax) {
                if (m_run.empty())
                    m_run.push_back(m_last);
                m_run.push_back(p);
            } else {
                Flush();
            }
        }
        m_last = p;
    }
    // A curve of one point is that point.
    void Finish()
    {
        Flush();
        if (m_points == 1 && m_last.y() >= m_yMin && m_last.y() <= m_yMax)
            m_sink(m_curve, Polyline{m_last});
    }

  private:
    void Flush()
    {
        if (!m_run.empty())
            m_sink(m_curve, m_run);
        m_run.clear();
    }
    Curve m_curve;
    const PolylineSink& m_sink;
    int m_yMin;
    int m_yMax;
    Polyline m_run;
    QPoint m_last;
    std::size_t m_points = 0;
};

} // namespace

Settings SettingsOf(const CKoraApp& app)
{
    Settings s;
    s.ByMd = app.m_bGammaPrintByMd != 0;
    s.ScaleInv = app.m_fGammaPrintScaleInv;
    s.GridCols = app.m_nGammaPrintGridCols;
    s.XMin = app.m_fGammaPrintXMin;
    s.XMax = app.m_fGammaPrintXMax;
    s.Api = app.m_bGammaPrintApi;
    s.Cps = app.m_bGammaPrintCps;
    s.Well = app.m_strWellNumber;
    s.Team = app.m_strTeamNumber;
    s.Probe = app.m_strGammaProbeNumber;
    return s;
}

std::optional<BilingualText> Refusal(const Settings& s)
{
    if (!(s.XMax != s.XMin))
        return BilingualText{QStringLiteral("曲线左右刻度值不能相同!"),
                             QStringLiteral("The left and right track limits must differ!")};
    if (s.GridCols < 1)
        return BilingualText{QStringLiteral("网格列数不能小于1!"), QStringLiteral("The grid needs at least 1 column!")};
    if (!(s.MmPerMetre() > 0.0))
        return BilingualText{QStringLiteral("打印比例不能为0!"), QStringLiteral("The print scale must not be 0!")};
    return std::nullopt;
}

std::optional<BilingualText> SpanRefusal(const std::vector<GammaData>& records, const Settings& s)
{
    const PreviewPaging::DepthRange range = PreviewPaging::RangeOf(records, s.ByMd);
    switch (range.Check) {
    case PreviewPaging::RangeCheck::NotFinite:
        return BilingualText{QStringLiteral("打印数据中有无效的深度值（非数值或无穷大）!"),
                             QStringLiteral("A depth of the print data is not a finite number!")};
    case PreviewPaging::RangeCheck::BeyondWell: {
        const QString depth = QString::number(static_cast<double>(range.Farthest), 'g', 7);
        const QString limit = QString::number(PreviewPaging::kWellLimitM, 'f', 0);
        return BilingualText{
            QStringLiteral("打印数据的深度%1米超出了井深范围（±%2米）!").arg(depth, limit),
            QStringLiteral("A depth of the print data, %1 m, is beyond any well (±%2 m)!").arg(depth, limit)};
    }
    case PreviewPaging::RangeCheck::Ok:
    case PreviewPaging::RangeCheck::Empty:
        break;
    }
    return std::nullopt;
}

std::optional<BilingualText> RefusalOf(const std::vector<GammaData>& records, const Settings& s)
{
    if (auto refusal = Refusal(s))
        return refusal;
    return SpanRefusal(records, s);
}

BilingualText PagesQuestion(int pages)
{
    return {QStringLiteral("伽马趋势曲线图将打印%1页，是否全部打印?").arg(pages),
            QStringLiteral("The gamma trend curve takes %1 pages. Print them all?").arg(pages)};
}

QString Title(int language)
{
    return language == 0 ? QStringLiteral("伽马趋势曲线图") : QStringLiteral("Gamma Trend Curve");
}

float DepthOf(const GammaData& record, bool byMd) { return PreviewPaging::PrintDepth(record, byMd); }

Strip StripOf(const std::vector<GammaData>& records, const Settings& s)
{
    const auto strip = PreviewPaging::StripOf(records, s.ByMd, s.ScaleInv);
    if (strip.LengthMm <= 0.0) // nothing to lay out
        return {};
    return {strip.StartMetre, strip.EndMetre, (strip.EndMetre - strip.StartMetre) * s.MmPerMetre() + 47.0};
}

// A micrometre of slack: 1/N in single precision falls short of whole
// millimetres (1:100 gives 430.99999 mm for 431), which would end the frame a
// millimetre above the depth E.
int StripFrameBottomMm(const Strip& strip)
{
    return static_cast<int>(strip.LengthMm - 16.0 + 1e-3);
}

Geometry GeometryOf(double px, double py)
{
    Geometry g;
    g.Px = px;
    g.Py = py;
    g.FrameLeft = g.X(15);
    g.FrameRight = g.X(195);
    g.TrackLeft = g.X(45);
    g.TrackRight = g.X(165);
    return g;
}

void AddHeader(Drawing& d, const Geometry& g, const Settings& s, int language, bool arrangementB)
{
    const bool zh = language == 0;
    d.Labels.push_back({{0, g.Y(1), g.X(210), g.Y(13)}, Title(language), Align::CentreBottom, Font::Title});
    d.Lines.push_back({g.FrameLeft, g.Y(21), g.FrameRight, g.Y(21), Pen::Frame});
    d.Logo = Box{g.X(15), g.Y(6), g.X(45), g.Y(13)};
    const Box band{g.FrameLeft, g.Y(10), g.FrameRight, g.Y(21)};
    const int w = band.Right - band.Left;
    const QString well = (zh ? QStringLiteral("井号：") : QStringLiteral("Well No：")) + s.Well;
    const QString team = (zh ? QStringLiteral("井队：") : QStringLiteral("Team：")) + s.Team;
    const QString probe = (zh ? QStringLiteral("探管编号：") : QStringLiteral("Probe No：")) + s.Probe;
    Box probeBox = band;
    Box teamBox = band;
    if (arrangementB) {
        probeBox = {band.Left + w / 2, band.Top, band.Right - w / 6, band.Bottom};
        teamBox = {band.Left + w / 6, band.Top, band.Left + w / 2, band.Bottom};
    }
    d.Labels.push_back({probeBox, probe, Align::RightBottom, Font::Header});
    d.Labels.push_back({teamBox, team, Align::LeftBottom, Font::Header});
    d.Labels.push_back({band, well, Align::CentreBottom, Font::Header});
}

void AddCurveNames(Drawing& d, const Geometry& g, const Settings& s, bool arrangementB)
{
    const int top = g.Y(21);
    const int L = g.TrackLeft;
    const int W = g.TrackWidth();
    const int bottom = top + g.Y(10) - 1;
    const int sampleY = top + g.Y(5);
    auto add = [&](Curve c, int from, int to, int end) {
        d.Labels.push_back({{L + from, top, L + to, bottom}, c == Curve::Api ? QStringLiteral("API") : QStringLiteral("CPS"),
                            Align::Centre, Font::Legend});
        d.Lines.push_back({L + to, sampleY, L + end, sampleY, c == Curve::Api ? Pen::Api : Pen::Cps});
    };
    if (arrangementB) {
        // API in the left half, CPS in the right one, each only when its curve is drawn.
        if (s.Api == 1)
            add(Curve::Api, W / 8, W / 4, 3 * W / 8);
        if (s.Cps == 1)
            add(Curve::Cps, 5 * W / 8, 3 * W / 4, 7 * W / 8);
    } else if (s.Api == 1 && s.Cps == 1) {
        add(Curve::Cps, W / 8, W / 4, 3 * W / 8);
        add(Curve::Api, 5 * W / 8, 3 * W / 4, 7 * W / 8);
    } else if (s.Api == 1) {
        add(Curve::Api, W / 4, W / 2, 3 * W / 4);
    } else if (s.Cps == 1) {
        add(Curve::Cps, W / 4, W / 2, 3 * W / 4);
    }
}

void AddTrackHead(Drawing& d, const Geometry& g, const Settings& s, int language, bool arrangementB)
{
    const bool zh = language == 0;
    const QString axis = s.ByMd ? (zh ? QStringLiteral("测深（米）") : QStringLiteral("MD(m)"))
                                : (zh ? QStringLiteral("垂深（米）") : QStringLiteral("TVD(m)"));
    const int top = g.Y(21);
    const int axisBottom = Pixel(top + 10.0 * g.Px);
    d.Labels.push_back({{g.FrameLeft, top, g.TrackLeft - g.X(10), axisBottom}, axis, Align::Centre, Font::Axis});
    d.Labels.push_back({{g.TrackRight + g.X(10), top, g.FrameRight, axisBottom}, axis, Align::Centre, Font::Axis});
    const int band = Pixel(top + 10.0 * g.Py);
    d.Lines.push_back({g.TrackLeft, band, g.TrackRight - 1, band, Pen::Frame});
    const Box limits{g.TrackLeft + g.X(2), top, g.TrackRight - g.X(2), top + g.Y(10) - 1};
    d.Labels.push_back({limits, Number(s.XMin), Align::LeftBottom, Font::Legend});
    d.Labels.push_back({limits, Number(s.XMax), Align::RightBottom, Font::Legend});
    AddCurveNames(d, g, s, arrangementB);
}

int StripTrackBottom(const Geometry& g, const Strip& strip)
{
    return Pixel(StripFrameBottomMm(strip) * g.Py);
}

Drawing StripDecoration(const Geometry& g, const Settings& s, const Strip& strip, int language, bool withBackground,
                        bool arrangementB, int yMin, int yMax)
{
    Drawing d;
    if (withBackground)
        d.Frames.push_back({0, 0, g.X(210), Pixel(strip.LengthMm * g.Py)});
    AddHeader(d, g, s, language, arrangementB);
    const int top = g.Y(21);
    const int bottom = StripTrackBottom(g, strip);
    d.Frames.push_back({g.FrameLeft, top, g.FrameRight, bottom});
    d.Frames.push_back({g.TrackLeft, top, g.TrackRight, bottom});
    AddTrackHead(d, g, s, language, arrangementB);

    const double m = s.MmPerMetre();
    const double step = m * g.Py;
    const double plotTop = top + 10.0 * g.Py;
    double y = plotTop;
    double depth = strip.S;
    AddDepthLabels(d, g, y, depth);
    // Only what reaches the visible band is made; the lines above it are counted.
    if (step > 0.0) {
        const int labelHeight = Pixel(8.0 * g.Py);
        int k = 0;
        while (y <= bottom - m - 1) {
            ++k;
            depth += 1.0;
            y += step;
            const bool ten = k == 10;
            const Pen pen = k == 5 || ten ? Pen::Five : Pen::Grid;
            if (ten)
                k = 0;
            if (Pixel(y) - labelHeight > yMax)
                break;
            if (Pixel(y) < yMin)
                continue;
            d.Lines.push_back(AcrossTrack(g, y, pen));
            if (ten)
                AddDepthLabels(d, g, y, depth);
        }
    }
    const int c = g.TrackWidth() / std::max(1, s.GridCols);
    for (int i = 1; i < s.GridCols; ++i)
        d.Lines.push_back({g.TrackLeft + i * c, Pixel(plotTop), g.TrackLeft + i * c, bottom - 1, Pen::Grid});
    std::erase_if(d.Lines, [&](const Line& l) { return !Reaches(l, yMin, yMax); });
    std::erase_if(d.Labels, [&](const Label& l) { return !Reaches(l.Where, yMin, yMax); });
    CutTo(d, yMin, yMax);
    return d;
}

double PlotTopOf(const Geometry& g)
{
    return g.Y(21) + 10.0 * g.Py;
}

double DepthAt(const Geometry& g, const Settings& s, const Strip& strip, double y)
{
    return strip.S + (y - PlotTopOf(g)) / (s.MmPerMetre() * g.Py);
}

std::vector<Page> PagesOf(const Geometry& g, const Settings& s, const Strip& strip)
{
    // The strip's rows down to its frame's bottom edge, cut at every A4 length.
    const int rows = std::max(1, g.Y(kPageMm));
    const int end = std::max(1, StripTrackBottom(g, strip));
    const int count = (end + rows - 1) / rows;
    std::vector<Page> pages;
    pages.reserve(static_cast<std::size_t>(count));
    for (int p = 1; p <= count; ++p) {
        Page page;
        page.Number = p;
        page.First = p == 1;
        page.Last = p == count;
        page.Offset = (p - 1) * rows;
        page.Rows = rows;
        page.StartDepth = page.First ? strip.S : DepthAt(g, s, strip, page.Offset);
        page.EndDepth = DepthAt(g, s, strip, page.Last ? end : page.Offset + rows);
        pages.push_back(page);
    }
    return pages;
}

Drawing PageDecoration(const Geometry& g, const Settings& s, const Strip& strip, const Page& page,
                       int language, int pageCount)
{
    const int top = page.Offset;
    const int bottom = page.Offset + page.Rows; // the next page's first row
    // From a label's height above the page: the labels of its first lines come too.
    const int labelHeight = Pixel(8.0 * g.Py);
    Drawing d =
        StripDecoration(g, s, strip, language, false, pageCount > 1, top - labelHeight - 1, bottom - 1);
    // The rows above the page were asked for its labels only: frames and lines down stay on the page.
    CutTo(d, top, bottom);
    // A line across the page's bottom edge belongs to the next page.
    std::erase_if(d.Lines, [&](const Line& l) { return l.Y1 == l.Y2 && (l.Y1 < top || l.Y1 >= bottom); });
    // A depth label stands just above its line: it goes with the line's page,
    // below the line where the page's top edge would cut it.
    std::vector<Label> kept;
    for (Label l : d.Labels) {
        if (l.How == Align::CentreBottom && l.Face == Font::Axis) {
            const int line = l.Where.Bottom + 1;
            if (line < top || line >= bottom)
                continue;
            if (l.Where.Top < top) {
                l.Where.Top = line + 1;
                l.Where.Bottom = line + labelHeight;
                l.How = Align::CentreTop;
            }
        }
        kept.push_back(l);
    }
    d.Labels = std::move(kept);
    return d;
}

Plot StripPlot(const Geometry& g, const Settings& s, const Strip& strip)
{
    return {g.TrackLeft, g.TrackWidth(), PlotTopOf(g), static_cast<double>(strip.S), s.MmPerMetre() * g.Py};
}

std::optional<QPoint> PointOf(const std::vector<GammaData>& records, std::size_t index, Curve curve,
                              const Settings& s, const Plot& plot)
{
    if (index >= records.size() || records[index].Validate != 1)
        return std::nullopt;
    return PointAt(records[index], curve, s, plot);
}

CurvePoints PointsOf(const std::vector<GammaData>& records, const Settings& s, const Plot& plot)
{
    CurvePoints points;
    EachPoint(records, s, plot,
              [&](Curve c, QPoint p) { (c == Curve::Api ? points.Api : points.Cps).push_back(p); });
    return points;
}

void CurveRuns(const CurvePoints& points, const PolylineSink& sink, int yMin, int yMax)
{
    for (const Curve curve : {Curve::Api, Curve::Cps}) {
        RunCollector runs(curve, sink, yMin, yMax);
        for (const QPoint& p : curve == Curve::Api ? points.Api : points.Cps)
            runs.Add(p);
        runs.Finish();
    }
}

void StripCurves(const std::vector<GammaData>& records, const Settings& s, const Plot& plot,
                 const PolylineSink& sink, int yMin, int yMax)
{
    // Point by point, without keeping them: the preview paints a band of the strip at every scroll step.
    RunCollector api(Curve::Api, sink, yMin, yMax);
    RunCollector cps(Curve::Cps, sink, yMin, yMax);
    EachPoint(records, s, plot, [&](Curve c, QPoint p) { (c == Curve::Api ? api : cps).Add(p); });
    api.Finish();
    cps.Finish();
}

} // namespace GammaReport
