// The record stores of the application: calibrations, side files, the decoded-value
// log, depth records and the two databases. The file formats live in their own
// classes; here the members meet the paths of the data root and the messenger.
#include "base/paramcodes.h"
#include "kora/koraapp.h"
#include "kora/pendingclear.h"
#include "kora/progressstage.h"
#include "kora/startup.h"
#include "store/decodelog.h"
#include "store/depthrecords.h"
#include "store/storefiles.h"
#include "store/verticaldepth.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace {
bool Report(CKoraApp& app, const StoreStatus& status)
{
    if (status.HasMessage())
        app.ShowMessage(status.message);
    if (status.HasNotice())
        app.ShowMessage(status.notice);
    return status.ok;
}

// Data-path failures show one box; later ones only replace the status text.
bool ReportOnce(CKoraApp& app, const StoreStatus& status, int& shown)
{
    if (status.ok)
        return true;
    app.m_strStoreStatusText = status.message.For(app.m_nLanguage);
    if (!shown && status.HasMessage()) {
        shown = 1;
        app.ShowMessage(status.message);
    }
    return false;
}

// A database failure shows our text; the driver's own goes to the log.
bool ReportDatabase(CKoraApp& app, const StoreStatus& status, const QString& driverText)
{
    if (!status.ok && !driverText.isEmpty())
        qWarning().noquote() << "database:" << driverText;
    return Report(app, status);
}

bool ReportGamma(CKoraApp& app, const StoreStatus& status)
{
    return ReportDatabase(app, status, app.m_pGammaConn ? app.m_pGammaConn->DriverError() : QString());
}

KoraDateTime Now()
{
    return KoraDateTime::FromQDateTime(QDateTime::currentDateTime());
}
} // namespace

// --- Calibrations ---

bool CKoraApp::SaveHookLoadCalibration()
{
    return Report(*this, CalibrationRecords::SaveHookLoadSection(m_strDataFilePath, m_hookLoadCalib));
}

bool CKoraApp::LoadHookLoadCalibration()
{
    return Report(*this, CalibrationRecords::LoadHookLoadSection(m_strDataFilePath, m_hookLoadCalib));
}

bool CKoraApp::SaveWinchCalibration()
{
    return Report(*this, CalibrationRecords::SaveWinchSection(m_strDataFilePath, m_winchCalib));
}

bool CKoraApp::LoadWinchCalibration()
{
    return Report(*this, CalibrationRecords::LoadWinchSection(m_strDataFilePath, m_winchCalib));
}

bool CKoraApp::CreateHookLoadCalibrationFile(HookLoadBiaoDing calib)
{
    return Report(*this, CalibrationRecords::CreateHookLoadList(m_dataRoot.ComDat(QStringLiteral("GouzaiBiaoding.dat")), calib));
}

bool CKoraApp::AppendHookLoadCalibration(HookLoadBiaoDing calib)
{
    return Report(*this, CalibrationRecords::AppendHookLoadList(m_dataRoot.ComDat(QStringLiteral("GouzaiBiaoding.dat")), calib));
}

bool CKoraApp::LoadHookLoadCalibrationList(std::vector<HookLoadBiaoDing>* out)
{
    return Report(*this, CalibrationRecords::LoadHookLoadList(m_dataRoot.ComDat(QStringLiteral("GouzaiBiaoding.dat")), *out));
}

bool CKoraApp::CreateWinchCalibrationFile(JCCSBDF calib)
{
    return Report(*this, CalibrationRecords::CreateWinchList(m_dataRoot.ComDat(QStringLiteral("JCCSBDF.dat")), calib));
}

bool CKoraApp::AppendWinchCalibration(JCCSBDF calib)
{
    return Report(*this, CalibrationRecords::AppendWinchList(m_dataRoot.ComDat(QStringLiteral("JCCSBDF.dat")), calib));
}

