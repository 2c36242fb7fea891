#include "mainframe/ui/aboutdlg.h"

#include "base/controlid.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

CAboutDlg::CAboutDlg(int language, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CAboutDlg"));
    const bool zh = language == 0;
    setWindowTitle(zh ? QStringLiteral("关于HXMWD") : QStringLiteral("About HXMWD"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("<b>HXMWD</b>"), this));
    layout->addWidget(new QLabel(zh ? QStringLiteral("随钻测量地面系统 1.0 版") : QStringLiteral("MWD surface system, version 1.0"),
                                 this));
    layout->addWidget(new QLabel(QStringLiteral("Halvex"), this));
    auto* ok = WithControlId(new QPushButton(zh ? QStringLiteral("确定") : QStringLiteral("OK"), this), kOk);
    ok->setDefault(true);
    layout->addWidget(ok, 0, Qt::AlignRight);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}
