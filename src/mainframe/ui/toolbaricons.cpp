/*
 * Draws the toolbar's button pictures with QPainter instead of loading image files. ToolbarIcon
 * makes a transparent 24 x 24 pixmap, turns on antialiasing and hands the painter to Draw, which
 * picks a picture by command id. Page, Gear and Dial are shared pieces that several pictures build
 * on. Every coordinate is a hand-placed pixel position inside that 24 x 24 square, so changing
 * kSize alone resizes the pixmap and the text boxes but not the drawings.
 */
#include "mainframe/ui/toolbaricons.h"

#include "mainframe/commandids.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QtMath>

namespace
{

// Edge length of every picture in pixels; the hand-placed coordinates below assume this size.
constexpr int kSize = 24;

// A sheet with its top-right corner cut off: the outline runs from (5,2) to (15,2), goes
// diagonally to (19,6), then down to (19,22) and back to (5,22). The two lines at the end draw the
// fold's crease from (15,2) down to (15,6) and across to (19,6).
void Page(QPainter& p, const QColor& fill)
{
    QPainterPath path;
    path.moveTo(5, 2);
    path.lineTo(15, 2);
    path.lineTo(19, 6);
    path.lineTo(19, 22);
    path.lineTo(5, 22);
    path.closeSubpath();
    // Grey one-pixel outline; the caller chooses the fill, white for a new file and cream for the
    // decode record.
    p.setPen(QPen(QColor(90, 90, 90), 1));
    p.setBrush(fill);
    p.drawPath(path);
    p.drawLine(15, 2, 15, 6);
    p.drawLine(15, 6, 19, 6);
}

// Eight teeth at 45 degree steps around c, then a body disc of radius r and a white hub of radius
// 0.4 r, all drawn without an outline.
void Gear(QPainter& p, QPointF c, double r, const QColor& colour)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    for (int i = 0; i < 8; ++i) {
        // Each tooth is drawn in a frame moved to c and rotated, so one rectangle above the centre
        // serves for all eight; save and restore undo the transform before the next tooth.
        p.save();
        p.translate(c);
        p.rotate(i * 45.0);
        // The tooth spans y from -r - 2.5 to -r + 1.5, so it sinks 1.5 pixels into the body disc
        // and no gap shows between them.
        p.drawRect(QRectF(-1.6, -r - 2.5, 3.2, 4));
        p.restore();
    }
    p.drawEllipse(c, r, r);
    p.setBrush(Qt::white);
    p.drawEllipse(c, r * 0.4, r * 0.4);
}