bool CKoraApp::LoadWinchCalibrationList(std::vector<JCCSBDF>* out)
{
    return Report(*this, CalibrationRecords::LoadWinchList(m_dataRoot.ComDat(QStringLiteral("JCCSBDF.dat")), *out));
}

bool CKoraApp::RewriteHookLoadCalibrationList(const std::vector<HookLoadBiaoDing>& list)
{
    return Report(*this, CalibrationRecords::RewriteHookLoadList(m_dataRoot.ComDat(QStringLiteral("GouzaiBiaoding.dat")), list));
}

bool CKoraApp::RewriteWinchCalibrationList(const std::vector<JCCSBDF>& list)
{
    return Report(*this, CalibrationRecords::RewriteWinchList(m_dataRoot.ComDat(QStringLiteral("JCCSBDF.dat")), list));
}

// --- Side files ---

bool CKoraApp::SaveDrillToolTable(std::vector<ZJTableCell> rows, float bhaLength, float callTolerance)
{
    return Report(*this, SideRecords::SaveDrillToolTable(m_dataRoot.ComDat(QStringLiteral("ZJDATA.dat")), rows,
                                                         bhaLength, callTolerance));
}

bool CKoraApp::SaveDrillToolTable(std::span<const std::uint8_t> bytes)
{
    return Report(*this, SideRecords::SaveDrillToolTable(m_dataRoot.ComDat(QStringLiteral("ZJDATA.dat")), bytes));
}

bool CKoraApp::LoadDrillToolTable(std::vector<ZJTableCell>* rows, float* bhaLength, float* callTolerance)
{
    return Report(*this, SideRecords::LoadDrillToolTable(m_dataRoot.ComDat(QStringLiteral("ZJDATA.dat")), *rows,
                                                         *bhaLength, *callTolerance));
}

bool CKoraApp::SaveDepthTempData(const DepthSnapshot& snapshot)
{
    return Report(*this, WriteDepthTempData(snapshot));
}

StoreStatus CKoraApp::WriteDepthTempData(const DepthSnapshot& snapshot)
{
    return SideRecords::SaveDepthSnapshot(m_dataRoot.ComDat(QStringLiteral("DepthTempdata.dat")), snapshot);
}

bool CKoraApp::LoadDepthTempData(DepthSnapshot* snapshot)
{
    // A failed load leaves the snapshot as it was.
    DepthSnapshot s = *snapshot;
    const StoreStatus status =
        SideRecords::LoadDepthSnapshot(m_dataRoot.ComDat(QStringLiteral("DepthTempdata.dat")), s);
    if (status)
        *snapshot = std::move(s);
    return Report(*this, status);
}

bool CKoraApp::CreateVerticalDepthFile()
{
    return Report(*this, SideRecords::CreateVerticalDepthFile(m_dataRoot.ComDat(QStringLiteral("ParamOfVeticalDepth.dat"))));
}

bool CKoraApp::AppendSurveyStation()
{
    const CalcVeticalDepth station{m_fSurveyDepth, m_fSurveyInclination, m_fSurveyAzimuth};
    return Report(*this, SideRecords::AppendSurveyStation(m_dataRoot.ComDat(QStringLiteral("ParamOfVeticalDepth.dat")),
                                                          station));
}

bool CKoraApp::SaveSurveyStations(const std::vector<CalcVeticalDepth>& stations)
{
    return Report(*this, SideRecords::SaveSurveyStations(m_dataRoot.ComDat(QStringLiteral("ParamOfVeticalDepth.dat")),
                                                         stations));
}

bool CKoraApp::LoadSurveyStations()
{
    return Report(*this, SideRecords::LoadSurveyStations(m_dataRoot.ComDat(QStringLiteral("ParamOfVeticalDepth.dat")),
                                                         m_vecVerticalDepthStations));
}

bool CKoraApp::CreateGammaTempFile()
{
    return Report(*this, SideRecords::CreateGammaTempFile(m_dataRoot.File(QStringLiteral("t_GammaDecodeData.dat"))));
}

