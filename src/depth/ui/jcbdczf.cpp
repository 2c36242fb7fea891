/*
 * Runs a tape calibration of the drawworks sensor. A poll timer sends a sensor read through
 * m_app.m_link, and OnKoraMessage writes the decoded count into the kCount label. Sample copies
 * that label's text into the last grid row. From the second row on, it also adds a
 * counts-per-metre rate from WinchCalibration::CountsPerMetre, worked from this row and the one
 * before. Reset and Reverse stop polling, send their request and start an answer timer. Whichever
 * arrives first, the answer message or the timer, goes through EndRequest, which restarts polling.
 */
#include "depth/ui/jcbdczf.h"

#include "base/bytecodec.h"
#include "base/controlid.h"
#include "depth/ui/calibrationchartview.h"
#include "depth/ui/my_grid1.h"
#include "depth/winchcalibration.h"
#include "kora/koraapp.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const BilingualText kResetDone{QStringLiteral("复位计数成功"), QStringLiteral("Reset counter success!")};
const BilingualText kReversed{QStringLiteral("反向成功"), QStringLiteral("Reverse success!")};
const BilingualText kResetFailed{QStringLiteral("绞车传感器计数清零时出错"),
                                 QStringLiteral("Error when Winch sensor counter cleared!")};
const BilingualText kReverseFailed{
    QStringLiteral("改变绞车传感器计数方向时出错"),
    QStringLiteral("Error when change the direction of the winch sensor counter!")};
} // namespace

void CJCBDCZF::DrawChart(QImage& image)
{
    // Compute takes the image's own width and height, so the chart always fills whatever image the
    // view passes in.
    PaintCalibrationChart(image, CalibrationChart::Compute(image.width(), image.height()));
}

CJCBDCZF::CJCBDCZF(CKoraApp& app, QWidget* parent) : CalibrationDialog(app, "CJCBDCZF", parent)
{
    setWindowTitle(Text("标定绞车传感器", "Calibrate drawworks sensor"));
    auto* sensor = new QGroupBox(Text("传感器参数", "Sensor parameters"));
    auto* form = new QGridLayout(sensor);
    int row =
        AddEditRows(form, {{1128, "传感器编号", "Sensor No.", false},
                           {1129, "标定操作员", "Operator", false},
                           {1130, "游车起始位置", "Block start position", true, "米", "m"},
                           {1131, "标定尺起点", "Tape start", true, "米", "m"},
                           {1132, "标定器系数", "Calibrator coefficient", true, "计数/米", "Counter/m"}});
    form->addWidget(Label("计数值", "Counter"), row, 0);
    // The id kCount lets SetControlText and ControlText find this label, and OnSample reads the
    // count back from its text.
    auto* count = WithControlId(new QLabel(QStringLiteral("0")), kCount);
    count->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The stretch goes on the empty row after the counter, so the edit rows stay packed at the top
    // of the group.
    form->addWidget(count, row++, 1);
    form->setRowStretch(row, 1);

    m_grid = WithControlId(new CMy_Grid1(app), kGrid);
    m_grid->SetColumns({{{QStringLiteral("序号"), QStringLiteral("No.")}, 50},
                        {{QStringLiteral("游车高(米)"), QStringLiteral("Ride high(m)")}, 100},
                        {{QStringLiteral("采样值"), QStringLiteral("Sampling value")}, 100},
                        {{QStringLiteral("计数/米"), QStringLiteral("Counter/m")}, 100}});
    m_grid->setMinimumWidth(370);
    auto* picture =
        WithControlId(new CalibrationChartView([](QImage& image) { DrawChart(image); }), kPicture);
    picture->setMinimumSize(260, 240);

    auto* top = new QHBoxLayout;
    top->addWidget(sensor);
    top->addWidget(m_grid);
    top->addWidget(picture, 1);

    auto* buttons = new QGridLayout;
    const struct {
        int id;
        const char* zh;
        const char* en;
        void (CJCBDCZF::*slot)();
    } actions[] = {{1066, "开始标定", "Start Calibration", &CJCBDCZF::OnStart},
                   {1067, "停止标定", "Stop Calibration", &CJCBDCZF::OnStop},
                   {1068, "采样", "Sample", &CJCBDCZF::OnSample},
                   {1064, "复位计数值", "Reset counter", &CJCBDCZF::OnReset},
                   {1063, "反向", "Reverse", &CJCBDCZF::OnReverse},
                   {1065, "反向", "Reverse", nullptr},
                   {1069, "清空采集区", "Clear samples", nullptr},
                   {1070, "载入", "Load", nullptr},
                   {1071, "保存", "Save", nullptr},
                   {1, "应用", "Apply", nullptr},
                   {2, "关闭", "Close", &CJCBDCZF::OnClose}};
    int i = 0;
    for (const auto& a : actions) {
        auto* b = Button(a.id, a.zh, a.en);
        // Entries with a null slot get a button that is laid out but connected to nothing.
        if (a.slot)
            connect(b, &QPushButton::clicked, this, a.slot);
        // Six buttons per row: i / 6 picks the row and i % 6 the column, so the eleven actions
        // fill row 0 with entries 0 to 5 and row 1 with entries 6 to 10.
        buttons->addWidget(b, i / 6, i % 6);
        ++i;
    }
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);
    resize(960, 380);
    OnInitDialog();
}

