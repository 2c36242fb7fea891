// hxmwd-tool job FILE.dat: every section of a job data file as the application
// loads it, MEMBER<TAB>VALUE with the members' names, printed by walking the
// sections' field layouts. A file that is not a job file is refused.
#include "base/binaryfile.h"
#include "base/bytecodec.h"
#include "kora/jobfilemembers.h"
#include "kora/koraapp.h"
#include "store/calibrationrecords.h"
#include "store/fieldlayout.h"
#include "store/jobfile.h"
#include "store/probemodeblock.h"
#include "toolcommand.h"

#include <QFileInfo>
#include <charconv>

namespace {

const char kUsage[] = "usage: hxmwd-tool job FILE.dat";

// Shortest text that reads back to the same value.
template <typename T> QString Shortest(T v)
{
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return QString::fromLatin1(buf, r.ptr - buf);
}

void Line(const QString& member, const QString& value) { ToolLine(member + QLatin1Char('\t') + value); }

// Prints each field of a layout as NAME<TAB>VALUE under a member prefix.
class FieldPrinter : public NamedFieldVisitor {
public:
    using NamedFieldVisitor::NamedFieldVisitor;
    void operator()(const FieldName& f, std::int32_t v) { Line(NameOf(f), QString::number(v)); }
    void operator()(const FieldName& f, std::uint8_t v) { Line(NameOf(f), QString::number(v)); }
    void operator()(const FieldName& f, float v) { Line(NameOf(f), Shortest(v)); }
    void operator()(const FieldName& f, double v) { Line(NameOf(f), Shortest(v)); }
    void operator()(const FieldName& f, const KoraDateTime& v)
    {
        Line(NameOf(f) + QStringLiteral(".m_dt"), Shortest(v.m_dt));
        Line(NameOf(f) + QStringLiteral(".m_status"), QString::number(v.m_status));
    }
    void Text(const FieldName& f, const QString& s, std::size_t) { Line(NameOf(f), s); }
    void Pad(std::size_t) {}
    template <class Body> void Group(const FieldName& f, Body&& body) { Enter(f, body); }
    template <class E, class Body>
    void List(const FieldName& f, const std::vector<E>& items, std::size_t, std::size_t, Body&& body)
    {
        Line(NameOf(f) + QStringLiteral(".size()"), QString::number(items.size()));
        for (std::size_t i = 0; i < items.size(); ++i)
            Enter(FieldName(f.name, static_cast<int>(i)), [&] { body(items[i]); });
    }
};

template <class L> void Print(const typename L::Record& record, const QString& member = {})
{
    FieldPrinter p(member);
    L::Visit(p, record);
}

void PrintProbeMode(const CKoraApp& a)
{
    Print<DecodeSettingsLayout>(a.m_decodeSettings, QStringLiteral("m_decodeSettings"));
    Line(QStringLiteral("m_nActiveLayout"), QString::number(a.m_nActiveLayout));
    // The count first, then only the entries in use.
    for (std::size_t t = 0; t < a.m_seqTables.size(); ++t) {
        const SequenceTable& table = a.m_seqTables[t];
        const QString tp = QStringLiteral("m_seqTables[%1]").arg(t);
        Line(tp + QStringLiteral(".Count"), QString::number(table.Count));
        for (int i = 0; i < std::clamp(table.Count, 0, kSequenceEntries); ++i)
            Print<SequenceEntryLayout>(table.Entries[static_cast<std::size_t>(i)],
                                       tp + QStringLiteral(".Entries[%1]").arg(i));
    }
}

int RunJob(const QStringList& args)
{
    if (args.size() != 1)
        return ToolUsageError(kUsage);
    const QString path = args[0];
    if (!QFileInfo(path).isFile())
        return ToolError(QStringLiteral("cannot open %1").arg(path));
    if (const auto problem = JobFileShapeProblem(path))
        return ToolError(QStringLiteral("%1: %2").arg(path, problem->en));

    CKoraApp a;
    a.m_nLanguage = 1;
    a.SetDataFilePath(path);
    // The size the loaders see: a section write a kill cut short counts as finished.
    BinaryFile file;
    const qint64 size = file.Open(path, BinaryFile::Mode::Read) ? file.Size() : 0;
    file.Close();
    // A section the file does not reach loads nothing and is not counted.
    int reached = 0;
    int refused = 0;
    auto load = [&](qint64 offset, bool ok) {
        if (size <= offset)
            return;
        ++reached;
        refused += ok ? 0 : 1;
    };
    using namespace JobFileLayout;
    load(kProbeModeOffset, a.LoadDecodeSettings(&a.m_decodeSettings, &a.m_seqTables));
    load(kSystemSettingsOffset, a.LoadSystemSettings());
    load(kPressureOffset, a.LoadPressureParams());
    load(kGammaParamsOffset, a.LoadGammaParams());
    load(kDepthInitOffset, a.LoadDepthInitParams());
    load(kHookLoadOffset, a.LoadHookLoadCalibration());
    load(kWinchOffset, a.LoadWinchCalibration());
    load(kCompensationOffset, a.LoadCompensationDepth(&a.m_fDepthCompParam, &a.m_fDepthCompTape));
    GammaFitCoefficients fit{};
    load(kGammaFitOffset, a.LoadGammaFitCoefficients(&fit.C[0], &fit.C[1], &fit.C[2], &fit.C[3]));
    if (reached > 0 && refused == reached)
        return ToolError(QStringLiteral("%1: every section was refused: it is not a job data file").arg(path));

    PrintProbeMode(a);
    Print<SystemSettingsLayout>(a.m_systemSettings, QStringLiteral("m_systemSettings"));
    Print<PressureParamsLayout>(a.GetPressureParams());
    Print<GammaParamsLayout>(GammaParamsOf(a));
    Print<DepthInitParamsLayout>(DepthInitParamsOf(a));
    Print<HookLoadBiaoDingLayout>(a.m_hookLoadCalib, QStringLiteral("m_hookLoadCalib"));
    Print<JCCSBDFLayout>(a.m_winchCalib, QStringLiteral("m_winchCalib"));
    Print<CompensationDepthLayout>({a.m_fDepthCompParam, a.m_fDepthCompTape});
    Print<GammaFitCoefficientsLayout>(fit, QStringLiteral("GammaFitCoefficients"));
    const auto history = ReadSection(path, kHistoryOffset, 4);
    Line(QStringLiteral("HistoryRecordCount"), QString::number(history ? ByteReader(*history).i32() : 0));
    // A damaged history leaves the settings above as they are; it is said, not refused.
    if (const auto damage = JobFileHistoryDamage(path)) {
        Line(QStringLiteral("HistoryReadable"), QString::number(damage->readable));
        ToolWarning(damage->text.en);
    }
    return refused == 0 ? 0 : 1;
}

const ToolCommandRegistration reg("job", kUsage, RunJob);

} // namespace