// A round face of radius 9.5 centred on (12,12), twelve tick marks and one needle in the given
// colour pointing to (17,6).
void Dial(QPainter& p, const QColor& needle)
{
    p.setPen(QPen(QColor(60, 60, 60), 1.5));
    p.setBrush(QColor(250, 250, 245));
    p.drawEllipse(QPointF(12, 12), 9.5, 9.5);
    for (int i = 0; i < 12; ++i) {
        // Angle measured clockwise from the top: sine gives x and minus cosine gives y because
        // screen y grows downward. For i = 3 the angle is 90 degrees and the tick runs from
        // (19.5,12) to (21,12).
        const double a = qDegreesToRadians(i * 30.0);
        p.drawLine(QPointF(12 + 7.5 * std::sin(a), 12 - 7.5 * std::cos(a)),
                   QPointF(12 + 9 * std::sin(a), 12 - 9 * std::cos(a)));
    }
    p.setPen(QPen(needle, 2.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(12, 12), QPointF(17, 6));
}

// Picks the picture for a command id. Each case sets its own pen and brush before drawing, and any
// id without a case falls to the grey square at the end.
void Draw(QPainter& p, unsigned id)
{
    const QColor blue(30, 90, 190), green(20, 140, 60), red(200, 40, 40), dark(50, 50, 50);
    switch (id) {
    case ID_FILE_NEW:
        Page(p, Qt::white);
        p.setPen(QPen(green, 2));
        p.drawLine(9, 15, 15, 15);
        p.drawLine(12, 12, 12, 18);
        break;
    case ID_FILE_OPEN:
        p.setPen(QPen(QColor(150, 110, 20), 1));
        p.setBrush(QColor(240, 200, 80));
        p.drawRect(2, 6, 18, 14);
        p.drawRect(2, 4, 8, 3);
        p.setBrush(QColor(250, 220, 120));
        p.drawPolygon(QPolygonF({QPointF(5, 10), QPointF(22, 10), QPointF(19, 20), QPointF(2, 20)}));
        break;
    case ID_CONNECT:
        p.setPen(QPen(dark, 2));
        p.setBrush(QColor(120, 200, 120));
        p.drawRoundedRect(QRectF(3, 8, 8, 8), 2, 2);
        p.drawRoundedRect(QRectF(13, 8, 8, 8), 2, 2);
        p.drawLine(11, 12, 13, 12);
        p.drawLine(1, 12, 3, 12);
        p.drawLine(21, 12, 23, 12);
        break;
    case ID_PROBE_MODE:
        p.setPen(QPen(dark, 1));
        p.setBrush(QColor(170, 180, 200));
        p.drawRoundedRect(QRectF(8, 1, 8, 22), 3, 3);
        p.setBrush(blue);
        p.drawRect(QRectF(8, 9, 8, 3));
        p.drawRect(QRectF(8, 14, 8, 3));
        break;
    case ID_SYSTEM_SET:
        Gear(p, QPointF(12, 12), 6.5, QColor(100, 100, 110));
        break;
    case ID_SAMPLING: {
        p.setPen(QPen(blue, 2));
        QPainterPath wave;
        wave.moveTo(1, 12);
        // A sine wave with a period of 11 pixels and an amplitude of 7: x = 1 gives y = 12, and
        // the first crest at x = 3.75 reaches y = 5.
        for (int x = 1; x <= 23; ++x)
            wave.lineTo(x, 12 - 7 * std::sin((x - 1) * M_PI / 5.5));
        p.drawPath(wave);
        break;
    }
    case ID_REAL_TIME_TEST:
        Dial(p, red);
        break;
    case ID_PULSE_TEST:
        p.setPen(QPen(red, 2));
        // Two rectangular pulses between the low level y = 18 and the high level y = 6.
        p.drawPolyline(
            QPolygonF({QPointF(1, 18), QPointF(5, 18), QPointF(5, 6), QPointF(10, 6), QPointF(10, 18),
                       QPointF(14, 18), QPointF(14, 6), QPointF(19, 6), QPointF(19, 18), QPointF(23, 18)}));
        break;
    case ID_WORK_SET:
        p.setPen(QPen(dark, 1.5));
        // Three horizontal rails at y = 6, 12 and 18; each square below is centred on one of them.
        for (int i = 0; i < 3; ++i)
            p.drawLine(3, 6 + 6 * i, 21, 6 + 6 * i);
        p.setBrush(blue);
        p.drawRect(QRectF(6, 4, 4, 4));
        p.drawRect(QRectF(14, 10, 4, 4));
        p.drawRect(QRectF(9, 16, 4, 4));
        break;
    case ID_VIEW_DECODE_RECORD:
        Page(p, QColor(255, 255, 240));
        p.setPen(QPen(blue, 1));
        // Text lines on the page at y = 9, 12, 15 and 18.
        for (int y = 9; y <= 19; y += 3)
            p.drawLine(8, y, 16, y);
        break;
    case ID_DISPLAY_SET:
        p.setPen(QPen(dark, 1.5));
        p.setBrush(QColor(40, 60, 90));
        p.drawRect(QRectF(2, 3, 20, 14));
        p.setBrush(dark);
        p.drawRect(QRectF(9, 18, 6, 2));
        p.drawRect(QRectF(6, 20, 12, 2));
        p.setPen(QPen(QColor(120, 230, 120), 1.5));
        // The green text is centred in the same rectangle as the dark screen.
        p.drawText(QRectF(2, 3, 20, 14), Qt::AlignCenter, QStringLiteral("88"));
        break;
    case ID_DISPLAY_MESSAGE:
        p.setPen(QPen(dark, 1.2));
        p.setBrush(QColor(250, 245, 220));
        p.drawRect(QRectF(2, 5, 20, 14));
        p.drawPolyline(QPolygonF({QPointF(2, 5), QPointF(12, 13), QPointF(22, 5)}));
        break;
    case ID_STICK_SLIP:
        p.setPen(QPen(QColor(160, 80, 20), 2));
        p.drawPolyline(QPolygonF({QPointF(1, 12), QPointF(5, 4), QPointF(9, 20), QPointF(13, 4),
                                  QPointF(17, 20), QPointF(21, 8), QPointF(23, 12)}));
        break;
    case ID_RECORD_WAVE:
        p.setPen(Qt::NoPen);
        p.setBrush(red);
        p.drawEllipse(QPointF(12, 12), 7, 7);
        break;
    case ID_STOP_WAVE:
        p.setPen(Qt::NoPen);
        p.setBrush(dark);
        p.drawRect(QRectF(6, 6, 12, 12));
        break;
    case ID_PAUSE_WAVE:
        p.setPen(Qt::NoPen);
        p.setBrush(dark);
        p.drawRect(QRectF(6, 5, 4, 14));
        p.drawRect(QRectF(14, 5, 4, 14));
        break;
    case ID_REPLAY_WAVE:
        p.setPen(Qt::NoPen);
        p.setBrush(green);
        p.drawPolygon(QPolygonF({QPointF(7, 4), QPointF(20, 12), QPointF(7, 20)}));
        break;
    case ID_VIEW_GAMMA: {
        p.setPen(QPen(QColor(120, 40, 160), 1));
        // A bold character 20 pixels high, centred across the whole square.
        QFont font = p.font();
        font.setPixelSize(20);
        font.setBold(true);
        p.setFont(font);
        p.drawText(QRectF(0, 0, kSize, kSize), Qt::AlignCenter, QString(QChar(0x03B3)));
        break;
    }
    case ID_VIEW_DIAL:
        Dial(p, blue);
        break;
    case ID_DEPTH_CONTROL:
        p.setPen(QPen(dark, 1));
        // Scale ticks every 3 pixels from y = 3 to 21; those at multiples of 6 (6, 12, 18) reach x
        // = 9, the others only x = 7.
        for (int y = 3; y <= 21; y += 3)
            p.drawLine(3, y, y % 6 == 0 ? 9 : 7, y);
        p.drawLine(3, 2, 3, 22);
        // A downward arrow: a thick shaft at x = 16 and a filled triangle whose tip is at (16,22).
        p.setPen(QPen(blue, 2.5));
        p.drawLine(16, 3, 16, 19);
        p.setBrush(blue);
        p.setPen(Qt::NoPen);
        p.drawPolygon(QPolygonF({QPointF(11, 15), QPointF(21, 15), QPointF(16, 22)}));
        break;
    case ID_APP_ABOUT: {
        p.setPen(Qt::NoPen);
        p.setBrush(blue);
        p.drawEllipse(QPointF(12, 12), 10, 10);
        p.setPen(Qt::white);
        QFont font = p.font();
        font.setPixelSize(15);
        font.setBold(true);
        p.setFont(font);
        p.drawText(QRectF(0, 0, kSize, kSize), Qt::AlignCenter, QStringLiteral("?"));
        break;
    }
    // Ids without a picture of their own get a 16 x 16 grey square.
    default:
        p.setPen(QPen(dark, 1));
        p.setBrush(QColor(200, 200, 200));
        p.drawRect(QRectF(4, 4, 16, 16));
        break;
    }
}

} // namespace

// The pixmap is filled transparent first, so the parts Draw leaves untouched show the toolbar
// behind.
QIcon ToolbarIcon(unsigned id)
{
    QPixmap pixmap(kSize, kSize);
    pixmap.fill(Qt::transparent);
    {
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        Draw(p, id);
    }
    return QIcon(pixmap);
}
