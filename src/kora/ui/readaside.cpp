#include "kora/ui/readaside.h"

#include "kora/koraapp.h"

#include <QCoreApplication>
#include <QGuiApplication>

ReadProgressDialog OpenReadProgress(QWidget* parent, const QString& objectName, const QString& title,
                                    const QString& label, const QString& cancel)
{
    auto* dialog = new QProgressDialog(parent);
    dialog->setObjectName(objectName);
    dialog->setWindowTitle(title);
    dialog->setLabelText(label);
    dialog->setCancelButtonText(cancel);
    auto* bar = new QProgressBar(dialog);
    bar->setRange(0, ReadProgress::kRange);
    dialog->setBar(bar);
    dialog->setAutoClose(false);
    dialog->setAutoReset(false);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->show();
    return {dialog, bar};
}

void CloseReadProgress(QProgressDialog* dialog)
{
    dialog->hide();
    dialog->deleteLater();
}

void RunSayingFirst(CKoraApp& app, QWidget* parent, qint64 bytes, const BilingualText& doing,
                    const std::function<void(const ReadProgress&)>& step)
{
    if (bytes <= kReadInPlaceBytes) {
        step(ReadProgress());
        return;
    }
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
        app.ShowMessage(doing);
        step(ReadProgress());
        return;
    }
    const ReadProgressDialog shown =
        OpenReadProgress(parent, QStringLiteral("PendingClearProgress"), DefaultMessageCaption(),
                         doing.For(app.m_nLanguage), {});
    QProgressBar* bar = shown.bar;
    // Input waits until the step ends: nothing the engineer starts meanwhile
    // touches the step's files; the windows paint between the reports.
    step(ReadProgress(
        [bar](int share) {
            if (share == bar->value())
                return;
            bar->setValue(share);
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        },
        {}));
    CloseReadProgress(shown.dialog);
}

SayingStep SayingFirstOver(CKoraApp& app, QWidget* parent)
{
    return [&app, parent](qint64 bytes, const BilingualText& doing,
                          const std::function<void(const ReadProgress&)>& step) {
        RunSayingFirst(app, parent, bytes, doing, step);
    };
}
