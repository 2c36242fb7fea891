/*
 * Builds the gamma plot's x-axis range dialog, with two edits prefilled from the app's stored
 * minimum and maximum. OK hands both texts to ApplyGammaPlotRange, which returns an empty refusal
 * when it takes them; a non-empty refusal is shown and the dialog stays open. Every reject path
 * calls ResetGammaPlotRange instead. After a successful OK or any reject, each pane still alive in
 * the list is sent WM_GAMMA_RANGE_CHANGED before the dialog closes, so it redraws with whatever
 * range now stands.
 */
#include "gamma/ui/gammadrawseting.h"

#include "base/bilingualtext.h"
#include "base/controlid.h"
#include "base/messages.h"
#include "gamma/gammaplotsettings.h"
#include "kora/koraapp.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// The panes are held as QPointer so a pane deleted while the dialog is open reads as null in
// TellPanes and is skipped.
CGammaDrawSeting::CGammaDrawSeting(CKoraApp& app, QList<QPointer<QWidget>> panes, QWidget* parent)
    : QDialog(parent), m_app(app), m_panes(std::move(panes))
{
    setObjectName(QStringLiteral("CGammaDrawSeting"));
    // The language is read once; every text below is picked from its pair with BilingualText::For.
    const int language = app.m_nLanguage;
    setWindowTitle(BilingualText{QStringLiteral("伽马绘图设置"), QStringLiteral("Gamma Plot Settings")}.For(language));
    // The edits start from the stored range as QString::number formats it.
    m_editMin = WithControlId(new QLineEdit(QString::number(app.m_nGammaPlotXMin)), 1228);
    m_editMax = WithControlId(new QLineEdit(QString::number(app.m_nGammaPlotXMax)), 1229);
    auto* ok = WithControlId(new QPushButton(BilingualText{QStringLiteral("确定"), QStringLiteral("OK")}.For(language)), 1);
    auto* cancel =
        WithControlId(new QPushButton(BilingualText{QStringLiteral("取消"), QStringLiteral("Cancel")}.For(language)), 2);
    // OK is the default button, so Enter in either edit runs the checking accept override below.
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* grid = new QGridLayout(this);
    grid->addWidget(
        new QLabel(BilingualText{QStringLiteral("横坐标最小值"), QStringLiteral("X-axis minimum")}.For(language)), 0, 0);
    grid->addWidget(m_editMin, 0, 1);
    grid->addWidget(
        new QLabel(BilingualText{QStringLiteral("横坐标最大值"), QStringLiteral("X-axis maximum")}.For(language)), 1, 0);
    grid->addWidget(m_editMax, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 2, 0, 1, 2);
}

void CGammaDrawSeting::accept()
{
    // Text that is no number is said and the dialog stays, the range unchanged.
    if (const BilingualText refusal = ApplyGammaPlotRange(m_app, m_editMin->text(), m_editMax->text());
        !refusal.zh.isEmpty()) {
        // Returning here skips TellPanes and QDialog::accept, so the panes are not told and the
        // dialog stays open.
        m_app.ShowMessage(refusal);
        return;
    }
    // The panes are told only after ApplyGammaPlotRange has stored the range, so they redraw with
    // the new values.
    TellPanes();
    QDialog::accept();
}

void CGammaDrawSeting::reject()
{
    // The reset comes before TellPanes so the panes redraw with the restored range.
    ResetGammaPlotRange(m_app);
    TellPanes();
    QDialog::reject();
}

void CGammaDrawSeting::TellPanes()
{
    // A null QPointer means that pane has been deleted; only live panes get the message.
    for (const QPointer<QWidget>& pane : m_panes)
        if (pane)
            SendKoraMessage(pane.data(), WM_GAMMA_RANGE_CHANGED);
}
