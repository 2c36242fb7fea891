#pragma once
// The owner of the history viewer's state, kept by the frame for the whole
// run: a closed viewer's lists, views and a read-out under way survive it, and
// a reopened viewer picks them up.
#include "probe/histotracker.h"
#include "probe/histoview.h"

class HistoViewerCore {
public:
    HistoViewerCore(IWindowTimerSource& timers, HistoReadoutTracker::SettingsSource settings,
                    FixedTable<HistoRecord>& full, FixedTable<HistoRecord>& view, FixedTable<HistoRecord>& points)
        : m_readout(m_state, full, timers, std::move(settings), {}), m_views(m_state, full, view, points)
    {
    }
    HistoViewerCore(const HistoViewerCore&) = delete;
    HistoViewerCore& operator=(const HistoViewerCore&) = delete;

    HistoViewerState& State() { return m_state; }
    HistoReadoutTracker& Readout() { return m_readout; }
    HistoViews& Views() { return m_views; }

private:
    HistoViewerState m_state;
    HistoReadoutTracker m_readout;
    HistoViews m_views;
};
