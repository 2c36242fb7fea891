#include "kora/ui/readaside.h"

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
