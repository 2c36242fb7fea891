/*
 * Implements the gamma calibration dialog and its chart canvas. Buttons hand read and write
 * requests to the app's link with the dialog as the receiver, and the replies come back through
 * OnKoraMessage, which fills the fields. Sampling runs a timer whose every tick requests one
 * real-time record; each record updates the shown count and m_fGammaCount, which Collect once
 * appends to the grid. The fit reads points from a chosen workbook with progress and shows the
 * cubic's equation. Closing saves the gamma section only when the calibration or the probe number
 * changed since opening, and stops the timer.
 */
#include "gamma/ui/gammabiaoding.h"

#include "base/controlid.h"
#include "base/numbertext.h"
#include "base/records.h"
#include "base/typednumber.h"
#include "depth/depthsheets.h"
#include "depth/ui/my_grid1.h"
#include "gamma/gammafit.h"
#include "gamma/gammasetup.h"
#include "kora/koraapp.h"
#include "kora/ui/readaside.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <bit>
#include <cstdint>

// --- CChartCanvas ---

CChartCanvas::CChartCanvas(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("1194"));
    setMinimumSize(240, 180);
}

void CChartCanvas::resizeEvent(QResizeEvent* event)
{
    // The image is made again at the new size and filled white, so after a resize the line starts
    // on a clean image at its new proportional place.
    m_image = QImage(size(), QImage::Format_ARGB32);
    m_image.fill(Qt::white);
    QWidget::resizeEvent(event);
}

void CChartCanvas::paintEvent(QPaintEvent*)
{
    if (m_image.isNull())
        return;
    {
        // The inner scope ends the image's painter before the image is drawn onto the widget.
        QPainter onImage(&m_image);
        onImage.setPen(QPen(QColor(255, 0, 0), 5));
        // The fixed line, in proportion to the area (the chart shows nothing else yet).
        onImage.drawLine(QPointF(width() * 0.45, height() * 0.33), QPointF(width() * 0.65, height() * 0.45));
    }
    QPainter onWidget(this);
    onWidget.drawImage(0, 0, m_image);
}

// --- CGammaBiaoding ---

