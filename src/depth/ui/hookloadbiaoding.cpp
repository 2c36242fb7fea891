/*
 * Builds the hook-load calibration window on top of CalibrationDialog: sensor edits and a date, a
 * grid of sample rows, and a chart drawn from m_app.m_hookLoadCalib.Points. m_edit is opened in
 * OnInitDialog and carries Save, Apply, Clear and Close over to the calibration, receiving the
 * edits as raw texts through Exchange. While sampling runs, timer 1 asks the link for sensor
 * readings, and each WM_DEPTH_SENSORS answer writes its raw value into label 1203, from which
 * Sample adds a row. Close, Escape and Enter all leave through Finish, which kills the timer and
 * closes m_edit before done.
 */
#include "depth/ui/hookloadbiaoding.h"

#include "base/controlid.h"
#include "base/numbertext.h"
#include "base/typednumber.h"
#include "depth/ui/calibrationchartview.h"
#include "depth/ui/my_grid1.h"
#include "kora/koraapp.h"

#include <QDateTimeEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const BilingualText kStart{QStringLiteral("开始标定"), QStringLiteral("Start Calibration")};
const BilingualText kStop{QStringLiteral("停止标定"), QStringLiteral("Stop Calibration")};
// Range, underload and overload edits in the order of Exchange's NumberTexts; the array needs at
// least NumberTexts.size() entries, because Exchange indexes it by that size.
constexpr int kNumberEdits[] = {1130, 1131, 1132};

// Whole numbers as "%.0f"; a fraction with its digits, so Apply gives it back unchanged.
QString Whole(float v)
{
    return RoundTripNumber(v, 0);
}
} // namespace

void CHookLoadBiaoDing::DrawCalibrationCurve(QImage& image, std::span<const GouazaiData> points)
{
    // The chart is laid out for the image's current width and height, then painted.
    PaintCalibrationChart(image, CalibrationChart::Compute(image.width(), image.height(), points));
}

CHookLoadBiaoDing::CHookLoadBiaoDing(CKoraApp& app, QWidget* parent)
    : CalibrationDialog(app, "CHookLoadBiaoDing", parent), m_edit(app), m_chooser(app, this)
{
    setWindowTitle(Text("标定钩载传感器", "Calibrate hook load sensor"));

    auto* sensor = new QGroupBox(Text("传感器参数", "Sensor parameters"));
    auto* form = new QGridLayout(sensor);
    int row = AddEditRows(form, {{1128, "井队号", "Team No.", false},
                                 {1129, "井号", "Well No.", false},
                                 {1130, "量程", "Range", true, "千牛", "KN"},
                                 {1131, "欠载门限", "Underload threshold", true, "千牛", "KN"},
                                 {1132, "过载门限", "Overload threshold", true, "千牛", "KN"}});
    form->addWidget(Label("标定日期", "Calibration date"), row, 0);
    // Starts at today; Apply uses the date picked here, while Save stamps the current time
    // instead.
    m_date = WithControlId(new QDateTimeEdit(QDateTime::currentDateTime()), kDate);
    m_date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_date->setCalendarPopup(true);
    form->addWidget(m_date, row++, 1, 1, 2);
    form->addWidget(Label("钩载值", "Hook load value"), row, 0);
    auto* value = WithControlId(new QLabel(QStringLiteral("0")), kValue);
    value->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->addWidget(value, row++, 1, 1, 2);
    // The stretch below the last row keeps the fields at the top of the box.
    form->setRowStretch(row, 1);

    m_grid = WithControlId(new CMy_Grid1(app), kGrid);
    m_grid->SetColumns({{{QStringLiteral("序号"), QStringLiteral("NO.")}, 50},
                        {{QStringLiteral("钩载(千牛)"), QStringLiteral("Hook(KN)")}, 100},
                        {{QStringLiteral("采样值"), QStringLiteral("Sampling value")}, 100}});
    m_grid->setMinimumWidth(270);

    // The painter reads the points on every paint, so a call to m_picture->update() after the
    // calibration changes is enough to redraw the curve.
    m_picture = WithControlId(new CalibrationChartView([this](QImage& image) {
                                  DrawCalibrationCurve(image, m_app.m_hookLoadCalib.Points);
                              }),
                              kPicture);
    m_picture->setMinimumSize(300, 260);
    auto* curve = new QGroupBox(Text("标定曲线", "Calibration curve"));
    (new QVBoxLayout(curve))->addWidget(m_picture);

    auto* top = new QHBoxLayout;
    top->addWidget(sensor);
    top->addWidget(m_grid);
    top->addWidget(curve, 1);

    auto* buttons = new QHBoxLayout;
    auto add = [&](int id, const char* zh, const char* en, void (CHookLoadBiaoDing::*slot)()) {
        auto* b = Button(id, zh, en);
        connect(b, &QPushButton::clicked, this, slot);
        buttons->addWidget(b);
    };
    // OnStartStop switches this caption between kStart and kStop, so the text given here must
    // match kStart.
    add(1066, "开始标定", "Start Calibration", &CHookLoadBiaoDing::OnStartStop);
    add(1063, "采样", "Sample", &CHookLoadBiaoDing::OnSample);
    add(1064, "保存", "Save", &CHookLoadBiaoDing::OnSave);
    add(1065, "载入", "Load", &CHookLoadBiaoDing::OnLoad);
    add(1067, "清空采集区", "Clear samples", &CHookLoadBiaoDing::OnClear);
    add(1204, "应用", "Apply", &CHookLoadBiaoDing::OnApply);
    buttons->addStretch();
    add(2, "关闭", "Close", &CHookLoadBiaoDing::OnClose);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);
    resize(900, 400);
    OnInitDialog();
}

