/*
 * Builds the About dialog with its texts in Chinese or English, chosen by language. A painted
 * program icon sits beside a column of labels with the name, version, maker and contacts. A flat,
 * link-styled button opens the web site through the desktop URL handler, and an OK button accepts
 * the dialog. The icon and the URL come from static helpers, so other code can use them without
 * building a dialog.
 */
#include "mainframe/ui/aboutdlg.h"

#include "base/controlid.h"

#include <QBoxLayout>
#include <QDesktopServices>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

CAboutDlg::CAboutDlg(int language, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CAboutDlg"));
    // Only language 0 selects Chinese; any other value, such as 1 or -1, gives English.
    const bool zh = language == 0;
    // The literals are UTF-8 source text, so they go through fromUtf8 for the Chinese strings to
    // decode correctly.
    auto text = [zh](const char* cn, const char* en) { return QString::fromUtf8(zh ? cn : en); };
    setWindowTitle(text("关于HXMWD", "About HXMWD"));

    auto* icon = WithControlId(new QLabel(this), 210);
    icon->setPixmap(ProgramIcon(48));
    icon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    auto* texts = new QVBoxLayout;
    texts->addWidget(new QLabel(QStringLiteral("<b>HXMWD</b>"), this));
    texts->addWidget(new QLabel(text("随钻测量地面系统 1.0 版", "MWD surface system, version 1.0"), this));
    texts->addSpacing(8);
    texts->addWidget(new QLabel(QStringLiteral("Halvex"), this));
    texts->addWidget(new QLabel(text("地址：Halvex 公司，邮编 710000", "Address: Halvex Co., postcode 710000"), this));
    texts->addWidget(new QLabel(text("电话：+86 29 0000 0000，+86 29 0000 0001", "Tel: +86 29 0000 0000, +86 29 0000 0001"),
                                this));
    texts->addWidget(new QLabel(text("电子邮件：support@halvex.example", "E-mail: support@halvex.example"), this));
    auto* link = WithControlId(new QPushButton(WebSite().toString(), this), kLink);
    link->setFlat(true);
    link->setCursor(Qt::PointingHandCursor);
    link->setStyleSheet(QStringLiteral("color: blue; text-decoration: underline; text-align: left;"));
    // Without this, the link button could become the autodefault button when focused and take
    // Enter away from OK.
    link->setAutoDefault(false);
    connect(link, &QPushButton::clicked, this, [] { QDesktopServices::openUrl(WebSite()); });
    texts->addWidget(link, 0, Qt::AlignLeft);

    auto* body = new QHBoxLayout;
    body->addWidget(icon);
    body->addLayout(texts, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body);
    auto* ok = WithControlId(new QPushButton(text("确定", "OK"), this), kOk);
    ok->setDefault(true);
    layout->addWidget(ok, 0, Qt::AlignRight);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

QUrl CAboutDlg::WebSite()
{
    return QUrl(QStringLiteral("https://www.halvex.example"));
}

QPixmap CAboutDlg::ProgramIcon(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset by 1.5 so the 2-pixel outline stays inside the pixmap: at size 48 the dial spans 1.5
    // to 46.5 and the stroke spans 0.5 to 47.5.
    const QRectF dial(1.5, 1.5, size - 3.0, size - 3.0);
    p.setPen(QPen(QColor(60, 60, 60), 2.0));
    p.setBrush(QColor(72, 36, 0));
    p.drawEllipse(dial);
    // The pen width scales with the icon, 4 pixels at size 48; the round caps soften the needle's
    // ends.
    p.setPen(QPen(QColor(255, 255, 53), size / 12.0, Qt::SolidLine, Qt::RoundCap));
    const QPointF centre = dial.center();
    // At size 48 the needle runs from the centre to 13.44 right and 10.56 up.
    p.drawLine(centre, QPointF(centre.x() + size * 0.28, centre.y() - size * 0.22));
    p.setBrush(QColor(255, 0, 0));
    p.setPen(Qt::NoPen);
    // The red hub, radius size/10 (4.8 at 48), is drawn last so it covers the needle's base.
    p.drawEllipse(centre, size / 10.0, size / 10.0);
    return pixmap;
}
