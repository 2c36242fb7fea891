/*
 * Builds the print preview window and moves it between pages. Each toolbar action comes from
 * kTools with a painted icon, is stored in m_actions under its command id and is wired to a
 * handler. SetPrintJob hands the page painter and job to the window and to its CPreView. Each
 * navigation handler changes m_nCurPage, passes it to the view with SetPage, sets which actions
 * are enabled and repaints at once. After the gamma print settings dialog, RecomputeGammaJob
 * recomputes rows and pages from the app's gamma data.
 */
#include "print/ui/preparent.h"

#include "base/bilingualtext.h"
#include "gamma/ui/gammaprintset.h"
#include "kora/koraapp.h"
#include "print/gammareport.h"
#include "print/gammasmoothing.h"
#include "print/previewpaging.h"
#include "print/ui/pregoto.h"
#include "print/ui/preview.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QPainter>
#include <QPainterPath>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

struct ToolEntry {
    int id;
    BilingualText tip;
    bool separatorBefore;
};

// The constructor adds buttons in this order, with a separator before each flagged one. Every id
// it connects must be listed here, because m_actions[id] for a missing id would insert a null
// action.
const ToolEntry kTools[] = {
    {CPreParent::ID_FIRST_PAGE, {QStringLiteral("返回首页"), QStringLiteral("First page")}, false},
    {CPreParent::ID_PREV_PAGE, {QStringLiteral("前一页"), QStringLiteral("Previous page")}, false},
    {CPreParent::ID_GOTO_PAGE, {QStringLiteral("跳转到"), QStringLiteral("Go to page")}, true},
    {CPreParent::ID_NEXT_PAGE, {QStringLiteral("后一页"), QStringLiteral("Next page")}, true},
    {CPreParent::ID_LAST_PAGE, {QStringLiteral("最后一页"), QStringLiteral("Last page")}, false},
    {CPreParent::ID_PREVIEW_EXIT, {QStringLiteral("退出"), QStringLiteral("Exit")}, true},
    {CPreParent::ID_PREVIEW_PRINT, {QStringLiteral("打印"), QStringLiteral("Print")}, true},
    {CPreParent::ID_GAMMA_PRINT_SET, {QStringLiteral("Gamma打印设置"), QStringLiteral("Gamma print settings")}, true},
    {CPreParent::ID_GAMMA_SMOOTH, {QStringLiteral("Gamma曲线平滑"), QStringLiteral("Gamma curve smoothing")}, false},
};

constexpr int kIcon = 24;

// Fills a triangle 8 px wide from y 5 to 19, pointed at y 12. With left, the point is at x and the
// base at x + 8; otherwise the reverse. So x 7 with left gives point 7 and base 15.
void Arrow(QPainter& p, bool left, double x, const QColor& colour)
{
    QPainterPath path;
    const double tip = left ? x : x + 8;
    const double back = left ? x + 8 : x;
    path.moveTo(tip, 12);
    path.lineTo(back, 5);
    path.lineTo(back, 19);
    path.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPath(path);
}

