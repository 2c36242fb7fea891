#include "depth/depthengine.h"
#include "depth/depthfiles.h"
#include "depth/depthmodel.h"

#include "base/binaryfile.h"
#include "base/bytecodec.h"
#include "base/messages.h"
#include "base/typednumber.h"
#include "kora/koraapp.h"
#include "store/siderecords.h"
#include "link/transmitwrite.h"
#include "store/depthrecords.h"
#include "store/storefiles.h"

#include <QDebug>
#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <iterator>
#include <utility>

namespace {
using namespace DepthControl;

constexpr int kUndetermined = 1;
constexpr int kDrilling = 2;
constexpr int kNotDrilling = 3;

const BilingualText kDrillingText{QStringLiteral("钻进"), QStringLiteral("Drilling")};
const BilingualText kNotDrillingText{QStringLiteral("非钻进"), QStringLiteral("UnDrilling")};
const BilingualText kUnknownText{QStringLiteral("未知"), QStringLiteral("UnKnown")};
const BilingualText kNoJointLength{QStringLiteral("请输入单根长后再校正误差！"),
                                   QStringLiteral("Please input single long after calibration error again !")};
// Edit 1134 also takes the hole depth for ← beside it: a length beyond the joint is that slip.
BilingualText LengthBeyondJoint(float joint)
{
    const QString j = QString::asprintf("%.3f", static_cast<double>(joint));
    return {QStringLiteral("剩余长度不能超过单根长度（%1 米），未校正！输入井眼深请按 ←。").arg(j),
            QStringLiteral("The remaining length cannot be beyond the single length (%1 m) either way; nothing "
                           "corrected! To enter a hole depth press ←.")
                .arg(j)};
}
// A correction moves the hole by the length, up as well as down, but never above the
// depth the last one left: the records kept since then lie between the two.
BilingualText AboveLastCorrection(double hole, float last)
{
    const QString h = QString::asprintf("%.3f", hole);
    const QString l = QString::asprintf("%.3f", static_cast<double>(last));
    return {QStringLiteral("剩余长度会使井眼深（%1 米）浅于上次校正的井深（%2 米），未校正！").arg(h, l),
            QStringLiteral("The remaining length would put the hole (%1 m) above the depth of the last correction "
                           "(%2 m); nothing corrected!")
                .arg(h, l)};
}
const BilingualText kTableUsedUp{QStringLiteral("所有单根已打完！"), QStringLiteral("All single is over!")};

// What a step did not do when its snapshot could not be written; said after why.
const BilingualText kNotCorrected{
    QStringLiteral("未校正：井深、深度记录和伽马深度均未改变。"),
    QStringLiteral("Nothing was corrected: the depths, the depth records and the gamma depths are as they were.")};
const BilingualText kNextJointNotTaken{
    QStringLiteral("未接入下一单根：井深、深度记录和钻具表均未改变，将在下次读数时再试。"),
    QStringLiteral("The next single was not taken: the depths, the depth records and the drill-string table are as "
                   "they were; it is tried again at the next reading.")};
const BilingualText kDueJointDropped{
    QStringLiteral("先前未接入的下一单根已放弃，请输入单根长度。"),
    QStringLiteral("The next single not taken earlier is dropped; enter the single length.")};
const BilingualText kDueJointReplaced{
    QStringLiteral("先前未接入的下一单根已放弃，以刚输入的值为准。"),
    QStringLiteral("The next single not taken earlier is dropped: what was just entered stands.")};
const BilingualText kNotFlushed{
    QStringLiteral("深度记录未写入深度文件，仍保留，将在下次开始读数或校正时写入。"),
    QStringLiteral("No depth record was written to the depth data file; they are kept and will be written at the "
                   "next start of reading or correction.")};
const BilingualText kNotAppended{
    QStringLiteral("深度记录未写入深度文件，仍保留，将在下次读数或校正时写入。"),
    QStringLiteral("No depth record was written to the depth data file; they are kept and will be written at the "
                   "next reading or correction.")};
// ZJDATA.dat is there; only the used mark of a single already taken waits for it.
const StoreStatus kRowsNotMarked = StoreStatus::Fail(QStringLiteral("写钻具表文件失败!"),
                                                     QStringLiteral("Can not write the drill table data file!"));
const BilingualText kRowsMarkKept{
    QStringLiteral("该单根已接入；其在钻具表中的已用标记已保留，稍后写入。"),
    QStringLiteral("The single was taken; its used mark in the drill table is kept and will be written later.")};
// A refused flush with no record waiting: nothing is kept, nothing was lost.
const BilingualText kNothingFlushed{
    QStringLiteral("没有待写入深度文件的深度记录，未作任何改变。"),
    QStringLiteral("No depth record was waiting for the depth data file; nothing was changed.")};
const BilingualText kGammaStampsKept{
    QStringLiteral("校正后的伽马深度已保留，将在伽马解码数据库可以写入时写入。"),
    QStringLiteral("The corrected gamma depths are kept and will be written once the gamma decode database can be "
                   "written again.")};
const BilingualText kBitNotSynced{QStringLiteral("钻头深未同步为井眼深，未作任何改变。"),
                                  QStringLiteral("The bit depth was not set to the hole depth; nothing was changed.")};
const BilingualText kRecordNotKept{QStringLiteral("未保存深度记录，未作任何改变。"),
                                   QStringLiteral("No depth record was kept; nothing was changed.")};
const BilingualText kNotReset{
    QStringLiteral("未复位：游车高和计数基准均未改变，也未向深度单元发送复位。"),
    QStringLiteral("Nothing was reset: the block height and the count reference are as they were, and no reset "
                   "was sent to the depth unit.")};
// Why a store failed, then what that means for the step.
BilingualText Followed(const BilingualText& why, const BilingualText& what)
{
    return {why.zh + what.zh, why.en + QLatin1Char(' ') + what.en};
}
BilingualText NotEntered(const BilingualText& field)
{
    return {QStringLiteral("%1未输入，未作任何改变。").arg(field.zh),
            QStringLiteral("%1 was not entered; nothing was changed.").arg(field.en)};
}
// A store call of the reading path: its failure said with what it means for the
// step, a warning of a write that counts as done said as it is. True when done.
bool SayStore(CKoraApp& app, const StoreStatus& status, const BilingualText& failed)
{
    if (!status.ok && status.HasMessage())
        app.ShowMessage(Followed(status.message, failed), MessageKind::Error);
    if (status.HasNotice())
        app.ShowMessage(status.notice, MessageKind::Error);
    return status.ok;
}
// What a refused flush of the first `count` kept records says: the drilling ones and
// those waiting already are kept for later; with none, nothing was to be written.
const BilingualText& FlushRefused(const std::vector<DepthData>& kept, std::size_t count,
                                  const std::vector<DepthData>& unwritten)
{
    const auto staged = kept.begin() + static_cast<std::ptrdiff_t>(std::min(count, kept.size()));
    const bool waiting =
        !unwritten.empty() || std::any_of(kept.begin(), staged, [](const DepthData& d) { return d.State == 1; });
    return waiting ? kNotFlushed : kNothingFlushed;
}
// Why no step is recorded after the opening kept an unreadable snapshot it could not rename.
const BilingualText kSnapshotHeld{
    QStringLiteral("零时存储文件无法改名，井深控制重新打开前不写入零时存储文件！"),
    QStringLiteral("The depth temporary data file can not be renamed, and none is written until the depth "
                   "control opens again!")};

// Holds back what a store call shows, so that the caller decides.
class HeldMessage final : public IMessenger {
public:
    bool Show(MessageKind kind, int language, const QString& text, const QString& caption) override
    {
        if (!held) {
            held = true;
            m_kind = kind;
            m_language = language;
            m_text = text;
            m_caption = caption;
        }
        return true;
    }
    void ShowOn(IMessenger& to) const { to.Show(m_kind, m_language, m_text, m_caption); }
    const QString& Text() const { return m_text; }
    bool held = false;

private:
    MessageKind m_kind = MessageKind::Info;
    int m_language = 0;
    QString m_text;
    QString m_caption;
};
} // namespace

