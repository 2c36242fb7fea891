/*
 * A horizontal QHeaderView that paints every section itself. paintEvent fills the face colour,
 * draws each visible section through DrawItemContent in visual order, puts a shadow and highlight
 * line between sections and a 3-D frame around the part the sections take up. Section content
 * comes from the model's header data: an image index into the list given to SetImageList, a bitmap
 * for the right end, and the display text. The palette colours are cached by ReadColours and read
 * again whenever the palette changes.
 */
#include "mainframe/ui/xheaderctrl.h"

#include "mainframe/ui/xlistctrl.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QStyle>
#include <algorithm>

CXHeaderCtrl::CXHeaderCtrl(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
    // Sections stay clickable so sectionClicked reaches the list control for header check columns.
    setSectionsClickable(true);
    setHighlightSections(false);
    setSortIndicatorShown(false);
    ReadColours();
}

void CXHeaderCtrl::ReadColours()
{
    const QPalette pal = palette();
    m_cr3DHighLight = pal.color(QPalette::Light);
    m_cr3DShadow = pal.color(QPalette::Dark);
    m_cr3DFace = pal.color(QPalette::Button);
    m_crBtnText = pal.color(QPalette::ButtonText);
}

bool CXHeaderCtrl::event(QEvent* event)
{
    // Changes of the widget's own palette and of the application palette both refresh the cached
    // colours and repaint.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange) {
        qCDebug(lcXListCtrl, "in CXHeaderCtrl::OnSysColorChange");
        ReadColours();
        viewport()->update();
    }
    return QHeaderView::event(event);
}

void CXHeaderCtrl::SetImageList(const QList<QPixmap>& images)
{
    m_images = images;
    // The image size follows the first image; an empty list gives an invalid size.
    m_sizeImage = images.isEmpty() ? QSize() : images.first().size();
    viewport()->update();
}

QList<QPixmap> CXHeaderCtrl::CheckImages()
{
    QList<QPixmap> images;
    // Image 0 stays fully transparent, image 1 is an empty white box with a grey border and image
    // 2 adds a check mark, matching header data where 0 means no image.
    for (int k = 0; k < 3; ++k) {
        QPixmap pm(13, 13);
        pm.fill(Qt::transparent);
        if (k > 0) {
            QPainter p(&pm);
            p.fillRect(0, 0, 13, 13, Qt::white);
            p.setPen(QColor(128, 128, 128));
            // With a one-pixel pen, a rectangle from 0 to 12 covers the outer row of pixels of the
            // 13 x 13 box.
            p.drawRect(0, 0, 12, 12);
            if (k == 2) {
                DrawCheckMark(p, 3, 3, Qt::black);
            }
        }
        images << pm;
    }
    return images;
}

// Options 2 and 4 store nothing but still repaint and return 1; an unknown option returns 0
// without repainting.
int CXHeaderCtrl::SetDrawOption(int option, int value)
{
    switch (option) {
    case 1:
        m_nSpacing = value;
        break;
    case 3:
        m_bStaticBorder = value;
        // The border flag changes sizeHint, so the layout is told the size hint changed.
        updateGeometry();
        break;
    case 2:
    case 4:
        break;
    default:
        return 0;
    }
    viewport()->update();
    return 1;
}

QSize CXHeaderCtrl::sizeHint() const
{
    QSize size = QHeaderView::sizeHint();
    // The border adds one style frame width at the top and one at the bottom.
    if (m_bStaticBorder)
        size.rheight() += 2 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    return size;
}