// Paints the icon for a command on a transparent 24 px square; an id with no case gives a blank
// icon.
QIcon ToolIcon(int id)
{
    QPixmap pixmap(kIcon, kIcon);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor blue(30, 80, 170);
    switch (id) {
    case CPreParent::ID_FIRST_PAGE:
        p.fillRect(QRectF(5, 5, 2.5, 14), blue);
        Arrow(p, true, 9, blue);
        break;
    case CPreParent::ID_PREV_PAGE:
        Arrow(p, true, 7, blue);
        break;
    case CPreParent::ID_NEXT_PAGE:
        Arrow(p, false, 9, blue);
        break;
    case CPreParent::ID_LAST_PAGE:
        Arrow(p, false, 7, blue);
        p.fillRect(QRectF(16.5, 5, 2.5, 14), blue);
        break;
    case CPreParent::ID_GOTO_PAGE:
        p.setPen(QPen(QColor(90, 90, 90), 1));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(3.5, 3.5, 12, 17));
        p.setPen(QPen(blue, 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(9, 12), QPointF(20, 12));
        p.drawLine(QPointF(16, 8), QPointF(20, 12));
        p.drawLine(QPointF(16, 16), QPointF(20, 12));
        break;
    case CPreParent::ID_PREVIEW_EXIT:
        p.setPen(QPen(QColor(190, 40, 40), 2.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(6, 6), QPointF(18, 18));
        p.drawLine(QPointF(18, 6), QPointF(6, 18));
        break;
    case CPreParent::ID_PREVIEW_PRINT:
        p.setPen(QPen(QColor(70, 70, 70), 1));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(7, 3, 10, 7));
        p.setBrush(QColor(150, 150, 160));
        p.drawRoundedRect(QRectF(3, 9, 18, 8), 2, 2);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(7, 14, 10, 7));
        break;
    case CPreParent::ID_GAMMA_PRINT_SET:
    case CPreParent::ID_GAMMA_SMOOTH: {
        QPainterPath curve;
        curve.moveTo(3, 16);
        if (id == CPreParent::ID_GAMMA_SMOOTH) {
            curve.cubicTo(8, 4, 14, 22, 21, 8);
        } else {
            // The settings icon is a zigzag through nine points 2 px apart, odd steps at y 6 + i
            // and even ones at y 18 - i, so i 1 and 2 give (5, 7) and (7, 16).
            for (int i = 1; i <= 9; ++i)
                curve.lineTo(3 + i * 2, (i % 2) ? 6 + i : 18 - i);
        }
        p.setPen(QPen(QColor(0, 140, 60), 2));
        p.setBrush(Qt::NoBrush);
        p.drawPath(curve);
        p.setPen(QColor(60, 60, 60));
        p.drawText(QRectF(0, 0, kIcon, 10), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("G"));
        break;
    }
    default:
        break;
    }
    return QIcon(pixmap);
}

// The bar shows its palette's Window colour only because autoFillBackground is on; its object name
// is the id given.
QFrame* Separator(int id)
{
    auto* line = new QFrame;
    line->setObjectName(QString::number(id));
    line->setFixedHeight(2);
    line->setFrameShape(QFrame::NoFrame);
    line->setAutoFillBackground(true);
    QPalette pal = line->palette();
    pal.setColor(QPalette::Window, QColor(30, 35, 60));
    line->setPalette(pal);
    return line;
}

} // namespace

CPreParent::CPreParent(CKoraApp& app, QWidget* parent) : QDialog(parent), m_app(app)
{
    setObjectName(QStringLiteral("CPreParent"));
    const int language = app.m_nLanguage;
    setWindowTitle(BilingualText{QStringLiteral("打印预览"), QStringLiteral("Print preview")}.For(language));
    setWindowState(Qt::WindowMaximized);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(60, 70, 120));
    setPalette(pal);

    m_pToolBar = new QToolBar(this);
    m_pToolBar->setObjectName(QStringLiteral("59392")); // the first control-bar id
    m_pToolBar->setIconSize(QSize(kIcon, kIcon));
    m_pToolBar->setAutoFillBackground(true);
    // Gives the toolbar the application's palette rather than the dialog's dark blue one.
    m_pToolBar->setPalette(QApplication::palette());
    for (const ToolEntry& tool : kTools) {
        if (tool.separatorBefore)
            m_pToolBar->addSeparator();
        QAction* action = m_pToolBar->addAction(ToolIcon(tool.id), tool.tip.For(language));
        action->setToolTip(tool.tip.For(language));
        // widgetForAction can return null, so only an existing button is named after its command
        // id.
        if (QWidget* button = m_pToolBar->widgetForAction(action))
            button->setObjectName(QString::number(tool.id));
        m_actions[tool.id] = action;
    }
    connect(m_actions[ID_FIRST_PAGE], &QAction::triggered, this, &CPreParent::OnFirstPage);
    connect(m_actions[ID_PREV_PAGE], &QAction::triggered, this, &CPreParent::OnPrevPage);
    connect(m_actions[ID_GOTO_PAGE], &QAction::triggered, this, &CPreParent::OnGotoPage);
    connect(m_actions[ID_NEXT_PAGE], &QAction::triggered, this, &CPreParent::OnNextPage);
    connect(m_actions[ID_LAST_PAGE], &QAction::triggered, this, &CPreParent::OnLastPage);
    connect(m_actions[ID_PREVIEW_EXIT], &QAction::triggered, this, &CPreParent::OnExit);
    connect(m_actions[ID_PREVIEW_PRINT], &QAction::triggered, this, &CPreParent::OnPrint);
    connect(m_actions[ID_GAMMA_PRINT_SET], &QAction::triggered, this, &CPreParent::OnGammaPrintSet);
    connect(m_actions[ID_GAMMA_SMOOTH], &QAction::triggered, this, &CPreParent::OnGammaSmooth);

    m_pView = new CPreView(app, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Separator(1173));
    layout->addWidget(m_pToolBar);
    layout->addWidget(Separator(1174));
    layout->addWidget(m_pView, 1);
    resize(1024, 768);
}

