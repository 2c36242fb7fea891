#pragma once
// A picture in a label: a still picture (JPEG and the like) or an animated GIF
// played by a movie. Load, say where to draw it, draw it, free it; a picture
// that does not load leaves the label empty.
#include <QLabel>
#include <QPointer>
#include <QRect>

class QMovie;

class CPictureEx : public QLabel {
    Q_OBJECT
public:
    explicit CPictureEx(QWidget* parent = nullptr);
    ~CPictureEx() override;

    // True when the picture was loaded (a GIF of several frames becomes an animation).
    bool Load(const QString& file);
    // The rectangle, in the control's coordinates, in which the picture is drawn.
    void SetDrawRect(const QRect& rect);
    // Shows the loaded picture, starting the animation of an animated GIF.
    void Draw();
    // Stops the animation and releases the picture; the label shows nothing.
    void FreeFrames();

    bool IsAnimated() const { return m_movie != nullptr; }
    bool IsLoaded() const { return m_movie != nullptr || !m_still.isNull(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_still;
    QMovie* m_movie = nullptr;
    QRect m_drawRect;
    bool m_drawn = false;
};
