#pragma once
// The preview's page pane: one page (or the gamma strip) half an inch from the
// corner of a scrollable checkerboard. Every paint calls the page painter for
// the visible part only, through a translated and clipped painter.
#include "print/ui/pagedevice.h"

#include <QAbstractScrollArea>

class CKoraApp;

class CPreView : public QAbstractScrollArea
{
    Q_OBJECT
  public:
    static constexpr int kLineStep = 15; // px

    explicit CPreView(CKoraApp& app, QWidget* parent = nullptr);

    void SetPrintJob(PagePainter painter, const PrintJob& job);
    void SetPage(int pageCount, int curPage);
    // The print command: the painter runs the whole document on the chosen printer.
    void Print();
    // Page size and scroll ranges anew, after the print scale changed.
    void RecomputePage();

    QSize PageSize() const { return {m_nPageWidth, m_nPageHeight}; }
    int PageCount() const { return m_nPageCount; }
    int CurPage() const { return m_nCurPage; }
    // Wheel lines a notch as the system says; 0 turns the wheel off.
    void SetWheelLines(int lines);
    int WheelStep() const { return m_nWheelStep; }
    const PrintJob& Job() const { return m_job; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

  private:
    void UpdateScrollRanges();

    CKoraApp& m_app;
    PagePainter m_pPainter = nullptr;
    PrintJob m_job;
    int m_nPageWidth = 0;
    int m_nPageHeight = 0;
    int m_nPageCount = 1;
    int m_nCurPage = 1;
    int m_nWheelStep = 0;
    int m_nWheelAccum = 0;
};
