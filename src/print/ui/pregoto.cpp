/*
 * Asks which page of the preview to show: a spin box starting at the current page, OK as the
 * default button, and Cancel. On OK the number is clamped to run from 1 to the page count and kept
 * in m_nChosen. On Cancel m_nChosen stays at the current page it was initialised to.
 */
#include "print/ui/pregoto.h"

#include "base/bilingualtext.h"
#include "base/controlid.h"
#include "print/previewpaging.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

CPreGoto::CPreGoto(int language, int pageCount, int curPage, QWidget* parent)
    : QDialog(parent), m_nPageCount(pageCount), m_nCurPage(curPage), m_nChosen(curPage)
{
    setObjectName(QStringLiteral("CPreGoto"));
    setWindowTitle(BilingualText{QStringLiteral("转到页"), QStringLiteral("Go to page")}.For(language));
    m_spin = WithControlId(new QSpinBox, 1128);
    m_spin->setRange(1, 999999); // what the edit accepts; the page count clamps on OK
    m_spin->setValue(curPage);
    auto* label = new QLabel(BilingualText{QStringLiteral("页码(&P):"), QStringLiteral("&Page:")}.For(language));
    label->setBuddy(m_spin);
    auto* ok = WithControlId(new QPushButton(BilingualText{QStringLiteral("确定"), QStringLiteral("OK")}.For(language)), 1);
    auto* cancel =
        WithControlId(new QPushButton(BilingualText{QStringLiteral("取消"), QStringLiteral("Cancel")}.For(language)), 2);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* grid = new QGridLayout(this);
    grid->addWidget(label, 0, 0);
    grid->addWidget(m_spin, 0, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 1, 0, 1, 2);
}

void CPreGoto::accept()
{
    // Commits text still being typed, so pressing Enter straight after typing reads the new number
    // rather than the spin box's last committed value.
    m_spin->interpretText();
    m_nChosen = PreviewPaging::ClampGotoPage(m_spin->value(), m_nPageCount);
    QDialog::accept();
}
