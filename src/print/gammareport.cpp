#include "print/gammareport.h"

#include "kora/koraapp.h"
#include "print/previewpaging.h"

#include <algorithm>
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
    return static_cast<int>(std::clamp(v, -1.0e9, 1.0e9));
}

bool Reaches(const Line& l, int yMin, int yMax) { return std::max(l.Y1, l.Y2) >= yMin && std::min(l.Y1, l.Y2) <= yMax; }
bool Reaches(const Box& b, int yMin, int yMax) { return b.Bottom >= yMin && b.Top <= yMax; }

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

class Groups {
public:
    void Add(Curve curve, QPoint point, const GroupSink& sink)
    {
        if (m_count == 4) {
            sink(curve, m_points);
            m_drawn = true;
            m_points[0] = m_points[3];
            m_count = 1;
        }
        m_points[m_count++] = point;
    }
    // The points left when the records end: filled up with the last one and drawn;
    // a lone first point is drawn as a point, one that ended the previous group is drawn already.
    void Finish(Curve curve, const GroupSink& sink)
    {
        if (m_count == 0 || (m_count == 1 && m_drawn))
            return;
        for (int i = m_count; i < 4; ++i)
            m_points[i] = m_points[m_count - 1];
        sink(curve, m_points);
        m_count = 0;
    }

private:
    Group m_points{};
    int m_count = 0;
    bool m_drawn = false;
};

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

QString Title(int language)
{
    return language == 0 ? QStringLiteral("伽马趋势曲线图") : QStringLiteral("Gamma Trend Curve");
}

float DepthOf(const GammaData& record, bool byMd) { return PreviewPaging::PrintDepth(record, byMd); }

Strip StripOf(const std::vector<GammaData>& records, const Settings& s)
{
    const auto strip = PreviewPaging::StripOf(records, s.ByMd, s.ScaleInv);
    return {strip.StartMetre, strip.EndMetre, (strip.EndMetre - strip.StartMetre) * s.MmPerMetre() + 47.0};
}

int PageCount(double lengthMm) { return lengthMm < 250.0 ? 1 : 2 + static_cast<int>((lengthMm - 266.0 - 47.0) / kPageMm); }

int StripFrameBottomMm(const Strip& strip) { return static_cast<int>(strip.LengthMm - 16.0); }

int LastPageFrameBottomMm(const Strip& strip, int pages)
{
    return static_cast<int>(strip.LengthMm - 16.0 - (pages - 1) * kPageMm);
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
    return d;
}

std::vector<Page> PagesOf(const Geometry& g, const Settings& s, const Strip& strip)
{
    const int count = PageCount(strip.LengthMm);
    const double step = s.MmPerMetre() * g.Py;
    std::vector<Page> pages;
    double depth = strip.S;
    for (int p = 1; p <= count; ++p) {
        Page page;
        page.Number = p;
        page.First = p == 1;
        page.Last = p == count;
        page.StartDepth = depth;
        page.PlotTop = page.First ? g.Y(21) + 10.0 * g.Py : 0.0;
        page.PlotBottom = page.Last ? g.Y(LastPageFrameBottomMm(strip, count)) : g.Y(kPageMm);
        if (step > 0.0)
            for (double y = page.PlotTop; y <= page.PlotBottom; y += step)
                depth += 1.0;
        page.NextStartDepth = depth;
        pages.push_back(page);
    }
    return pages;
}

Drawing PageDecoration(const Geometry& g, const Settings& s, const Page& page, int language)
{
    Drawing d;
    const int top = page.First ? g.Y(21) : 0;
    const int bottom = page.PlotBottom;
    if (page.First) {
        AddHeader(d, g, s, language, true);
        AddTrackHead(d, g, s, language, true);
    }
    if (page.Last)
        d.Lines.push_back({g.FrameLeft, bottom, g.FrameRight, bottom, Pen::Frame});
    for (int x : {g.FrameLeft, g.FrameRight, g.TrackLeft, g.TrackRight})
        d.Lines.push_back({x, top, x, bottom, Pen::Frame});

    const double step = s.MmPerMetre() * g.Py;
    double depth = page.StartDepth;
    if (step > 0.0) {
        for (double y = page.PlotTop; y <= bottom; y += step, depth += 1.0) {
            const int metres = static_cast<int>(depth);
            if (metres % 5 == 0 && metres > 0) {
                d.Lines.push_back(AcrossTrack(g, y, Pen::Five));
                if (metres % 10 == 0 && metres > 5)
                    AddDepthLabels(d, g, y, depth);
            } else {
                d.Lines.push_back(AcrossTrack(g, y, Pen::Grid));
            }
        }
    }
    const double c = 120.0 * g.Px / std::max(1, s.GridCols);
    for (int i = 1; i < s.GridCols; ++i) {
        const int x = Pixel(g.TrackLeft + i * c);
        d.Lines.push_back({x, Pixel(page.PlotTop), x, bottom, Pen::Grid});
    }
    return d;
}

std::optional<QPoint> PointOf(const std::vector<GammaData>& records, std::size_t index, Curve curve,
                              const Settings& s, const Plot& plot)
{
    if (index >= records.size() || records[index].Validate != 1)
        return std::nullopt;
    return PointAt(records[index], curve, s, plot);
}

void StripCurves(const std::vector<GammaData>& records, const Settings& s, const Plot& plot, const GroupSink& sink,
                 int yMin, int yMax)
{
    // Every valid record counts towards the groups; only groups reaching the band go to the sink.
    const GroupSink inBand = [&](Curve c, const Group& g) {
        const auto [low, high] = std::minmax({g[0].y(), g[1].y(), g[2].y(), g[3].y()});
        if (high >= yMin && low <= yMax)
            sink(c, g);
    };
    const bool api = On(s, Curve::Api);
    const bool cps = On(s, Curve::Cps);
    Groups apiGroups;
    Groups cpsGroups;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const GammaData& r = records[i];
        if (r.Validate != 1)
            continue;
        if (api)
            apiGroups.Add(Curve::Api, PointAt(r, Curve::Api, s, plot), inBand);
        if (cps)
            cpsGroups.Add(Curve::Cps, PointAt(r, Curve::Cps, s, plot), inBand);
    }
    apiGroups.Finish(Curve::Api, inBand);
    cpsGroups.Finish(Curve::Cps, inBand);
}

Plot PagePlot(const Geometry& g, const Settings& s, const Page& page)
{
    return {g.TrackLeft, g.TrackWidth(), page.PlotTop, page.StartDepth, s.MmPerMetre() * g.Py};
}

} // namespace GammaReport