CGammaBiaoding::CGammaBiaoding(CKoraApp& app, QWidget* parent) : ServiceDialog(app, "CGammaBiaoding", parent)
{
    setWindowTitle(Text("伽马标定", "Gamma Calibration"));
    // Kept for done, which compares them with the app's values to decide whether to save.
    m_openedCalibration = m_app.m_fGammaCalibration;
    m_openedProbeNumber = m_app.m_strGammaProbeNumber;

    m_grid = WithControlId(new CMy_Grid1(app), 1193);
    m_grid->SetColumns({{{QStringLiteral("序号"), QStringLiteral("NO.")}, 50},
                        {{QStringLiteral("伽马计数"), QStringLiteral("Gamma Counter")}, 100},
                        {{QStringLiteral("已经底层API"), QStringLiteral("Bottom API")}, 100}});
    m_grid->setMinimumWidth(280);
    auto* chart = new CChartCanvas;

    m_probeNumber = WithControlId(new QLineEdit, 1128);
    m_compensation = WithControlId(new QLineEdit, 1191);
    m_normalization = WithControlId(new QLineEdit, 1216);
    m_calibDate = ValueLabel(1189);
    m_count = ValueLabel(1200);
    // Shows 0 until the first real-time record arrives.
    m_count->setText(QStringLiteral("0"));
    m_equation = WithControlId(new QLabel(QStringLiteral("API=AX^3+BX^2+CX+D")), 1192);
    m_equation->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* hiddenNote = WithControlId(new QLabel, 1190);
    auto* compensationLabel = Label("标定系数(API/CNT)", "Coefficient (API/CNT)");

    auto* readInfo = Button(1188, "读伽马标定信息", "Read calibration information");
    auto* writeInfo = Button(1063, "写伽马标定信息", "Write calibration information");
    auto* readComp = Button(1065, "读补偿参数", "Read compensation");
    auto* writeComp = Button(1064, "写补偿参数", "Write compensation");
    auto* readNorm = Button(1195, "读伽马计数规范化系数", "Read count normalisation");
    auto* writeNorm = Button(1217, "写伽马计数规范化系数", "Write count normalisation");
    m_sample = Button(1066, "开始采样", "Start sampling");
    auto* collect = Button(1068, "采集一次", "Collect once");
    auto* fit = Button(1067, "计算参数", "Calculate parameters");
    auto* exit = Button(2, "退出", "Exit");
    connect(readInfo, &QPushButton::clicked, this, &CGammaBiaoding::OnReadCalibrationInfo);
    connect(writeInfo, &QPushButton::clicked, this, &CGammaBiaoding::OnWriteCalibrationInfo);
    connect(readComp, &QPushButton::clicked, this, &CGammaBiaoding::OnReadCompensation);
    connect(writeComp, &QPushButton::clicked, this, &CGammaBiaoding::OnWriteCompensation);
    connect(readNorm, &QPushButton::clicked, this, &CGammaBiaoding::OnReadNormalization);
    connect(writeNorm, &QPushButton::clicked, this, &CGammaBiaoding::OnWriteNormalization);
    connect(m_sample, &QPushButton::clicked, this, &CGammaBiaoding::OnSampleToggle);
    connect(collect, &QPushButton::clicked, this, &CGammaBiaoding::OnCollectOnce);
    connect(fit, &QPushButton::clicked, this, &CGammaBiaoding::OnFit);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    // They write the compensation to the probe; the fit does not need them.
    for (QWidget* w : std::initializer_list<QWidget*>{m_compensation, compensationLabel, readComp, writeComp, hiddenNote}) {
        // Hidden and disabled, so they can be neither seen nor triggered from the keyboard.
        w->setVisible(false);
        w->setEnabled(false);
    }

    auto* info = new QGroupBox(Text("伽马管信息", "Gamma probe"));
    auto* infoGrid = new QGridLayout(info);
    infoGrid->addWidget(Label("伽马管编号：", "Probe number:"), 0, 0);
    infoGrid->addWidget(m_probeNumber, 0, 1);
    infoGrid->addWidget(Label("伽马管标定日期：", "Calibration date:"), 1, 0);
    infoGrid->addWidget(m_calibDate, 1, 1);
    infoGrid->addWidget(readInfo, 2, 0);
    infoGrid->addWidget(writeInfo, 2, 1);
    infoGrid->addWidget(compensationLabel, 3, 0);
    infoGrid->addWidget(m_compensation, 3, 1);
    infoGrid->addWidget(readComp, 4, 0);
    infoGrid->addWidget(writeComp, 4, 1);
    infoGrid->addWidget(m_normalization, 5, 0, 1, 2);
    infoGrid->addWidget(readNorm, 6, 0);
    infoGrid->addWidget(writeNorm, 6, 1);

    auto* sampling = new QGroupBox(Text("采样", "Sampling"));
    auto* sampleGrid = new QGridLayout(sampling);
    sampleGrid->addWidget(Label("伽马计数", "Gamma count"), 0, 0);
    sampleGrid->addWidget(m_count, 0, 1);
    sampleGrid->addWidget(m_sample, 1, 0);
    sampleGrid->addWidget(collect, 1, 1);

    auto* left = new QVBoxLayout;
    left->addWidget(info);
    left->addWidget(sampling);
    left->addWidget(fit);
    left->addStretch();
    auto* right = new QVBoxLayout;
    right->addWidget(m_grid, 1);
    right->addWidget(chart);
    auto* columns = new QHBoxLayout;
    columns->addLayout(left);
    columns->addLayout(right, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_equation, 1);
    bottom->addWidget(hiddenNote);
    bottom->addWidget(exit);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addLayout(bottom);
}

void CGammaBiaoding::OnReadCalibrationInfo()
{
    m_app.m_link.ReadGammaCalibrationInfo(this);
}

void CGammaBiaoding::OnWriteCalibrationInfo()
{
    // A non-empty Chinese text is a refusal: it is shown and nothing is written to the probe; an
    // empty one lets the write go ahead.
    if (const BilingualText refusal = ApplyGammaCalibrationProbeNumber(m_app, m_probeNumber->text());
        !refusal.zh.isEmpty()) {
        Show(refusal);
        return;
    }
    m_app.m_link.WriteGammaCalibrationInfo(this);
}

void CGammaBiaoding::OnReadCompensation()
{
    m_app.m_link.ReadGammaCompensation(this);
}

void CGammaBiaoding::OnWriteCompensation()
{
    const TypedField field{{QStringLiteral("标定系数(API/CNT)"), QStringLiteral("Coefficient (API/CNT)")},
                           m_compensation->text()};
    const std::optional<float> value = field.Float();
    if (!value) {
        Show(field.NotANumber());
        return;
    }
    // The link's write is given no value, so the coefficient is set in the app first; this change
    // also makes done save the gamma section.
    m_app.m_fGammaCalibration = *value;
    m_app.m_link.WriteGammaCompensation(this);
    m_compensation->clear();
}

void CGammaBiaoding::OnReadNormalization()
{
    m_app.m_link.ReadGammaNormalization(this);
}

void CGammaBiaoding::OnWriteNormalization()
{
    const TypedField field{
        {QStringLiteral("伽马计数规范化系数"), QStringLiteral("Count normalisation coefficient")},
        m_normalization->text()};
    const std::optional<float> value = field.Float();
    if (!value) {
        Show(field.NotANumber());
        return;
    }
    // The normalisation goes to the link directly and is not kept in the app, so it never makes
    // done save.
    m_app.m_link.WriteGammaNormalization(this, *value);
    m_normalization->clear();
}

