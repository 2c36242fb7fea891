// hxmwd-tool job FILE.dat: every section of a job data file as the application
// loads it, MEMBER<TAB>VALUE with the members' names.
#include "base/binaryfile.h"
#include "base/bytecodec.h"
#include "store/jobfile.h"
#include "kora/koraapp.h"
#include "toolcommand.h"

#include <QFileInfo>
#include <charconv>

namespace {

// Shortest text that reads back to the same value.
template <typename T> QString Shortest(T v)
{
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return QString::fromLatin1(buf, r.ptr - buf);
}
QString Num(float v) { return Shortest(v); }
QString Num(double v) { return Shortest(v); }
QString Num(int v) { return QString::number(v); }

void Line(const QString& member, const QString& value) { ToolLine(member + QLatin1Char('\t') + value); }

void PrintProbeMode(const CKoraApp& a)
{
    const DecodeSettings& s = a.m_decodeSettings;
    const QString d = QStringLiteral("m_decodeSettings.");
    Line(d + QStringLiteral("ConfigSet"), Num(s.ConfigSet));
    Line(d + QStringLiteral("ProbeMode"), Num(s.ProbeMode));
    Line(d + QStringLiteral("Performance"), Num(s.Performance));
    Line(d + QStringLiteral("PulseWidth"), Num(s.PulseWidth));
    Line(d + QStringLiteral("PumpOnWait"), Num(s.PumpOnWait));
    Line(d + QStringLiteral("PumpOffWait"), Num(s.PumpOffWait));
    Line(d + QStringLiteral("RatioA"), Num(s.RatioA));
    Line(d + QStringLiteral("RatioB"), Num(s.RatioB));
    Line(d + QStringLiteral("SequenceA"), Num(s.SequenceA));
    Line(d + QStringLiteral("SequenceB"), Num(s.SequenceB));
    Line(d + QStringLiteral("SequenceOff"), Num(s.SequenceOff));
    Line(d + QStringLiteral("ToolfaceThreshold"), Num(s.ToolfaceThreshold));
    Line(d + QStringLiteral("ToolfaceHysteresis"), Num(s.ToolfaceHysteresis));
    Line(d + QStringLiteral("RotatingGyro"), Num(int{s.RotatingGyro}));
    Line(d + QStringLiteral("FlowSwitch"), Num(int{s.FlowSwitch}));
    Line(QStringLiteral("m_nActiveLayout"), Num(a.m_nActiveLayout));
    for (std::size_t t = 0; t < a.m_seqTables.size(); ++t) {
        const SequenceTable& table = a.m_seqTables[t];
        const QString tp = QStringLiteral("m_seqTables[%1].").arg(t);
        Line(tp + QStringLiteral("Count"), Num(table.Count));
        for (int i = 0; i < std::clamp(table.Count, 0, kSequenceEntries); ++i) {
            const SequenceEntry& e = table.Entries[static_cast<std::size_t>(i)];
            const QString ep = tp + QStringLiteral("Entries[%1].").arg(i);
            Line(ep + QStringLiteral("Name"), e.Name);
            Line(ep + QStringLiteral("Code"), Num(e.Code));
            Line(ep + QStringLiteral("Digits"), Num(e.Digits));
            Line(ep + QStringLiteral("Repeat"), Num(e.Repeat));
            Line(ep + QStringLiteral("Verify"), e.Verify);
        }
    }
}

void PrintSections(const CKoraApp& a)
{
    const SystemSettings& s = a.m_systemSettings;
    Line(QStringLiteral("m_systemSettings.PumpThreshold"), Num(s.PumpThreshold));
    Line(QStringLiteral("m_systemSettings.PumpStableTime"), Num(s.PumpStableTime));
    Line(QStringLiteral("m_systemSettings.ProbeOffset"), Num(s.ProbeOffset));
    Line(QStringLiteral("m_systemSettings.ToolOffset"), Num(s.ToolOffset));
    Line(QStringLiteral("m_systemSettings.Declination"), Num(s.Declination));
    Line(QStringLiteral("m_systemSettings.CompensateToolface"), Num(s.CompensateToolface));
    Line(QStringLiteral("m_systemSettings.CompensateAzimuth"), Num(s.CompensateAzimuth));

    Line(QStringLiteral("m_fPressureOffset"), Num(a.m_fPressureOffset));
    Line(QStringLiteral("m_bPressureCalibrated"), Num(a.m_bPressureCalibrated));
    Line(QStringLiteral("m_nPressureHigh"), Num(a.m_nPressureHigh));
    Line(QStringLiteral("m_nPressureLow"), Num(a.m_nPressureLow));
    Line(QStringLiteral("m_nVoltageHigh"), Num(a.m_nVoltageHigh));
    Line(QStringLiteral("m_nVoltageLow"), Num(a.m_nVoltageLow));

    Line(QStringLiteral("m_fGammaCalibration"), Num(a.m_fGammaCalibration));
    Line(QStringLiteral("m_fGammaScaleDiv"), Num(a.m_fGammaScaleDiv));
    Line(QStringLiteral("m_fGammaScaleMul"), Num(a.m_fGammaScaleMul));
    Line(QStringLiteral("m_strGammaProbeNumber"), a.m_strGammaProbeNumber);
    Line(QStringLiteral("m_fGammaSensorOffset"), Num(a.m_fGammaSensorOffset));
    Line(QStringLiteral("m_nGammaBase"), Num(a.m_nGammaBase));
    Line(QStringLiteral("m_fProbeToBit"), Num(a.m_fProbeToBit));
    Line(QStringLiteral("m_nGammaSampleInterval"), Num(a.m_nGammaSampleInterval));
    Line(QStringLiteral("m_nGammaDelayMinutes"), Num(a.m_nGammaDelayMinutes));

    Line(QStringLiteral("m_fDepthSaveInterval"), Num(a.m_fDepthSaveInterval));
    Line(QStringLiteral("m_nDepthInitSpare"), Num(a.m_nDepthInitSpare));
    Line(QStringLiteral("m_fInitHookLoadA"), Num(a.m_fInitHookLoadA));
    Line(QStringLiteral("m_fInitHookLoadB"), Num(a.m_fInitHookLoadB));
    Line(QStringLiteral("m_fKellyLength"), Num(a.m_fKellyLength));
    Line(QStringLiteral("m_fHookLoadPerMeter"), Num(a.m_fHookLoadPerMeter));
    Line(QStringLiteral("m_fDepthInitSpareA"), Num(a.m_fDepthInitSpareA));
    Line(QStringLiteral("m_fDepthInitSpareB"), Num(a.m_fDepthInitSpareB));
    Line(QStringLiteral("m_fWobThreshold"), Num(a.m_fWobThreshold));
    Line(QStringLiteral("m_fSlipsThreshold"), Num(a.m_fSlipsThreshold));
    Line(QStringLiteral("m_nWinchCalibMethod"), Num(a.m_nWinchCalibMethod));

    Line(QStringLiteral("m_fDepthCompParam"), Num(a.m_fDepthCompParam));
    Line(QStringLiteral("m_fDepthCompTape"), Num(a.m_fDepthCompTape));
}

int RunJob(const QStringList& args)
{
    if (args.size() != 1)
        return ToolError(QStringLiteral("usage: hxmwd-tool job FILE.dat"));
    if (!QFileInfo(args[0]).isFile())
        return ToolError(QStringLiteral("cannot open %1").arg(args[0]));
    CKoraApp& a = theApp;
    a.SetDataFilePath(args[0]);
    bool ok = a.LoadDecodeSettings(&a.m_decodeSettings, &a.m_seqTables);
    ok = a.LoadSystemSettings() && ok;
    ok = a.LoadPressureParams() && ok;
    ok = a.LoadGammaParams() && ok;
    ok = a.LoadDepthInitParams() && ok;
    ok = a.LoadCompensationDepth(&a.m_fDepthCompParam, &a.m_fDepthCompTape) && ok;
    std::array<float, 4> fit{};
    ok = a.LoadGammaFitCoefficients(&fit[0], &fit[1], &fit[2], &fit[3]) && ok;

    PrintProbeMode(a);
    PrintSections(a);
    for (std::size_t i = 0; i < fit.size(); ++i)
        Line(QStringLiteral("GammaFitCoefficients.c%1").arg(i), Num(fit[i]));
    const auto history = ReadSection(args[0], JobFileLayout::kHistoryOffset, 4);
    Line(QStringLiteral("HistoryRecordCount"), Num(history ? ByteReader(*history).i32() : 0));
    return ok ? 0 : 1;
}

const ToolCommandRegistration reg("job", RunJob);

} // namespace