bool CKoraApp::CreateGammaTempCopyFile()
{
    return Report(*this, SideRecords::CreateGammaTempFile(m_dataRoot.File(QStringLiteral("temp_t_GammaDecodeData.dat"))));
}

bool CKoraApp::AppendGammaTempRecord(GammaDecodeData row)
{
    return Report(*this, SideRecords::AppendGammaTempRecord(m_dataRoot.File(QStringLiteral("t_GammaDecodeData.dat")), row));
}

bool CKoraApp::AppendGammaTempCopyRecord(GammaDecodeData row)
{
    return Report(*this,
                  SideRecords::AppendGammaTempRecord(m_dataRoot.File(QStringLiteral("temp_t_GammaDecodeData.dat")), row));
}

bool CKoraApp::ReportStoreStatus(const StoreStatus& status)
{
    return Report(*this, status);
}

float CKoraApp::CalcVerticalDepthStep(float inc1, float inc2, float azi1, float azi2, float dMD)
{
    return ::CalcVerticalDepthStep(inc1, inc2, azi1, azi2, dMD);
}

// --- Decoded-value log and depth records ---

bool CKoraApp::AppendDecodeRecord(DecodedParam value)
{
    const DecodeRecord r = DecodeLog::BuildRecord(GetParamNameCn(value.ParamId), value.Value, value.Resolution,
                                                  m_bPulseError == 1,
                                                  m_systemSettings, QDateTime::currentDateTime());
    return ReportOnce(*this, DecodeLog::Append(m_dataRoot.ComDat(QStringLiteral("DeCode.dat")), r),
                      m_bDecodeLogErrorShown);
}

bool CKoraApp::AppendStickSlipRecord(float seconds)
{
    const DecodeRecord r = DecodeLog::BuildStickSlipRecord(seconds, m_bPulseError == 1, QDateTime::currentDateTime());
    return ReportOnce(*this, DecodeLog::Append(m_dataRoot.ComDat(QStringLiteral("DeCode.dat")), r),
                      m_bDecodeLogErrorShown);
}

void CKoraApp::FormatCurrentTime(QString* out)
{
    *out = QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
}

bool CKoraApp::AppendDepthRecord(DepthData record)
{
    return Report(*this, DepthRecords::Append(m_dataRoot.ComDat(QStringLiteral("Depth.dat")), record));
}

bool CKoraApp::LoadDepthRecords(std::vector<DepthData>* out)
{
    return Report(*this, DepthRecords::Load(m_dataRoot.ComDat(QStringLiteral("Depth.dat")), *out));
}

// One look-up scans the list from the index on. A loop over many samples (the re-depth
// after a connection) builds a DepthTimeIndex over m_vecDepthData once and asks it instead.
bool CKoraApp::FindDepthAtTime(KoraDateTime time, double lagSeconds, float* depth, int* state, int* index) const
{
    return DepthRecords::FindDepthAtTime(m_vecDepthData, time, lagSeconds, *depth, *state, *index);
}

void CKoraApp::FindNearestDepthAtTime(KoraDateTime* time, double lagSeconds, float* depth, int* state, int* index)
{
    DepthRecords::FindNearestDepthAtTime(m_vecDepthData, *time, lagSeconds, *depth, *state, *index, m_nDrillState,
                                         m_depthState.HoleDepth, Now());
}

int CKoraApp::HasGammaAtDepth(float md) const
{
    return std::any_of(m_vecGammaData.begin(), m_vecGammaData.end(),
                       [md](const GammaData& g) { return g.Depth == md; })
        ? 1
        : 0;
}

namespace {
// The history files a clear empties; the depth snapshot is the last.
const char* const kHistoryFiles[] = {"DeCode.dat", "GammaHistData.dat", "Depth.dat",
                                     "ParamOfVeticalDepth.dat", "DepthTempdata.dat"};

void HoldOldGammaRows(CKoraApp& app);
} // namespace

