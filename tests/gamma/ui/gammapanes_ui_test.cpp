// The gamma curve panes and their two settings dialogs: the off-screen render,
// the redraw on the program's messages, the dialogs' OK and cancel, and the
// plot range set by script in the program.
#include "testsupport.h"
#include "base/messages.h"
#include "base/recordingmessenger.h"
#include "gamma/gammaplot.h"
#include "gamma/ui/gammadraw.h"
#include "gamma/ui/gammadrawseting.h"
#include "gamma/ui/gammaprintset.h"
#include "gamma/ui/gammascrollview.h"
#include "gamma/ui/gammatitle.h"
#include "kora/koraapp.h"

#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Pixels between the grid lines are compared to this value exactly, so a change to the pane's fill
// colour has to be copied here.
constexpr QRgb kBackground = 0xFF4A2400; // RGB(74, 36, 0)

// Sets only Validate, Depth and API; every other field keeps what GammaData's default construction
// gives it. Validate is 1 unless a caller passes 0 to make an invalid record.
GammaData Record(float depth, float api, int validate = 1)
{
    GammaData g;
    g.Validate = validate;
    g.Depth = depth;
    g.API = api;
    return g;
}

// Pixels of the API colour RGB(187, 253, 77), blended or not: green well above red.
// The grid's grey, the yellow texts and the background never are.
int CurvePixels(const QImage& image, QRect area = {})
{
    // A default QRect is null, so leaving out area counts the whole image. QRect's right() and
    // bottom() are inclusive, which is why the loops use <=: QRect(100, 45, 5, 10) covers x
    // 100..104 and y 45..54.
    if (area.isNull())
        area = image.rect();
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The margin of 20 lets blended edges of the curve still count. The background has
            // green below red, so it never counts, and grey has green close to red, so it does not
            // count either.
            n += c.green() > c.red() + 20 ? 1 : 0;
        }
    return n;
}

bool Greyish(QRgb rgb)
{
    // A loose check for the grid's grey that allows for blending. Red above 100 and blue above 60
    // rule out the dark background, and red no more than 60 above green rules out the yellow
    // texts.
    return qRed(rgb) > 100 && qBlue(rgb) > 60 && qRed(rgb) <= qGreen(rgb) + 60;
}

// Each case paints a fresh 400x300 image with top depth 0. The grid must show in every case, but a
// curve only when a valid pair of records lies inside the height. At 5 px per metre, depth 80
// falls at y 400, past the bottom at 300, so that pair draws nothing.
TEST(GammaDrawRender, TrackOfTheGridAndTheCurve)
{
    // W 400 (plot from 100), H 300, top depth 0, x range 100..300.
    struct Case {
        const char* name;
        std::vector<GammaData> records;
        bool curve;
    } cases[] = {
        {"no records", {}, false},
        {"two valid records", {Record(10, 100), Record(20, 300)}, true},
        {"an invalid first record and one valid", {Record(10, 100, 0), Record(20, 300)}, false},
        {"the second below the bottom", {Record(10, 100), Record(80, 300)}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GammaDraw draw;
        draw.Create(QRect(0, 0, 400, 300));
        draw.SetTitle(gammaplot::kScale, 100, 300);
        draw.SetGrid(gammaplot::kGridColumns, gammaplot::kLabelSpacing);
        draw.Paint(0.0f, c.records);
        const QImage& image = draw.Image();
        ASSERT_EQ(image.size(), QSize(400, 300));
        EXPECT_EQ(image.format(), QImage::Format_ARGB32);
        EXPECT_EQ(image.pixel(265, 10), kBackground); // between the lines
        EXPECT_TRUE(Greyish(image.pixel(110, 125))) << std::hex << image.pixel(110, 125); // solid row line
        EXPECT_TRUE(Greyish(image.pixel(100, 200)));                     // the depth column's edge
        // In the no-curve cases this must be zero over the whole image, so nothing but the curve
        // may pass CurvePixels' green test.
        EXPECT_EQ(CurvePixels(image) > 0, c.curve);
        if (c.curve) {
            // From (100, 50) to (400, 100): API 100 on the plot's left edge, 300 on
            // the right edge, and nothing left of the plot.
            EXPECT_GT(CurvePixels(image, QRect(100, 45, 5, 10)), 0);
            // API 200 is halfway along 100..300 and depth 15 is halfway down the segment, so the
            // line crosses (250, 75). The 10x10 box allows for rounding.
            EXPECT_GT(CurvePixels(image, QRect(245, 70, 10, 10)), 0);
            // The segment ends at x 400, one past the last column of a 400-wide image, so the box
            // reaches back over x 393..399.
            EXPECT_GT(CurvePixels(image, QRect(393, 94, 7, 10)), 0);
            // The box stops two pixels short of the plot's edge at x 100, which leaves room for
            // the blended start of the curve.
            EXPECT_EQ(CurvePixels(image, QRect(0, 0, 98, 300)), 0);
        }
    }
}

// Shows a 400x60 title pane and a 400x300 curve pane on one app model, both watched by the paint
// counter. SetUp waits for the curve pane to be exposed and drains pending events before zeroing
// the counts, so each test counts only the paints it causes itself.
class GammaPanes : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The casts give the braced list a single element type, so both panes go through the same
        // setup.
        for (KoraView* pane : {static_cast<KoraView*>(&m_title), static_cast<KoraView*>(&m_curve)}) {
            pane->SetModel(m_app);
            pane->resize(400, pane == &m_title ? 60 : 300);
            pane->installEventFilter(&m_paints);
            pane->show();
            pane->OnInitialUpdate();
        }
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_curve));
        QCoreApplication::processEvents();
        m_paints.count.clear();
    }
    // Counts the paints of each pane.
    struct PaintCounter : QObject {
        std::map<QObject*, int> count;
        // count[o] inserts a zero the first time, so a pane that was never painted reads 0.
        // Returning false passes every event on, so the filter only counts and never blocks a
        // paint.
        bool eventFilter(QObject* o, QEvent* e) override
        {
            if (e->type() == QEvent::Paint)
                ++count[o];
            return false;
        }
    } m_paints;
    CKoraApp m_app;
    GammaTitle m_title;
    CGAMMAScrollView m_curve;
};