void CGammaBiaoding::OnSampleToggle()
{
    // The flag alternates between 0 and 1; starting runs a 1000 ms timer, stopping kills it and
    // restores the button's text.
    if (m_bSampling == 0) {
        m_bSampling = 1;
        m_sample->setText(Text("停止采样", "Stop sampling"));
        Timers().Start(kSampleTimer, kSamplePeriodMs);
    } else {
        m_bSampling = 0;
        m_sample->setText(Text("开始采样", "Start sampling"));
        Timers().Kill(kSampleTimer);
    }
}

void CGammaBiaoding::OnTimer(int id)
{
    // Each tick sends one request; its answer arrives as WM_SURVEY_RECORD.
    if (id == kSampleTimer)
        m_app.m_link.RequestGammaRealTime(this);
}

void CGammaBiaoding::OnCollectOnce()
{
    // Appends the latest count the records delivered, or 0 when none has arrived since the dialog
    // opened.
    m_grid->AddValueRow(m_fGammaCount);
}

void CGammaBiaoding::OnFit()
{
    // The points are read off the window, as every sheet is; the fit takes them here.
    ReadSheetWithProgress<GammaPointsRead>(
        this, m_app,
        DepthSheets::ChooseImport(m_app, {QStringLiteral("导入选中数据"), QStringLiteral("Import Select Data")}),
        [](const QString& path, int, const ReadProgress& progress) {
            // The reader ignores its int argument and reads the calibration points with the
            // progress given.
            return ReadGammaCalibrationSheet(path, progress);
        },
        [this](GammaPointsRead read) {
            // The equation label keeps its old text when the fit gives no equation; a message is
            // shown only when it has Chinese text.
            const GammaFitRun run = RunGammaFit(m_app, read);
            if (!run.equation.isEmpty())
                m_equation->setText(run.equation);
            if (!run.message.zh.isEmpty())
                Show(run.message);
        });
}

qintptr CGammaBiaoding::OnKoraMessage(unsigned msg, quintptr wParam, qintptr lParam)
{
    switch (msg) {
    case WM_GAMMA_CALIBRATION_INFO:
        m_calibDate->setText(m_app.m_strGammaCalibDate);
        m_probeNumber->setText(m_app.m_strGammaProbeNumberRead);
        // Shown only when the reader returns a message about the probe number read.
        if (const auto notKept = ReadGammaProbeNumberNotKept(m_app))
            Show(*notKept);
        break;
    case WM_GAMMA_CALIBRATION_WRITTEN:
        // After a confirmed write the read-back fields are cleared, so they show only values read
        // from the probe.
        m_calibDate->clear();
        m_probeNumber->clear();
        Show({QStringLiteral("标定成功!"), QStringLiteral("Calibration success!")});
        break;
    case WM_GAMMA_COMPENSATION:
        // Shows the coefficient the read left in the app, formatted with 2 as RoundTripNumber's
        // digits.
        m_compensation->setText(RoundTripNumber(m_app.m_fGammaCalibration, 2));
        break;
    case WM_GAMMA_NORMALIZATION:
        // A message whose parameter yields no value changes nothing.
        if (const float* value = KoraWParam<WM_GAMMA_NORMALIZATION>(wParam))
            m_normalization->setText(RoundTripNumber(*value, 4));
        break;
    case WM_GAMMA_NORMALIZATION_SET:
        Show({QStringLiteral("规范化参数设置成功!"), QStringLiteral("Standardized parameter setting success!")});
        break;
    case WM_SURVEY_RECORD:
        // A record that cannot be taken from the parameter leaves the count and m_fGammaCount as
        // they were.
        if (const SurveyRecord* record = KoraLParam<WM_SURVEY_RECORD>(lParam)) {
            // A count with a fraction shows it and is collected as it came.
            m_count->setText(RoundTripNumber(record->GammaCount, 0));
            m_fGammaCount = record->GammaCount;
        }
        break;
    default:
        break;
    }
    return 0;
}

void CGammaBiaoding::done(int result)
{
    // Compared by bits rather than with !=, so an unchanged NaN still counts as unchanged (NaN !=
    // NaN would force a save) and a change from 0.0 to -0.0 counts as a change.
    if (std::bit_cast<std::uint32_t>(m_app.m_fGammaCalibration) !=
            std::bit_cast<std::uint32_t>(m_openedCalibration) ||
        m_app.m_strGammaProbeNumber != m_openedProbeNumber)
        m_app.SaveGammaParams();
    // Killed whether or not sampling was running, so no tick reaches a closing dialog.
    Timers().Kill(kSampleTimer);
    ServiceDialog::done(result);
}
