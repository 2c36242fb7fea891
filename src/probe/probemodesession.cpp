/*
 * Carries the probe mode dialog's 写入 and 读取探管 between the dialog's page values, the session's
 * three editing tables and the application's settings. Write refuses before changing anything when
 * the table index is out of range, the grid holds more rows than a table can, or a cell is no
 * whole number. Otherwise it folds the grid into its editing table, copies the tables and the
 * collected settings into the application, works out the mode byte, stores section 0 and, given a
 * link, starts the write chain. StartRead sets the mode byte and starts the read chain; ShowRead
 * is called once the read completes.
 */
#include "probe/probemodesession.h"

#include "kora/koraapp.h"
#include "probe/probemodefile.h"

#include <algorithm>

namespace {

// Only 0..kSequenceTableCount-1 index EditingTables; every member that takes `selected` checks it
// here first.
bool ValidTable(int selected) { return selected >= 0 && selected < kSequenceTableCount; }

} // namespace

ProbeButtons ProbeButtonsOf(const CKoraApp& app, bool probeBusy)
{
    // Both buttons need all three tests stopped and the probe not busy; Read also needs the
    // directional channel.
    const bool idle = !app.m_bPulseTest && !app.m_bSampling && !app.m_bRealTimeTest && !probeBusy;
    return {idle && app.m_bDirChannelPresent != 0, idle};
}

ProbeModeSession::WriteResult ProbeModeSession::Write(CKoraApp& app, ProbeModePages& pages,
                                                      const std::vector<SequenceGridRow>& rows, int selected,
                                                      ProbeModeLink* link)
{
    WriteResult result;
    // A bad table index is reported with the same too-many-rows message.
    if (!ValidTable(selected) || rows.size() > static_cast<std::size_t>(kGridRowsMax)) {
        result.Refused = true;
        result.StoreMessage = TooManyRowsMessage();
        return result;
    }
    // Every cell is checked before any of them is taken.
    if (const BilingualText refused = RefusedGridRow(rows); !refused.zh.isEmpty()) {
        result.Refused = true;
        result.StoreMessage = refused;
        return result;
    }
    // The grid goes into its editing table before the tables are copied, and the settings are
    // collected before ActiveLayoutOf, so the mode byte is judged on the values just written.
    KeepGrid(rows, selected, app.m_nLanguage);
    app.m_seqTables = EditingTables;
    app.m_decodeSettings = CollectSettings(pages, app.m_decodeSettings);
    app.m_nActiveLayout = ActiveLayoutOf(pages.TabSelection, app.m_decodeSettings, app.m_seqTables,
                                         app.m_seqTablesSaved);

    const StoreStatus saved = SaveProbeModeBlock(app.m_strDataFilePath, app.m_decodeSettings, app.m_seqTables);
    result.Stored = saved.ok;
    result.StoreMessage = saved.message;
    // A configuration matching no preset turns user mode on; a preset leaves the choice as it was.
    if (!IsPresetDecodeConfig(app.m_decodeSettings, app.m_seqTables, app.m_seqTablesSaved))
        pages.UserMode = true;

    // A failed store does not stop the probe write; both outcomes are reported side by side.
    if (link) {
        const RequestResult sent = Writer.Start(*link);
        result.ProbeWriteStarted = sent.Sent();
        result.ProbeRefusal = sent.refusal;
    }
    return result;
}

void ProbeModeSession::KeepGrid(const std::vector<SequenceGridRow>& rows, int selected, int language)
{
    if (!ValidTable(selected))
        return;
    SequenceTable& table = EditingTables[static_cast<std::size_t>(selected)];
    ReadVariableGrid(rows, table, language);
    // Count follows the grid but never exceeds the table's entries; 5 rows give Count 5 and
    // entries past it keep their old contents.
    table.Count = static_cast<int>(std::min(rows.size(), table.Entries.size()));
}

std::vector<SequenceGridRow> ProbeModeSession::RowsOf(int selected, int language) const
{
    if (!ValidTable(selected))
        return {};
    return SequenceRowsOf(EditingTables[static_cast<std::size_t>(selected)], language);
}

void ProbeModeSession::StartRead(CKoraApp& app, ProbeModeLink& link)
{
    // The mode byte is 2 during a read, whatever tab is selected.
    app.m_nActiveLayout = 2;
    Reader.Start(link);
}

std::vector<SequenceGridRow> ProbeModeSession::ShowRead(CKoraApp& app, ProbeModePages& pages)
{
    EditingTables = app.m_seqTables;
    ShowSettings(pages, app.m_decodeSettings);
    // After a read the grid shows editing table 0, whichever table was selected before.
    return SequenceRowsOf(app.m_seqTables[0], app.m_nLanguage);
}