DepthEngine::DepthEngine(CKoraApp& app, IWindowTimerSource& timers, const IClock& clock, IDepthView* view)
    : m_app(app), m_clock(clock), m_timers(timers.Create([this](int id) { OnTimer(id); }))
{
    SetView(view);
    m_pending.job = m_app.m_strDataFilePath;
}

DepthEngine::~DepthEngine() = default;

void DepthEngine::SetView(IDepthView* view)
{
    m_view = view ? view : &m_readouts;
}

QString DepthEngine::Number(double value)
{
    return QString::asprintf("%.3f", value);
}

long long DepthEngine::ReadoutUnits(double value)
{
    return std::llround(value * kReadoutUnitsPerMetre);
}

float DepthEngine::RemainingLength() const
{
    const DepthState& s = m_app.m_depthState;
    return s.JointLength + s.JointValue2 - s.HoleDepth;
}

void DepthEngine::ShowValue(int id)
{
    const DepthState& s = m_app.m_depthState;
    switch (id) {
    case kHookLoad: m_view->SetControlText(id, Number(s.HookLoad)); break;
    case kWeightOnBit: m_view->SetControlText(id, Number(s.RefHookLoad - s.HookLoad)); break;
    case kBlockHeight: m_view->SetControlText(id, Number(s.BlockHeight)); break;
    case kKellyIn: m_view->SetControlText(id, Number(s.KellyIn)); break;
    case kBitToBottom: m_view->SetControlText(id, Number(s.HoleDepth - s.BitDepth)); break;
    case kBitDepth: m_view->SetControlText(id, Number(s.BitDepth)); break;
    case kHoleDepth: m_view->SetControlText(id, Number(s.HoleDepth)); break;
    case kJointLength: m_view->SetControlText(id, Number(s.JointLength)); break;
    case kRefHookLoad: m_view->SetControlText(id, Number(s.RefHookLoad)); break;
    case kMode: m_view->SetControlText(id, s.Mode); break;
    case kRemaining: ShowRemaining(); break;
    default: break;
    }
}

void DepthEngine::ShowValues(std::initializer_list<int> ids)
{
    for (int id : ids)
        ShowValue(id);
}

void DepthEngine::ShowRemaining()
{
    m_view->SetControlText(kRemaining, Number(RemainingLength()));
}

void DepthEngine::SetMode(int state)
{
    m_app.m_nDrillState = state;
    m_app.m_depthState.Mode = (state == kDrilling ? kDrillingText : kNotDrillingText).For(m_app.m_nLanguage);
}

// --- Opening ---

void DepthEngine::Open()
{
    m_bAutoTrack = 0;
    // A due next joint stays due: the string holds its single, the first reading takes it.
    m_timers->Kill(kNextJointTimer);
    if (DepthFiles::JobFileThere(m_app)) {
        m_app.LoadDepthInitParams();
        m_app.LoadHookLoadCalibration();
        m_app.LoadWinchCalibration();
    }

    DepthState& s = m_app.m_depthState;
    s = DepthState{};
    s.RefHookLoad = m_app.m_fInitHookLoadA + m_app.m_fInitHookLoadB;
    m_app.m_nDrillState = kUndetermined;
    m_app.m_nDrillStateOverride = 0;
    m_fLastJointDepth = 0.0f;
    m_dPrevTravel = 0.0;
    m_nRecordsBeforeHoleEntry = 0;
    m_bHoleDepthSet = 0;

    m_app.m_vecDepthData.clear();
    DepthSnapshot snap;
    snap.RefHookLoad = s.RefHookLoad;
    snap.Travel = m_dPrevTravel;
    if (DepthFiles::LoadSnapshot(m_app, snap, m_bSnapshotHeld)) {
        s.RefHookLoad = snap.RefHookLoad;
        s.HookLoad = snap.HookLoad;
        s.BlockHeight = snap.BlockHeight;
        s.KellyIn = snap.KellyIn;
        s.JointLength = snap.JointLength;
        s.BitDepth = snap.BitDepth;
        s.HoleDepth = snap.HoleDepth;
        m_dPrevTravel = snap.Travel;
        s.JointValue2 = snap.JointValue2;
        m_fLastJointDepth = snap.HoleDepthMark;
        // Kept records were never written: they all stay.
        m_app.m_vecDepthData = std::move(snap.Records);
        m_nRecordsBeforeHoleEntry = std::max(0, snap.RecordsBeforeHoleEntry);
        m_bHoleDepthSet = m_nRecordsBeforeHoleEntry > 0 ? 1 : 0;
        // What the snapshot left for later replaces what this run held: it is the same
        // unless a snapshot since could not be written, which was said. A snapshot of
        // before the job was noted holds the current job's.
        PendingWork pending;
        pending.job = snap.Job.isEmpty() ? m_app.m_strDataFilePath : snap.Job;
        pending.nextJointDue = snap.NextJointDue;
        pending.nextJointCorrection = snap.NextJointCorrection;
        pending.nextJointGammaFrom = snap.NextJointGammaFrom;
        pending.unwritten = std::move(snap.Unwritten);
        pending.unwrittenAt = snap.UnwrittenAt;
        pending.gammaStamps = std::move(snap.GammaStamps);
        pending.nextJointRow = snap.NextJointRow;
        pending.nextJointRows = snap.NextJointRows;
        // A length of 0 was never noted: the rows add up to the joint's, as the next joint left it.
        pending.nextJointLength = snap.NextJointLength != 0.0f ? snap.NextJointLength : snap.JointLength;
        pending.nextJointLengthKnown = snap.NextJointLengthKnown;
        m_pending = std::move(pending);
    }
    // Another job's work never goes into this job's files.
    if (m_pending.job != m_app.m_strDataFilePath)
        DropPending(true);
    // Records a flush noted go when Depth.dat holds them where it put them (a kill after the append).
    if (!m_pending.unwritten.empty())
        m_pending.unwrittenAt = DepthFiles::SettleUnwrittenRecords(m_app, m_pending.unwritten, m_pending.unwrittenAt);
    g_fLastRecordDepth = s.HoleDepth;

    if (m_app.m_bDepthUnitPresent == 1) {
        ShowValues({kRefHookLoad, kHookLoad, kWeightOnBit, kBlockHeight, kKellyIn, kJointLength, kBitToBottom,
                    kBitDepth, kHoleDepth});
        m_view->SetControlText(kMode, kUnknownText.For(m_app.m_nLanguage));
        ShowRemaining();
    }
    LoadDrillTable(false);
    // Gamma depths a correction before a kill or a full disk could not write.
    if (!m_pending.gammaStamps.empty() && WriteGammaStamps())
        WriteSnapshot();
}

