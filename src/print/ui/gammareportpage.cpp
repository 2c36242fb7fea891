#include "kora/koraapp.h"
#include "print/gammareport.h"
#include "print/ui/pagerun.h"
#include "print/ui/reportpages.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <climits>
#include <functional>

namespace {

using namespace GammaReport;

QRect Rect(const Box& b) { return QRect(QPoint(b.Left, b.Top), QPoint(b.Right - 1, b.Bottom - 1)); }

QPen PenOf(Pen kind)
{
    switch (kind) {
    case Pen::Grid:
        return QPen(QColor(125, 125, 125), 1, Qt::DotLine);
    case Pen::Five:
        return QPen(Qt::black, 1);
    case Pen::Api:
        return QPen(QColor(255, 0, 0), 3);
    case Pen::Cps:
        return QPen(QColor(0, 0, 255), 2);
    case Pen::Frame:
        break;
    }
    return QPen(Qt::black, 2);
}

int AlignmentOf(Align how)
{
    switch (how) {
    case Align::CentreBottom:
        return Qt::AlignHCenter | Qt::AlignBottom;
    case Align::CentreTop:
        return Qt::AlignHCenter | Qt::AlignTop;
    case Align::LeftBottom:
        return Qt::AlignLeft | Qt::AlignBottom;
    case Align::RightBottom:
        return Qt::AlignRight | Qt::AlignBottom;
    case Align::Centre:
        break;
    }
    return Qt::AlignCenter;
}

double PointsOf(Font face)
{
    switch (face) {
    case Font::Title:
        return 20;
    case Font::Header:
    case Font::Legend:
        return 14;
    case Font::Axis:
        break;
    }
    return 10;
}

void Draw(QPainter& p, const PageDevice& device, const Drawing& d)
{
    p.setBrush(Qt::white);
    p.setPen(PenOf(Pen::Frame));
    for (const Box& b : d.Frames)
        p.drawRect(Rect(b));
    p.setBrush(Qt::NoBrush);
    if (d.Logo) {
        // Read at every drawing; a missing or unreadable picture is left out.
        const QImage logo(theApp.m_dataRoot.File(QStringLiteral("printicon.jpg")));
        if (!logo.isNull())
            p.drawImage(Rect(*d.Logo), logo);
    }
    for (const Line& l : d.Lines) {
        p.setPen(PenOf(l.Kind));
        p.drawLine(l.X1, l.Y1, l.X2, l.Y2);
    }
    p.setPen(QPen(Qt::black));
    std::optional<Font> current;
    for (const Label& l : d.Labels) {
        if (current != l.Face) {
            p.setFont(ReportFont(device, PointsOf(l.Face)));
            current = l.Face;
        }
        p.drawText(Rect(l.Where), AlignmentOf(l.How) | Qt::TextSingleLine | Qt::TextDontClip, l.Text);
    }
}

// The curves drawn inside the plot area of the track: a polyline through the
// points of each run that `runs` hands over, and a curve of one point as a dot
// of about a millimetre.
void DrawCurves(QPainter& p, const Geometry& g, const QRect& plotArea,
                const std::function<void(const PolylineSink&)>& runs)
{
    p.save();
    // The page's or the band's part of the plot area only, as a clip no longer than the page.
    const QRect area = p.hasClipping() ? plotArea & p.clipBoundingRect().toAlignedRect() : plotArea;
    p.setClipRect(area, p.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    p.setBrush(Qt::NoBrush);
    const double radius = std::max(1.0, 0.5 * g.Px);
    runs([&](Curve c, const Polyline& run) {
        const QPen pen = PenOf(c == Curve::Api ? Pen::Api : Pen::Cps);
        if (run.size() == 1) {
            p.setPen(Qt::NoPen);
            p.setBrush(pen.color());
            p.drawEllipse(QPointF(run[0]), radius, radius);
            p.setBrush(Qt::NoBrush);
            return;
        }
        p.setPen(pen);
        p.drawPolyline(run.data(), static_cast<int>(run.size()));
    });
    p.restore();
}

// The track below its legend band, from `top` to `bottom` in pixels.
QRect PlotArea(const Geometry& g, double top, int bottom)
{
    return QRect(QPoint(g.TrackLeft, static_cast<int>(top)), QPoint(g.TrackRight - 1, bottom));
}

// The whole log as one strip on screen; only what reaches the painter's clip.
void DrawStrip(QPainter& p, const PageDevice& device, const Settings& s, int language)
{
    const auto& records = theApp.m_vecGammaPrint;
    const Geometry g = GeometryOf(device.PixelsPerMmX(), device.PixelsPerMmY());
    const Strip strip = StripOf(records, s);
    std::optional<QRect> visible;
    if (p.hasClipping())
        visible = p.clipBoundingRect().toAlignedRect();
    const bool arrangementB = !s.ByMd;
    const Drawing d = visible ? StripDecoration(g, s, strip, language, true, arrangementB, visible->top() - 1,
                                                visible->bottom() + 1)
                              : StripDecoration(g, s, strip, language, true, arrangementB);
    Draw(p, device, d);
    const Plot plot = StripPlot(g, s, strip);
    // The pens and the dot reach a few pixels past a point.
    const int reach = 3 + static_cast<int>(g.Py);
    const int yMin = visible ? visible->top() - reach : INT_MIN;
    const int yMax = visible ? visible->bottom() + reach : INT_MAX;
    DrawCurves(p, g, PlotArea(g, plot.Top, StripTrackBottom(g, strip) - 1),
               [&](const PolylineSink& sink) { StripCurves(records, s, plot, sink, yMin, yMax); });
}

} // namespace

PrintEnd PrintGammaReport(PageDevice& device)
{
    if (!device.HasDevice() || theApp.m_vecGammaPrint.empty())
        return PrintEnd::Failed;
    // The print set as the print began: the windows keep answering while it runs.
    const std::vector<GammaData> records = theApp.m_vecGammaPrint;
    const Settings s = SettingsOf(theApp);
    const int language = theApp.m_nLanguage;
    if (const auto refusal = RefusalOf(records, s)) {
        theApp.ShowMessage(*refusal, MessageKind::Critical,
                           language == 0 ? QStringLiteral("错误") : QStringLiteral("Error"));
        return PrintEnd::Refused;
    }
    const Geometry g = GeometryOf(device.PixelsPerMmX(), device.PixelsPerMmY());
    const Strip strip = StripOf(records, s);
    const std::vector<Page> pages = PagesOf(g, s, strip);
    const int count = static_cast<int>(pages.size());
    const Plot plot = StripPlot(g, s, strip);
    const CurvePoints points = PointsOf(records, s, plot);
    const QRect plotArea = PlotArea(g, plot.Top, StripTrackBottom(g, strip) - 1);
    const int width = g.X(210);
    const int reach = 3 + static_cast<int>(g.Py);
    // Every page is its rows of the strip, moved up to the paper's top edge.
    return PrintDocument(device, Title(language), count, PagesQuestion(count), [&](int index) {
        const Page& page = pages[static_cast<std::size_t>(index)];
        QPainter& p = *device.Painter();
        p.save();
        p.translate(0, -page.Offset);
        p.setClipRect(QRect(0, page.Offset, width, page.Rows));
        Draw(p, device, PageDecoration(g, s, strip, page, language, count));
        DrawCurves(p, g, plotArea, [&](const PolylineSink& sink) {
            CurveRuns(points, sink, page.Offset - reach, page.Offset + page.Rows + reach);
        });
        p.restore();
    });
}

void DrawGammaReportPage(PageDevice& device, PrintJob job)
{
    if (!device.HasDevice() || theApp.m_vecGammaPrint.empty())
        return;
    if (job.bPrinting != 0) {
        PrintGammaReport(device);
        return;
    }
    // On screen the launcher or the settings command has said what is refused; a paint shows nothing.
    const Settings s = SettingsOf(theApp);
    if (RefusalOf(theApp.m_vecGammaPrint, s))
        return;
    QPainter& p = *device.Painter();
    p.save();
    DrawStrip(p, device, s, theApp.m_nLanguage);
    p.restore();
}
