/*
 * Small helpers for start-up, most reading or writing a job data file section by section at
 * JobFileLayout's offsets: JobFileProblem decodes each section the file reaches as its loader
 * would, and NewJobFileBytes lays out a new file's start values. The rest turn settings, dates and
 * paths into the texts and values start-up uses.
 */
#include "kora/startup.h"

#include "base/binaryfile.h"
#include "kora/koraapp.h"
#include "store/calibrationrecords.h"
#include "store/jobfile.h"
#include "store/probemodeblock.h"

#include <QtGlobal>
#include <algorithm>

QString FormatLastWorkTime(const QDate& d)
{
    // Month and day take two digits: 3 becomes "/03", 12 stays "/12"; the year is written as it
    // is.
    const auto part = [](int v) { return v < 10 ? QStringLiteral("/0%1").arg(v) : QStringLiteral("/%1").arg(v); };
    return QString::number(d.year()) + part(d.month()) + part(d.day());
}

QString DocumentPathOf(const QString& dataFile)
{
    // Keeps everything through the last slash: "a/b/job.dat" gives "a/b/"; a name with no slash
    // gives an empty path.
    const qsizetype slash = dataFile.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : dataFile.left(slash + 1);
}

int InstanceLockWaitMs()
{
    constexpr int kRestartWaitMs = 10000;
    // The variable is removed once read, so only the first call after a restart waits 10000 ms;
    // any later call, or a process started from this one, gets 0.
    const bool restarted = qEnvironmentVariableIsSet("HXMWD_RESTARTED");
    qunsetenv("HXMWD_RESTARTED");
    return restarted ? kRestartWaitMs : 0;
}

// Only a leading 1 selects language 1; any other value, or none, gives 0.
int LanguageFromSetting(const QString& lastLang) { return LeadingInt(lastLang) == 1 ? 1 : 0; }

BilingualText NotStartedText(const QString& notTaken)
{
    // An empty name means the dialog was cancelled; otherwise the named file was not taken.
    if (notTaken.isEmpty())
        return {QStringLiteral("程序未启动：数据文件对话框已取消，没有选择数据文件"),
                QStringLiteral("not started: the data file dialog was cancelled, no data file was chosen")};
    return {QStringLiteral("程序未启动：%1未被采用，也没有选择其他数据文件").arg(notTaken),
            QStringLiteral("not started: %1 was not taken as the data file and no other was chosen")
                .arg(notTaken)};
}

std::optional<BilingualText> JobFileProblem(const QString& path)
{
    using namespace JobFileLayout;
    if (auto shape = JobFileShapeProblem(path))
        return shape;
    BinaryFile f;
    if (!f.Open(path, BinaryFile::Mode::Read))
        return CannotOpenJobFileText(path);
    const qint64 size = f.Size();
    // A section the file does not reach is not counted; each one it reaches is
    // decoded into a scratch record as its loader would.
    int reached = 0;
    int refused = 0;
    // A section starting at or past the file's end is not counted; a file reaching three sections
    // with two refused is still accepted, and only all three refused marks it as no job file.
    const auto count = [&](qint64 offset, bool ok) {
        if (size <= offset)
            return;
        ++reached;
        refused += ok ? 0 : 1;
    };
    const auto at = [&f](qint64 offset, std::size_t n) { return f.ReadUpTo(offset, n); };
    ProbeModeBlock block{};
    // The probe mode block counts as refused only when Decode rejects it; any other status passes.
    count(kProbeModeOffset,
          block.Decode(at(kProbeModeOffset, kProbeModeSize)).status != ProbeModeBlock::Status::Rejected);
    SystemSettings system{};
    count(kSystemSettingsOffset,
          DecodeSystemSettings(at(kSystemSettingsOffset, kSystemSettingsSize), system).Ok);
    PressureParams pressure{};
    count(kPressureOffset, DecodePressureParams(at(kPressureOffset, kPressureSize), pressure).Ok);
    GammaParams gamma{};
    count(kGammaParamsOffset, DecodeGammaParams(at(kGammaParamsOffset, kGammaParamsSize), gamma).Ok);
    DepthInitParams depth{};
    count(kDepthInitOffset, DecodeDepthInitParams(at(kDepthInitOffset, kDepthInitSize), depth).Ok);
    HookLoadBiaoDing hookLoad;
    count(kHookLoadOffset,
          CalibrationRecords::DecodeHookLoadSection(
              at(kHookLoadOffset, kHookLoadHeaderSize + kHookLoadPointSize * kHookLoadMaxPoints), hookLoad)
              .ok);
    JCCSBDF winch;
    count(kWinchOffset, CalibrationRecords::DecodeWinchSection(at(kWinchOffset, kWinchSize), winch).ok);
    CompensationDepth compensation{};
    count(kCompensationOffset,
          DecodeCompensationDepth(at(kCompensationOffset, kCompensationSize), compensation).Ok);
    GammaFitCoefficients fit{};
    count(kGammaFitOffset, DecodeGammaFitCoefficients(at(kGammaFitOffset, kGammaFitSize), fit).Ok);
    // A file that reaches no section gives nullopt here, like one with any section accepted.
    if (reached > 0 && refused == reached)
        return BilingualText{
            QStringLiteral("文件的数据段全部超出范围，不是数据文件！"),
            QStringLiteral("Every section of the file was refused: it is not a job data file!")};
    return std::nullopt;
}

std::vector<std::uint8_t> NewJobFileBytes()
{
    using namespace JobFileLayout;
    // The start values of the members, as a new job file gets them.
    const PressureCalibration p{};
    const NewJobGamma g{};
    const NewJobDepth d{};
    const KoraRunState run{};
    // The buffer ends where the depth init section ends and starts all zero, so each section not
    // written below stays zero.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(kDepthInitOffset) + kDepthInitSize, 0);
    const auto put = [&bytes](qint64 offset, const std::vector<std::uint8_t>& section) {
        std::copy(section.begin(), section.end(), bytes.begin() + offset);
    };
    put(kPressureOffset,
        EncodePressureParams({p.m_fPressureOffset, p.m_bPressureCalibrated, p.m_nPressureHigh,
                              p.m_nPressureLow, p.m_nVoltageHigh, p.m_nVoltageLow}));
    put(kGammaParamsOffset, EncodeGammaParams({g.m_fGammaCalibration, g.m_fGammaScaleDiv, g.m_fGammaScaleMul,
                                               0, g.m_fGammaSensorOffset, g.m_nGammaBase, run.m_fProbeToBit,
                                               g.m_nGammaSampleInterval, g.m_nGammaDelayMinutes}));
    put(kDepthInitOffset,
        EncodeDepthInitParams({run.m_fDepthSaveInterval, d.m_nDepthInitSpare, d.m_fInitHookLoadA,
                               d.m_fInitHookLoadB, d.m_fKellyLength, d.m_fHookLoadPerMeter,
                               d.m_fDepthInitSpareA, d.m_fDepthInitSpareB, d.m_fWobThreshold,
                               d.m_fSlipsThreshold, run.m_nWinchCalibMethod}));
    return bytes;
}