void DepthEngine::LoadDrillTable(bool sayMissing)
{
    // The store appends the file's rows: a second read would double the table.
    m_app.m_vecZJTable.clear();
    DepthFiles::LoadDrillTable(m_app, sayMissing);
    WriteNextJointRows();
}

namespace {
// The lengths of rows [first, end) of the table added up.
float RowsLength(const std::vector<ZJTableCell>& table, std::size_t first, std::size_t end)
{
    float length = 0.0f;
    for (std::size_t k = first; k < end; ++k)
        length += table[k].SingleLength;
    return length;
}
} // namespace

void DepthEngine::WriteNextJointRows()
{
    if (m_pending.nextJointRows <= 0)
        return;
    // The rows are the joint's when they still add up to what they did; the memory
    // may hold them marked while the file does not: written whatever the marks.
    std::vector<ZJTableCell>& table = m_app.m_vecZJTable;
    const std::size_t first = static_cast<std::size_t>(std::max(0, m_pending.nextJointRow));
    const std::size_t end = first + static_cast<std::size_t>(m_pending.nextJointRows);
    // A snapshot of before the length was noted: the rows as they are, as it marked them then.
    if (!m_pending.nextJointLengthKnown && end <= table.size()) {
        m_pending.nextJointLength = RowsLength(table, first, end);
        m_pending.nextJointLengthKnown = true;
    }
    if (end <= table.size() && RowsLength(table, first, end) == m_pending.nextJointLength) {
        // Waiting rows only: one that is invalid between two joints' rows stays so.
        for (std::size_t k = first; k < end; ++k)
            if (table[k].Flag == 0)
                table[k].Flag = 1;
        const QString file = m_app.m_dataRoot.ComDat(QStringLiteral("ZJDATA.dat"));
        if (!QuietStore(m_said.table, [&] {
                const auto bytes =
                    SideRecords::EncodeDrillToolTable(table, m_app.m_fBhaLength, m_app.m_fCallTolerance);
                return SayStore(m_app, StoreFiles::Rewrite(file, bytes, kRowsNotMarked), kRowsMarkKept);
            }))
            return; // kept, in memory and in the snapshot, for the next chance
        m_said.table = 0;
    }
    m_pending.nextJointRow = m_pending.nextJointRows = 0;
    m_pending.nextJointLength = 0.0f;
    m_pending.nextJointLengthKnown = true;
    WriteSnapshot();
}

void DepthEngine::Close()
{
    m_timers->Kill(kWatchdogTimer);
    m_timers->Kill(kNextJointTimer);
}

// --- Messages and timers ---

qintptr DepthEngine::OnKoraMessage(unsigned msg, quintptr wParam, qintptr lParam)
{
    if (msg == WM_DEPTH_SENSORS) {
        const std::uint8_t* bytes = KoraWParam<WM_DEPTH_SENSORS>(wParam);
        const int* raw = KoraLParam<WM_DEPTH_SENSORS>(lParam);
        if (bytes && raw) {
            ByteReader r(std::span<const std::uint8_t>(bytes, 4));
            OnDepthSensors(r.i32(), *raw);
        }
    } else if (msg == WM_FLUSH_DEPTH_RECORDS) {
        OnFlushDepthRecords();
    }
    return 0;
}

void DepthEngine::OnTimer(int id)
{
    if (id == kWatchdogTimer) {
        RequestWatchdogExpired();
    } else if (id == kNextJointTimer) {
        m_timers->Kill(kNextJointTimer);
        AddNextJoint();
    }
}

void DepthEngine::ArmRequestWatchdog()
{
    m_bAnswered = 0;
    m_timers->Start(kWatchdogTimer, kWatchdogMs);
}

void DepthEngine::RequestWatchdogExpired()
{
    m_timers->Kill(kWatchdogTimer);
    m_app.m_bDepthRequestBusy = 0;
    if (m_bAnswered == 0)
        RestoreSendState(m_app);
}

// --- One reading ---