bool CPreParent::GammaMode() const { return m_app.m_bGammaPrintReady == 1; }

// List mode takes the row count from job.nCount and writes the list page count into the job before
// the view copies it. Gamma mode keeps the job's page count and the window's rows and pages. The
// current page is not reset: the back actions go off and the forward ones follow the row count.
void CPreParent::SetPrintJob(PagePainter painter, const PrintJob& job)
{
    m_pPainter = painter;
    m_job = job;
    if (!GammaMode()) {
        m_nRowCount = job.nCount;
        m_nPageCount = PreviewPaging::ListPageCount(m_nRowCount);
        m_job.nPageCount = m_nPageCount;
    }
    m_pView->SetPrintJob(m_pPainter, m_job);
    m_pView->RecomputePage();
    EnableBack(false);
    EnableForward(PreviewPaging::ForwardEnabled(m_nRowCount));
    Enable(ID_GAMMA_PRINT_SET, GammaMode());
    Enable(ID_GAMMA_SMOOTH, GammaMode());
}

int CPreParent::exec()
{
    if (m_nRowCount < 0)
        return QDialog::Rejected;
    return QDialog::exec();
}

// QDialog calls reject for Escape and the close box, and OnExit calls it too, so each way out asks
// the question in gamma mode. Yes sets m_bGammaPrintReady to 0, and the window closes whatever the
// answer.
void CPreParent::reject()
{
    if (GammaMode()) {
        const bool chinese = m_app.m_nLanguage == 0;
        const bool back = m_app.Ask({QStringLiteral("是否决定恢复数据列表打印?"),
                                     QStringLiteral("Whether to restore the data list Print?")},
                                    chinese ? MessageKind::YesNoDefaultNo : MessageKind::YesNo,
                                    chinese ? QStringLiteral("退出提示") : QStringLiteral("Exit Tips"));
        if (back)
            m_app.m_bGammaPrintReady = 0;
    }
    QDialog::reject();
}

// Ids missing from m_actions are ignored.
void CPreParent::Enable(int id, bool on)
{
    if (auto it = m_actions.find(id); it != m_actions.end())
        it->second->setEnabled(on);
}

// The Go-to action is switched only here, so moving between pages leaves it as SetPrintJob or
// RecomputeGammaJob set it.
void CPreParent::EnableForward(bool on)
{
    Enable(ID_GOTO_PAGE, on);
    Enable(ID_NEXT_PAGE, on);
    Enable(ID_LAST_PAGE, on);
}

void CPreParent::EnableBack(bool on)
{
    Enable(ID_FIRST_PAGE, on);
    Enable(ID_PREV_PAGE, on);
}

bool CPreParent::IsCommandEnabled(int id) const
{
    const auto it = m_actions.find(id);
    return it != m_actions.end() && it->second->isEnabled();
}

// repaint draws at once instead of queueing an update, so the new page is on screen before the
// handler returns.
void CPreParent::Repaint() { m_pView->viewport()->repaint(); }

void CPreParent::OnFirstPage()
{
    m_nCurPage = 1;
    m_pView->SetPage(m_nPageCount, m_nCurPage);
    EnableBack(false);
    Enable(ID_NEXT_PAGE, true);
    Enable(ID_LAST_PAGE, true);
    Repaint();
}

