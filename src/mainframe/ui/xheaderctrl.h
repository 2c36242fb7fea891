#pragma once
// The extended list's header: every item drawn here (blue centred text cut
// with an ellipsis, the item's check image, separators and a 3-D frame).
#include <QColor>
#include <QHeaderView>
#include <QList>
#include <QPixmap>

// Header data roles the header reads besides text and alignment.
enum XHeaderRole {
    XHeaderImageRole = Qt::UserRole + 40, // int: image index, 0 none
    XHeaderBitmapRole,                    // QPixmap drawn at the item's right end
};

class CXHeaderCtrl : public QHeaderView
{
    Q_OBJECT
  public:
    explicit CXHeaderCtrl(QWidget* parent = nullptr);

    // Images 1 (unchecked) and 2 (checked) of a check column; image 0 gives the size.
    void SetImageList(const QList<QPixmap>& images);
    const QList<QPixmap>& ImageList() const { return m_images; }
    // Blank, unchecked and checked boxes of 13 x 13 pixels.
    static QList<QPixmap> CheckImages();

    // Option 1 spacing, 3 border flag, 2 and 4 accepted without effect: 1;
    // any other option 0.
    int SetDrawOption(int option, int value);
    int Spacing() const { return m_nSpacing; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    QSize sizeHint() const override;
    virtual void DrawItemContent(QPainter& painter, QRect rect, int logicalIndex);

  private:
    void ReadColours();

    int m_bDoubleBuffer = 1; // Qt paints widgets through a back buffer anyway
    int m_nSpacing = 6;
    QSize m_sizeImage;
    int m_bStaticBorder = 0;
    QList<QPixmap> m_images;
    QColor m_cr3DHighLight, m_cr3DShadow, m_cr3DFace, m_crBtnText;
};
