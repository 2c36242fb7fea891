/*
 * Depth control panel with a hook-load gauge, a middle column of mode, reading, lock, reversal and
 * interval controls, and a grid of readouts whose edits feed a DepthEngine. The constructor builds
 * the controls, registers the panel as the engine's view, opens the engine and records the window
 * on the app. The engine then writes back through SetControlText, EnableDrillingLocked and
 * Repaint. A poll timer started by Read depth drives DepthPoll ticks and the drip picture, and a
 * second timer bounds the wait for the unit's reversal reply. Calibration dialogs run through
 * RunModal, so a close requested inside one ends the dialogs first; the window deletes itself once
 * it has finished.
 */
#include "depth/ui/depthcontrol.h"

#include "base/bilingualtext.h"
#include "base/controlid.h"
#include "base/typednumber.h"
#include "depth/depthengine.h"
#include "depth/hookloadgauge.h"
#include "depth/typedentries.h"
#include "depth/ui/depthinit.h"
#include "depth/ui/hookloadbiaoding.h"
#include "depth/ui/jcbdcsf.h"
#include "depth/ui/pictureex.h"
#include "kora/koraapp.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <map>

namespace {
using namespace DepthControl;

// Readouts show this text until the engine writes a value.
const QString kUnread = QStringLiteral("    ? ? ?");
const BilingualText kReadCaption{QStringLiteral("读井深数据"), QStringLiteral("Read depth")};
const BilingualText kStopCaption{QStringLiteral("停止"), QStringLiteral("Stop")};
const BilingualText kReverseFailed{QStringLiteral("改变绞车传感器计数方向出错！"),
                                   QStringLiteral("The sensor changes the direction is wrong!")};
const BilingualText kReversed{QStringLiteral("反向成功！"), QStringLiteral("Reverse success !")};
const BilingualText kUnitMissing{QStringLiteral("井深控制系统连接失败!"),
                                 QStringLiteral("Depth control system connected failed!")};
const BilingualText kDrillingText{QStringLiteral("钻进"), QStringLiteral("Drilling")};
const BilingualText kNotDrillingText{QStringLiteral("非钻进"), QStringLiteral("UnDrilling")};

QColor Rgb(std::uint32_t rgb)
{
    return QColor::fromRgb((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

QFont GaugeFont(bool cjk, int pixels, bool bold = false)
{
    QFont font;
    // Pinned so that Chinese never falls back to boxes or Japanese glyph variants.
    font.setFamilies(cjk ? QStringList{QStringLiteral("WenQuanYi Micro Hei")}
                         : QStringList{QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"),
                                       QStringLiteral("DejaVu Serif")});
    // Font size is never below 6 pixels; a title 5 pixels tall asks for 3 and gets 6.
    font.setPixelSize(std::max(6, pixels));
    font.setBold(bold);
    return font;
}

// Picture 1215: the gauge of the engine's hook loads, drawn whole at every paint.
class HookLoadGaugeView final : public QWidget {
public:
    explicit HookLoadGaugeView(CKoraApp& app) : m_app(app) { setMinimumSize(150, 300); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (width() <= 0 || height() <= 0)
            return;
        // Gauge values in order: total (reference) hook load, current hook load, and their
        // difference as weight on bit; for example 800 and 650 give 150.
        const DepthState& s = m_app.m_depthState;
        QImage image(size(), QImage::Format_RGB32);
        CDepthcontrol::DrawHookLoadGauge(
            image, {s.RefHookLoad, s.HookLoad, static_cast<double>(s.RefHookLoad) - s.HookLoad}, m_app.m_nLanguage);
        QPainter(this).drawImage(0, 0, image);
    }

private:
    CKoraApp& m_app;
};
} // namespace

// --- The gauge ---

void CDepthcontrol::DrawHookLoadGauge(QImage& image, const std::array<double, 3>& values, int language)
{
    using namespace HookLoadGauge;
    const HookLoadGauge::Layout g = Compute(image.width(), image.height(), values);
    QPainter p(&image);
    p.fillRect(g.area, Rgb(kBackground));
    p.setPen(QPen(Rgb(kLine), 1));
    for (const QLine& line : g.lines)
        p.drawLine(line);

    p.setPen(Rgb(kTitleText));
    // Text fits the title band; a band 30 tall gives min(20, 28) = 20 pixels.
    p.setFont(GaugeFont(true, std::min(20, g.title.height() - 2)));
    p.drawText(g.title, Qt::AlignCenter,
               BilingualText{QStringLiteral("单位：千牛"), QStringLiteral("Unit：KN")}.For(language));

    p.setPen(Rgb(kScaleText));
    // Scale text is a tenth of the scale height, capped at 13 pixels.
    p.setFont(GaugeFont(false, std::min(13, g.scale.height() / 10)));
    for (const Label& label : g.scaleLabels)
        p.drawText(label.rect, Qt::AlignCenter | Qt::TextDontClip, label.text);

    for (std::size_t k = 0; k < 3; ++k)
        if (!g.bars[k].isEmpty())
            p.fillRect(g.bars[k], Rgb(kBarColours[k]));

    const BilingualText names[] = {{QStringLiteral("总钩载"), QStringLiteral(" Total hook")},
                                   {QStringLiteral("视钩载"), QStringLiteral(" Current hook")},
                                   {QStringLiteral("视钻压"), QStringLiteral(" Current Press")}};
    for (std::size_t k = 0; k < 3; ++k) {
        p.setPen(Rgb(kTitleText));
        p.setFont(GaugeFont(true, 13));
        p.drawText(g.legendNames[k], Qt::AlignLeft | Qt::AlignBottom, names[k].For(language));
        p.setPen(Rgb(kBarColours[k]));
        p.setFont(GaugeFont(false, std::min(20, g.legendValues[k].rect.height() - 4), true));
        p.drawText(g.legendValues[k].rect, Qt::AlignCenter, g.legendValues[k].text);
    }
}

// --- Opening ---

// The pictures live in the windows library: the linker keeps them only when asked
// for. Outside any namespace, as the resource's initialiser is.
static void InitPictures()
{
    Q_INIT_RESOURCE(pictures);
}

CDepthcontrol::CDepthcontrol(CKoraApp& app, DepthEngine& engine, IWindowTimerSource& timers, QWidget* parent)
    : QDialog(parent), m_app(app), m_engine(engine), m_poll(app, engine),
      m_timers(timers.Create([this](int id) { OnTimer(id); }))
{
    InitPictures();
    setObjectName(QStringLiteral("CDepthcontrol"));
    setWindowTitle(BilingualText{QStringLiteral("井深控制"), QStringLiteral("Depth control")}.For(m_app.m_nLanguage));
    // The window goes when it closes; the engine and its counters stay with the frame.
    connect(this, &QDialog::finished, this, &QObject::deleteLater);
    BuildControls();

    // The panel is attached as the view before the engine opens; OnClose and the destructor detach
    // it again.
    m_engine.SetView(this);
    m_engine.Open();
    // The save interval is shown with three decimals; 0.01 shows as "0.010".
    SetControlText(1192, QString::asprintf("%1.3f", m_app.m_fDepthSaveInterval));
    // The panel starts not reading; Read depth starts the poll timer.
    m_bReading = 0;
    m_app.m_hDepthCtrlWnd = this;
    // The still picture is shown unless the drip picture is already marked as shown.
    if (m_bDripShown == 0)
        ShowPicture("nodrip.JPG");
}

CDepthcontrol::~CDepthcontrol()
{
    // The engine outlives the window, so its view pointer to this panel is cleared here.
    m_engine.SetView(nullptr);
    m_engine.Close();
    if (m_depthInit)
        delete m_depthInit.data();
}

void CDepthcontrol::BuildControls()
{
    const int lang = m_app.m_nLanguage;
    auto text = [lang](const char* zh, const char* en) { return QString::fromUtf8(lang == 0 ? zh : en); };
    auto label = [](const QString& t) { return new QLabel(t); };
    auto readout = [](int id, const QString& t) {
        auto* l = WithControlId(new QLabel(t), id);
        l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        l->setMinimumWidth(90);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return l;
    };
    auto edit = [](int id) {
        auto* e = WithControlId(new QLineEdit, id);
        e->setMaximumWidth(80);
        return e;
    };
    // Controls get their parent only when the layout is set at the end: keep the buttons at hand.
    std::map<int, QPushButton*> made;
    // Each button is recorded by id in `made`; the slot is optional so a button can be wired
    // afterwards with a lambda.
    auto button = [this, &made](int id, const QString& t, void (CDepthcontrol::*slot)() = nullptr) {
        auto* b = WithControlId(new QPushButton(t), id);
        made[id] = b;
        b->setAutoDefault(false);
        if (slot)
            connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    // An arrow button takes the entry of the edit beside it through the given action.
    auto arrow = [&](int id, std::function<void()> action) {
        auto* b = button(id, QStringLiteral("←"));
        b->setMaximumWidth(32);
        connect(b, &QPushButton::clicked, this, std::move(action));
        return b;
    };

    // Left: the gauge.
    m_gauge = WithControlId(new HookLoadGaugeView(m_app), kGauge);
    m_gauge->setFixedWidth(170);

    // Middle: picture, mode, count, reading, override, reversal, interval.
    m_picDrip = WithControlId(new CPictureEx, kPicture);
    m_picDrip->setFixedSize(170, 150);
    m_picDrip->setFrameStyle(QFrame::Box | QFrame::Plain);
    auto* mode = WithControlId(new QLineEdit, kMode);
    mode->setReadOnly(true);
    auto* count = WithControlId(new QLabel(QStringLiteral("0")), kCount);
    auto* middle = new QVBoxLayout;
    middle->addWidget(m_picDrip);
    auto* modeRow = new QHBoxLayout;
    modeRow->addWidget(label(text("当前模式", "Current mode")));
    modeRow->addWidget(mode);
    middle->addLayout(modeRow);
    middle->addWidget(count);
    middle->addWidget(button(kReadButton, kReadCaption.For(lang), &CDepthcontrol::OnReadDepth));
    auto* lock = new QGroupBox(text("锁定状态", "Lock state"));
    auto* lockRow = new QHBoxLayout(lock);
    auto* drilling = WithControlId(new QCheckBox(kDrillingText.For(lang)), 1059);
    auto* notDrilling = WithControlId(new QCheckBox(kNotDrillingText.For(lang)), 1060);
    connect(drilling, &QCheckBox::clicked, this, &CDepthcontrol::OnDrillingCheck);
    connect(notDrilling, &QCheckBox::clicked, this, &CDepthcontrol::OnNotDrillingCheck);
    lockRow->addWidget(drilling);
    lockRow->addWidget(notDrilling);
    middle->addWidget(lock);
    middle->addWidget(button(1071, text("绞车反向", "Reverse drawworks"), &CDepthcontrol::OnReverseDrawworks));
    auto* intervalRow = new QHBoxLayout;
    intervalRow->addWidget(label(text("自动保存间隔(米)", "Save interval(m)")));
    intervalRow->addWidget(WithControlId(new QLabel(QStringLiteral("0.01")), 1192));
    middle->addLayout(intervalRow);
    middle->addWidget(button(1068, text("设置间隔", "Set interval"), &CDepthcontrol::OnRecordInterval));
    middle->addWidget(button(1079, text("钻具表", "Drill tools"), &CDepthcontrol::OnDrillTable));
    auto* autoTrack = WithControlId(new QCheckBox(text("自动跟踪", "Auto track")), 1061);
    // The check state reaches the engine as 1 or 0 on every toggle.
    connect(autoTrack, &QCheckBox::toggled, this, [this](bool on) { m_engine.SetAutoTrack(on ? 1 : 0); });
    middle->addWidget(autoTrack);
    // Created hidden by the template: their handlers stand, nothing shows them.
    auto* hold = WithControlId(new QCheckBox(text("托压", "Hold press")), 1057);
    hold->hide();
    middle->addWidget(hold);
    for (auto* b : {button(1066, text("自动保存", "Auto save"), &CDepthcontrol::OnAutoSave),
                    button(1067, text("手动保存", "Manual save"), &CDepthcontrol::OnManualSave)}) {
        b->hide();
        middle->addWidget(b);
    }
    middle->addStretch();

    // Right: the readouts with their entries.
    auto* grid = new QGridLayout;
    const QString kN = text("千牛", "KN");
    const QString metre = text("米", "Meter");
    struct RowSpec {
        const char* zh;
        const char* en;
        int readout;
        bool load;
    };
    // Nine rows: the first three are loads in kN, the rest are metres. The grid row equals the
    // position, so the edits in rows 0, 3, 5, 7 and 8 sit beside total hook load, block height,
    // joint length, bit depth and hole depth.
    const RowSpec rows[] = {
        {"总钩载", "Total hook", kRefHookLoad, true},  {"视钩载", "Current hook", kHookLoad, true},
        {"视钻压", "Current Press", kWeightOnBit, true}, {"游车高", "Block height", kBlockHeight, false},
        {"方入", "Kelly in", kKellyIn, false},          {"单根长度", "Single length", kJointLength, false},
        {"钻头距底", "Bit to bottom", kBitToBottom, false}, {"钻头深", "Bit depth", kBitDepth, false},
        {"井眼深", "Hole depth", kHoleDepth, false},
    };
    int r = 0;
    for (const RowSpec& row : rows) {
        grid->addWidget(label(text(row.zh, row.en)), r, 0);
        grid->addWidget(readout(row.readout, kUnread), r, 1);
        grid->addWidget(label(row.load ? kN : metre), r, 2);
        ++r;
    }
    // Total hook load is the one entry checked against the hook-load range and not as a depth.
    grid->addWidget(edit(1130), 0, 3);
    grid->addWidget(arrow(1072,
                          [this] {
                              TakeNumber(1130, kRefHookLoadField, false, &DepthEngine::EnterRefHookLoad);
                          }),
                    0, 4);
    grid->addWidget(edit(1131), 3, 3);
    grid->addWidget(arrow(1073,
                          [this] {
                              TakeNumber(1131, kBlockHeightField, true, &DepthEngine::EnterBlockHeight);
                          }),
                    3, 4);
    // The "+" button is created disabled and hidden, although OnAddBlockHeight remains connected.
    auto* plusBlock = button(1074, QStringLiteral("+"), &CDepthcontrol::OnAddBlockHeight);
    plusBlock->setMaximumWidth(32);
    plusBlock->setEnabled(false);
    plusBlock->hide();
    grid->addWidget(plusBlock, 3, 5);
    grid->addWidget(button(1069, text("复位", "Reset"), &CDepthcontrol::OnReset), 3, 6);
    grid->addWidget(edit(kJointLengthEdit), 5, 3);
    grid->addWidget(arrow(1075,
                          [this] {
                              // The engine empties the edit itself.
                              if (const auto v = TypedEntry(kJointLengthEdit, kJointLengthField, true))
                                  m_engine.EnterJointLength(*v);
                          }),
                    5, 4);
    auto* plusJoint = button(1081, QStringLiteral("+"));
    plusJoint->setMaximumWidth(32);
    plusJoint->setEnabled(false);
    plusJoint->hide();
    grid->addWidget(plusJoint, 5, 5);
    grid->addWidget(edit(1133), 7, 3);
    grid->addWidget(arrow(1080,
                          [this] {
                              TakeNumber(1133, kBitDepthField, true, &DepthEngine::EnterBitDepth);
                          }),
                    7, 4);
    grid->addWidget(edit(kRemaining), 8, 3);
    grid->addWidget(arrow(1077,
                          [this] {
                              // Hole depth is passed with the edit's raw text as well as its
                              // number.
                              if (const auto v = TypedEntry(kRemaining, kHoleDepthField, true))
                                  m_engine.EnterHoleDepth(*v, ControlText(kRemaining));
                          }),
                    8, 4);
    // Created without a slot and then connected to a lambda through `made`, because `button`
    // accepts only a member function of the panel.
    grid->addWidget(button(1078, text("校正", "Correct"), nullptr), 8, 6);
    connect(made[1078], &QPushButton::clicked, this, [this] { m_engine.OnCorrectButton(); });

    auto* preset = new QGroupBox(text("预设", "Preset"));
    auto* presetGrid = new QGridLayout(preset);
    presetGrid->addWidget(button(1063, text("井深初始化", "Depth initialization"), &CDepthcontrol::OnDepthInit), 0, 0);
    presetGrid->addWidget(button(1076, text("钻头深井眼深同步", "Bit depth to hole depth"), &CDepthcontrol::OnBitToHole),
                          0, 1);
    presetGrid->addWidget(button(1064, text("标定钩载", "Calibrate hook load"), &CDepthcontrol::OnHookLoadCalibration),
                          1, 0);
    presetGrid->addWidget(button(1065, text("标定深度", "Calibrate depth"), &CDepthcontrol::OnWinchCalibration),
                          1, 1);
    presetGrid->addWidget(button(1234, text("记录测斜数据", "Record survey data"), &CDepthcontrol::OnSurveyStation), 2, 0);
    auto* compensation = button(1231, text("标定补偿", "Calibrate compensation"), &CDepthcontrol::OnCompensation);
    // Created disabled and hidden; its handler is still connected.
    compensation->setEnabled(false);
    compensation->hide();
    presetGrid->addWidget(compensation, 2, 1);

    auto* right = new QVBoxLayout;
    right->addLayout(grid);
    right->addWidget(preset);
    auto* closeRow = new QHBoxLayout;
    closeRow->addStretch();
    closeRow->addWidget(button(2, text("关闭", "Close"), &CDepthcontrol::OnClose));
    right->addLayout(closeRow);
    right->addStretch();

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_gauge);
    layout->addLayout(middle);
    layout->addLayout(right);
    // The window is at least 670 by 517, or the layout's size hint if that is larger.
    resize(layout->sizeHint().expandedTo(QSize(670, 517)));
}

QWidget* CDepthcontrol::Control(int id) const
{
    return findChild<QWidget*>(QString::number(id));
}

QAbstractButton* CDepthcontrol::Button(int id) const
{
    return findChild<QAbstractButton*>(QString::number(id));
}

std::optional<float> CDepthcontrol::TypedEntry(int editId, const BilingualText& field, bool depth)
{
    const TypedField typed{field, ControlText(editId)};
    // Starts as the not-a-number refusal; Depth or Within may replace it with the out-of-range
    // text.
    BilingualText refusal = typed.NotANumber();
    // The one entry that is no depth is the total hook load.
    const std::optional<float> v = depth ? TypedEntries::Depth(typed, &refusal)
                                         : TypedEntries::Within(typed, TypedEntries::HookLoad(), &refusal);
    if (!v)
        m_app.ShowMessage(refusal);
    return v;
}

void CDepthcontrol::TakeNumber(int editId, const BilingualText& field, bool depth, bool (DepthEngine::*enter)(float))
{
    // The edit keeps what was typed when the engine refuses it (its snapshot could not be written).
    const std::optional<float> v = TypedEntry(editId, field, depth);
    // The edit is cleared only when the number is valid and the engine returns true.
    if (v && (m_engine.*enter)(*v))
        SetControlText(editId, QString());
}

void CDepthcontrol::EnableButtons(std::initializer_list<int> ids, bool enable)
{
    for (int id : ids)
        if (QAbstractButton* b = Button(id))
            b->setEnabled(enable);
}

void CDepthcontrol::ShowPicture(const char* file)
{
    // Old frames are freed before the next picture is loaded.
    m_picDrip->FreeFrames();
    // Built into the program, so the picture shows whatever the data root is.
    if (m_picDrip->Load(QStringLiteral(":/pictures/") + QString::fromLatin1(file))) {
        m_picDrip->SetDrawRect(m_picDrip->rect());
        m_picDrip->Draw();
    }
}

// --- IDepthView ---

void CDepthcontrol::SetControlText(int id, const QString& text)
{
    QWidget* w = Control(id);
    // Only labels and line edits are written; other control types are left unchanged.
    if (auto* l = qobject_cast<QLabel*>(w))
        l->setText(text);
    else if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setText(text);
}

QString CDepthcontrol::ControlText(int id) const
{
    QWidget* w = Control(id);
    if (auto* l = qobject_cast<QLabel*>(w))
        return l->text();
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return e->text();
    return {};
}

void CDepthcontrol::EnableDrillingLocked(bool enable)
{
    // Each id in kLockedWhileDrilling is set separately, and a missing button is skipped.
    for (int id : kLockedWhileDrilling)
        EnableButtons({id}, enable);
}

void CDepthcontrol::Repaint()
{
    // The gauge reads m_app.m_depthState when it paints, so this only schedules a repaint.
    m_gauge->update();
}

// --- Messages and timers ---

qintptr CDepthcontrol::OnKoraMessage(unsigned msg, quintptr wParam, qintptr lParam)
{
    // The reversal reply is handled here, sensor and flush messages go to the engine with its
    // result returned, and anything else gives 0.
    if (msg == WM_DRAWWORKS_REVERSED)
        OnDrawworksReversed();
    else if (msg == WM_DEPTH_SENSORS || msg == WM_FLUSH_DEPTH_RECORDS)
        return m_engine.OnKoraMessage(msg, wParam, lParam);
    return 0;
}

void CDepthcontrol::OnTimer(int id)
{
    // After each poll tick, drill state 2 switches to the drip animation and state 3 back to the
    // still picture; m_bDripShown keeps each picture from reloading on every tick.
    if (id == DepthPoll::kPollTimer) {
        m_poll.Tick(this);
        const int state = m_app.m_nDrillState;
        if (state == 2 && m_bDripShown == 0) {
            ShowPicture("drip.gif");
            m_bDripShown = 1;
        } else if (state == 3 && m_bDripShown == 1) {
            ShowPicture("nodrip.JPG");
            m_bDripShown = 0;
        }
    } else if (id == kReverseTimer) {
        m_app.ShowMessage(kReverseFailed);
        EnableButtons({1071}, true);
        m_timers->Kill(kReverseTimer);
        m_timers->Start(DepthPoll::kPollTimer, DepthPoll::kPollMs);
    }
}

// --- Buttons ---

void CDepthcontrol::OnReadDepth()
{
    auto* read = Button(kReadButton);
    // Starting to read: begin polling, show Stop, and disable both calibration buttons while
    // reading.
    if (m_bReading == 0) {
        m_timers->Start(DepthPoll::kPollTimer, DepthPoll::kPollMs);
        m_bReading = 1;
        read->setText(kStopCaption.For(m_app.m_nLanguage));
        EnableButtons({1064, 1065}, false);
        m_engine.OnReadingStart();
        return;
    }
    // Stopping: reset the picture and drip flag, stop polling, restore the caption, re-enable the
    // listed buttons, and hand control back through DepthPoll.
    m_picDrip->FreeFrames();
    m_bReading = 0;
    m_bDripShown = 0;
    ShowPicture("nodrip.JPG");
    m_timers->Kill(DepthPoll::kPollTimer);
    read->setText(kReadCaption.For(m_app.m_nLanguage));
    EnableButtons({1064, 1065, 1078, 1071, 1068, 1069, 1080, 1077}, true);
    m_poll.HandBack();
}

void CDepthcontrol::OnReverseDrawworks()
{
    // Polling pauses while the reversal is pending, the reverse timer bounds the wait, and the
    // button stays disabled until a reply or the timeout.
    m_app.m_link.ReverseDrawworks(this);
    m_timers->Kill(DepthPoll::kPollTimer);
    m_timers->Start(kReverseTimer, kReverseMs);
    EnableButtons({1071}, false);
}

void CDepthcontrol::OnDrawworksReversed()
{
    // The timer is killed first so a late timeout cannot report failure after the success.
    m_timers->Kill(kReverseTimer);
    m_app.ShowMessage(kReversed);
    EnableButtons({1071}, true);
    m_timers->Start(DepthPoll::kPollTimer, DepthPoll::kPollMs);
}

void CDepthcontrol::OnReset()
{
    // The question defaults to No; declining changes nothing.
    if (!m_app.Ask({QStringLiteral("是否决定恢复初始设置?"), QStringLiteral("Restore the initial settings?")},
                   MessageKind::YesNoDefaultNo, BilingualText{QStringLiteral("提示"), QStringLiteral("Tips")}.For(m_app.m_nLanguage)))
        return;
    // The unit's counter goes back only with the reference the snapshot holds.
    if (m_engine.ResetEncoderReference())
        m_app.m_link.ResetDepthCounter(this);
}

void CDepthcontrol::OnDrillingCheck()
{
    OnOverrideCheck(1059, 1060, 1);
}

void CDepthcontrol::OnNotDrillingCheck()
{
    OnOverrideCheck(1060, 1059, 2);
}

void CDepthcontrol::OnOverrideCheck(int id, int other, int override)
{
    // Checking forces the state; unchecking clears both and the override, the state stays.
    Button(other)->setChecked(false);
    // Checking Drilling unchecks Not drilling and sets override 1; unchecking Drilling sends 0.
    m_engine.SetDrillOverride(Button(id)->isChecked() ? override : 0);
}

void CDepthcontrol::OnDepthInit()
{
    // Only one initialization window exists; pressing again raises the open one.
    if (m_depthInit) {
        m_depthInit->raise();
        m_depthInit->activateWindow();
        return;
    }
    // Modeless and parented to the panel; the destructor deletes it if it still exists.
    m_depthInit = new CDepthInit(m_app, this);
    m_depthInit->move(80, 80);
    m_depthInit->show();
}

void CDepthcontrol::OnHookLoadCalibration()
{
    // Polling stops and the caption returns to Read before calibrating; this method does not
    // restart polling.
    m_timers->Kill(DepthPoll::kPollTimer);
    Button(kReadButton)->setText(kReadCaption.For(m_app.m_nLanguage));
    CHookLoadBiaoDing dialog(m_app, this);
    // RunModal counts the nesting so a close requested during the dialog waits for it to end.
    RunModal(dialog);
}

void CDepthcontrol::OnWinchCalibration()
{
    m_timers->Kill(DepthPoll::kPollTimer);
    Button(kReadButton)->setText(kReadCaption.For(m_app.m_nLanguage));
    CJCBDCSF dialog(m_app, this);
    RunModal(dialog);
}

void CDepthcontrol::OnBitToHole()
{
    m_engine.SyncBitToHole();
}

void CDepthcontrol::OnAutoSave()
{
    m_app.m_bDepthAutoSave = 1;
}

void CDepthcontrol::OnManualSave()
{
    m_engine.KeepRecordNow();
}

void CDepthcontrol::OnAddBlockHeight()
{
    // Uses the block-height edit, but the engine adds the value instead of setting it.
    TakeNumber(1131, kBlockHeightField, true, &DepthEngine::AddBlockHeight);
}

// --- Closing ---

void CDepthcontrol::closeEvent(QCloseEvent* event)
{
    // The close box asks as button 2 does; the window goes only through OnClose.
    if (m_closing) {
        // Once OnClose has committed, a close event is let through.
        event->accept();
        return;
    }
    event->ignore();
    OnClose();
}

void CDepthcontrol::OnClose()
{
    // Guards against re-entry while teardown or a pending close is under way.
    if (m_closing)
        return;
    // Chinese: the platform's Yes/No box, No the default; English: the program's own box, OK as Yes.
    const bool chinese = m_app.m_nLanguage == 0;
    if (!m_app.Ask({QStringLiteral("是否决定退出井深控制系统?"), QStringLiteral("Exit depth control system?")},
                   chinese ? MessageKind::YesNoDefaultNo : MessageKind::YesNo,
                   chinese ? QStringLiteral("退出提示") : DefaultMessageCaption()))
        return;
    // Set before teardown so closeEvent and later OnClose calls pass straight through.
    m_closing = true;
    // The snapshot is written while the engine is still open.
    m_engine.WriteSnapshot();
    m_picDrip->FreeFrames();
    m_timers->Kill(DepthPoll::kPollTimer);
    m_timers->Kill(kReverseTimer);
    m_engine.Close();
    m_engine.SetView(nullptr);
    m_app.m_bDepthCtrlOpen = 0;
    // With no modal dialog running, finish now; finished() then triggers deleteLater.
    if (m_nModal == 0) {
        done(QDialog::Rejected);
        return;
    }
    // Closed from inside a modal dialog's loop (a script's close, a signal): those
    // dialogs end first, from the top, and RunModal lets the window go.
    m_closePending = true;
    // Rejects owned modal dialogs from the top down. It stops at a modal window that is not owned,
    // or at a dialog that stays visible after reject. The QPointer becomes null if reject destroys
    // the dialog.
    while (const QPointer<QDialog> top = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        if (!IsOwnedWindow(top))
            break;
        top->reject();
        if (top && top->isVisible())
            break;
    }
}

// isAncestorOf stops at a window's edge, and every dialog above the panel is a window.
bool CDepthcontrol::IsOwnedWindow(const QWidget* widget) const
{
    // Starts at the parent, so the panel itself does not count; any widget whose parent chain
    // reaches the panel does.
    for (const QWidget* w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget())
        if (w == this)
            return true;
    return false;
}

int CDepthcontrol::RunModal(QDialog& dialog)
{
    ++m_nModal;
    const int result = dialog.exec();
    // When the outermost modal dialog returns and a close is pending, the panel finishes as
    // OnClose would have.
    if (--m_nModal == 0 && m_closePending)
        done(QDialog::Rejected);
    return result;
}
