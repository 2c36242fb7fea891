#pragma once
// The depth tracking engine: turns each depth-unit answer (drawworks encoder
// count, hook-load sensor value) into hook load, block height, kelly-in, bit and
// hole depth and the drilling state, keeps depth records by hole-depth interval
// and corrects the depths at every connection. The main frame owns one for the
// whole run; the depth panel shows it and forwards its messages and buttons.
// Its results live in the application's members (m_depthState, m_nDrillState,
// m_vecDepthData, ...), which the gamma side reads. UI thread only.
//
// A reading, in order:
//   watchdog off -> jump test (|count - previous| >= 1000: new baseline, stop)
//   -> link handed back -> calibration usable? (else stop) -> hook load
//   -> drum travel -> step test (block down more than 10 m: stop)
//   -> drilling state -> depth case (a) drilling ahead, (b) picking up while
//   drilling, (c) otherwise -> record every interval while drilling -> snapshot
//
// Drilling state (m_nDrillState):
//   1 --candidate--> 2        1 --not a candidate--> 3
//   3 --candidate--> 2        2 --third non-candidate since the switch--> 3
//   any --override 2 or depth case (c)--> 3 (counters kept)
// Slips phase, only in depth case (c):
//   0 --load at or below the slips threshold--> 1 --load above, block not up--> 2
//   2 --same with automatic tracking--> 0 and timer 5 (next joint in 5 s)
#include "base/clock.h"
#include "base/windowtimers.h"
#include "store/siderecords.h"
#include "depth/depthview.h"

#include <QPointer>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CKoraApp;
struct StoreStatus;

class DepthEngine {
public:
    static constexpr int kWatchdogTimer = 4;     // request watchdog
    static constexpr int kWatchdogMs = 1000;
    static constexpr int kNextJointTimer = 5;    // automatic next joint
    static constexpr int kNextJointMs = 5000;
    static constexpr double kJumpLimit = 1000.0; // counts
    static constexpr double kStepLimit = 10.0;   // m, block moving down
    static constexpr int kCountAtTurnZero = 10000;
    static constexpr double kCountsPerTurn = 48.0;

    // The view may be null (readouts kept in Readouts()); the timers come from the source.
    DepthEngine(CKoraApp& app, IWindowTimerSource& timers, const IClock& clock, IDepthView* view = nullptr);
    ~DepthEngine();
    DepthEngine(const DepthEngine&) = delete;
    DepthEngine& operator=(const DepthEngine&) = delete;

    // The panel's view while it is open; null: the engine's own readouts.
    void SetView(IDepthView* view);
    IDepthView& View() { return *m_view; }
    const DepthReadouts& Readouts() const { return m_readouts; }
    // Where WM_REFRESH_GAMMA_LIST goes: asked at each send, because the pane at row 0,
    // column 2 is replaced when the view mode changes (null: nowhere).
    void SetGammaListPane(std::function<QObject*()> locate) { m_gammaListPane = std::move(locate); }

    // The data part of the panel's opening: calibrations and depth set-up from the
    // job file, the start values, the snapshot and the drill-string table.
    void Open();
    // The panel's window is gone: its timers with it (the engine's state stays).
    void Close();

    // WM_DEPTH_SENSORS and WM_FLUSH_DEPTH_RECORDS for the panel's message handler.
    qintptr OnKoraMessage(unsigned msg, quintptr wParam, qintptr lParam);
    // One answer of the depth unit: its encoder count and hook-load sensor value.
    void OnDepthSensors(std::int32_t count, int raw);
    void OnFlushDepthRecords();

    // The correction with L the number in edit 1134; false, with a message and nothing
    // changed, when the edit holds no number (empty included), when L is beyond the
    // joint length either way, when it would put the hole above the last correction,
    // or when the snapshot of the corrected joint cannot be written.
    bool CorrectJointDepth();
    // Button 1078: refused with a message while no joint length is entered.
    void OnCorrectButton();
    // Where a correction puts a record kept since the reference (the hole depth of the
    // last correction): the hole measured since then stretched onto the corrected one,
    // never above the reference nor below the corrected hole.
    static double CorrectedRecordDepth(double depth, double reference, double measuredHole, double correctedHole);
    // Timer 5: the next single of the drill-string table. Refused because its snapshot
    // cannot be written, it is tried again at the next reading, or by timer 5 when none
    // comes, until it is written; a step of the crew's in between takes it first (a
    // 校正 is then its correction).
    enum class NextJointTry { NotMatched, Taken, Refused };
    NextJointTry AddNextJoint();
    // The drill-string table read from ZJDATA.dat into m_vecZJTable (the opening's and
    // the table dialog's read), with the rows of a next joint the file could not take yet
    // marked used and written (WriteNextJointRows). A missing file is said when asked.
    void LoadDrillTable(bool sayMissing);

