#pragma once
// What the probe mode dialog keeps between openings: the three editing tables
// and the two chains with the probe; and its 写入 and 读取探管 over the
// application's settings. The dialog holds the page values and the grid rows.
#include "base/bilingualtext.h"
#include "base/defaulttables.h"
#include "probe/probemodechain.h"
#include "probe/probemodepages.h"

#include <vector>

class CKoraApp;

// 读取探管 and 写入: neither while the pulse test, sampling or the real-time
// test runs, nor in the frame's busy period after a write; 读取探管 only with
// the directional channel (without it a write goes to the job file only).
struct ProbeButtons {
    bool Read = false;
    bool Write = false;
    bool operator==(const ProbeButtons&) const = default;
};
ProbeButtons ProbeButtonsOf(const CKoraApp& app, bool probeBusy);

class ProbeModeSession {
public:
    struct WriteResult {
        bool Refused = false;       // too many rows or a cell that is no number: nothing stored, nothing sent
        bool Stored = false;        // section 0 written
        BilingualText StoreMessage; // "写入PC机成功!" or the store's error (or the refusal)
        bool ProbeWriteStarted = false;
        BilingualText ProbeRefusal; // a table the sequence frame cannot carry
    };

    // 写入: the grid rows of editing table `selected` (0..2) into it, the tables
    // and the pages' values into the application, section 0, then the probe
    // when `link` is given (the directional channel is present).
    WriteResult Write(CKoraApp& app, ProbeModePages& pages, const std::vector<SequenceGridRow>& rows, int selected,
                      ProbeModeLink* link);

    // Selector 1086 dropping down: the grid into the editing table it shows.
    void KeepGrid(const std::vector<SequenceGridRow>& rows, int selected, int language);
    // Selector 1086 changed: the rows of the newly selected editing table.
    std::vector<SequenceGridRow> RowsOf(int selected, int language) const;

    // 读取探管: the mode byte 2 and the first read request.
    void StartRead(CKoraApp& app, ProbeModeLink& link);
    // The read is complete: the editing tables and the pages from what the
    // link stored; the rows the variable grid shows then.
    std::vector<SequenceGridRow> ShowRead(CKoraApp& app, ProbeModePages& pages);

    SequenceTables EditingTables{};
    ProbeWriteChain Writer;
    ProbeReadChain Reader;
};
