// CKoraApp's job data file accessors, telemetry defaults and parameter names.
#include "base/defaulttables.h"
#include "kora/jobfilemembers.h"
#include "kora/koraapp.h"
#include "store/jobfile.h"
#include "store/probemodeblock.h"
#include "store/storefiles.h"

namespace {

using namespace JobFileLayout;

// The Chinese text is the same in both; the compensation-depth accessors use the second one for
// its different English wording.
const BilingualText kNotFound{QStringLiteral("找不到当前数据文件!"), QStringLiteral("Can not find the current data file!")};
const BilingualText kNotFoundComp{QStringLiteral("找不到当前数据文件!"), QStringLiteral("Can't find current data files!")};
// The decode, system and pressure writers use kSaveFailed. The gamma, depth-init, compensation and
// fit writers use kWriteFailed.
const BilingualText kSaveFailed{QStringLiteral("写入文件异常!"), QStringLiteral("Save data file abnormal!")};
// The Chinese text of these writers, with the English of the other writers.
const BilingualText kWriteFailed{QStringLiteral("写文件异常！"), QStringLiteral("Save data file abnormal!")};

// What the file holds from offset on, up to n bytes; nullopt (shown) when it cannot be opened.
std::optional<std::vector<std::uint8_t>> ReadJobSection(CKoraApp& app, qint64 offset, std::size_t n,
                                                         const BilingualText* notFound)
{
    BinaryFile f;
    // A null notFound keeps the failure silent. LoadDecodeSettings relies on this.
    if (!f.Open(app.m_strDataFilePath, BinaryFile::Mode::Read)) {
        if (notFound)
            app.ShowMessage(CannotOpenFileText(app.m_strDataFilePath, *notFound), MessageKind::Error);
        return std::nullopt;
    }
    // Because the read is "up to" n bytes, a short file yields a shorter vector. Judging the
    // length is left to the section decoder.
    return f.ReadUpTo(offset, n);
}

// One write of the whole section into the existing file; a failed write leaves the file as it was.
bool WriteJobSection(CKoraApp& app, qint64 offset, const std::vector<std::uint8_t>& bytes,
                     const BilingualText& notFound, const BilingualText& failed)
{
    // Both failure texts go in as prepared statuses, and WriteSection picks which one applies.
    const StoreStatus status = StoreFiles::WriteSection(app.m_strDataFilePath, offset, bytes,
                                                        StoreStatus::Fail(notFound.zh, notFound.en),
                                                        StoreStatus::Fail(failed.zh, failed.en));
    // A success can still carry a notice. It is shown as an error box as well, but the return
    // stays true.
    if (!status)
        app.ShowMessage(status.message, MessageKind::Error);
    else if (status.HasNotice())
        app.ShowMessage(status.notice, MessageKind::Error);
    return status.ok;
}

// A refused section's own message is shown, so the caller only needs the flag.
bool Accepted(CKoraApp& app, const SectionLoad& load)
{
    if (!load.Ok)
        app.ShowMessage(load.Message, MessageKind::Error);
    return load.Ok;
}

// The section of layout L into `record`; false (shown) when the file is missing or the section refused.
template <class L> bool LoadSection(CKoraApp& app, typename L::Record& record, const BilingualText& notFound)
{
    // A missing file and a refused section both return false. The caller's record is then meant to
    // be ignored.
    const auto bytes = ReadJobSection(app, L::kOffset, L::kSize, &notFound);
    return bytes && Accepted(app, DecodeSection<L>(*bytes, record));
}

// The whole record is encoded and written in one call, so no partial section is written through
// this path.
template <class L>
bool SaveSection(CKoraApp& app, const typename L::Record& record, const BilingualText& notFound,
                 const BilingualText& failed)
{
    return WriteJobSection(app, L::kOffset, EncodeSection<L>(record), notFound, failed);
}

} // namespace

// The probe number text is stored as a number through LeadingInt. LoadGammaParams turns it back
// with QString::number, so the reloaded text is always that number in decimal form.
GammaParams GammaParamsOf(const CKoraApp& a)
{
    return {a.m_fGammaCalibration, a.m_fGammaScaleDiv, a.m_fGammaScaleMul,
            LeadingInt(a.m_strGammaProbeNumber),
            a.m_fGammaSensorOffset, a.m_nGammaBase, a.m_fProbeToBit, a.m_nGammaSampleInterval,
            a.m_nGammaDelayMinutes};
}