void DepthEngine::OnDepthSensors(std::int32_t count, int raw)
{
    m_timers->Kill(kWatchdogTimer);
    m_app.m_bDepthRequestBusy = 0;
    // On the state it was refused on, before this reading moves anything.
    SettlePending(false);

    // A jump is the counter starting over or a bad frame: it only moves the baseline.
    if (!m_nPrevCount || std::fabs(static_cast<double>(*m_nPrevCount) - static_cast<double>(count)) >= kJumpLimit) {
        m_nPrevCount = count;
        return;
    }
    m_nPrevCount = count;
    m_view->SetControlText(kCount, QString::asprintf("%.0f", static_cast<double>(count)));
    m_bAnswered = 1;
    RestoreSendState(m_app);

    // A calibration that would divide by zero leaves everything as it was.
    const std::optional<double> load = DepthModel::HookLoad(m_app.m_hookLoadCalib.Points, raw);
    const std::optional<double> travel = DepthModel::Travel(m_app.m_winchCalib, m_app.m_fDepthCompParam, count);
    if (!load || !travel)
        return;

    DepthState& s = m_app.m_depthState;
    s.HookLoad = static_cast<float>(*load);
    ShowValues({kHookLoad, kWeightOnBit});

    // Positive while the block moves down. A drop of more than 10 m is taken as a
    // bad count: the baseline stays until the block is back within reach.
    const double step = m_dPrevTravel - *travel;
    if (step > kStepLimit)
        return;
    m_dPrevTravel = *travel;
    m_app.m_nDepthTravel = static_cast<int>(*travel);

    // Drilling state.
    const bool onBottom = s.BitDepth + step >= s.HoleDepth;
    const bool candidate = (s.RefHookLoad - s.HookLoad > m_app.m_fWobThreshold && onBottom && step >= 0.0)
        || m_app.m_nDrillStateOverride == 1;
    int& state = m_app.m_nDrillState;
    if (candidate) {
        if (state == kNotDrilling)
            ++m_nDrillSamples;
        if ((state == kNotDrilling && m_nDrillSamples >= 1) || state == kUndetermined) {
            SetMode(kDrilling);
            m_nDrillSamples = m_nIdleSamples = 0;
        }
    } else {
        if (state == kDrilling)
            ++m_nIdleSamples;
        if ((state == kDrilling && m_nIdleSamples >= 3) || state == kUndetermined) {
            SetMode(kNotDrilling);
            m_nDrillSamples = m_nIdleSamples = 0;
        }
    }
    if (m_app.m_nDrillStateOverride == 2)
        SetMode(kNotDrilling);
    ShowValue(kMode);
    if (state == kDrilling)
        m_view->EnableDrillingLocked(false);
    else if (state == kNotDrilling)
        m_view->EnableDrillingLocked(true);

    // Depths.
    const float kelly = m_app.m_fKellyLength;
    if (step >= 0.0 && s.BitDepth + step >= s.HoleDepth && state == kDrilling) {
        // Drilling ahead: the bit first reaches bottom, then deepens the hole.
        if (s.BitDepth < s.HoleDepth)
            s.HoleDepth = static_cast<float>(s.BitDepth + step);
        else
            s.HoleDepth = static_cast<float>(s.HoleDepth + step);
        s.BitDepth = s.HoleDepth;
        s.BlockHeight = static_cast<float>(s.BlockHeight - step);
        s.KellyIn = kelly - s.BlockHeight;
        ShowValues({kBlockHeight, kKellyIn, kBitToBottom, kBitDepth, kHoleDepth, kMode, kRemaining});
    } else {
        if (state == kDrilling && step < 0.0) {
            // Picking up while drilling.
            s.BlockHeight = static_cast<float>(s.BlockHeight - step);
            s.KellyIn = kelly - s.BlockHeight;
            if (s.HookLoad > m_app.m_fSlipsThreshold)
                s.BitDepth = static_cast<float>(s.BitDepth + step);
        } else {
            s.BlockHeight = static_cast<float>(s.BlockHeight - step);
            s.KellyIn = kelly - s.BlockHeight;
            if (s.HookLoad <= m_app.m_fSlipsThreshold) {
                // In the slips: the block moves, the string does not.
                SetMode(kNotDrilling);
                if (m_nSlipsPhase == 0)
                    m_nSlipsPhase = 1;
            } else {
                s.BitDepth = static_cast<float>(s.BitDepth + step);
                SetMode(kNotDrilling);
                if (step >= 0.0) {
                    if (m_nSlipsPhase == 1)
                        m_nSlipsPhase = 2;
                    if (m_bAutoTrack == 1 && m_nSlipsPhase == 2) {
                        // Out of the slips and going down: a single was added.
                        m_timers->StartSingleShot(kNextJointTimer, kNextJointMs);
                        m_nSlipsPhase = 0;
                    }
                }
            }
        }
        // The bit never shows below the bottom of the hole.
        if (s.BitDepth > s.HoleDepth)
            s.BitDepth = s.HoleDepth;
        ShowValues({kBlockHeight, kKellyIn, kBitToBottom, kBitDepth, kMode});
    }

    KeepRecordIfDue();
    m_view->Repaint();
    // What a full disk held back goes once the disk takes it, not a joint later.
    if (!m_pending.gammaStamps.empty())
        WriteGammaStamps();
    AppendUnwritten();
    WriteSnapshot();
}

std::size_t DepthEngine::RecordsBeforeHoleEntry() const
{
    return std::min(static_cast<std::size_t>(std::max(0, m_nRecordsBeforeHoleEntry)), m_app.m_vecDepthData.size());
}

void DepthEngine::KeepRecordIfDue()
{
    const DepthState& s = m_app.m_depthState;
    if (s.HoleDepth - g_fLastRecordDepth >= m_app.m_fDepthSaveInterval
        && (m_app.m_nDrillStateOverride == 1 || m_app.m_nDrillState == kDrilling)) {
        g_fLastRecordDepth = s.HoleDepth;
        KeepRecord();
    }
}

void DepthEngine::KeepRecord()
{
    DepthData record;
    record.Time = KoraDateTime::FromQDateTime(m_clock.Now());
    record.Depth = m_app.m_depthState.HoleDepth;
    record.TVD = 0.0f;
    record.State = m_app.m_nDrillState == kDrilling ? 1 : 2;
    m_app.m_vecDepthData.push_back(record);
}

bool DepthEngine::QuietStore(int& shown, const std::function<bool()>& call)
{
    IMessenger* installed = m_app.InstalledMessenger();
    HeldMessage held;
    m_app.SetMessenger(&held);
    const bool ok = call();
    m_app.SetMessenger(installed);
    // A failure, or a notice of a call that was done (a file written whose sync failed).
    if (held.held) {
        m_app.m_strStoreStatusText = held.Text();
        if (!shown) {
            shown = 1;
            held.ShowOn(m_app.Messenger());
        }
    }
    return ok;
}

DepthSnapshot DepthEngine::Snapshot() const
{
    DepthSnapshot snap = MakeDepthSnapshot(m_app.m_depthState, m_dPrevTravel, m_fLastJointDepth, m_app.m_vecDepthData);
    snap.Unwritten = m_pending.unwritten;
    snap.UnwrittenAt = m_pending.unwrittenAt;
    snap.RecordsBeforeHoleEntry = static_cast<std::int32_t>(RecordsBeforeHoleEntry());
    snap.NextJointRow = m_pending.nextJointRow;
    snap.NextJointRows = m_pending.nextJointRows;
    snap.GammaStamps = m_pending.gammaStamps;
    snap.NextJointLength = m_pending.nextJointRows > 0 ? m_pending.nextJointLength : 0.0f;
    snap.NextJointLengthKnown = true;
    snap.NextJointDue = m_pending.nextJointDue;
    snap.NextJointCorrection = m_pending.nextJointDue ? m_pending.nextJointCorrection : std::nullopt;
    snap.NextJointGammaFrom = m_pending.nextJointDue ? m_pending.nextJointGammaFrom : std::nullopt;
    // The job only with work of its own: a snapshot with nothing pending reads alike in any job.
    if (m_pending.Any())
        snap.Job = m_pending.job;
    return snap;
}

void DepthEngine::WriteSnapshot()
{
    if (m_bSnapshotHeld)
        return; // said at the opening
    const StoreStatus written = m_app.WriteDepthTempData(Snapshot());
    // Each run of failures is said, and a sync warning apart from them: one never silences the other.
    const auto sayOnce = [&](int& shown, const BilingualText& text) {
        m_app.m_strStoreStatusText = text.For(m_app.m_nLanguage);
        if (!shown) {
            shown = 1;
            m_app.ShowMessage(text);
        }
    };
    if (!written.ok) {
        if (written.HasMessage())
            sayOnce(m_said.snapshot, written.message);
        return;
    }
    m_said.snapshot = 0;
    if (written.HasNotice())
        sayOnce(m_said.snapshotSync, written.notice);
    else
        m_said.snapshotSync = 0;
}

