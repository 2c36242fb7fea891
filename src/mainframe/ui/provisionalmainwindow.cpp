/*
 * Shows a centred placeholder label in a 1024 by 700 window, titled with the application's data
 * file path followed by "-HXMWD".
 */
#include "mainframe/ui/provisionalmainwindow.h"

#include "kora/koraapp.h"

#include <QLabel>

ProvisionalMainWindow::ProvisionalMainWindow(QWidget* parent) : QMainWindow(parent)
{
    auto* label = new QLabel(QStringLiteral("HXMWD"), this);
    label->setAlignment(Qt::AlignCenter);
    setCentralWidget(label);
    resize(1024, 700);
    UpdateTitle();
}

void ProvisionalMainWindow::UpdateTitle()
{
    QString path;
    theApp.GetDataFilePath(&path);
    setWindowTitle(QStringLiteral("%1-HXMWD").arg(path));
}