// The field order must match DepthInitParams as LoadDepthInitParams reads it back. The values come
// from both NewJobDepth and KoraRunState members.
DepthInitParams DepthInitParamsOf(const CKoraApp& a)
{
    return {a.m_fDepthSaveInterval, a.m_nDepthInitSpare, a.m_fInitHookLoadA,  a.m_fInitHookLoadB,
            a.m_fKellyLength,       a.m_fHookLoadPerMeter, a.m_fDepthInitSpareA, a.m_fDepthInitSpareB,
            a.m_fWobThreshold,      a.m_fSlipsThreshold,  a.m_nWinchCalibMethod};
}

// The results go to the caller's pointers, not to m_decodeSettings. The only member this writes is
// m_nActiveLayout.
bool CKoraApp::LoadDecodeSettings(DecodeSettings* settings, std::array<SequenceTable, 3>* tables)
{
    // The original shows nothing when the file is missing.
    const auto bytes = ReadJobSection(*this, kProbeModeOffset, kProbeModeSize, nullptr);
    if (!bytes)
        return false;
    // The block starts from the caller's current values. NotHeld can therefore leave them exactly
    // as passed.
    ProbeModeBlock block{*settings, *tables};
    const auto decoded = block.Decode(*bytes);
    if (decoded.status == ProbeModeBlock::Status::Rejected) {
        ShowMessage(decoded.Message, MessageKind::Error);
        return false;
    }
    // A block without all three tables leaves the set-up as it is.
    if (decoded.status == ProbeModeBlock::Status::NotHeld)
        return true;
    *settings = block.Settings;
    *tables = block.Tables;
    // The active layout changes only when all three tables were found.
    m_nActiveLayout = block.ActiveLayout();
    return true;
}

bool CKoraApp::SaveDecodeSettings()
{
    // The block encodes m_decodeSettings and m_seqTables together, so the two are always saved as
    // a pair.
    const ProbeModeBlock block{m_decodeSettings, m_seqTables};
    return WriteJobSection(*this, kProbeModeOffset, block.Encode(), kNotFound, kSaveFailed);
}

bool CKoraApp::LoadSystemSettings()
{
    return LoadSection<SystemSettingsLayout>(*this, m_systemSettings, kNotFound);
}

bool CKoraApp::SaveSystemSettings()
{
    return SaveSection<SystemSettingsLayout>(*this, m_systemSettings, kNotFound, kSaveFailed);
}

bool CKoraApp::LoadPressureParams()
{
    // The record is prefilled with the current members and copied back only on success. A missing
    // or refused section therefore leaves every member unchanged; the gamma and depth loaders
    // follow the same pattern.
    PressureParams p = GetPressureParams();
    if (!LoadSection<PressureParamsLayout>(*this, p, kNotFound))
        return false;
    SetPressureParams(p);
    return true;
}

// These are the six stored values only. The float working-range members are not part of the
// record.
PressureParams CKoraApp::GetPressureParams() const
{
    return {m_fPressureOffset, m_bPressureCalibrated, m_nPressureHigh, m_nPressureLow, m_nVoltageHigh, m_nVoltageLow};
}

// Only the six stored members are set. m_fPressureHigh, m_fPressureLow, m_fVoltageHigh and
// m_fVoltageLow keep whatever they held.
void CKoraApp::SetPressureParams(const PressureParams& p)
{
    m_fPressureOffset = p.Offset;
    m_bPressureCalibrated = p.Calibrated;
    m_nPressureHigh = p.PressureHigh;
    m_nPressureLow = p.PressureLow;
    m_nVoltageHigh = p.VoltageHigh;
    m_nVoltageLow = p.VoltageLow;
}

bool CKoraApp::SavePressureParams()
{
    return SaveSection<PressureParamsLayout>(*this, GetPressureParams(), kNotFound, kSaveFailed);
}

bool CKoraApp::LoadGammaParams()
{
    GammaParams g = GammaParamsOf(*this);
    if (!LoadSection<GammaParamsLayout>(*this, g, kNotFound))
        return false;
    m_fGammaCalibration = g.Calibration;
    m_fGammaScaleDiv = g.ScaleDiv;
    m_fGammaScaleMul = g.ScaleMul;
    m_strGammaProbeNumber = QString::number(g.ProbeNumber);
    m_fGammaSensorOffset = g.SensorOffset;
    m_nGammaBase = g.Base;
    // The probe-to-bit distance is read from the gamma section along with the other gamma
    // settings.
    m_fProbeToBit = g.ProbeToBit;
    m_nGammaSampleInterval = g.SampleInterval;
    m_nGammaDelayMinutes = g.DelayMinutes;
    return true;
}