// --- Steps recorded by the snapshot ---

DepthEngine::StepState DepthEngine::Capture() const
{
    return {m_app.m_depthState,
            m_dPrevTravel,
            m_nPrevCount,
            m_fLastJointDepth,
            g_fLastRecordDepth,
            m_app.m_fHoleDepthMark,
            m_bHoleDepthSet,
            m_nRecordsBeforeHoleEntry,
            m_pending,
            m_app.m_vecDepthData,
            m_app.m_vecZJTable};
}

void DepthEngine::Restore(StepState&& state)
{
    m_app.m_depthState = std::move(state.depthState);
    m_dPrevTravel = state.prevTravel;
    m_nPrevCount = state.prevCount;
    m_fLastJointDepth = state.lastJointDepth;
    g_fLastRecordDepth = state.lastRecordDepth;
    m_app.m_fHoleDepthMark = state.holeDepthMark;
    m_bHoleDepthSet = state.holeDepthSet;
    m_nRecordsBeforeHoleEntry = state.recordsBeforeHoleEntry;
    m_pending = std::move(state.pending);
    m_app.m_vecDepthData = std::move(state.records);
    m_app.m_vecZJTable = std::move(state.table);
}

bool DepthEngine::SnapshotFirst(const BilingualText& refused, const std::function<void()>& change, bool say)
{
    StepState before = Capture();
    change();
    // A snapshot kept unread at the opening is written over by nothing: nothing records the step.
    const StoreStatus written = m_bSnapshotHeld ? StoreStatus::Fail(kSnapshotHeld.zh, kSnapshotHeld.en)
                                                : m_app.WriteDepthTempData(Snapshot());
    if (written.ok) {
        m_said.snapshot = 0; // a run of failures ended: the next is said
        // In place, though a sync after failed: taken, as a restart would find it, and said.
        if (written.HasNotice()) {
            m_app.m_strStoreStatusText = written.notice.For(m_app.m_nLanguage);
            m_app.ShowMessage(written.notice, MessageKind::Error);
        }
        return true;
    }
    // A restart would find the state from before the step, and a later step, or the
    // step done again, would build on that: the step is not taken.
    Restore(std::move(before));
    const BilingualText& why = written.message;
    m_app.m_strStoreStatusText = why.For(m_app.m_nLanguage);
    if (say)
        m_app.ShowMessage(Followed(why, refused), MessageKind::Error);
    return false;
}

// --- Joint correction ---

void DepthEngine::OnCorrectButton()
{
    // The single a refused next joint matched is in the string: that joint's
    // correction is this one, taken whole with its rows, as the next reading would.
    if (SettlePending() != NextJointTry::NotMatched)
        return;
    if (m_app.m_depthState.JointLength == 0.0f) {
        m_app.ShowMessage(kNoJointLength);
        return;
    }
    CorrectJointDepth();
}

double DepthEngine::CorrectedRecordDepth(double depth, double reference, double measuredHole, double correctedHole)
{
    // The span drilled since the last correction onto the corrected one: the last
    // record lands on the corrected hole, the others keep their order. A span that
    // did not advance has nothing to stretch; a hole corrected above the reference
    // takes every record up to it. Each ends within the joint: none deeper than the
    // corrected hole, none above the reference (a record kept before it).
    const double measured = measuredHole - reference;
    const double corrected = correctedHole - reference;
    const double scale = measured > 0.0 ? std::max(0.0, corrected / measured) : 1.0;
    return std::clamp(reference + (depth - reference) * scale, std::min(reference, correctedHole), correctedHole);
}


std::optional<float> DepthEngine::CorrectionLength()
{
    const DepthState& s = m_app.m_depthState;
    // An empty edit too: after a hole depth entry it holds nothing until the next reading.
    const TypedField typed{kRemainingField, m_view->ControlText(kRemaining)};
    const std::optional<float> typedLength = typed.Float();
    if (!typedLength) {
        m_app.ShowMessage(typed.NotANumber());
        return std::nullopt;
    }
    if (std::fabs(*typedLength) > std::fabs(s.JointLength)) {
        m_app.ShowMessage(LengthBeyondJoint(std::fabs(s.JointLength)));
        return std::nullopt;
    }
    // Judged as the readouts show the depths: the hole carries the rounding of every
    // reading's float sum (a quarter millimetre at 3000 m), so a length that the
    // readouts put exactly back on the last correction lands a hair above or below.
    const double hole = static_cast<double>(s.HoleDepth) + *typedLength;
    if (ReadoutUnits(hole) < ReadoutUnits(m_fLastJointDepth)) {
        m_app.ShowMessage(AboveLastCorrection(hole, m_fLastJointDepth));
        return std::nullopt;
    }
    // Back on the last correction as shown: exactly on it, so no record ends above it.
    if (hole < m_fLastJointDepth)
        return m_fLastJointDepth - s.HoleDepth;
    return *typedLength;
}

bool DepthEngine::CorrectJointDepth()
{
    const std::optional<float> length = CorrectionLength();
    if (!length)
        return false;
    GammaDepths gamma;
    if (!SnapshotFirst(kNotCorrected, [&] { gamma = ApplyCorrection(*length); }))
        return false;
    ReplaceDueNextJoint(); // by the crew's correction
    FinishCorrection(gamma);
    return true;
}

DepthEngine::GammaDepths DepthEngine::ApplyCorrection(float length)
{
    DepthState& s = m_app.m_depthState;
    const double measuredHole = s.HoleDepth;
    s.HoleDepth += length;
    g_fLastRecordDepth = s.HoleDepth;
    s.JointValue2 = s.HoleDepth;
    s.BlockHeight -= length;
    s.BitDepth += length;
    s.KellyIn += length;

    // The records kept since the last correction onto the corrected advance, then
    // moved to the gamma sensor. Whatever the length typed, none goes past the hole.
    // Those kept before a hole depth was typed were measured from the depth before
    // it: they go as they are, as a start of reading would have written them.
    const double reference = m_fLastJointDepth;
    const float offset = m_app.m_fGammaSensorOffset;
    std::vector<DepthData>& kept = m_app.m_vecDepthData;
    for (std::size_t i = RecordsBeforeHoleEntry(); i < kept.size(); ++i) {
        DepthData& d = kept[i];
        d.Depth = static_cast<float>(CorrectedRecordDepth(d.Depth, reference, measuredHole, s.HoleDepth));
        d.Depth -= offset;
    }
    m_nRecordsBeforeHoleEntry = 0;

    m_fLastJointDepth = s.HoleDepth;
    m_app.m_fHoleDepthMark = s.HoleDepth;
    s.JointLength = 0.0f;

    // The gamma depths come from the records before the flush takes them; the
    // snapshot of the correction notes the records as going to Depth.dat, so that
    // a restart never corrects them a second time.
    // Their rows in table Gamma go with the correction's snapshot, written until the
    // database takes them.
    GammaDepths gamma = FindGammaDepths();
    for (const auto& [i, depth] : gamma)
        if (const GammaData& g = m_app.m_vecGammaData[i]; g.RowId != 0)
            m_pending.gammaStamps.push_back({g.RowId, g.Time, depth});
    StageFlush(kept.size());
    return gamma;
}

