#pragma once
// The calibration sample grid: rows numbered from 0 in column 0, which is
// read-only, the other columns editable. Insert appends an empty row; Delete
// removes the selected row after asking (only with more than one row), and
// column 0 is numbered again. Used by the hook-load, tape-method and gamma
// calibration dialogs, each placing it where its placeholder stood (the grid
// takes the placeholder's id).
#include "base/bilingualtext.h"

#include <QTableView>
#include <array>
#include <vector>

class CKoraApp;
class QStandardItemModel;

class CMy_Grid1 : public QTableView {
    Q_OBJECT
public:
    struct Column {
        BilingualText heading;
        int width = 100;
    };

    CMy_Grid1(CKoraApp& app, QWidget* parent = nullptr);

    // The header row in the language of m_nLanguage; removes every row.
    void SetColumns(const std::vector<Column>& columns);

    // Each appends one row at the end: the index, then "%.3f" values or "0".
    void AddRow(float value, float sample);
    void AddValueRow(float value);
    void AddEmptyRow();
    void RemoveAll();

    int RowCount() const;
    QString Text(int row, int column) const;
    void SetText(int row, int column, const QString& text);
    // Columns 1 and 2 of every row, in grid order, with an open editor's text taken first.
    std::vector<std::array<QString, 2>> ValueRows();
    // Ends an open cell editor, keeping what was typed.
    void CommitEdit();

    // Insert and Delete as the keys do.
    void OnInsertKey();
    void OnDeleteKey();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // A row with the grid's column count, column 0 read-only.
    void CreateRow(const QStringList& texts);
    void Renumber();

    CKoraApp& m_app;
    QStandardItemModel* m_model = nullptr;
};
