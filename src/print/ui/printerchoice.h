#pragma once
// The print dialog. With HXMWD_PRINTER=FILE.pdf set, every print dialog is
// answered by a PDF printer writing that file (A4, fixed resolution), so
// printing runs headless.
#include <QPageLayout>

class CKoraApp;
class QPrinter;
class QWidget;

constexpr int kHeadlessPrinterDpi = 300;

// Sets up `printer` from the print dialog; false when it was cancelled or the
// headless target cannot be written (said in both languages).
bool ChoosePrinter(CKoraApp& app, QPrinter& printer, QWidget* parent,
                   QPageLayout::Orientation orientation = QPageLayout::Portrait);