void DepthEngine::FinishCorrection(const GammaDepths& gamma)
{
    ShowValues({kBlockHeight, kHoleDepth, kBitDepth, kBitToBottom, kJointLength, kRemaining});
    for (const auto& [i, depth] : gamma)
        m_app.m_vecGammaData[i].Depth = depth;
    // Past the re-stamped records whether table Gamma took them or not: those it
    // did not are kept in m_pending.gammaStamps, no longer found from the records.
    m_app.m_nGammaDepthCount = static_cast<int>(m_app.m_vecGammaData.size());
    if (!m_pending.gammaStamps.empty() && WriteGammaStamps())
        WriteSnapshot();

    // The panel's own message; without a panel the engine flushes itself.
    if (m_app.m_hDepthCtrlWnd)
        SendKoraMessage<WM_FLUSH_DEPTH_RECORDS>(m_app.m_hDepthCtrlWnd);
    else
        OnFlushDepthRecords();
    if (m_gammaListPane)
        SendKoraMessage<WM_REFRESH_GAMMA_LIST>(m_gammaListPane());
}

DepthEngine::GammaDepths DepthEngine::FindGammaDepths() const
{
    GammaDepths found;
    const std::vector<GammaData>& gamma = m_app.m_vecGammaData;
    const std::size_t from = static_cast<std::size_t>(std::max(0, m_app.m_nGammaDepthCount));
    if (from >= gamma.size())
        return found;
    // One look-up per record through an index built once; the same answers as the scan.
    const DepthTimeIndex index(m_app.m_vecDepthData);
    int position = 0;
    for (std::size_t i = from; i < gamma.size(); ++i) {
        float depth = 0.0f;
        int state = 0;
        DepthRecords::FindDepthAtTime(index, gamma[i].Time, 0.0, depth, state, position);
        // A depth of 0 counts as none found.
        if (depth != 0.0f)
            found.emplace_back(i, depth);
    }
    return found;
}

bool DepthEngine::WriteGammaStamps()
{
    GammaDatabase* db = m_app.m_pGammaConn.get();
    const StoreStatus written = db ? db->SetDepths(m_pending.gammaStamps) : GammaDatabase::NotOpen();
    if (!written.ok) {
        if (db && !db->DriverError().isEmpty())
            qWarning().noquote() << "database:" << db->DriverError();
        const BilingualText said{written.message.zh + kGammaStampsKept.zh,
                                 written.message.en + QLatin1Char(' ') + kGammaStampsKept.en};
        m_app.m_strStoreStatusText = said.For(m_app.m_nLanguage);
        if (!m_said.gammaUpdate) {
            m_said.gammaUpdate = 1;
            m_app.ShowMessage(said, MessageKind::Error);
        }
        return false;
    }
    m_said.gammaUpdate = 0;
    // Rows read from the table after the correction (a restart) take the depths too.
    std::unordered_map<qint64, float> depths;
    for (const GammaDepthStamp& stamp : m_pending.gammaStamps)
        depths[stamp.RowId] = stamp.Depth;
    for (GammaData& g : m_app.m_vecGammaData)
        if (const auto it = depths.find(g.RowId); g.RowId != 0 && it != depths.end())
            g.Depth = it->second;
    m_pending.gammaStamps.clear();
    return true;
}

void DepthEngine::StageFlush(std::size_t count)
{
    // The drilling records in list order; records an earlier flush could not write
    // go first, as they would have, less those Depth.dat holds already (an append
    // whose take-back failed): the place noted is after them. The others are dropped.
    m_pending.unwrittenAt = DepthFiles::SettleUnwrittenRecords(m_app, m_pending.unwritten, m_pending.unwrittenAt);
    std::vector<DepthData>& kept = m_app.m_vecDepthData;
    const auto staged = kept.begin() + static_cast<std::ptrdiff_t>(std::min(count, kept.size()));
    std::copy_if(kept.begin(), staged, std::back_inserter(m_pending.unwritten),
                 [](const DepthData& d) { return d.State == 1; });
    kept.erase(kept.begin(), staged);
}

void DepthEngine::OnFlushDepthRecords()
{
    // The snapshot takes the records as not yet written, with the place the append
    // puts them, before Depth.dat takes them. A kill after the append leaves them
    // in both, and the next opening finds their bytes there; the other order left a
    // snapshot from before the correction, whose records the next correction wrote
    // a second time. Each step is on the disk before the next relies on it: the
    // snapshot before the append, the append before the snapshot that clears them.
    // A correction has noted its records already: nothing new, nothing to write first.
    FlushRecords(m_app.m_vecDepthData.size());
}

bool DepthEngine::FlushRecords(std::size_t count)
{
    const bool noted = count == 0
        && m_pending.unwrittenAt == DepthRecords::WholeRecordsEnd(m_app.m_dataRoot.ComDat(QStringLiteral("Depth.dat")));
    if (!noted
        && !SnapshotFirst(FlushRefused(m_app.m_vecDepthData, count, m_pending.unwritten), [&] { StageFlush(count); }))
        return false;
    AppendUnwritten();
    return true;
}

void DepthEngine::AppendUnwritten()
{
    if (m_pending.unwritten.empty())
        return;
    // Those an earlier try left in Depth.dat (its take-back failed, or a kill) are
    // written: only the rest go, after them, as the opening does.
    m_pending.unwrittenAt = DepthFiles::SettleUnwrittenRecords(m_app, m_pending.unwritten, m_pending.unwrittenAt);
    // In one write: record by record, opening the file for each, a long section's flush took seconds.
    const QString depthFile = m_app.m_dataRoot.ComDat(QStringLiteral("Depth.dat"));
    const bool written = m_pending.unwritten.empty() || QuietStore(m_said.depthFile, [&] {
        return SayStore(m_app, DepthRecords::Append(depthFile, m_pending.unwritten), kNotAppended);
    });
    if (!written)
        return; // kept in the snapshot, with where they go, for the next flush
    m_said.depthFile = 0;
    m_pending.unwritten.clear();
    WriteSnapshot();
}

// --- Next joint ---

bool DepthEngine::PendingWork::Any() const
{
    return nextJointDue || !unwritten.empty() || !gammaStamps.empty() || nextJointRows > 0;
}

