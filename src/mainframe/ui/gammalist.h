#pragma once
// The gamma list pane (the third column of the top row in gamma mode): the
// job's gamma records, one row each, in list 1154, and the editing commands
// of its popup menus. The rows' cells are made when they are drawn, so a job's
// store of a million records opens quickly and small. Each row keeps the index of the record it shows, so a
// command acts on that record also after the rows were cleared and records
// appended. The commands are also child actions named by their ids, so the
// frame's command hook reaches them while the pane is shown.
#include "base/ui/koraview.h"
#include "gamma/gammalistrows.h"

#include <QPointer>
#include <map>
#include <memory>
#include <vector>

class CXListCtrl;
struct GammaListSheetRow;
class QAction;

class CGAMMALIST : public KoraView
{
    Q_OBJECT
  public:
    Q_INVOKABLE explicit CGAMMALIST(QWidget* parent = nullptr);
    ~CGAMMALIST() override;

    void OnInitialUpdate() override;
    qintptr OnKoraMessage(unsigned msg, quintptr wParam, qintptr lParam) override;

    // A command of the popup menus (32930 ...); commands this pane does not have do nothing.
    void OnListCommand(int id);
    CXListCtrl* List() const { return m_list; }
    // The record each row shows.
    std::vector<std::size_t> RowRecords() const;

    int m_bInitialized = 0;

  protected:
    void OnModelSet() override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void Rebuild(GammaRebuild rebuild);
    void OnGammaRecord(const GammaData& record);
    std::vector<std::size_t> SelectedRecords() const;
    // Every row, or the selected ones in list order, with their texts and records.
    std::vector<GammaListSheetRow> SheetRows(bool selectedOnly) const;
    void SetView(int all, int valid, int invalid);
    void UpdateCommands();
    void DeleteSelected();
    void DeleteInvalid();
    void DepthSynthesis();
    void ScaleCoefficient();
    bool AskDelete();

    CXListCtrl* m_list = nullptr;
    // The rows the list draws, made from the job's records when painted.
    std::unique_ptr<GammaListSource> m_rows;
    std::map<int, QPointer<QAction>> m_actions;
};
