// The print preview window with a test painter: paging and its buttons, the
// go-to dialog, gamma mode's strip and closing question, and printing to PDF.
#include "testsupport.h"
#include "base/recordingmessenger.h"
#include "kora/koraapp.h"
#include "gamma/ui/gammaprintset.h"
#include "print/previewpaging.h"
#include "print/ui/pregoto.h"
#include "print/ui/preparent.h"
#include "print/ui/preview.h"

#include <QApplication>
#include <QRegularExpression>
#include <QFile>
#include <QLineEdit>
#include <QPainter>
#include <QPrinter>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QWheelEvent>
#include <QScrollBar>
#include <gtest/gtest.h>

namespace {

// Each job handed to TestPainter is appended here in call order; SetUp clears it, so a test sees
// only the calls made during that test.
std::vector<PrintJob> g_calls;

// Fills a 210 x 297 mm area, converted through the device's pixels per millimetre, with white,
// frames it 10 mm in from each edge, and centres "Page N" in a font the device scales from 24, so
// one routine serves the screen and the printer alike.
void DrawPage(PageDevice& device, int page)
{
    QPainter& p = *device.Painter();
    const int w = static_cast<int>(210 * device.PixelsPerMmX());
    const int h = static_cast<int>(297 * device.PixelsPerMmY());
    p.fillRect(0, 0, w, h, Qt::white);
    p.setPen(QPen(Qt::black, 2));
    p.drawRect(QRectF(10 * device.PixelsPerMmX(), 10 * device.PixelsPerMmY(), 190 * device.PixelsPerMmX(),
                      277 * device.PixelsPerMmY()));
    QFont font;
    font.setPixelSize(device.FontPixels(24));
    p.setFont(font);
    p.drawText(QRect(0, 0, w, h), Qt::AlignCenter, QStringLiteral("Page %1").arg(page));
}

// The job is recorded before any check, so calls with no device are counted too. A screen device
// gets only the job's current page; a printer gets a whole document of pages 1 to nPageCount,
// whatever page is current.
void TestPainter(PageDevice& device, PrintJob job)
{
    g_calls.push_back(job);
    // With no device nothing is drawn; the recorded job is all such a call leaves.
    if (!device.HasDevice())
        return;
    if (!device.IsPrinter()) {
        DrawPage(device, job.nCurPage);
        return;
    }
    // If the document cannot start, nothing is drawn and no page is begun.
    if (!device.StartDoc(QStringLiteral("test")))
        return;
    for (int page = 1; page <= job.nPageCount; ++page) {
        // A page that cannot start aborts the document instead of ending it, so a partial document
        // is not finished.
        if (!device.StartPage()) {
            device.AbortDoc();
            return;
        }
        DrawPage(device, page);
        device.EndPage();
    }
    device.EndDoc();
}

// A list-mode job of `records` records starting on page 1; nPageCount is left for the window to
// work out.
PrintJob ListJob(int records)
{
    PrintJob job;
    job.nCount = records;
    job.nCurPage = 1;
    return job;
}

// A valid gamma sample whose depth and TVD both equal `md` and whose API is twice the count, e.g.
// At(1300, 80) gives API 160.
GammaData At(float md, float cnt)
{
    GammaData d;
    d.Validate = 1;
    d.Depth = md;
    d.TVD = md;
    d.Cnt = cnt;
    d.API = cnt * 2;
    return d;
}

// Answers the next go-to dialog with a page, or cancels it (page 0 here).
void AnswerGoto(int page)
{
    // A zero-time shot fires only once the caller has entered the dialog's own event loop, so it
    // must be queued before the command that opens the dialog; until a visible CPreGoto exists,
    // the lambda queues itself again.
    QTimer::singleShot(0, [page] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<CPreGoto*>(w);
            if (!dialog || !dialog->isVisible())
                continue;
            if (page <= 0) {
                dialog->reject();
            } else {
                // The page goes into the spin box named "1128" before accept, so the window reads
                // that value when the dialog returns.
                dialog->findChild<QSpinBox*>(QStringLiteral("1128"))->setValue(page);
                dialog->accept();
            }
            return;
        }
        AnswerGoto(page); // not up yet
    });
}