void CXHeaderCtrl::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    painter.fillRect(event->rect(), m_cr3DFace);
    painter.setFont(font());
    const int count = this->count();
    int shown = 0;
    // A first pass counts the visible sections so the drawing pass knows which one is last and
    // gets no separator.
    for (int v = 0; v < count; ++v)
        shown += !isSectionHidden(logicalIndex(v));
    int drawn = 0;
    // Visual positions are mapped to logical indexes, so moved sections are drawn in the order
    // shown.
    for (int v = 0; v < count; ++v) {
        const int logical = logicalIndex(v);
        if (isSectionHidden(logical))
            continue;
        const QRect item(sectionViewportPosition(logical), 0, sectionSize(logical), viewport()->height());
        // Content is inset by the spacing on both sides: a section 100 wide with spacing 6 leaves
        // 88 pixels.
        DrawItemContent(painter, item.adjusted(m_nSpacing, 0, -m_nSpacing, 0), logical);
        // After every shown section but the last, a shadow line on its last pixel and a highlight
        // line on the next pixel, each 2 pixels short at top and bottom.
        if (++drawn < shown) {
            const int x = item.right() + 1; // the item's right edge
            painter.setPen(m_cr3DShadow);
            painter.drawLine(x - 1, item.top() + 2, x - 1, item.bottom() - 2);
            painter.setPen(m_cr3DHighLight);
            painter.drawLine(x, item.top() + 2, x, item.bottom() - 2);
        }
    }
    // 3-D frame around the items
    const int width = std::min(length() - offset(), viewport()->width());
    if (width > 0) {
        const QRect frame(0, 0, width, viewport()->height());
        painter.setPen(m_cr3DHighLight);
        painter.drawLine(frame.topLeft(), frame.topRight());
        painter.drawLine(frame.topLeft(), frame.bottomLeft());
        painter.setPen(m_cr3DShadow);
        painter.drawLine(frame.bottomLeft(), frame.bottomRight());
        painter.drawLine(frame.topRight(), frame.bottomRight());
    }
}

void CXHeaderCtrl::DrawItemContent(QPainter& painter, QRect rect, int logicalIndex)
{
    // Nothing is drawn without a model or when the spacing leaves no width.
    if (!model() || rect.width() <= 0)
        return;
    painter.save();
    // The clip is widened back by the spacing to the section's own bounds.
    painter.setClipRect(rect.adjusted(-m_nSpacing, 0, m_nSpacing, 0));
    const int image = model()->headerData(logicalIndex, Qt::Horizontal, XHeaderImageRole).toInt();
    // Only an index from 1 up to the end of the image list draws an image; it sits at the left,
    // centred vertically, and the text area then starts after it plus the spacing.
    if (image != 0 && image > 0 && image < m_images.size()) {
        const QPixmap& pm = m_images[image];
        painter.save();
        painter.setClipRect(rect, Qt::IntersectClip);
        painter.drawPixmap(rect.left(), rect.top() + (rect.height() - pm.height()) / 2, pm);
        painter.restore();
        rect.setLeft(rect.left() + pm.width() + m_nSpacing);
    }
    const QPixmap bitmap =
        model()->headerData(logicalIndex, Qt::Horizontal, XHeaderBitmapRole).value<QPixmap>();
    // The bitmap is drawn only if it fits together with the spacing; it is right-aligned and the
    // text area shrinks by its width plus the spacing.
    if (!bitmap.isNull() && bitmap.width() + m_nSpacing <= rect.width()) {
        painter.drawPixmap(rect.right() + 1 - bitmap.width(),
                           rect.top() + (rect.height() - bitmap.height()) / 2, bitmap);
        rect.setRight(rect.right() - bitmap.width() - m_nSpacing);
    }
    // The text is cut to 80 characters, then elided to the width left, and is always centred in
    // blue whatever the alignment role says.
    const QString text =
        model()->headerData(logicalIndex, Qt::Horizontal, Qt::DisplayRole).toString().left(80);
    if (!text.isEmpty() && rect.width() > 0) {
        painter.setPen(QColor(0, 0, 255));
        const QString shown = painter.fontMetrics().elidedText(text, Qt::ElideRight, rect.width());
        painter.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, shown);
    }
    painter.restore();
}