void CJCBDCZF::OnInitDialog()
{
    // Stop, Sample and 1071 start disabled; OnStart enables the first two, and a taken sample
    // enables 1071.
    for (int id : {1067, 1068, 1071})
        EnableControl(id, false);
}

qintptr CJCBDCZF::OnKoraMessage(unsigned msg, quintptr wParam, qintptr)
{
    if (msg == WM_DEPTH_SENSORS) {
        // When KoraWParam yields null, the label keeps its last count.
        if (const std::uint8_t* bytes = KoraWParam<WM_DEPTH_SENSORS>(wParam)) {
            // Only the first four bytes are read, as the one value i32 returns, and shown with %d.
            ByteReader r(std::span<const std::uint8_t>(bytes, 4));
            SetControlText(kCount, QString::asprintf("%d", r.i32()));
        }
    } else if (msg == WM_DEPTH_COUNTER_RESET) {
        EndRequest(kResetTimer, kResetDone);
    } else if (msg == WM_DRAWWORKS_REVERSED) {
        EndRequest(kReverseTimer, kReversed);
    }
    // Every message returns 0, handled or not.
    return 0;
}

void CJCBDCZF::OnTimer(int id)
{
    // A poll only sends the request; the count label changes only in OnKoraMessage.
    if (id == kPollTimer)
        m_app.m_link.ReadDepthSensors(this);
    else if (id == kResetTimer)
        EndRequest(kResetTimer, kResetFailed);
    else if (id == kReverseTimer)
        EndRequest(kReverseTimer, kReverseFailed);
}

void CJCBDCZF::EndRequest(int timer, const BilingualText& message)
{
    // The timer ends before the box shows, so that it cannot fire again behind it.
    Timers().Kill(timer);
    m_app.ShowMessage(message);
    // Polling restarts after ShowMessage, for an answer and a time-out alike.
    Timers().Start(kPollTimer, kPollMs);
}

void CJCBDCZF::OnStart()
{
    // Start disables itself and Stop enables it again, so the poll timer is started once per run.
    EnableControl(1066, false);
    Timers().Start(kPollTimer, kPollMs);
    EnableControl(1067, true);
    EnableControl(1068, true);
}

void CJCBDCZF::OnStop()
{
    EnableControl(1067, false);
    EnableControl(1066, true);
    EnableControl(1068, true);
    // Sample stays enabled after Stop and then takes the last count the label showed.
    Timers().Kill(kPollTimer);
}

void CJCBDCZF::OnSample()
{
    // An empty grid takes nothing: samples only fill rows that already exist, which Insert adds.
    const int n = m_grid->RowCount();
    if (n == 0)
        return;
    // An open cell editor is committed first, so a height still being typed is the one
    // CountsPerMetre reads.
    m_grid->CommitEdit();
    const int q = n - 1;
    const QString count = ControlText(kCount);
    // The first row has no previous row and gets kNoRate. With n = 3, q is 2: the rate uses this
    // count, row 1's count in column 2, and the heights in column 1 of rows 2 and 1.
    std::optional<QString> rate = WinchCalibration::kNoRate;
    BilingualText refusal;
    if (n > 1)
        rate = WinchCalibration::CountsPerMetre(count, m_grid->Text(q - 1, 2), m_grid->Text(q, 1),
                                                m_grid->Text(q - 1, 1), q, &refusal);
    // A height that is no number takes no sample: the row stays to be mended.
    if (!rate) {
        m_app.ShowMessage(refusal);
        return;
    }
    // Columns 2 and 3 are written only once the rate has been accepted, so a refused sample leaves
    // the row's old values.
    m_grid->SetText(q, 2, count);
    m_grid->SetText(q, 3, *rate);
    EnableControl(1071, true);
}

void CJCBDCZF::OnReset()
{
    // Polling stops before the reset is sent and restarts only through EndRequest.
    Timers().Kill(kPollTimer);
    m_app.m_link.ResetDepthCounter(this);
    Timers().Start(kResetTimer, kAnswerMs);
}

void CJCBDCZF::OnReverse()
{
    Timers().Kill(kPollTimer);
    m_app.m_link.ReverseDrawworks(this);
    Timers().Start(kReverseTimer, kAnswerMs);
}

void CJCBDCZF::OnClose()
{
    // All three timers are killed so that none fires after the dialog has closed.
    for (int id : {kPollTimer, kResetTimer, kReverseTimer})
        Timers().Kill(id);
    // The samples are dropped from the grid and kept nowhere.
    m_grid->RemoveAll();
    done(QDialog::Rejected);
}