void CPreParent::OnPrevPage()
{
    m_nCurPage -= 1;
    m_pView->SetPage(m_nPageCount, m_nCurPage);
    // Going from page 2 to page 1 turns First and Previous off; going from 3 to 2 leaves them on.
    EnableBack(m_nCurPage > 1);
    Enable(ID_NEXT_PAGE, true);
    Enable(ID_LAST_PAGE, true);
    Repaint();
}

// Cancel changes nothing. Page 1, tested first, and the last page go through their own handlers,
// so the actions end as those handlers leave them. A page in between enables every navigation
// action.
void CPreParent::OnGotoPage()
{
    CPreGoto dialog(m_app.m_nLanguage, m_nPageCount, m_nCurPage, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const int page = dialog.m_nChosen;
    if (page == 1) {
        OnFirstPage();
        return;
    }
    if (page == m_nPageCount) {
        OnLastPage();
        return;
    }
    m_nCurPage = page;
    m_pView->SetPage(m_nPageCount, m_nCurPage);
    EnableBack(true);
    Enable(ID_NEXT_PAGE, true);
    Enable(ID_LAST_PAGE, true);
    Repaint();
}

void CPreParent::OnNextPage()
{
    m_nCurPage += 1;
    m_pView->SetPage(m_nPageCount, m_nCurPage);
    EnableBack(true);
    // Next and Last stay on only while the paging reports rows after the new current page; the
    // page count itself is not compared here.
    const bool remain = PreviewPaging::RowsRemainAfter(m_nRowCount, m_nCurPage, GammaMode());
    Enable(ID_NEXT_PAGE, remain);
    Enable(ID_LAST_PAGE, remain);
    Repaint();
}

void CPreParent::OnLastPage()
{
    m_nCurPage = m_nPageCount;
    m_pView->SetPage(m_nPageCount, m_nCurPage);
    EnableBack(true);
    Enable(ID_NEXT_PAGE, false);
    Enable(ID_LAST_PAGE, false);
    Repaint();
}

// As the close box: the closing question, then the window closes.
void CPreParent::OnExit() { reject(); }

void CPreParent::OnPrint() { m_pView->Print(); }

void CPreParent::OnGammaPrintSet()
{
    // The job follows the settings whichever way the dialog ends.
    GammaPrintSet dialog(m_app, this);
    dialog.exec();
    // Settings or depths the page cannot lay out are said now, not by an empty strip.
    if (const auto refusal = GammaReport::RefusalOf(m_app.m_vecGammaPrint, GammaReport::SettingsOf(m_app)))
        m_app.ShowMessage(*refusal);
    RecomputeGammaJob();
}

// ToggleGammaSmoothing returns false when the data are too few to smooth; the pane is repainted
// either way.
void CPreParent::OnGammaSmooth()
{
    if (!ToggleGammaSmoothing(m_app))
        m_app.ShowMessage({QStringLiteral("数据太少，至少需要31个数据才能平滑曲线!"),
                           QStringLiteral("Too few records: at least 31 are needed to smooth the curve!")});
    Repaint();
}

// Rows are the span's count divided by the gamma print scale in whole numbers, or 0 when the scale
// is not positive: a count of 1005 at scale 10 gives 100 rows. The job and the window go back to
// page 1, and RecomputePage also scrolls the view back to its top-left corner.
void CPreParent::RecomputeGammaJob()
{
    const auto span = PreviewPaging::GammaSpan(m_app.m_vecGammaPrint, m_app.m_bGammaPrintByMd == 1);
    m_job.nCount = span.Count;
    m_nRowCount = m_app.m_nGammaPrintScale > 0 ? m_job.nCount / m_app.m_nGammaPrintScale : 0;
    m_nPageCount = PreviewPaging::GammaPageCount(m_nRowCount);
    m_job.nPageCount = m_nPageCount;
    m_job.nCurPage = 1;
    m_nCurPage = 1;
    m_pView->SetPrintJob(m_pPainter, m_job);
    m_pView->SetPage(m_nPageCount, 1);
    // The scale may have changed: the strip's length and the scroll ranges follow.
    m_pView->RecomputePage();
    EnableBack(false);
    EnableForward(PreviewPaging::ForwardEnabled(m_nRowCount));
    Repaint();
}
