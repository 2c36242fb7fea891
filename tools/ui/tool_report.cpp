// hxmwd-tool report gamma GAMMA.dat OUT.pdf [--scale N] [--tvd] [--print]
//                           [--limits MIN,MAX] [--cols N] [--curves api|cps|both] [--lang 0|1]
// The gamma trend report of a file of 40-byte gamma records to PDF: the strip the
// preview shows (one page 210 mm wide), or with --print the A4 pages a printer gets.
// Bad input, settings (numbers as the print settings take them: at most 120
// columns) or depths: the message on stderr, status 1, no PDF. A print
// of very many pages is asked first (on stderr, answered by HXMWD_ANSWERS; its
// default No prints nothing, status 1).
#include "../toolcommand.h"

#include "base/binaryfile.h"
#include "base/linkpath.h"
#include "base/typednumber.h"
#include "gamma/gammahistfile.h"
#include "gamma/gammaplotsettings.h"
#include "kora/koraapp.h"
#include "print/gammareport.h"
#include "print/ui/reportpages.h"
#include "store/recordfile.h"

#include <QFile>
#include <QGuiApplication>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <algorithm>
#include <limits>
#include <memory>
#include <optional>

namespace {

const char kUsage[] = "usage: hxmwd-tool report gamma GAMMA.dat OUT.pdf [--scale N] [--tvd] [--print] "
                      "[--limits MIN,MAX] [--cols N] [--curves api|cps|both] [--lang 0|1]";

// Fonts and the PDF writer need a GUI application; the tool starts none otherwise.
// It lives in RunReport's scope, so that it (and with it Qt's font cache) is gone
// before the program's statics are destroyed.
std::unique_ptr<QGuiApplication> MakeGuiApplication()
{
    if (QCoreApplication::instance())
        return nullptr;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "hxmwd-tool";
    static char* argv[] = {name, nullptr};
    return std::make_unique<QGuiApplication>(argc, argv);
}

// TVD kept: the report may be drawn by vertical depth. A file larger than a
// read-out can be, or one that is not a regular file (a device gives bytes for
// ever), is refused unread. Damaged records and a cut last record are said on stderr.
bool ReadRecords(const QString& path, std::vector<GammaData>& out, int language)
{
    if (IsNonRegularFile(path)) {
        ToolError(NotRegularFileText(path).For(language));
        return false;
    }
    std::size_t damaged = 0;
    const BilingualText cannotOpen = CannotOpenFileText(
        path, {QStringLiteral("无法读取%1").arg(path), QStringLiteral("Can't read %1").arg(path)});
    StoreStatus read = LoadRecordFile(
        path, StoreStatus::Fail(cannotOpen.zh, cannotOpen.en),
        [&](std::span<const std::uint8_t> bytes) {
            const GammaHistParse parsed = GammaHistFile::Parse(bytes, out, GammaHistFile::Tvd::Kept);
            damaged = parsed.damaged;
            return RecordParse{StoreStatus::Ok(), parsed.restBytes};
        },
        GammaHistFile::MaxFileBytes());
    if (!read.ok) {
        ToolError(read.message.For(language));
        return false;
    }
    GammaHistFile::NoteDamaged(read, damaged);
    if (read.HasNotice())
        ToolWarning(read.notice.For(language));
    return true;
}

struct Options {
    QString input;
    QString output;
    int scale = 500;
    bool tvd = false;
    bool print = false;
    float min = 0.0f;
    float max = 300.0f;
    int cols = 10;
    int api = 1;
    int cps = 0;
    int language = 1; // the page's texts: 0 Chinese, 1 English
    // The numbers as given, checked as the print settings check them.
    QString scaleText;
    QString colsText;
    QString limitsText;
};

BilingualText OptionName(const char* zh, const char* en, const char* option)
{
    return {QStringLiteral("%1（%2）").arg(QString::fromUtf8(zh), QLatin1String(option)),
            QStringLiteral("%1 (%2)").arg(QString::fromUtf8(en), QLatin1String(option))};
}

// The numbers of the options given; the first refusal, naming its option, otherwise.
std::optional<BilingualText> TakeNumbers(Options& o)
{
    BilingualText refusal;
    if (!o.scaleText.isNull()) {
        const TypedField field{OptionName("打印比例", "Print scale", "--scale"), o.scaleText};
        const std::optional<int> scale = field.IntegerIn(0, std::numeric_limits<int>::max(), refusal);
        if (!scale)
            return refusal;
        o.scale = *scale;
    }
    if (!o.colsText.isNull()) {
        // Fewer than one column is the page's own refusal.
        const TypedField field{OptionName("列向栅格数", "Grid columns", "--cols"), o.colsText};
        const BilingualText beyond = OutOfRangeText(field.name, field.text, 1, kMaxGammaPrintGridCols);
        const std::optional<int> cols =
            field.IntegerIn(std::numeric_limits<int>::min(), kMaxGammaPrintGridCols, refusal, &beyond);
        if (!cols)
            return refusal;
        o.cols = *cols;
    }
    if (!o.limitsText.isNull()) {
        const QStringList both = o.limitsText.split(QLatin1Char(','));
        const TypedField min{OptionName("最小横坐标", "X-axis minimum", "--limits"), both.value(0)};
        const TypedField max{OptionName("最大横坐标", "X-axis maximum", "--limits"), both.value(1)};
        const std::optional<float> minValue = min.Float();
        if (!minValue)
            return min.NotANumber();
        const std::optional<float> maxValue = max.Float();
        if (!maxValue)
            return max.NotANumber();
        o.min = *minValue;
        o.max = *maxValue;
    }
    return std::nullopt;
}

bool ParseOptions(QStringList args, Options& o)
{
    if (args.size() < 3 || args.takeFirst() != QLatin1String("gamma"))
        return false;
    QStringList files;
    bool ok = true;
    while (ok && !args.isEmpty()) {
        const QString a = args.takeFirst();
        auto value = [&]() { return args.isEmpty() ? (ok = false, QString()) : args.takeFirst(); };
        if (a == QLatin1String("--tvd")) {
            o.tvd = true;
        } else if (a == QLatin1String("--print")) {
            o.print = true;
        } else if (a == QLatin1String("--scale")) {
            o.scaleText = value();
        } else if (a == QLatin1String("--cols")) {
            o.colsText = value();
        } else if (a == QLatin1String("--limits")) {
            o.limitsText = value();
            ok = o.limitsText.count(QLatin1Char(',')) == 1;
        } else if (a == QLatin1String("--curves")) {
            const QString c = value();
            o.api = c == QLatin1String("api") || c == QLatin1String("both");
            o.cps = c == QLatin1String("cps") || c == QLatin1String("both");
            ok = o.api || o.cps;
        } else if (a == QLatin1String("--lang")) {
            const QString l = value();
            ok = l == QLatin1String("0") || l == QLatin1String("1");
            o.language = l.toInt();
        } else if (a.startsWith(QLatin1String("--"))) {
            ok = false;
        } else {
            files << a;
        }
    }
    if (!ok || files.size() != 2)
        return false;
    o.input = files[0];
    o.output = files[1];
    return true;
}

// The PDF writer does not say when a write failed; a PDF whose end marker
// never reached the file is not whole.
bool PdfWhole(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    constexpr qint64 kTail = 64;
    file.seek(std::max<qint64>(0, file.size() - kTail));
    return file.read(kTail).contains("%%EOF");
}

// "Can't write OUT.pdf" in the page's language.
int CannotWrite(const QString& path, int language)
{
    return ToolError(
        BilingualText{QStringLiteral("无法写入%1").arg(path), QStringLiteral("Can't write %1").arg(path)}.For(
            language));
}

// A PDF cut short (a full disk, the file-size limit) opens as nothing: none is left.
int CutShort(const QString& path, int language)
{
    QFile::remove(ResolveWritePath(path).file); // the PDF, not a link to it
    return CannotWrite(path, language);
}

int RunReport(const QStringList& args)
{
    Options o;
    if (!ParseOptions(args, o))
        return ToolUsageError(kUsage);
    if (const auto refusal = TakeNumbers(o))
        return ToolError(refusal->For(o.language));
    std::vector<GammaData> records;
    if (!ReadRecords(o.input, records, o.language))
        return 1;
    if (records.empty())
        return ToolError(BilingualText{QStringLiteral("%1中没有伽马记录").arg(o.input),
                                       QStringLiteral("%1 holds no gamma record").arg(o.input)}
                             .For(o.language));

    theApp.m_nLanguage = o.language;
    theApp.m_vecGammaPrint = std::move(records);
    theApp.m_nGammaPrintScale = o.scale;
    theApp.m_fGammaPrintScaleInv = o.scale > 0 ? 1.0f / static_cast<float>(o.scale) : 0.0f;
    theApp.m_bGammaPrintByMd = o.tvd ? 0 : 1;
    theApp.m_fGammaPrintXMin = o.min;
    theApp.m_fGammaPrintXMax = o.max;
    theApp.m_nGammaPrintGridCols = o.cols;
    theApp.m_bGammaPrintApi = o.api;
    theApp.m_bGammaPrintCps = o.cps;
    const GammaReport::Settings settings = GammaReport::SettingsOf(theApp);
    if (const auto refusal = GammaReport::RefusalOf(theApp.m_vecGammaPrint, settings))
        return ToolError(refusal->For(o.language));

    // A target that cannot be written is left as it is: only a PDF this run began is removed.
    if (IsNonRegularFile(o.output) || IsUnwritableFile(o.output))
        return CannotWrite(o.output, o.language);
    const std::unique_ptr<QGuiApplication> gui = MakeGuiApplication();
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(o.output);
    printer.setPageMargins(QMarginsF(0, 0, 0, 0));
    printer.setFullPage(true);
    PrintJob job;
    job.nCurPage = 1;
    if (o.print) {
        printer.setPageSize(QPageSize(QPageSize::A4));
        PageDevice device(&printer);
        // A declined page question prints nothing. On a PDF printer a page that cannot
        // start is a file that cannot be written (the file-size limit, a full disk).
        switch (PrintGammaReport(device)) {
        case PrintEnd::Printed:
            break;
        case PrintEnd::Failed:
            return CutShort(o.output, o.language);
        case PrintEnd::Refused:
        case PrintEnd::Declined:
        case PrintEnd::Stopped:
            return 1;
        }
    } else {
        const auto strip = GammaReport::StripOf(theApp.m_vecGammaPrint, settings);
        printer.setPageSize(QPageSize(QSizeF(210.0, strip.LengthMm), QPageSize::Millimeter, QString(),
                                      QPageSize::ExactMatch));
        QPainter painter;
        if (!painter.begin(&printer))
            return CannotWrite(o.output, o.language);
        PageDevice device(&painter, printer.logicalDpiX(), printer.logicalDpiY());
        DrawGammaReportPage(device, job);
        painter.end();
    }
    if (!PdfWhole(o.output))
        return CutShort(o.output, o.language);
    return 0;
}

ToolCommandRegistration reg("report", kUsage, RunReport);

} // namespace