TEST_F(GammaPanes, ARecordRedrawsTheCurveAtOnceWithoutScrolling)
{
    m_app.m_vecGammaData = {Record(10, 100), Record(20, 200)};
    SendKoraMessage(&m_curve, WM_GAMMA_RECORD);
    EXPECT_EQ(m_paints.count[&m_curve], 1); // painted inside the send
    EXPECT_GT(CurvePixels(m_curve.Picture()), 0);
    EXPECT_TRUE(m_curve.VerticalBar()->isHidden()); // 20 m is 100 px: the track fits

    // A record deep down makes the track scroll; the view stays at the top.
    m_app.m_vecGammaData.push_back(Record(200, 150));
    SendKoraMessage(&m_curve, WM_GAMMA_RECORD);
    QScrollBar* bar = m_curve.VerticalBar();
    EXPECT_FALSE(bar->isHidden());
    // The scroll range is the track's full height, 200 m at 5 px per metre plus 50, minus the 300
    // px page: 750.
    EXPECT_EQ(bar->maximum(), 200 * 5 + 50 - 300);
    EXPECT_EQ(bar->pageStep(), 300);
    EXPECT_EQ(bar->singleStep(), 25);
    EXPECT_EQ(m_curve.TopDepth(), 0.0f);
    // The shown vertical bar takes its width out of the picture, so the picture narrows by exactly
    // the bar's width.
    EXPECT_EQ(m_curve.Picture().width(), 400 - bar->sizeHint().width());

    bar->setValue(50);
    // Scrolling 50 px at 5 px per metre puts the top of the view at depth 10.
    EXPECT_FLOAT_EQ(m_curve.TopDepth(), 10.0f);
}