DepthEngine::NextJointTry DepthEngine::SettlePending(bool crew)
{
    if (m_pending.job != m_app.m_strDataFilePath)
        DropPending(true);
    if (crew)
        return TakeDueNextJoint();
    if (!m_pending.nextJointDue)
        return NextJointTry::NotMatched;
    m_timers->Kill(kNextJointTimer);
    return AddNextJoint();
}

void DepthEngine::DropPending(bool write)
{
    const PendingWork dropped = std::exchange(m_pending, PendingWork{});
    m_pending.job = m_app.m_strDataFilePath;
    if (!dropped.Any())
        return;
    m_timers->Kill(kNextJointTimer);
    QStringList zh;
    QStringList en;
    if (dropped.nextJointDue) {
        zh << QStringLiteral("未接入的下一单根");
        en << QStringLiteral("the next single not yet taken");
    }
    if (!dropped.unwritten.empty()) {
        zh << QStringLiteral("%1条未写入深度文件的深度记录").arg(dropped.unwritten.size());
        en << QStringLiteral("%1 depth records not yet in the depth data file").arg(dropped.unwritten.size());
    }
    if (!dropped.gammaStamps.empty()) {
        zh << QStringLiteral("%1个未写入伽马解码数据库的校正伽马深度").arg(dropped.gammaStamps.size());
        en << QStringLiteral("%1 corrected gamma depths not yet in the gamma decode database")
                  .arg(dropped.gammaStamps.size());
    }
    if (dropped.nextJointRows > 0) {
        zh << QStringLiteral("钻具表文件中%1个单根的已用标记").arg(dropped.nextJointRows);
        en << QStringLiteral("the used marks of %1 rows of the drill table data file").arg(dropped.nextJointRows);
    }
    const BilingualText said{
        QStringLiteral("数据文件%1的待完成工作已放弃：%2。").arg(dropped.job, zh.join(QStringLiteral("、"))),
        QStringLiteral("What was left to do for the data file %1 is dropped: %2.")
            .arg(dropped.job, en.join(QStringLiteral(", ")))};
    m_app.m_strStoreStatusText = said.For(m_app.m_nLanguage);
    m_app.ShowMessage(said, MessageKind::Error);
    if (write)
        WriteSnapshot();
}

void DepthEngine::NewJob(bool clear)
{
    // The old job's files are still there: what is pending goes into them first,
    // the due next joint with its correction before the records it writes.
    if (m_pending.nextJointDue) {
        m_timers->Kill(kNextJointTimer);
        AddNextJoint();
    }
    WriteNextJointRows();
    if (!m_pending.gammaStamps.empty())
        WriteGammaStamps();
    AppendUnwritten();
    if (!clear) {
        // The files, and what they still lack, go on with the new job.
        m_pending.job = m_app.m_strDataFilePath;
        WriteSnapshot();
        return;
    }
    m_app.ClearHistoryFiles();
    // The clear emptied the snapshot too: the new job starts from it empty, and what
    // the old job could not take is said dropped.
    DropPending(false);
}

void DepthEngine::ReplaceDueNextJoint()
{
    if (!std::exchange(m_pending.nextJointDue, false))
        return;
    m_pending.nextJointCorrection.reset();
    m_pending.nextJointGammaFrom.reset();
    m_timers->Kill(kNextJointTimer);
    m_app.ShowMessage(kDueJointReplaced, MessageKind::Error);
}

DepthEngine::NextJointTry DepthEngine::TakeDueNextJoint()
{
    if (!m_pending.nextJointDue)
        return NextJointTry::NotMatched;
    m_timers->Kill(kNextJointTimer);
    return TryNextJoint(true); // asked for now: a refusal is said
}

DepthEngine::NextJointTry DepthEngine::AddNextJoint()
{
    // A try again is said only as status text: its refusal was said.
    return TryNextJoint(!m_pending.nextJointDue);
}

DepthEngine::NextJointTry DepthEngine::TryNextJoint(bool sayRefusal)
{
    m_nSlipsPhase = 0;
    const bool again = std::exchange(m_pending.nextJointDue, false);
    const std::optional<float> promised = std::exchange(m_pending.nextJointCorrection, std::nullopt);
    // Gamma rows decoded before the refusal that a restart loaded as earlier joints'
    // rows are this joint's: its correction re-stamps them.
    if (const std::optional<int> gammaFrom = std::exchange(m_pending.nextJointGammaFrom, std::nullopt);
        again && gammaFrom && *gammaFrom < m_app.m_nGammaDepthCount)
        m_app.m_nGammaDepthCount = *gammaFrom;
    // Rows an earlier joint took that ZJDATA.dat could not take: not to be taken again.
    WriteNextJointRows();
    std::vector<ZJTableCell>& table = m_app.m_vecZJTable;
    std::size_t first = 0;
    while (first < table.size() && (table[first].Flag == 1 || table[first].Flag == 2))
        ++first;
    if (first == table.size()) {
        m_app.ShowMessage(kTableUsedUp);
        return NextJointTry::NotMatched;
    }
    DepthState& s = m_app.m_depthState;
    const float kellyDown = s.BlockHeight + s.BitDepth;
    std::optional<std::size_t> match;
    for (std::size_t k = first; k < first + 3 && k < table.size(); ++k) {
        if (std::fabs(kellyDown - table[k].Depth) < m_app.m_fCallTolerance) {
            match = k;
            break;
        }
    }
    // A refused joint that can no longer be taken as it was is not dropped unsaid.
    const auto dropped = [&](NextJointTry result) {
        if (again)
            m_app.ShowMessage(kDueJointDropped, MessageKind::Error);
        return result;
    };
    if (!match)
        return dropped(NextJointTry::NotMatched);
    // With no single length current there is nothing to correct: running the
    // correction would pull every kept record onto the last joint's depth.
    // Tried again, the correction is the one refused: the edit may hold another by now,
    // or nothing after a restart.
    std::optional<float> correction;
    if (s.JointLength != 0.0f && !(correction = again && promised ? promised : CorrectionLength()))
        return dropped(NextJointTry::Refused);
    // One snapshot takes the correction and the joint with its rows, before
    // Depth.dat, table Gamma and ZJDATA.dat (each synced before the next); then the
    // rows go from it: a kill in between leaves the rows for the next opening to
    // mark, never a used single with no joint current.
    GammaDepths gamma;
    const auto take = [&] {
        if (correction)
            gamma = ApplyCorrection(*correction);
        s.JointLength = RowsLength(table, first, *match + 1);
        s.RefHookLoad += s.JointLength * m_app.m_fHookLoadPerMeter;
        for (std::size_t k = first; k <= *match; ++k)
            table[k].Flag = 1;
        // Rows of an earlier joint still not written stay noted with these.
        const std::size_t from = m_pending.nextJointRows > 0 ? std::min<std::size_t>(m_pending.nextJointRow, first) : first;
        m_pending.nextJointRow = static_cast<int>(from);
        m_pending.nextJointRows = static_cast<int>(*match - from + 1);
        m_pending.nextJointLength = RowsLength(table, from, *match + 1);
    };
    const bool taken = SnapshotFirst(kNextJointNotTaken, take, sayRefusal);
    if (!taken) {
        // Tried again once the snapshot can be written: the string holds the single.
        // Noted as due as soon as the snapshot takes it, so that a kill or restart keeps
        // it; tried quietly now: the refusal said why.
        m_pending.nextJointDue = true;
        m_pending.nextJointCorrection = correction;
        m_pending.nextJointGammaFrom = m_app.m_nGammaDepthCount;
        m_timers->StartSingleShot(kNextJointTimer, kNextJointMs);
        if (!m_bSnapshotHeld)
            m_app.WriteDepthTempData(Snapshot());
        return NextJointTry::Refused;
    }
    if (correction)
        FinishCorrection(gamma);
    WriteNextJointRows();
    m_view->SetControlText(kJointLengthEdit, QString());
    ShowValues({kJointLength, kRefHookLoad, kHookLoad, kWeightOnBit, kRemaining});
    return NextJointTry::Taken;
}