void CKoraApp::ClearHistoryFiles()
{
    // A file that cannot be emptied does not stop the others; the engineer is told which stayed.
    // The emptied depth snapshot is the new job's start: the depth panel opens on its start values.
    // Each file kept is named with why it stayed (read-only, a folder there, a full disk),
    // the gamma database among them: one list of all that stayed.
    QStringList keptZh, keptEn;
    const auto keep = [&](const std::optional<BilingualText>& why) {
        if (why) {
            keptZh << why->zh;
            keptEn << why->en;
        }
    };
    for (const char* name : kHistoryFiles)
        keep(StoreFiles::Clear(m_dataRoot.ComDat(QLatin1String(name))));
    // One another program held at its opening holds the old job's rows as well.
    const bool database = m_pGammaConn && (m_pGammaConn->IsOpen() || m_pGammaConn->Busy());
    if (database) {
        const std::optional<BilingualText> why = m_pGammaConn->Clear();
        if (why)
            qWarning().noquote() << "database:" << m_pGammaConn->DriverError();
        // Held by another program: what it holds cannot be measured now, and the
        // new job stores nothing in it until the old rows are gone.
        if (why && m_pGammaConn->Busy())
            HoldOldGammaRows(*this);
        keep(why);
    }
    if (!keptZh.isEmpty())
        ShowMessage({QStringLiteral("无法清空历史数据文件：%1！").arg(keptZh.join(QStringLiteral("；"))),
                     QStringLiteral("Can not clear the history data files: %1!")
                         .arg(keptEn.join(QStringLiteral("; ")))},
                    MessageKind::Error);
    // A database that is not open has its own word: why it could not be opened.
    if (!database)
        DeleteAllGammaRecords();
}

namespace {
// Names the job whose clear has begun, or what its clear left; see pendingclear.h.
const char* const kPendingClearName = "NewJobClear.pending";
bool IsSnapshot(const QString& name)
{
    return name == QLatin1String(kDepthSnapshotStore);
}

// What each store holds, measured right after a clear: the old job's records.
// The table, and each file's size, are taken before `run` can let any event run:
// what the new job stores meanwhile is not the old job's.
std::vector<OldRecords> RecordsLeft(CKoraApp& app, const SayingStep& run)
{
    struct Held {
        QString store;
        QString path;
        qint64 bytes;
    };
    std::vector<Held> held;
    qint64 total = 0;
    for (const char* name : kHistoryFiles) {
        const QString store = QLatin1String(name);
        const QString path = app.m_dataRoot.ComDat(store);
        if (FileHoldsRecords(path, IsSnapshot(store))) {
            held.push_back({store, path, QFileInfo(path).size()});
            total += held.back().bytes;
        }
    }
    // A table another program held at the clear is not asked again: all its rows are the old job's.
    const std::optional<OldRecords> table =
        !app.m_pGammaConn ? std::nullopt
        : app.m_pGammaConn->OldRowsHeld() ? std::optional(WholeDatabaseRecords())
                                          : DatabaseRecords(*app.m_pGammaConn);
    std::vector<OldRecords> left;
    const QString mb = MegabytesText(total);
    RunStep(run, total,
            {QStringLiteral("正在检查未能清空的先前解码及井深数据（%1 MB），请稍候……").arg(mb),
             QStringLiteral("Measuring the previous decoded and depth data that could not be cleared (%1 MB); "
                            "please wait...")
                 .arg(mb)},
            [&](const ReadProgress& progress) {
                ByteStages stages(progress, total);
                for (const Held& h : held)
                    if (auto old = FilePartRecords(h.path, h.store, h.bytes, stages.Next(h.bytes)))
                        left.push_back(*old);
            });
    if (table)
        left.push_back(*table);
    return left;
}

// Replaces the mark whole; false, the mark as it was, when it could not be written.
bool WriteMark(const QString& mark, const PendingClear& pending)
{
    const QByteArray bytes = EncodePendingClear(pending);
    return StoreFiles::Rewrite(
               mark,
               {reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())},
               StoreStatus::Silent())
        .ok;
}

