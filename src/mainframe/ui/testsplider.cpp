/*
 * Replaces each splitter handle with one that accepts and ignores every mouse event, so pane sizes
 * change only through SetPaneSizes. Panes given 0 are hidden, and QSplitter then hides their
 * handles.
 */
#include "mainframe/ui/testsplider.h"

#include <QMouseEvent>

namespace
{

// A bar that takes the mouse and does nothing with it.
class FixedSplitterHandle : public QSplitterHandle
{
  public:
    FixedSplitterHandle(Qt::Orientation orientation, QSplitter* parent) : QSplitterHandle(orientation, parent)
    {
        setCursor(Qt::ArrowCursor);
    }

  protected:
    void mouseMoveEvent(QMouseEvent* event) override { event->accept(); }
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
    void mouseDoubleClickEvent(QMouseEvent* event) override { event->accept(); }
};

} // namespace

Testsplider::Testsplider(Qt::Orientation orientation, QWidget* parent) : QSplitter(orientation, parent)
{
    setHandleWidth(kBarWidth);
    setChildrenCollapsible(false);
    setOpaqueResize(true);
}

void Testsplider::SetPaneSizes(const QList<int>& sizes)
{
    // The loop runs only as far as both the panes and the sizes reach; panes beyond a short list
    // keep their shown state, and setSizes still gets the list as given.
    for (int i = 0; i < count() && i < sizes.size(); ++i) {
        QWidget* pane = widget(i);
        if (sizes[i] <= 0) {
            pane->hide();
            if (orientation() == Qt::Horizontal)
                pane->resize(0, pane->height());
            else
                pane->resize(pane->width(), 0);
        } else {
            pane->show();
        }
    }
    setSizes(sizes);
}

QSplitterHandle* Testsplider::createHandle()
{
    return new FixedSplitterHandle(orientation(), this);
}