// Answers the next gamma print settings dialog with a scale.
void AnswerPrintSet(const QString& scale)
{
    // Polls the same way as AnswerGoto: queued before the settings command, it retries each
    // event-loop turn until a visible GammaPrintSet appears.
    QTimer::singleShot(0, [scale] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<GammaPrintSet*>(w);
            if (!dialog || !dialog->isVisible())
                continue;
            // The scale is typed as text into the line edit named "1220", then OK is pressed.
            dialog->findChild<QLineEdit*>(QStringLiteral("1220"))->setText(scale);
            dialog->accept();
            return;
        }
        AnswerPrintSet(scale);
    });
}

// The print settings dialog's OK pressed, then Reset and Exit.
void OkThenResetPrintSet()
{
    QTimer::singleShot(0, [] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<GammaPrintSet*>(w);
            if (!dialog || !dialog->isVisible())
                continue;
            // OK runs first so its check and any message happen; reject follows in the same turn,
            // so the dialog closes whichever way the check went.
            dialog->accept();
            dialog->reject();
            return;
        }
        OkThenResetPrintSet();
    });
}

class Preview : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_calls.clear();
        // Messages go to the recorder, so their texts, kinds and captions can be checked and
        // queued answers replace a user.
        m_app.SetMessenger(&m_messages);
    }
    std::unique_ptr<CPreParent> Open(const PrintJob& job)
    {
        // The returned pointer owns the window; each call makes a fresh window on the fixture's
        // app.
        auto window = std::make_unique<CPreParent>(m_app);
        window->SetPrintJob(&TestPainter, job);
        return window;
    }
    // Enabled state of the five paging commands in toolbar order, compared as a whole through the
    // defaulted ==.
    struct Buttons {
        bool first, prev, go, next, last;
        friend bool operator==(const Buttons&, const Buttons&) = default;
    };
    static Buttons StateOf(const CPreParent& w)
    {
        return {w.IsCommandEnabled(CPreParent::ID_FIRST_PAGE), w.IsCommandEnabled(CPreParent::ID_PREV_PAGE),
                w.IsCommandEnabled(CPreParent::ID_GOTO_PAGE), w.IsCommandEnabled(CPreParent::ID_NEXT_PAGE),
                w.IsCommandEnabled(CPreParent::ID_LAST_PAGE)};
    }
    // Puts the app into gamma print mode by measured depth at scale 1:500, with three samples
    // spanning 1234.5 to 1456.2.
    void GammaSet()
    {
        m_app.m_bGammaPrintReady = 1;
        m_app.m_bGammaPrintByMd = 1;
        m_app.m_nGammaPrintScale = 500;
        // The inverse is set by hand alongside the scale; every test that changes the scale
        // changes both.
        m_app.m_fGammaPrintScaleInv = 1.0f / 500.0f;
        m_app.m_vecGammaPrint = {At(1234.5f, 50), At(1300.0f, 80), At(1456.2f, 60)};
    }

    // Declared before m_app, so it is built first and destroyed last, and the pointer the app
    // holds stays valid for the app's whole life.
    RecordingMessenger m_messages;
    CKoraApp m_app;
};

TEST_F(Preview, PagingThroughAListKeepsTheButtonsInStep)
{
    // The expectations in these tests fit 34 records a page: 105 gives 4 pages, 70 gives 3, 160
    // gives 5, and 34 gives 1.
    auto w = Open(ListJob(105));
    EXPECT_EQ(w->PageCount(), 4);
    EXPECT_EQ(w->Job().nPageCount, 4);
    // On page 1 First and Prev are off; Go To stays on whenever there is more than one page.
    EXPECT_EQ(StateOf(*w), (Buttons{false, false, true, true, true}));
    // List mode leaves both gamma commands off.
    EXPECT_FALSE(w->IsCommandEnabled(CPreParent::ID_GAMMA_PRINT_SET));
    EXPECT_FALSE(w->IsCommandEnabled(CPreParent::ID_GAMMA_SMOOTH));
    w->OnNextPage();
    w->OnNextPage();
    EXPECT_EQ(w->CurPage(), 3);
    EXPECT_EQ(StateOf(*w), (Buttons{true, true, true, true, true}));
    w->OnNextPage();
    EXPECT_EQ(w->CurPage(), 4);
    // On the last page Next and Last turn off while First and Prev stay on.
    EXPECT_EQ(StateOf(*w), (Buttons{true, true, true, false, false}));
    w->OnPrevPage();
    w->OnPrevPage();
    w->OnPrevPage();
    // Three steps back from page 4 return to page 1 and the page-1 state.
    EXPECT_EQ(StateOf(*w), (Buttons{false, false, true, true, true}));

    // 34 records fit one page: nothing to go to.
    auto small = Open(ListJob(34));
    EXPECT_EQ(StateOf(*small), (Buttons{false, false, false, false, false}));
}