// Before a file without its old part takes the file's place, the mark says what
// that file holds: the stores kept so far (`next`), this one with its rest, and
// those not yet gone through. A start stopped after the replacement finds the
// file as the mark says, and knows its old part went.
BeforeReplace MarkRest(const QString& mark, const PendingClear& next, const std::vector<OldRecords>& left,
                       std::vector<OldRecords>::const_iterator at)
{
    return [&mark, &next, &left, at](const FilePart& rest) {
        PendingClear marked = next;
        OldRecords done = *at;
        done.rest = rest;
        marked.left.push_back(done);
        marked.left.insert(marked.left.end(), at + 1, left.end());
        return WriteMark(mark, marked);
    };
}

QString StoreNames(const std::vector<OldRecords>& stores)
{
    QStringList names;
    for (const OldRecords& old : stores)
        names << old.store;
    return names.join(QStringLiteral(", "));
}

// The mark goes once nothing of the old job is left; else it lists what is, for
// the next start. A list that cannot be written leaves the mark as it was.
void SettlePendingClear(CKoraApp& app, const QString& mark, const PendingClear& pending)
{
    if (pending.left.empty()) {
        QFile::remove(mark);
        return;
    }
    WriteMark(mark, pending);
    const QString names = StoreNames(pending.left);
    app.ShowMessage(
        {QStringLiteral("先前解码及井深数据未能全部清空（%1），剩余部分将在下次启动时清除！").arg(names),
         QStringLiteral("The previous decoded and depth data could not all be cleared (%1); what is "
                        "left of them is cleared at the next start!")
             .arg(names)},
        MessageKind::Error);
}
} // namespace

bool CKoraApp::StoresHoldRecords() const
{
    for (const char* name : kHistoryFiles)
        if (FileHoldsRecords(m_dataRoot.ComDat(QLatin1String(name)), IsSnapshot(QLatin1String(name))))
            return true;
    return GammaRecordCount() > 0;
}

bool CKoraApp::RegisterNewJob(const QString& path, const std::function<void()>& clearData, const SayingStep& run)
{
    SetDataFilePath(path);
    const QString mark = m_dataRoot.ComDat(QLatin1String(kPendingClearName));
    const bool marked = !clearData || WriteMark(mark, {path, {}});
    if (!marked
        || !SaveRegistrySettings(m_strDataFilePath, m_strIniFilePath, FormatLastWorkTime(QDate::currentDate()))) {
        QFile::remove(mark);
        if (clearData)
            ShowMessage({QStringLiteral("无法记录新的数据文件%1，先前解码及井深数据未清空！").arg(path),
                         QStringLiteral("Can not record the new data file %1; the previous decoded and depth "
                                        "data were not cleared!")
                             .arg(path)},
                        MessageKind::Error);
        return false;
    }
    if (clearData) {
        clearData();
        // A store that could not be emptied keeps the mark: the next start finishes it.
        SettlePendingClear(*this, mark, {path, RecordsLeft(*this, run)});
    }
    return true;
}