// --- The panel's commands ---
// Each is written to the snapshot when it is taken: a kill before the next reading
// or close would lose it, and the next correction would build on the old values.

bool DepthEngine::EnterRefHookLoad(float value)
{
    SettlePending();
    if (!SnapshotFirst(NotEntered(kRefHookLoadField), [&] { m_app.m_depthState.RefHookLoad = value; }))
        return false;
    ShowValues({kRefHookLoad, kWeightOnBit});
    return true;
}

bool DepthEngine::EnterBlockHeight(float value)
{
    SettlePending();
    return SetBlockHeight(value);
}

bool DepthEngine::SetBlockHeight(float value)
{
    DepthState& s = m_app.m_depthState;
    if (!SnapshotFirst(NotEntered(kBlockHeightField), [&] {
            s.BlockHeight = value;
            s.KellyIn = m_app.m_fKellyLength - s.BlockHeight;
        }))
        return false;
    ShowValue(kBlockHeight);
    return true;
}

bool DepthEngine::AddBlockHeight(float value)
{
    // The increment onto the block as the due joint leaves it.
    SettlePending();
    return SetBlockHeight(m_app.m_depthState.BlockHeight + value);
}

bool DepthEngine::EnterJointLength(float value)
{
    SettlePending();
    DepthState& s = m_app.m_depthState;
    if (!SnapshotFirst(NotEntered(kJointLengthField), [&] {
            s.JointLength = value;
            s.RefHookLoad += s.JointLength * m_app.m_fHookLoadPerMeter;
        }))
        return false;
    ReplaceDueNextJoint(); // by the crew's joint
    m_view->SetControlText(kJointLengthEdit, QString());
    ShowValues({kJointLength, kRefHookLoad, kHookLoad, kWeightOnBit, kRemaining});
    return true;
}

bool DepthEngine::EnterBitDepth(float value)
{
    SettlePending();
    if (!SnapshotFirst(NotEntered(kBitDepthField), [&] { m_app.m_depthState.BitDepth = value; }))
        return false;
    ShowValue(kBitDepth);
    return true;
}

bool DepthEngine::SyncBitToHole()
{
    SettlePending();
    DepthState& s = m_app.m_depthState;
    return SnapshotFirst(kBitNotSynced, [&] { s.BitDepth = s.HoleDepth; });
}

bool DepthEngine::KeepRecordNow()
{
    SettlePending();
    // g_fLastRecordDepth stays: the interval goes on from the last automatic record.
    return SnapshotFirst(kRecordNotKept, [this] { KeepRecord(); });
}

bool DepthEngine::EnterHoleDepth(float value, const QString& typed)
{
    SettlePending();
    DepthState& s = m_app.m_depthState;
    // The records kept so far were measured from the old depth. After a stop the next
    // start writes them; while reading runs no start comes, and the next correction
    // would stretch them by the new joint's factor: they go now, as a stop and start would.
    const bool reading = m_view->ReadingRuns();
    if (!SnapshotFirst(NotEntered(kHoleDepthField), [&] {
            s.HoleDepth = value;
            m_fLastJointDepth = value;
            m_app.m_fHoleDepthMark = value;
            g_fLastRecordDepth = value;
            s.JointValue2 = value;
            if (reading) {
                m_bHoleDepthSet = 0;
                m_nRecordsBeforeHoleEntry = 0;
                StageFlush(m_app.m_vecDepthData.size());
            } else {
                m_bHoleDepthSet = 1;
                m_nRecordsBeforeHoleEntry = static_cast<int>(m_app.m_vecDepthData.size());
            }
        }))
        return false;
    ReplaceDueNextJoint(); // by the crew's depth
    m_view->SetControlText(kHoleDepth, typed);
    m_view->SetControlText(kRemaining, QString());
    if (reading)
        AppendUnwritten();
    return true;
}

void DepthEngine::SetDrillOverride(int override)
{
    // The drilling state decides how the next reading moves depth.
    SettlePending();
    m_app.m_nDrillStateOverride = override;
    if (override == 1)
        SetMode(kDrilling);
    else if (override == 2)
        SetMode(kNotDrilling);
}

void DepthEngine::SetAutoTrack(int on)
{
    // A due next joint is in the string already: taken, not dropped, as tracking stops.
    SettlePending();
    m_bAutoTrack = on ? 1 : 0;
    if (!on && !m_pending.nextJointDue)
        m_timers->Kill(kNextJointTimer);
}

bool DepthEngine::ResetEncoderReference()
{
    SettlePending();
    DepthState& s = m_app.m_depthState;
    if (!SnapshotFirst(kNotReset, [&] {
            s.BlockHeight = 0.0f;
            s.KellyIn = m_app.m_fKellyLength;
            m_dPrevTravel = 0.0;
            m_nPrevCount = kCountAtTurnZero;
        }))
        return false;
    m_view->SetControlText(kBlockHeight, QStringLiteral("0"));
    ShowValue(kKellyIn);
    return true;
}

void DepthEngine::OnReadingStart()
{
    SettlePending();
    if (m_bHoleDepthSet != 1) {
        if (!m_pending.unwritten.empty())
            FlushRecords(0);
        return;
    }
    // Only those kept before the hole depth was typed: those kept since (a start
    // refused before, reading run on) were measured from it, for the correction.
    // Refused, the records stay kept as measured for the next start or correction.
    const std::size_t before = RecordsBeforeHoleEntry();
    if (!SnapshotFirst(FlushRefused(m_app.m_vecDepthData, before, m_pending.unwritten), [&] {
            m_bHoleDepthSet = 0;
            m_nRecordsBeforeHoleEntry = 0;
            StageFlush(before);
        }))
        return;
    AppendUnwritten();
}