TEST_F(Preview, GoToPageClampsAndCancelChangesNothing)
{
    // The cases run in order on this one window, each starting where the last left off: cancel
    // keeps page 2, 9 is clamped to page 5, then 3, then 1.
    auto w = Open(ListJob(160)); // 5 pages
    ASSERT_EQ(w->PageCount(), 5);
    w->OnNextPage();
    const struct {
        int answer; // 0: cancel
        int page;
        Buttons buttons;
    } cases[] = {
        {0, 2, {true, true, true, true, true}},
        {9, 5, {true, true, true, false, false}},
        {3, 3, {true, true, true, true, true}},
        {1, 1, {false, false, true, true, true}},
    };
    for (const auto& c : cases) {
        AnswerGoto(c.answer);
        // OnGotoPage blocks in the dialog's loop; the answer queued just before it fires there.
        w->OnGotoPage();
        EXPECT_EQ(w->CurPage(), c.page) << c.answer;
        // Both the frame and its view are checked, so the two keep the same current page.
        EXPECT_EQ(w->View()->CurPage(), c.page) << c.answer;
        EXPECT_EQ(StateOf(*w), c.buttons) << c.answer;
    }
}

TEST_F(Preview, ANegativeCountClosesAtOnce)
{
    auto w = Open(ListJob(-1));
    // A negative count makes exec return 0 at once, with the window never shown.
    EXPECT_EQ(w->exec(), 0);
    EXPECT_FALSE(w->isVisible());
}

TEST_F(Preview, TheScreenPaintDrawsTheCurrentPageInPageCoordinates)
{
    auto w = Open(ListJob(70));
    w->resize(900, 700);
    w->show();
    // The jump happens before processEvents, so the paint that follows draws page 3 of 3.
    w->OnLastPage();
    QApplication::processEvents();
    ASSERT_FALSE(g_calls.empty());
    EXPECT_EQ(g_calls.back().nCurPage, 3);
    EXPECT_EQ(g_calls.back().nPageCount, 3);
    // A screen paint is never a printing call.
    EXPECT_EQ(g_calls.back().bPrinting, 0);
    const QSize page = w->View()->PageSize();
    // The page area is A4 in pixels at the view's logical dpi.
    EXPECT_EQ(page, QSize(PreviewPaging::MmToPixels(w->View()->logicalDpiX(), 210),
                          PreviewPaging::MmToPixels(w->View()->logicalDpiY(), 297)));
    // The ranges hold the page and half an inch around it.
    const int client = w->View()->viewport()->height();
    // Half an inch on each side adds one inch of the view's dpi: e.g. at 96 dpi the maximum is the
    // page height plus 96, less the visible height, plus one.
    EXPECT_EQ(w->View()->verticalScrollBar()->maximum(), page.height() + w->View()->logicalDpiY() - client + 1);
    // Each scroll-bar step moves by the view's line step.
    EXPECT_EQ(w->View()->verticalScrollBar()->singleStep(), CPreView::kLineStep);
}

