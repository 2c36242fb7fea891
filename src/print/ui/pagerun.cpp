#include "print/ui/pagerun.h"

#include "base/bilingualtext.h"
#include "kora/koraapp.h"
#include "print/ui/pagedevice.h"

#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <optional>

namespace
{

// A print that ends sooner shows no dialog.
constexpr int kShowAfterMs = 400;

QString PageText(int language, int page, int count)
{
    return BilingualText{QStringLiteral("正在打印第%1页，共%2页……"),
                         QStringLiteral("Printing page %1 of %2...")}
        .For(language)
        .arg(page)
        .arg(count);
}

} // namespace

PageRunEnd RunPages(int count, int language, const std::function<bool(int)>& page)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        for (int i = 0; i < count; ++i)
            if (!page(i))
                return PageRunEnd::Failed;
        return PageRunEnd::Done;
    }
    QWidget* owner =
        QApplication::activeModalWidget() ? QApplication::activeModalWidget() : QApplication::activeWindow();
    QProgressDialog dialog(owner);
    dialog.setObjectName(QStringLiteral("PrintProgress"));
    dialog.setWindowTitle(BilingualText{QStringLiteral("打印"), QStringLiteral("Print")}.For(language));
    // Named for scripts: the page text, and Cancel as 2.
    auto* label = new QLabel(PageText(language, 1, count), &dialog);
    label->setObjectName(QStringLiteral("label"));
    dialog.setLabel(label);
    auto* cancel = new QPushButton(
        BilingualText{QStringLiteral("取消"), QStringLiteral("Cancel")}.For(language), &dialog);
    cancel->setObjectName(QStringLiteral("2"));
    dialog.setCancelButton(cancel);
    // The bar is set directly: QProgressDialog::setValue of a modal dialog runs
    // the event loop inside a page's step.
    auto* bar = new QProgressBar(&dialog);
    bar->setRange(0, count);
    bar->setValue(0); // at its minimum, so that the dialog's own timer restarts below
    dialog.setBar(bar);
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setMinimumDuration(kShowAfterMs);

    QEventLoop loop;
    std::optional<PageRunEnd> end;
    int next = 0;
    QTimer step;
    step.setSingleShot(true);
    step.setInterval(0);
    // One page a turn of the loop; the timer stays off while a page runs, which
    // may itself show a message box and run its loop.
    QObject::connect(&step, &QTimer::timeout, &loop, [&] {
        if (end)
            return;
        if (!page(next)) {
            end = PageRunEnd::Failed;
            loop.exit();
            return;
        }
        ++next;
        bar->setValue(next);
        if (next == count) {
            end = PageRunEnd::Done;
            loop.exit();
            return;
        }
        label->setText(PageText(language, next + 1, count));
        step.start();
    });
    QObject::connect(&dialog, &QProgressDialog::canceled, &loop, [&] {
        if (end)
            return;
        end = PageRunEnd::Cancelled;
        loop.exit();
    });
    step.start();
    // Left early, without an end, when the program quits: every loop is told to end.
    loop.exec();
    step.stop();
    dialog.hide();
    return end.value_or(PageRunEnd::Quit);
}

PrintEnd PrintDocument(PageDevice& device, const QString& name, int count, const BilingualText& question,
                       const std::function<void(int)>& page)
{
    if (!device.HasDevice())
        return PrintEnd::Failed;
    if (count > kAskAbovePages && !theApp.Ask(question, MessageKind::YesNoDefaultNo))
        return PrintEnd::Declined;
    const int language = theApp.m_nLanguage;
    const QString caption = language == 0 ? QStringLiteral("错误") : QStringLiteral("Error");
    if (!device.StartDoc(name)) {
        theApp.ShowMessage({QStringLiteral("连接到打印机失败!"), QStringLiteral("Can't connect to printer!")},
                           MessageKind::Critical, caption);
        return PrintEnd::Failed;
    }
    const PageRunEnd end = RunPages(count, language, [&](int index) {
        if (!device.StartPage()) {
            theApp.ShowMessage({QStringLiteral("打印失败!"), QStringLiteral("Print failed!")},
                               MessageKind::Critical, caption);
            return false;
        }
        page(index);
        device.EndPage();
        return true;
    });
    if (end != PageRunEnd::Done) {
        device.AbortDoc();
        return end == PageRunEnd::Failed ? PrintEnd::Failed : PrintEnd::Stopped;
    }
    device.EndDoc();
    return PrintEnd::Printed;
}