bool CKoraApp::SaveGammaParams()
{
    return SaveSection<GammaParamsLayout>(*this, GammaParamsOf(*this), kNotFound, kWriteFailed);
}

bool CKoraApp::LoadDepthInitParams()
{
    DepthInitParams d = DepthInitParamsOf(*this);
    if (!LoadSection<DepthInitParamsLayout>(*this, d, kNotFound))
        return false;
    m_fDepthSaveInterval = d.SaveInterval;
    m_nDepthInitSpare = d.Spare;
    m_fInitHookLoadA = d.InitHookLoadA;
    m_fInitHookLoadB = d.InitHookLoadB;
    m_fKellyLength = d.KellyLength;
    m_fHookLoadPerMeter = d.HookLoadPerMeter;
    m_fDepthInitSpareA = d.SpareA;
    m_fDepthInitSpareB = d.SpareB;
    m_fWobThreshold = d.WobThreshold;
    m_fSlipsThreshold = d.SlipsThreshold;
    m_nWinchCalibMethod = d.WinchCalibMethod;
    return true;
}

bool CKoraApp::SaveDepthInitParams()
{
    return SaveSection<DepthInitParamsLayout>(*this, DepthInitParamsOf(*this), kNotFound, kWriteFailed);
}

bool CKoraApp::LoadCompensationDepth(float* k1, float* k2)
{
    // It starts from the caller's values. On failure, *k1 and *k2 are left untouched.
    CompensationDepth c{*k1, *k2};
    if (!LoadSection<CompensationDepthLayout>(*this, c, kNotFoundComp))
        return false;
    *k1 = c.Param;
    *k2 = c.Tape;
    return true;
}

bool CKoraApp::SaveCompensationDepth(float k1, float k2)
{
    return SaveSection<CompensationDepthLayout>(*this, {k1, k2}, kNotFoundComp, kWriteFailed);
}

bool CKoraApp::LoadGammaFitCoefficients(float* c0, float* c1, float* c2, float* c3)
{
    // As with the compensation depth, the four outputs change only when the section was accepted.
    GammaFitCoefficients c{{*c0, *c1, *c2, *c3}};
    if (!LoadSection<GammaFitCoefficientsLayout>(*this, c, kNotFound))
        return false;
    *c0 = c.C[0];
    *c1 = c.C[1];
    *c2 = c.C[2];
    *c3 = c.C[3];
    return true;
}

bool CKoraApp::SaveGammaFitCoefficients(float c0, float c1, float c2, float c3)
{
    return SaveSection<GammaFitCoefficientsLayout>(*this, {{c0, c1, c2, c3}}, kNotFound, kWriteFailed);
}

// The global qualifier reaches the free function of the same name. Without it, the call would
// recurse into this member.
void CKoraApp::InitSequenceTables() { ::InitSequenceTables(m_seqTables, m_seqTablesSaved); }
void CKoraApp::InitDecodeSettings() { m_decodeSettings = DefaultDecodeSettings(); }

// Only calibration, scale divisor and scale multiplier go back to defaults. The other gamma
// parameters keep their values.
void CKoraApp::InitGammaCoefficients()
{
    const GammaCoefficients g = DefaultGammaCoefficients();
    m_fGammaCalibration = g.Calibration;
    m_fGammaScaleDiv = g.ScaleDiv;
    m_fGammaScaleMul = g.ScaleMul;
}

// The boolean is turned into 1 or 0 to match the int-returning interface used elsewhere.
int CKoraApp::IsPresetDecodeConfig() const
{
    return ::IsPresetDecodeConfig(m_decodeSettings, m_seqTables, m_seqTablesSaved) ? 1 : 0;
}

void CKoraApp::CopySequenceTables(std::array<SequenceTable, 3>* destination,
                                  const std::array<SequenceTable, 3>* source)
{
    ::CopySequenceTables(*destination, *source);
}

// Every one of the 20 entries is cleared, including the two beyond the 18 that
// ApplyValueCorrections fills. m_nSurveyTableCount is left as it is.
void CKoraApp::ClearDecodedParams()
{
    for (auto& e : m_surveyTable)
        e.Clear();
}
