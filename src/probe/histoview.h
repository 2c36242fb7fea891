#pragma once
// The views of the history viewer: the timing start point and the elapsed
// times of the view list, the marks, the multi-point set and its order.
#include "base/fixedtable.h"
#include "probe/histostate.h"

#include <QDateTime>
#include <optional>

// What the viewer shows after a view command.
struct HistoViewStep {
    bool changed = false;            // false: the command did nothing
    std::optional<HistoEvent> event; // enabling to apply
    BilingualText message;           // empty: none
    std::optional<HistoGridMode> grid; // the grid's source, with `rows` rows
    int rows = 0;
};

// "yyyy-MM-dd HH:mm:ss" whatever the locale; invalid for a date that does not exist.
QDateTime ParseHistoTime(const QString& text);
// The piece check of a record time: year from 2008, month 1-12, day 1-31,
// hour 0-24, minute and second 0-60; a missing piece reads as 0.
bool HistoTimePiecesValid(const QString& text);
// "HH:MM:SS" of the time since the start, whole days dropped; none when the
// record lies before the start by anything but whole days, or either time is no date.
std::optional<QString> ElapsedText(const QDateTime& start, const QString& recordTime);

class HistoViews {
public:
    HistoViews(HistoViewerState& state, FixedTable<HistoRecord>& full, FixedTable<HistoRecord>& view,
               FixedTable<HistoRecord>& points);

    // A left click on row a of the grid shown.
    HistoViewStep OnRowSelected(int a);
    // Combo 1134: 0 show all, 1 show the marked points, 2 reverse their order.
    HistoViewStep OnViewCombo(int item);
    // The four check boxes; the full list is shown again only in state 1.
    HistoViewStep OnViewCheck(const HistoDisplaySwitches& switches);
    // Whether a right click on row a opens the depth entry of that point.
    bool CanEnterPointDepth(int a) const;

    // The tables behind the views: the full list, the view list, the multi-point set.
    FixedTable<HistoRecord>& Full() { return m_full; }
    FixedTable<HistoRecord>& View() { return m_view; }
    FixedTable<HistoRecord>& Points() { return m_points; }

private:
    HistoViewStep ChooseStart(int a);
    HistoViewStep ToggleMark(int a);
    HistoViewStep ShowSelected();

    HistoViewerState& m_state;
    FixedTable<HistoRecord>& m_full;
    FixedTable<HistoRecord>& m_view;
    FixedTable<HistoRecord>& m_points;
};
