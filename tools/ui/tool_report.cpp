// hxmwd-tool report gamma GAMMA.dat OUT.pdf [--scale N] [--tvd] [--print]
//                           [--limits MIN,MAX] [--cols N] [--curves api|cps|both] [--lang 0|1]
// The gamma trend report of a file of 40-byte gamma records to PDF: the strip the
// preview shows (one page 210 mm wide), or with --print the A4 pages a printer gets.
// Bad input, settings or depths: the message on stderr, status 1, no PDF. A print
// of very many pages is asked first (on stderr, answered by HXMWD_ANSWERS; its
// default No prints nothing, status 1).
#include "../toolcommand.h"

#include "base/binaryfile.h"
#include "base/linkpath.h"
#include "gamma/gammahistfile.h"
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
#include <memory>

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
};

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
            o.scale = value().toInt(&ok);
        } else if (a == QLatin1String("--cols")) {
            o.cols = value().toInt(&ok);
        } else if (a == QLatin1String("--limits")) {
            const QStringList both = value().split(QLatin1Char(','));
            bool okMax = false;
            ok = both.size() == 2;
            if (ok) {
                o.min = both[0].toFloat(&ok);
                o.max = both[1].toFloat(&okMax);
                ok = ok && okMax;
            }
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
    if (!ok || files.size() != 2 || o.scale < 0)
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
