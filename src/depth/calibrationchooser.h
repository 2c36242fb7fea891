#pragma once
// The calibration-record chooser's work: one history (hook load, mode 1, or
// drawworks, mode 3) read when it opens, its rows as the list shows them,
// choosing a record as the current calibration, and deleting records with
// their questions. A deleted record's number stays off the list: the numbers
// of the others are those they were first shown with.
//
// The history is rewritten whole after a delete, through a temporary file, so
// a failed write never leaves half a history.
#include "base/bilingualtext.h"
#include "store/calibrationrecords.h"

#include <QString>
#include <optional>
#include <vector>

class CKoraApp;

class CalibrationChooser {
public:
    enum Mode { kHookLoad = 1, kWinch = 3 };

    struct Row {
        QString number; // position when the list was read, "%d"
        QString team;
        QString date; // "%Y-%m-%d %H:%M:%S"
        friend bool operator==(const Row&, const Row&) = default;
    };

    CalibrationChooser(CKoraApp& app, int mode) : m_app(app), m_mode(mode) {}

    // Reads the history of the mode afresh; any other mode lists nothing.
    void Open();
    const std::vector<Row>& Rows() const { return m_rows; }

    // OK with the list's first selected row (none: ask whether to go on).
    // True when the dialog is to end with OK.
    bool Ok(std::optional<int> selected);
    // Delete with the first selected row: the questions, then the delete.
    // True when a record was deleted.
    bool Delete(std::optional<int> selected);
    // The delete itself: the record leaves the list and the history is rewritten;
    // the current calibration stays as it is.
    // False when the history could not be written (the list has lost the record).
    bool Remove(int row);

private:
    int Count() const;

    CKoraApp& m_app;
    int m_mode;
    std::vector<HookLoadBiaoDing> m_hookLoads;
    std::vector<JCCSBDF> m_winches;
    std::vector<Row> m_rows;
};