    // --- The panel's commands on the engine's values ---
    // Each is in the snapshot before it counts: false, with why, and nothing changed
    // (readouts and edits included) when the snapshot cannot be written.
    bool EnterRefHookLoad(float value);   // 1072
    bool EnterBlockHeight(float value);   // 1073
    bool AddBlockHeight(float value);     // 1074
    bool EnterJointLength(float value);   // 1075
    bool EnterBitDepth(float value);      // 1080
    bool SyncBitToHole();                 // 1076, shown at the next reading
    bool KeepRecordNow();                 // 1067: a record of now, whatever the interval
    // 1077; while reading runs the kept drilling records go to Depth.dat at once,
    // otherwise at the next start of reading or correction, as they are.
    bool EnterHoleDepth(float value, const QString& typed);
    // Check boxes 1059/1060: 1 forced drilling, 2 forced not drilling, 0 automatic.
    void SetDrillOverride(int override);
    void SetAutoTrack(int on);            // 1061; off also stops timer 5 (a due next joint is taken first)
    // The reset of the encoder reference (1069, answered Yes); the counter reset
    // request itself is the panel's, sent only when this is true.
    bool ResetEncoderReference();
    // A request just went out: clear the answer flag and arm the watchdog.
    void ArmRequestWatchdog();
    // Start of reading: after a hole depth typed while stopped the drilling records kept
    // before it go to Depth.dat, the others of them are dropped; those kept since were
    // measured from the typed depth and stay for the correction. When the snapshot that
    // notes them as going cannot be written they stay as they were, for the next start
    // or correction. Records an earlier append could not write go too.
    void OnReadingStart();

    // Timer handler of the engine's timers (4 and 5).
    void OnTimer(int id);
    IWindowTimers& Timers() { return *m_timers; }

    // Remaining length of the current single: JointLength + JointValue2 - HoleDepth.
    float RemainingLength() const;
    // "%.3f" as every readout.
    static QString Number(double value);
    // A depth in the readouts' steps (millimetres), for comparing depths as they are shown.
    static constexpr double kReadoutUnitsPerMetre = 1000.0;
    static long long ReadoutUnits(double value);
    // The depth snapshot of the current state, with the exact drum travel. A failure is
    // said once, then kept as status text: for what goes on whatever (a reading, a close).
    void WriteSnapshot();
    // What WriteSnapshot writes: the exact drum travel, so block and bit stay put after a restart.
    DepthSnapshot Snapshot() const;

