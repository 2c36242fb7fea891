/*
 * Draws a placeholder pane: the background fill, a one-pixel outline and the class name centred.
 * It also counts the messages it receives and remembers the last one.
 */
#include "mainframe/ui/standinview.h"

#include <QPainter>
#include <algorithm>

namespace
{
const QColor kLiveBackground(235, 233, 231);
}

StandInView::StandInView(QWidget* parent) : KoraView(parent)
{
    setAutoFillBackground(false);
}

qintptr StandInView::OnKoraMessage(unsigned msg, quintptr, qintptr)
{
    ++m_nMessages;
    m_nLastMessage = msg;
    return 0;
}

void StandInView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), kLiveBackground);
    painter.setPen(palette().color(QPalette::Mid));
    // The adjustment keeps the outline's right and bottom edges inside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    painter.setPen(palette().color(QPalette::WindowText));
    // A narrow pane (the pump gauge's column) shrinks the name rather than cut it.
    const QString name = QString::fromLatin1(metaObject()->className());
    const QRect area = rect().adjusted(3, 3, -3, -3);
    QFont font = painter.font();
    const int full = QFontMetrics(font).horizontalAdvance(name);
    if (full > area.width() && area.width() > 0) {
        // The point size scales by the width ratio, with a floor of 4: e.g. a 12-point name 200
        // pixels wide in a 100-pixel area becomes 6 points.
        font.setPointSizeF(std::max(4.0, font.pointSizeF() * area.width() / full));
        painter.setFont(font);
    }
    painter.drawText(area, Qt::AlignCenter, name);
}
