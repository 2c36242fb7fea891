/*
 * Sets up a QPrinter for a print run, either headless or through the user's dialog. When
 * HXMWD_PRINTER is non-empty, ChoosePrinter first checks that path with Writable. It then points
 * the printer at the path as an A4, full-page PDF at kHeadlessPrinterDpi. Otherwise it presets the
 * same page settings and lets a modal QPrintDialog confirm them.
 */
#include "print/ui/printerchoice.h"

#include "base/linkpath.h"
#include "kora/koraapp.h"

#include <QFile>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>

namespace {

// Whether the file can be written, without truncating one that exists.
bool Writable(const QString& path)
{
    // Must be read before the open, because opening in Append mode creates a missing file and
    // every path would then look pre-existing.
    const bool existed = QFile::exists(path);
    QFile f(path);
    if (!f.open(QIODevice::Append))
        return false;
    f.close();
    // A link to nothing stays: only the file made through it goes.
    if (!existed)
        QFile::remove(ResolveWritePath(path).file);
    return true;
}

} // namespace

bool ChoosePrinter(CKoraApp& app, QPrinter& printer, QWidget* parent, QPageLayout::Orientation orientation)
{
    const QString target = qEnvironmentVariable("HXMWD_PRINTER");
    if (!target.isEmpty()) {
        if (!Writable(target)) {
            // On this failure the printer is left untouched.
            app.ShowMessage({QStringLiteral("无法写入打印文件%1!").arg(target),
                             QStringLiteral("Cannot write the print file %1!").arg(target)},
                            MessageKind::Error);
            return false;
        }
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(target);
        printer.setResolution(kHeadlessPrinterDpi);
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setPageOrientation(orientation);
        printer.setFullPage(true);
        return true;
    }
    // Preset before the dialog so it opens with these values; the user may still change them.
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(orientation);
    printer.setFullPage(true);
    QPrintDialog dialog(&printer, parent);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, true);
    // Any dialog result other than Accepted, such as cancelling, gives false.
    return dialog.exec() == QDialog::Accepted;
}
