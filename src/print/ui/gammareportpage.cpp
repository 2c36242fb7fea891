#include "print/gammareport.h"
#include "print/ui/reportpages.h"

#include "kora/koraapp.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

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

// The curves' groups gathered into one path a curve, drawn at the end inside
// the plot area of the track; a curve of one point is drawn as a dot.
class CurvePaths {
public:
    void Add(Curve c, const Group& g)
    {
        if (g[0] == g[1] && g[0] == g[2] && g[0] == g[3]) {
            (c == Curve::Api ? m_apiDots : m_cpsDots).push_back(g[0]);
            return;
        }
        QPainterPath& path = c == Curve::Api ? m_api : m_cps;
        if (path.isEmpty() || path.currentPosition() != QPointF(g[0]))
            path.moveTo(g[0]);
        path.cubicTo(g[1], g[2], g[3]);
    }
    void Draw(QPainter& p, const QRect& plotArea)
    {
        p.save();
        p.setClipRect(plotArea, p.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
        p.setBrush(Qt::NoBrush);
        for (const Curve c : {Curve::Api, Curve::Cps}) {
            p.setPen(PenOf(c == Curve::Api ? Pen::Api : Pen::Cps));
            p.drawPath(c == Curve::Api ? m_api : m_cps);
            for (const QPoint& dot : c == Curve::Api ? m_apiDots : m_cpsDots)
                p.drawPoint(dot);
        }
        p.restore();
    }

private:
    QPainterPath m_api;
    QPainterPath m_cps;
    std::vector<QPoint> m_apiDots;
    std::vector<QPoint> m_cpsDots;
};

// The track below its legend band, from `top` to `bottom` in pixels.
QRect PlotArea(const Geometry& g, double top, int bottom)
{
    return QRect(QPoint(g.TrackLeft, static_cast<int>(top)), QPoint(g.TrackRight - 1, bottom));
}

// The whole log as one strip; on screen only what reaches the painter's clip.
void DrawStrip(QPainter& p, const PageDevice& device, const Settings& s, int language, bool screen)
{
    const auto& records = theApp.m_vecGammaPrint;
    const Geometry g = GeometryOf(device.PixelsPerMmX(), device.PixelsPerMmY());
    const Strip strip = StripOf(records, s);
    std::optional<QRect> visible;
    if (screen && p.hasClipping())
        visible = p.clipBoundingRect().toAlignedRect();
    const bool arrangementB = screen && !s.ByMd;
    const Drawing d = visible ? StripDecoration(g, s, strip, language, screen, arrangementB, visible->top() - 1,
                                                visible->bottom() + 1)
                              : StripDecoration(g, s, strip, language, screen, arrangementB);
    Draw(p, device, d);
    const Plot plot{g.TrackLeft, g.TrackWidth(), g.Y(21) + 10.0 * g.Py, static_cast<double>(strip.S),
                    s.MmPerMetre() * g.Py};
    CurvePaths paths;
    const auto add = [&](Curve c, const Group& group) { paths.Add(c, group); };
    if (visible) // the pens reach 3 pixels past a point
        StripCurves(records, s, plot, add, visible->top() - 3, visible->bottom() + 3);
    else
        StripCurves(records, s, plot, add);
    paths.Draw(p, PlotArea(g, plot.Top, StripTrackBottom(g, strip) - 1));
}

void DrawPages(PageDevice& device, const Settings& s, int language, const BilingualText& failed, const QString& caption)
{
    const auto& records = theApp.m_vecGammaPrint;
    const Geometry g = GeometryOf(device.PixelsPerMmX(), device.PixelsPerMmY());
    const Strip strip = StripOf(records, s);
    if (PageCount(strip.LengthMm) == 1) {
        if (!device.StartPage()) {
            theApp.ShowMessage(failed, MessageKind::Critical, caption);
            device.AbortDoc();
            return;
        }
        DrawStrip(*device.Painter(), device, s, language, false);
        device.EndPage();
        device.EndDoc();
        return;
    }
    // Every page draws the strip's curves, placed by its own start depth.
    for (const Page& page : PagesOf(g, s, strip)) {
        if (!device.StartPage()) {
            theApp.ShowMessage(failed, MessageKind::Critical, caption);
            device.AbortDoc();
            return;
        }
        QPainter& p = *device.Painter();
        Draw(p, device, PageDecoration(g, s, page, language));
        CurvePaths paths;
        StripCurves(
            records, s, PagePlot(g, s, page), [&](Curve c, const Group& group) { paths.Add(c, group); },
            static_cast<int>(page.PlotTop) - 3, page.PlotBottom + 3);
        paths.Draw(p, PlotArea(g, page.PlotTop, page.PlotBottom));
        device.EndPage();
    }
    device.EndDoc();
}

} // namespace

void DrawGammaReportPage(PageDevice& device, PrintJob job)
{
    if (!device.HasDevice() || theApp.m_vecGammaPrint.empty())
        return;
    const Settings s = SettingsOf(theApp);
    const int language = theApp.m_nLanguage;
    const QString caption = language == 0 ? QStringLiteral("错误") : QStringLiteral("Error");
    if (const auto refusal = Refusal(s)) {
        // On screen the launcher has refused already; a paint shows no message.
        if (job.bPrinting != 0)
            theApp.ShowMessage(*refusal, MessageKind::Critical, caption);
        return;
    }
    if (job.bPrinting == 0) {
        QPainter& p = *device.Painter();
        p.save();
        DrawStrip(p, device, s, language, true);
        p.restore();
        return;
    }
    if (!device.StartDoc(Title(language))) {
        theApp.ShowMessage({QStringLiteral("连接到打印机失败!"), QStringLiteral("Can't connect to printer!")},
                           MessageKind::Critical, caption);
        return;
    }
    DrawPages(device, s, language, {QStringLiteral("打印失败!"), QStringLiteral("Print failed!")}, caption);
}
