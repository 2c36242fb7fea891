#pragma once
// The drill-string table (dialog 242 "钻具表"): the grid CZJTable over
// m_vecZJTable, the BHA length (edit 1128) and call tolerance (edit 1129), and
// Save (1, Enter), Calculate (1240), Export (1238), Import (1239) and Close
// (2, Esc). Modeless, owned by the depth panel, one window at a time; it
// deletes itself when it closes. Nothing is saved by closing: m_vecZJTable
// keeps what Save, Calculate, the marks or Import put there.
#include "base/bilingualtext.h"
#include "depth/depthsheets.h"

#include <QDialog>
#include <optional>

class CKoraApp;
class CZJTable;
class DepthEngine;
class QLineEdit;

class CZJTableDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kBhaEdit = 1128;
    static constexpr int kToleranceEdit = 1129;

    // `engine`: the panel's, whose next joint's rows the table read must hold as used.
    explicit CZJTableDlg(CKoraApp& app, QWidget* parent = nullptr, DepthEngine* engine = nullptr);

    CZJTable* Grid() const { return m_grid; }

    void OnInitDialog();
    void OnSave();      // 1
    void OnCalculate(); // 1240
    void OnExport();    // 1238
    void OnImport();    // 1239
    void OnClose();     // 2

    float m_fBhaLength = 0.0f;     // the dialog's numbers, exchanged with 1128 and 1129
    float m_fCallTolerance = 0.0f;

protected:
    void reject() override { OnClose(); }

private:
    // Edits to the dialog's numbers, and back ("%.2f"). False, with the refusal shown
    // and nothing taken, when an edit holds no number or the grid's check refused.
    bool TakeNumbers(const std::optional<BilingualText>& gridRefusal);
    void ShowNumbers();
    // `rows` with the two numbers of the edits into ZJDATA.dat, then the application's
    // table and numbers; false, with nothing taken, when the file was not written.
    bool StoreTable(std::vector<ZJTableCell> rows);
    // What the import read becomes the table, its file and the grid, unless it is
    // refused or its file cannot be written.
    void TakeTable(DepthSheets::DrillTableImport whole);

    CKoraApp& m_app;
    DepthEngine* m_engine = nullptr;
    CZJTable* m_grid = nullptr;
    QLineEdit* m_bha = nullptr;
    QLineEdit* m_tolerance = nullptr;
};