namespace
{
bool IsHistoryFile(const QString& store)
{
    return std::any_of(std::begin(kHistoryFiles), std::end(kHistoryFiles),
                       [&](const char* name) { return store == QLatin1String(name); });
}

// The mark of a clear the start is to finish; nullopt when there is none, or it is
// of a job that was never registered (the old job kept its data: the mark goes when dropStale).
std::optional<PendingClear> PendingClearOfThisJob(CKoraApp& app, bool dropStale)
{
    const QString mark = app.m_dataRoot.ComDat(QLatin1String(kPendingClearName));
    QFile file(mark);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const std::optional<PendingClear> pending = DecodePendingClear(file.read(64 * 1024));
    file.close();
    QString registered, ini, lastWork;
    app.LoadRegistrySettings(&registered, &ini, &lastWork);
    // Killed before the registration: the old job is still the job and keeps its data.
    if (!pending || pending->job.isEmpty() || pending->job != registered) {
        if (dropStale)
            QFile::remove(mark);
        return std::nullopt;
    }
    return pending;
}

// The held rows went within this run: the mark no longer lists them.
void ForgetHeldGammaRows(CKoraApp& app)
{
    const QString mark = app.m_dataRoot.ComDat(QLatin1String(kPendingClearName));
    std::optional<PendingClear> pending = PendingClearOfThisJob(app, false);
    if (!pending)
        return;
    const auto held = std::remove_if(pending->left.begin(), pending->left.end(), IsWholeDatabase);
    if (held == pending->left.end())
        return;
    pending->left.erase(held, pending->left.end());
    if (pending->left.empty())
        QFile::remove(mark);
    else
        WriteMark(mark, *pending);
}

void HoldOldGammaRows(CKoraApp& app)
{
    app.m_pGammaConn->HoldOldRows([&app] { ForgetHeldGammaRows(app); });
}

// Whether the mark lists the gamma table whole: its rows are all the old job's.
bool MarkHoldsWholeDatabase(CKoraApp& app)
{
    const std::optional<PendingClear> pending = PendingClearOfThisJob(app, false);
    return pending && std::any_of(pending->left.begin(), pending->left.end(), IsWholeDatabase);
}
} // namespace

qint64 PendingClearBytes(CKoraApp& app)
{
    const std::optional<PendingClear> pending = PendingClearOfThisJob(app, false);
    qint64 bytes = 0;
    if (pending)
        for (const OldRecords& old : pending->left)
            if (IsHistoryFile(old.store))
                bytes += std::max<qint64>(QFileInfo(app.m_dataRoot.ComDat(old.store)).size(), 0);
    return bytes;
}

void CKoraApp::FinishPendingClear()
{
    ::FinishPendingClear(*this, SayingStep());
}

void FinishPendingClear(CKoraApp& app, const SayingStep& run)
{
    const QString mark = app.m_dataRoot.ComDat(QLatin1String(kPendingClearName));
    const std::optional<PendingClear> pending = PendingClearOfThisJob(app, true);
    if (!pending)
        return;
    PendingClear next{pending->job, {}};
    if (pending->left.empty()) {
        // Killed while clearing: the new job has stored nothing yet.
        app.ClearHistoryFiles();
        next.left = RecordsLeft(app, run);
        SettlePendingClear(app, mark, next);
        return;
    }
    // The new job has run since: only the old part of each store goes.
    std::vector<OldRecords> changed;
    const qint64 total = PendingClearBytes(app);
    const QString mb = MegabytesText(total);
    const BilingualText doing{
        QStringLiteral("正在清除先前工作剩余的解码及井深数据（%1 MB），请稍候……").arg(mb),
        QStringLiteral("Clearing what is left of the previous job's decoded and depth data (%1 MB); please wait...")
            .arg(mb)};
    RunStep(run, total, doing, [&](const ReadProgress& progress) {
        // The files' bytes, in the order they are gone through, make the whole of the progress.
        ByteStages stages(progress, total);
        for (auto at = pending->left.begin(); at != pending->left.end(); ++at) {
            const OldRecords& old = *at;
            const bool database = old.store == QLatin1String(kGammaDatabaseStore);
            if (!database && !IsHistoryFile(old.store))
                continue;
            const QString path = app.m_dataRoot.ComDat(old.store);
            const ReadProgress part = stages.Next(database ? 0 : QFileInfo(path).size());
            const OldRecordsRemoval removal =
                database ? (app.m_pGammaConn ? RemoveDatabaseRecords(*app.m_pGammaConn, old)
                                             : OldRecordsRemoval::Failed)
                         : RemoveFileRecords(path, old, MarkRest(mark, next, pending->left, at), part);
            if (removal == OldRecordsRemoval::Failed)
                next.left.push_back(old);
            else if (removal == OldRecordsRemoval::Changed)
                changed.push_back(old);
        }
    });
    if (!changed.empty()) {
        const QString names = StoreNames(changed);
        app.ShowMessage(
            {QStringLiteral("%1在清空失败后已改变，其中先前的解码及井深数据未清除！").arg(names),
             QStringLiteral("%1 changed after the clear failed; the previous decoded and depth data "
                            "in it were not cleared!")
                 .arg(names)},
            MessageKind::Error);
    }
    SettlePendingClear(app, mark, next);
}