TEST_F(Preview, GammaModeSizesTheStripAndTheSettingsCommandCountsItsRows)
{
    GammaSet();
    PrintJob job;
    job.nCount = 225;
    job.nCurPage = 1;
    auto w = Open(job);
    const int dpiY = w->View()->logicalDpiY();
    // At 1:500 one metre is 2 mm, so the strip is 230 x 2 + 47 = 507 mm tall, the same sum the
    // 1:200 check makes with 5.
    EXPECT_EQ(w->View()->PageSize().height(), PreviewPaging::MmToPixels(dpiY, 507));
    EXPECT_TRUE(w->IsCommandEnabled(CPreParent::ID_GAMMA_PRINT_SET));
    EXPECT_TRUE(w->IsCommandEnabled(CPreParent::ID_GAMMA_SMOOTH));

    // Recomputing keeps the count of 225 and gives no rows and a single page, so all paging
    // buttons are off.
    w->RecomputeGammaJob();
    EXPECT_EQ(w->Job().nCount, 225);
    EXPECT_EQ(w->RowCount(), 0);
    EXPECT_EQ(w->PageCount(), 1);
    EXPECT_EQ(StateOf(*w), (Buttons{false, false, false, false, false}));

    // A new scale changes the strip and the ranges at once.
    m_app.m_nGammaPrintScale = 200;
    m_app.m_fGammaPrintScaleInv = 1.0f / 200.0f;
    w->RecomputeGammaJob();
    EXPECT_EQ(w->View()->PageSize().height(), PreviewPaging::MmToPixels(dpiY, 1197)); // 230 x 5 + 47
    // At 1:200 the taller strip gives one row.
    EXPECT_EQ(w->RowCount(), 1);
}

TEST_F(Preview, TheSettingsCommandRecountsTheStripAndSmoothingSaysWhenASetIsTooShort)
{
    GammaSet();
    // The job opens with zero records; the settings command recounts them to 225 from the gamma
    // samples.
    auto w = Open(ListJob(0));
    // The answer is queued before the command that opens the dialog.
    AnswerPrintSet(QStringLiteral("200"));
    w->OnGammaPrintSet();
    EXPECT_EQ(m_app.m_nGammaPrintScale, 200);
    EXPECT_EQ(w->Job().nCount, 225);
    EXPECT_EQ(w->RowCount(), 1);
    EXPECT_EQ(w->View()->PageSize().height(), PreviewPaging::MmToPixels(w->View()->logicalDpiY(), 1197));

    // A stored column count the page cannot draw (an older job's) is refused
    // by OK, naming the field; Reset and Exit then restores the defaults.
    m_messages.Clear();
    // Zero columns is stored directly in the app, without the dialog, so OK meets it as an
    // already-held value.
    m_app.m_nGammaPrintGridCols = 0;
    OkThenResetPrintSet();
    w->OnGammaPrintSet();
    ASSERT_EQ(m_messages.Entries().size(), 1u);
    // The one message starts with the field's label and the refused value in quotes.
    EXPECT_TRUE(m_messages.Entries()[0].text.startsWith(QStringLiteral("列向栅格数：“0”")))
        << m_messages.Entries()[0].text.toStdString();
    // Reset and Exit puts the column count back to 10.
    EXPECT_EQ(m_app.m_nGammaPrintGridCols, 10);
    m_messages.Clear();

    // Three records: nothing to smooth, said, counts kept; the next press restores.
    w->OnGammaSmooth();
    // The smoothed flag is set even though the first count stays at 50.
    EXPECT_EQ(m_app.m_bGammaSmoothed, 1);
    EXPECT_EQ(m_app.m_vecGammaPrint[0].Cnt, 50.0f);
    ASSERT_EQ(m_messages.Entries().size(), 1u);
    // The message is checked only for the number 31 in its text.
    EXPECT_TRUE(m_messages.Entries()[0].text.contains(QStringLiteral("31")));
    w->OnGammaSmooth();
    // The second press clears the flag and adds no message.
    EXPECT_EQ(m_app.m_bGammaSmoothed, 0);
    EXPECT_EQ(m_messages.Entries().size(), 1u);
}

