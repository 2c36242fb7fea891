#pragma once
// The print preview window: a toolbar over the page pane. It counts pages,
// keeps the current one and calls the page painter; list mode pages the
// decoded-data table, gamma mode (m_bGammaPrintReady) shows the gamma strip.
#include "print/ui/pagedevice.h"

#include <QDialog>
#include <map>

class CKoraApp;
class CPreView;
class QAction;
class QToolBar;

class CPreParent : public QDialog
{
    Q_OBJECT
  public:
    enum Command : int {
        ID_FIRST_PAGE = 32811,
        ID_PREV_PAGE = 32812,
        ID_GOTO_PAGE = 32814,
        ID_NEXT_PAGE = 32815,
        ID_LAST_PAGE = 32816,
        ID_PREVIEW_EXIT = 32818,
        ID_PREVIEW_PRINT = 32819,
        ID_GAMMA_PRINT_SET = 32820,
        ID_GAMMA_SMOOTH = 32821,
    };

    explicit CPreParent(CKoraApp& app, QWidget* parent = nullptr);

    void SetPrintJob(PagePainter painter, const PrintJob& job);
    // A negative row count ends the window at once with 0.
    int exec() override;
    // Closing: in gamma mode the engineer is asked whether to go back to the
    // data-list print.
    void reject() override;

    void OnFirstPage();
    void OnPrevPage();
    void OnGotoPage();
    void OnNextPage();
    void OnLastPage();
    void OnExit();
    void OnPrint();
    void OnGammaPrintSet();
    void OnGammaSmooth();
    // The gamma job after the print settings: span, rows, pages; page 1.
    void RecomputeGammaJob();
    void Repaint();

    bool IsCommandEnabled(int id) const;
    int CurPage() const { return m_nCurPage; }
    int PageCount() const { return m_nPageCount; }
    int RowCount() const { return m_nRowCount; }
    const PrintJob& Job() const { return m_job; }
    CPreView* View() const { return m_pView; }

  private:
    bool GammaMode() const;
    void Enable(int id, bool on);
    void EnableForward(bool on);
    void EnableBack(bool on);

    CKoraApp& m_app;
    PagePainter m_pPainter = nullptr;
    PrintJob m_job;
    CPreView* m_pView = nullptr;
    QToolBar* m_pToolBar = nullptr;
    std::map<int, QAction*> m_actions;
    int m_nRowCount = 0;
    int m_nFirstPageRows = 34;
    int m_nPageRows = 35;
    int m_nGammaPageRows = 50;
    int m_nCurPage = 1;
    int m_nPageCount = 1;
};