TEST_F(GammaPanes, PlotRangeDialogStoresOrRestoresAndRedrawsBothPanes)
{
    struct Case {
        const char* name;
        const char* min;
        const char* max;
        int button; // 1 OK, 2 cancel, 0 Escape
        // The range expected in the app after the button. A refusal and a reversed range leave the
        // opening 20..200, while cancel and Escape leave 0..300.
        int storedMin, storedMax;
        const char* said = nullptr; // a refusal: the dialog stays, and the panes are not told
    } cases[] = {
        {"50 and 250", "50", "250", 1, 50, 250},
        {"300 and 100 change nothing", "300", "100", 1, 20, 200},
        {"letters are refused", "abc", "250", 1, 20, 200, "横坐标最小值：“abc”不是数字，请重新输入！"},
        {"a decimal comma is refused", "50", "9,3", 1, 20, 200, "横坐标最大值：“9,3”不是数字，请重新输入！"},
        {"cancel restores 0..300", "50", "250", 2, 0, 300},
        {"Escape cancels", "50", "250", 0, 0, 300},
    };
    RecordingMessenger messages;
    m_app.SetMessenger(&messages);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.Clear();
        // Each case starts again from 20..200 with zero paints, so the stored range and the paint
        // counts show only what this dialog did.
        m_app.m_nGammaPlotXMin = 20;
        m_app.m_nGammaPlotXMax = 200;
        m_paints.count.clear();
        // The dialog is given both panes, so an accepted or cancelled range repaints each of them
        // once.
        CGammaDrawSeting dialog(m_app, {&m_title, &m_curve});
        EXPECT_EQ(dialog.objectName(), "CGammaDrawSeting");
        auto* min = dialog.findChild<QLineEdit*>(QStringLiteral("1228"));
        auto* max = dialog.findChild<QLineEdit*>(QStringLiteral("1229"));
        ASSERT_TRUE(min && max);
        EXPECT_EQ(min->text(), "20");
        EXPECT_EQ(max->text(), "200");
        min->setText(QString::fromLatin1(c.min));
        max->setText(QString::fromLatin1(c.max));
        dialog.show();
        // Escape goes through the dialog's key handling instead of the cancel button, and is
        // expected to end the same way: rejected, with 0..300 stored.
        if (c.button == 0)
            QTest::keyClick(&dialog, Qt::Key_Escape);
        else
            dialog.findChild<QPushButton*>(QString::number(c.button))->click();
        EXPECT_EQ(m_app.m_nGammaPlotXMin, c.storedMin);
        EXPECT_EQ(m_app.m_nGammaPlotXMax, c.storedMax);
        if (c.said) {
            EXPECT_EQ(messages.Texts(), QStringList{QString::fromUtf8(c.said)});
            EXPECT_TRUE(dialog.isVisible());
            // A refused OK repaints neither pane; only the title's count is checked here.
            EXPECT_EQ(m_paints.count[&m_title], 0);
            continue;
        }
        EXPECT_TRUE(messages.Texts().isEmpty());
        EXPECT_EQ(dialog.result(), c.button == 1 ? QDialog::Accepted : QDialog::Rejected);
        EXPECT_EQ(m_paints.count[&m_title], 1);
        EXPECT_EQ(m_paints.count[&m_curve], 1);
    }
    // Detaches the messenger before the local RecordingMessenger is destroyed, since the fixture's
    // app outlives it.
    m_app.SetMessenger(nullptr);
}

