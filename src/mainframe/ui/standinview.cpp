#include "mainframe/ui/standinview.h"

#include <QPainter>

namespace {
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
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, QString::fromLatin1(metaObject()->className()));
}