TEST_F(Preview, ClosingInGammaModeAsksWhetherToGoBackToTheList)
{
    const struct {
        int language;
        bool answer;
        int ready;
        MessageKind kind;
        const char* caption;
    } cases[] = {
        {0, true, 0, MessageKind::YesNoDefaultNo, "退出提示"},
        {0, false, 1, MessageKind::YesNoDefaultNo, "退出提示"},
        {1, true, 0, MessageKind::YesNo, "Exit Tips"},
        {1, false, 1, MessageKind::YesNo, "Exit Tips"},
    };
    for (const auto& c : cases) {
        // GammaSet runs in every case, because a Yes in the previous case cleared the ready flag.
        GammaSet();
        m_app.m_nLanguage = c.language;
        m_messages.Clear();
        // The queued answer is taken by the closing question.
        m_messages.AddAnswer(c.answer);
        auto w = Open(ListJob(225));
        w->OnExit();
        EXPECT_EQ(m_app.m_bGammaPrintReady, c.ready);
        ASSERT_EQ(m_messages.Entries().size(), 1u);
        EXPECT_EQ(m_messages.Entries()[0].kind, c.kind);
        EXPECT_EQ(m_messages.Entries()[0].caption, QString::fromUtf8(c.caption));
    }
    // List mode closes without a question.
    m_app.m_bGammaPrintReady = 0;
    m_messages.Clear();
    // The temporary window is closed and destroyed within this one statement.
    Open(ListJob(3))->OnExit();
    EXPECT_TRUE(m_messages.Entries().empty());
}

TEST_F(Preview, NoWheelLinesMeansTheWheelDoesNothing)
{
    CPreView still(m_app);
    still.SetWheelLines(0);
    CPreView moving(m_app);
    moving.SetWheelLines(3);
    EXPECT_EQ(still.WheelStep(), 0);
    // Zero wheel lines give a step of 0; three lines give 40.
    EXPECT_EQ(moving.WheelStep(), 40);
    for (CPreView* view : {&still, &moving}) {
        view->resize(300, 300);
        // Both views start at 300, so an upward scroll has room to move.
        view->verticalScrollBar()->setValue(300);
    }
    for (CPreView* view : {&still, &moving}) {
        // One notch is an angle delta of 120 upward; only the view with wheel lines moves, by
        // three line steps.
        QWheelEvent notch(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(view->viewport(), &notch);
    }
    EXPECT_EQ(still.verticalScrollBar()->value(), 300);
    EXPECT_EQ(moving.verticalScrollBar()->value(), 300 - 3 * CPreView::kLineStep);
}

class PreviewPrinting : public Preview {
protected:
    // The printer variable is unset after each test, so later tests do not print to a file.
    void TearDown() override { qunsetenv("HXMWD_PRINTER"); }
    QTemporaryDir m_dir;
};

TEST_F(PreviewPrinting, PrintingRunsTheWholeDocumentIntoThePdf)
{
    const QString pdf = m_dir.filePath(QStringLiteral("out.pdf"));
    // HXMWD_PRINTER sends printing to this PDF path.
    qputenv("HXMWD_PRINTER", pdf.toUtf8());
    auto w = Open(ListJob(105));
    // Moving to page 2 first shows the print job keeps the current page while the painter writes
    // all four pages.
    w->OnNextPage();
    w->OnPrint();
    ASSERT_FALSE(g_calls.empty());
    EXPECT_EQ(g_calls.back().bPrinting, 1);
    EXPECT_EQ(g_calls.back().nCurPage, 2);
    // pdfinfo reads the page count and size back from the file.
    const auto info = testsupport::runProgram(QStringLiteral("pdfinfo"), {pdf});
    ASSERT_EQ(info.exitCode, 0) << info.err.toStdString();
    const QString text = QString::fromUtf8(info.out);
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Pages: +4\\n")))) << info.out.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("595 x 842 pts (A4)"))) << info.out.toStdString(); // portrait
    EXPECT_TRUE(m_messages.Entries().empty());
}

TEST_F(PreviewPrinting, AnUnwritableTargetIsSaidAndNothingPrints)
{
    // The folders on this path are never made, so the PDF cannot be written there.
    const QString pdf = m_dir.filePath(QStringLiteral("missing/folder/out.pdf"));
    qputenv("HXMWD_PRINTER", pdf.toUtf8());
    auto w = Open(ListJob(10));
    w->OnPrint();
    EXPECT_FALSE(QFile::exists(pdf));
    // The painter is either never called or only paints the screen.
    EXPECT_TRUE(g_calls.empty() || g_calls.back().bPrinting == 0);
    ASSERT_EQ(m_messages.Entries().size(), 1u);
    // The one message names the target file.
    EXPECT_TRUE(m_messages.Entries()[0].text.contains(QStringLiteral("out.pdf")));
}

} // namespace
