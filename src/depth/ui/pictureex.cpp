/*
 * Paints a loaded picture over the QLabel's own content, scaled into m_drawRect or the whole
 * widget. Load first frees any earlier picture. It then keeps a QMovie for a format with more than
 * one frame, or else a single pixmap. Nothing is painted until Draw sets m_drawn, and FreeFrames
 * clears that flag again.
 */
#include "depth/ui/pictureex.h"

#include <QImageReader>
#include <QMovie>
#include <QPainter>

CPictureEx::CPictureEx(QWidget* parent) : QLabel(parent) {}

CPictureEx::~CPictureEx()
{
    FreeFrames();
}

bool CPictureEx::Load(const QString& file)
{
    FreeFrames();
    QImageReader reader(file);
    if (!reader.canRead())
        return false;
    // A one-frame animated format such as a single-frame GIF takes the still path below.
    if (reader.supportsAnimation() && reader.imageCount() > 1) {
        auto* movie = new QMovie(file, QByteArray(), this);
        if (!movie->isValid()) {
            delete movie;
            return false;
        }
        m_movie = movie;
        // Each new frame schedules a repaint, and paintEvent draws the movie's current pixmap.
        connect(m_movie, &QMovie::frameChanged, this, [this] { update(); });
        return true;
    }
    QImage image = reader.read();
    if (image.isNull())
        return false;
    m_still = QPixmap::fromImage(std::move(image));
    return true;
}

void CPictureEx::SetDrawRect(const QRect& rect)
{
    m_drawRect = rect;
    update();
}

void CPictureEx::Draw()
{
    m_drawn = true;
    if (m_movie && m_movie->state() != QMovie::Running)
        m_movie->start();
    update();
}

void CPictureEx::FreeFrames()
{
    m_drawn = false;
    if (m_movie) {
        m_movie->stop();
        delete m_movie;
        m_movie = nullptr;
    }
    m_still = QPixmap();
    update();
}

void CPictureEx::paintEvent(QPaintEvent* event)
{
    QLabel::paintEvent(event);
    if (!m_drawn)
        return;
    // The default rect is invalid, which means the whole widget.
    const QRect target = m_drawRect.isValid() ? m_drawRect : rect();
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (m_movie)
        painter.drawPixmap(target, m_movie->currentPixmap());
    else if (!m_still.isNull())
        painter.drawPixmap(target, m_still);
}