// Checkbox and radio clicks reach the app while the dialog is still open. The text fields are
// stored only by an OK that is accepted. The reset button rejects the dialog but still writes
// defaults into the app.
TEST(GammaPrintSetDialog, ClicksTakeEffectAtOnceAndResetRestoresTheDefaults)
{
    CKoraApp app;
    RecordingMessenger messages;
    app.SetMessenger(&messages);
    app.m_nGammaPrintScale = 200;
    app.m_fGammaPrintScaleInv = 0.005f;
    app.m_strTeamNumber = QStringLiteral("T1");
    app.m_strGammaProbeNumber = QStringLiteral("1234");
    {
        GammaPrintSet dialog(app);
        EXPECT_EQ(dialog.objectName(), "GammaPrintSet");
        EXPECT_EQ(dialog.findChild<QLineEdit*>(QStringLiteral("1220"))->text(), "200");
        EXPECT_EQ(dialog.findChild<QLineEdit*>(QStringLiteral("1229"))->text(), "1234");
        EXPECT_TRUE(dialog.findChild<QCheckBox*>(QStringLiteral("1226"))->isChecked());
        EXPECT_TRUE(dialog.findChild<QRadioButton*>(QStringLiteral("1236"))->isChecked());
        dialog.show();
        dialog.findChild<QCheckBox*>(QStringLiteral("1227"))->click();
        dialog.findChild<QCheckBox*>(QStringLiteral("1226"))->click();
        auto* byTvd = dialog.findChild<QRadioButton*>(QStringLiteral("1237"));
        byTvd->click();
        EXPECT_EQ(app.m_bGammaPrintCps, 1); // before OK
        EXPECT_EQ(app.m_bGammaPrintApi, 0);
        EXPECT_EQ(app.m_bGammaPrintByMd, 0);
        EXPECT_FALSE(dialog.findChild<QRadioButton*>(QStringLiteral("1236"))->isChecked());
        // OK with letters for the column count: said, the dialog stays and nothing is stored.
        dialog.findChild<QLineEdit*>(QStringLiteral("1221"))->setText(QStringLiteral("x"));
        dialog.findChild<QLineEdit*>(QStringLiteral("1222"))->setText(QStringLiteral("100"));
        dialog.findChild<QLineEdit*>(QStringLiteral("1223"))->setText(QStringLiteral("50"));
        dialog.findChild<QLineEdit*>(QStringLiteral("1228"))->setText(QStringLiteral("W7"));
        dialog.findChild<QLineEdit*>(QStringLiteral("1229"))->clear();
        dialog.findChild<QPushButton*>(QStringLiteral("1"))->click();
        EXPECT_EQ(messages.Texts(), QStringList{QStringLiteral("列向栅格数：“x”不是数字，请重新输入！")});
        EXPECT_TRUE(dialog.isVisible());
        // W7 was typed before the refused OK and is still not stored, so a refusal stores none of
        // the fields.
        EXPECT_TRUE(app.m_strWellNumber.isEmpty());
        // OK again with a count: a reversed range is dropped, a cleared probe number is kept.
        dialog.findChild<QLineEdit*>(QStringLiteral("1221"))->setText(QStringLiteral("10"));
        dialog.findChild<QPushButton*>(QStringLiteral("1"))->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    EXPECT_EQ(app.m_nGammaPrintGridCols, 10);
    // The reversed limits typed earlier are dropped, and the range stays at 0..300.
    EXPECT_EQ(app.m_fGammaPrintXMin, 0.0f);
    EXPECT_EQ(app.m_fGammaPrintXMax, 300.0f);
    EXPECT_EQ(app.m_strWellNumber, "W7");
    EXPECT_EQ(app.m_strGammaProbeNumber, "1234");
    EXPECT_EQ(app.m_bGammaPrintByMd, 0);

    // 使用垂深打印 then 复位并退出: measured depth again, the defaults; the print mode stays.
    GammaPrintSet again(app);
    again.show();
    again.findChild<QRadioButton*>(QStringLiteral("1237"))->click();
    // Button 2 resets and exits, so the dialog ends Rejected.
    again.findChild<QPushButton*>(QStringLiteral("2"))->click();
    EXPECT_EQ(again.result(), QDialog::Rejected);
    EXPECT_EQ(app.m_bGammaPrintByMd, 1);
    EXPECT_EQ(app.m_bGammaPrintReady, 0); // the rest of the defaults: GammaPrintSettings
    EXPECT_TRUE(app.m_strWellNumber.isEmpty());
    EXPECT_EQ(app.m_strGammaProbeNumber, "1234");
}

// In the program: the plot range set by script shows in the gamma title band.
TEST(GammaPanesScript, PlotRangeSetByScriptShowsInTheBand)
{
    testsupport::ProgramRun run;
    ASSERT_TRUE(run.isValid());
    const QString shot = run.path("range.png");
    // The script sets 50..250 and accepts, then reopens the dialog and dumps both fields, then
    // closes the window. A third opening then dumps 300 before cancelling, so closing the window
    // has put the maximum back to its default, as cancel does.
    const auto r = run.runScript(QStringLiteral("command 32961\n"
                                                "waitfor CGammaDrawSeting\n"
                                                "set CGammaDrawSeting 1228 50\n"
                                                "set CGammaDrawSeting 1229 250\n"
                                                "click CGammaDrawSeting 1\n"
                                                "screenshot %1\n"
                                                "command 32961\n"
                                                "waitfor CGammaDrawSeting\n"
                                                "dump CGammaDrawSeting 1228\n"
                                                "dump CGammaDrawSeting 1229\n"
                                                "close CGammaDrawSeting\n"
                                                "command 32961\n"
                                                "waitfor CGammaDrawSeting\n"
                                                "dump CGammaDrawSeting 1229\n"
                                                "click CGammaDrawSeting 2\n"
                                                "quit\n")
                                     .arg(shot),
                                 {QStringLiteral("HXMWD_FILE_DIALOG=") + run.path("job.dat")}, QStringLiteral("1"));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(testsupport::scriptDumps(r), (QStringList{"50", "250", "300"}));
    // The test only checks that a screenshot was written; it does not look at the band's pixels.
    EXPECT_FALSE(QImage(shot).isNull());
}

} // namespace