// --- Databases ---

bool CKoraApp::OpenMessageDatabase()
{
    m_pMessageConn = std::make_unique<MessageDatabase>();
    const StoreStatus status = m_pMessageConn->Open(m_dataRoot.File(QStringLiteral("Message.db")));
    return ReportDatabase(*this, status, m_pMessageConn->DriverError());
}

bool CKoraApp::OpenGammaDatabase()
{
    m_pGammaConn = std::make_unique<GammaDatabase>();
    m_bGammaInsertErrorShown = 0;
    const bool opened = ReportGamma(*this, m_pGammaConn->Open(m_dataRoot.ComDat(QStringLiteral("GammaDecodeData.db"))));
    // Rows a clear left whole stay apart from the new job's until they are gone.
    if (m_pGammaConn->IsOpen() && MarkHoldsWholeDatabase(*this))
        HoldOldGammaRows(*this);
    return opened;
}

void CKoraApp::CloseMessageDatabase()
{
    m_pMessageConn.reset();
}

void CKoraApp::CloseGammaDatabase()
{
    m_pGammaConn.reset();
}

qint64 CKoraApp::InsertGammaRecord(QString time, float depth, float cnt, float api, int sample, QString state,
                                   int validate)
{
    qint64 rowId = 0;
    const StoreStatus status = m_pGammaConn
                                   ? m_pGammaConn->Insert(time, depth, cnt, api, sample, state, validate, &rowId)
                                   : GammaDatabase::InsertFailed();
    // The data path shows the first failure only; so goes the log.
    if (!status.ok && !m_bGammaInsertErrorShown && m_pGammaConn && !m_pGammaConn->DriverError().isEmpty())
        qWarning().noquote() << "database:" << m_pGammaConn->DriverError();
    return ReportOnce(*this, status, m_bGammaInsertErrorShown) ? rowId : 0;
}

bool CKoraApp::UpdateGammaRecord(qint64 rowId, GammaDecodeData row)
{
    return ReportGamma(*this, m_pGammaConn ? m_pGammaConn->Update(rowId, row) : GammaDatabase::NotOpen());
}

bool CKoraApp::UpdateGammaDepth(qint64 rowId, float depth)
{
    return ReportGamma(*this, m_pGammaConn ? m_pGammaConn->UpdateDepth(rowId, depth) : GammaDatabase::NotOpen());
}

bool CKoraApp::DeleteGammaRecord(qint64 rowId)
{
    return ReportGamma(*this, m_pGammaConn ? m_pGammaConn->Delete(rowId) : GammaDatabase::NotOpen());
}

bool CKoraApp::DeleteAllGammaRecords()
{
    return ReportGamma(*this, m_pGammaConn ? m_pGammaConn->DeleteAll() : GammaDatabase::NotOpen());
}

bool CKoraApp::LoadGammaRecords(std::vector<GammaDecodeData>* out)
{
    return ReportGamma(*this, m_pGammaConn ? m_pGammaConn->Load(*out) : GammaDatabase::NotConnected());
}

qint64 CKoraApp::GammaRecordCount() const
{
    return m_pGammaConn ? m_pGammaConn->Count() : 0;
}

bool CKoraApp::LoadGammaRecords(const std::function<void(const GammaDecodeData&)>& each)
{
    return ReportGamma(*this, m_pGammaConn ? m_pGammaConn->Load(each) : GammaDatabase::NotConnected());
}

void CKoraApp::SetGammaPrintSet(std::vector<GammaData> set)
{
    m_vecGammaPrint = std::move(set);
    m_vecGammaPrintRaw.clear();
    m_bGammaSmoothed = 0;
    m_bGammaPrintReady = 1;
}