void CHookLoadBiaoDing::OnInitDialog()
{
    m_edit.Open();
    ShowCalibration();
    // Sample is enabled only while sampling runs, and Save only after a sample has been added.
    EnableControl(1063, false);
    EnableControl(1064, false);
}

void CHookLoadBiaoDing::ShowCalibration()
{
    const HookLoadBiaoDing& c = m_app.m_hookLoadCalib;
    SetControlText(1128, c.TeamNo);
    SetControlText(1129, c.WellNo);
    SetControlText(1130, Whole(c.Range));
    SetControlText(1131, Whole(c.UnderloadLimit));
    SetControlText(1132, Whole(c.OverloadLimit));
    // The grid is emptied first, so the loaded rows replace the old ones instead of being added to
    // them.
    m_grid->RemoveAll();
    for (const GouazaiData& p : c.Points)
        m_grid->AddRow(p.HookLoad, p.SampleValue);
    update();
    m_picture->update();
}

HookLoadCalibration::Entries CHookLoadBiaoDing::Exchange() const
{
    HookLoadCalibration::Entries e;
    e.TeamNo = ControlText(1128);
    e.WellNo = ControlText(1129);
    for (std::size_t i = 0; i < e.NumberTexts.size(); ++i)
        e.NumberTexts[i] = ControlText(kNumberEdits[i]);
    return e;
}

qintptr CHookLoadBiaoDing::OnKoraMessage(unsigned msg, quintptr, qintptr lParam)
{
    // The drawworks count of the same answer is not used here.
    if (msg == WM_DEPTH_SENSORS)
        if (const int* raw = KoraLParam<WM_DEPTH_SENSORS>(lParam))
            SetControlText(kValue, QString::asprintf("%d", *raw));
    return 0;
}

void CHookLoadBiaoDing::OnTimer(int id)
{
    if (id == kSampleTimer)
        m_app.m_link.ReadDepthSensors(this);
}

void CHookLoadBiaoDing::OnStartStop()
{
    // m_bSampling toggles between 0 and 1; a press while it is 0 starts sampling.
    const bool start = m_bSampling == 0;
    m_bSampling = start ? 1 : 0;
    SetControlText(1066, (start ? kStop : kStart).For(m_app.m_nLanguage));
    if (start)
        Timers().Start(kSampleTimer, kSampleMs);
    else
        Timers().Kill(kSampleTimer);
    // Save keeps its state, so samples taken before a stop can still be saved.
    EnableControl(1063, start);
}

void CHookLoadBiaoDing::OnSample()
{
    // The static holds the sensor value as the answer gave it ("%d").
    m_grid->AddRow(0.0f, TypedFloat(ControlText(kValue)).value_or(0.0f));
    EnableControl(1064, true);
}

void CHookLoadBiaoDing::OnSave()
{
    const HookLoadCalibration::Entries entries = Exchange();
    const KoraDateTime now = KoraDateTime::FromQDateTime(QDateTime::currentDateTime());
    // Save is disabled only when m_edit.Save succeeds, so a failure leaves it available for
    // another try.
    if (m_edit.Save(entries, m_grid->ValueRows(), now))
        EnableControl(1064, false);
    m_picture->update();
}

void CHookLoadBiaoDing::OnApply()
{
    // Unlike Save, Apply passes only the number texts, without team or well.
    m_edit.Apply(KoraDateTime::FromQDateTime(m_date->dateTime()), Exchange().NumberTexts, m_grid->ValueRows());
    m_picture->update();
}

void CHookLoadBiaoDing::OnLoad()
{
    m_chooser.m_nMode = CalibrationChooser::kHookLoad;
    m_chooser.DoModal();
    // Whatever the chooser ended with, the current calibration is shown.
    ShowCalibration();
}

void CHookLoadBiaoDing::OnClear()
{
    m_grid->RemoveAll();
    m_edit.Clear();
    m_picture->update();
}

void CHookLoadBiaoDing::Finish(int result)
{
    // Every exit of the dialog comes here, and the timer is killed whether or not sampling was
    // ever started.
    Timers().Kill(kSampleTimer);
    m_edit.Close();
    m_grid->RemoveAll();
    done(result);
}

void CHookLoadBiaoDing::OnClose()
{
    Finish(QDialog::Rejected);
}

void CHookLoadBiaoDing::OnOK()
{
    Finish(QDialog::Accepted);
}