    // --- Members of the panel that the engine keeps ---
    std::optional<int> m_nPrevCount;   // no value until the first reading
    double m_dPrevTravel = 0.0;        // m
    int m_bAnswered = 0;
    int m_nDrillSamples = 0;
    int m_nIdleSamples = 0;
    int m_nSlipsPhase = 0;
    int m_bAutoTrack = 0;
    float m_fLastJointDepth = 0.0f;    // m, reference of the record rescaling
    float g_fLastRecordDepth = 0.0f;   // m, hole depth of the last kept record
    // A hole depth was typed: the next start of reading flushes the kept records.
    int m_bHoleDepthSet = 0;
    // How many of m_vecDepthData, from the first, were kept before the hole depth was
    // typed: measured from the depth before it, they are written as they are. In the
    // snapshot, so that a close, a restart or a kill before the next start keeps them.
    int m_nRecordsBeforeHoleEntry = 0;
    // What a failure left for later, in one place: whole in the snapshot, tied to the
    // job it belongs to, settled at the opening and at the start of every step, and
    // dropped only with a word that names it (DropPending).
    struct PendingWork {
        // The job data file the work belongs to: never written into another job's files.
        QString job;
        // A next joint refused because its snapshot could not be written: the string
        // holds the single, so it is taken at the next reading or step (timer 5 when
        // none comes).
        bool nextJointDue = false;
        // The correction it runs first, as it was when refused (none: no joint length),
        // and the gamma rows stamped then: that correction re-stamps the rows after them.
        std::optional<float> nextJointCorrection;
        std::optional<int> nextJointGammaFrom;
        // Drilling records, already corrected, that Depth.dat is not known to hold,
        // appended first at the next flush that succeeds; and where they go in
        // Depth.dat (its size in whole records before the append): the opening tells
        // by the bytes there whether the append took them.
        std::vector<DepthData> unwritten;
        std::optional<qint64> unwrittenAt;
        // Gamma depths the corrections found that table Gamma may not hold yet: written
        // again at each reading, correction and opening until the database takes them.
        // The rows hold them in memory already.
        std::vector<GammaDepthStamp> gammaStamps;
        // The drill-string rows a next joint took while ZJDATA.dat may not hold them as
        // used yet, and their lengths' sum; marked at the next chance (WriteNextJointRows).
        int nextJointRow = 0;
        int nextJointRows = 0;
        float nextJointLength = 0.0f;
        // Rows noted by a snapshot of before their length was: marked whatever it is.
        bool nextJointLengthKnown = true;
        // Anything of the above left to do.
        bool Any() const;
    };
    PendingWork m_pending;
    // Each run of store failures is said once, then kept as status text; a success
    // sets its flag back, so that the next run is said again.
    struct SaidOnce {
        int snapshot = 0;        // a snapshot not written
        int snapshotSync = 0;    // a snapshot written whose sync failed
        int depthFile = 0;       // Depth.dat not appended to
        int table = 0;           // the next joint's rows not in ZJDATA.dat
        int gammaUpdate = 0;     // table Gamma not re-stamped
    };
    SaidOnce m_said;
    // The due next joint tried before a step of the crew's: said when refused again.
    NextJointTry TakeDueNextJoint();
    // File>New, once the new job is current: what is pending goes to the old job's
    // files first; with `clear` those files are emptied (ClearHistoryFiles) and what
    // is still pending is dropped and said. Without `clear` the files, and what they
    // still lack, go on with the new job.
    void NewJob(bool clear);
    // A snapshot refused unread at the opening that could not be renamed: no
    // snapshot is written over it until the panel opens again (DepthFiles).
    bool m_bSnapshotHeld = false;

private:
    // Everything a step may change that the snapshot records, to put back a refused step.
    struct StepState {
        DepthState depthState;
        double prevTravel = 0.0;
        std::optional<int> prevCount;
        float lastJointDepth = 0.0f;
        float lastRecordDepth = 0.0f;
        float holeDepthMark = 0.0f;
        int holeDepthSet = 0;
        int recordsBeforeHoleEntry = 0;
        PendingWork pending;
        std::vector<DepthData> records;
        std::vector<ZJTableCell> table;
    };
    StepState Capture() const;
    void Restore(StepState&& state);
    // A step that another file, or a later step, relies on: `change` is made in memory
    // (nothing shown, no other file written), then the snapshot of the result is
    // written. True once the file holds it (a sync after the rename that failed is
    // said as a warning: a restart finds the step); otherwise the change is taken
    // back, and why the snapshot failed is said with `refused` (what the step did not do),
    // or, without `say`, only kept as status text.
    bool SnapshotFirst(const BilingualText& refused, const std::function<void()>& change, bool say = true);
    // A new depth for gamma records: the index in m_vecGammaData and the depth.
    using GammaDepths = std::vector<std::pair<std::size_t, float>>;
    // The correction's length from edit 1134, or nothing, said why.
    std::optional<float> CorrectionLength();
    // The correction in memory, its records noted for Depth.dat; the gamma
    // records' new depths, found from the corrected records.
    GammaDepths ApplyCorrection(float length);
    // After its snapshot: the readouts, the gamma records, Depth.dat, the gamma list.
    void FinishCorrection(const GammaDepths& gamma);
    // The drilling records of the first `count` kept ones go to the unwritten ones, with
    // where Depth.dat takes them; the others of them are dropped, the rest stay kept.
    void StageFlush(std::size_t count);
    // The unwritten records into Depth.dat, then the snapshot without them.
    void AppendUnwritten();
    // What the snapshot notes as going, then the append: the first `count` kept records
    // after those an earlier flush could not write. False when the snapshot was refused.
    bool FlushRecords(std::size_t count);
    void SetMode(int state);
    void ShowValue(int id);
    void ShowValues(std::initializer_list<int> ids);
    void ShowRemaining();
    void KeepRecordIfDue();
    // A depth record of now at the hole depth, in the drilling state's kind.
    void KeepRecord();
    // The kept records measured from the hole depth before the last entry.
    std::size_t RecordsBeforeHoleEntry() const;
    // The rows a next joint took while ZJDATA.dat may not hold them as used: marked in
    // the table as it is now and written, then let go; kept for the next chance when
    // the write fails. A table where they no longer add up to their lengths (replaced
    // since) is left as it is. Wherever the table is read, and before a next joint.
    void WriteNextJointRows();
    GammaDepths FindGammaDepths() const;
    // The gamma depths kept in m_gammaStamps into table Gamma, all or none; true
    // once it holds them (then none is kept). Said once a run of failures, with the
    // file and why, and that they are kept.
    bool WriteGammaStamps();
    void RequestWatchdogExpired();
    // At the start of a step that moves or reads depth: work of another job dropped and
    // said, then the due next joint taken on the state it was refused on (a crew's step
    // hears a refusal; a reading only keeps it as status text).
    NextJointTry SettlePending(bool crew = true);
    // Everything pending dropped, said by what it was and whose; the engine then
    // works for the current job. With `write`, the snapshot without it.
    void DropPending(bool write);
    bool SetBlockHeight(float value);
    // The next joint; a refusal is said only when `sayRefusal`. A due one is taken
    // with the correction it was refused with.
    NextJointTry TryNextJoint(bool sayRefusal);
    // A step of the crew's that sets the joint or the depths itself, taken while the
    // due next joint was refused again: that joint is dropped, and said.
    void ReplaceDueNextJoint();
    // Runs a store call with its message held back: shown the first time, then status text.
    bool QuietStore(int& shown, const std::function<bool()>& call);

    CKoraApp& m_app;
    const IClock& m_clock;
    std::unique_ptr<IWindowTimers> m_timers;
    DepthReadouts m_readouts;
    IDepthView* m_view = &m_readouts;
    std::function<QObject*()> m_gammaListPane;
};
