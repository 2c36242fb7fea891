/*
 * Builds the directional page's controls and moves a DirectionalPage value into and out of them.
 * Show writes a value into the widgets and records, for each toolface value, the float and the
 * whole degrees shown for it. Values reads the widgets back and uses that record to turn the
 * degrees into a float. Each edit reads the page with Values, changes the value and writes it back
 * with Show, so the check-box rules and the two switch bytes are kept in DirectionalPage and the
 * widgets follow it.
 */
#include "probe/ui/dialog_dx.h"

#include "base/controlid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

namespace
{

// The sequence combos offer choices 1 through this count, as passed to SequenceChoices.
constexpr int kSequenceChoices = 6;

QString Text(int language, const char* zh, const char* en)
{
    // Language 0 selects Chinese; any other value selects English.
    return QString::fromUtf8(language == 0 ? zh : en);
}

// A number edit with its up-down: the text is not typed, only stepped.
QSpinBox* UpDown(int id, int low, int high)
{
    auto* spin = WithControlId(new QSpinBox, id);
    spin->setRange(low, high);
    if (auto* edit = spin->findChild<QLineEdit*>())
        edit->setReadOnly(true); // the arrows still step it
    spin->setMinimumWidth(64);
    return spin;
}

QComboBox* Choice(int id, const QStringList& items)
{
    auto* combo = WithControlId(new QComboBox, id);
    combo->addItems(items);
    return combo;
}

void Select(QComboBox* combo, int index)
{
    // An index outside the combo's items clears the selection (-1); for example, index 5 on the
    // three-item pulse-width combo shows nothing.
    combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
}

} // namespace

CDialog_DX::CDialog_DX(int language, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CDialog_DX"));
    const auto label = [language](const char* zh, const char* en) {
        return new QLabel(Text(language, zh, en));
    };
    // Performance has a single item, so any Performance value other than 0 shows as no selection.
    m_comboPerformance = Choice(1072, {Text(language, "节电", "Power saving")});
    m_comboPulseWidth = Choice(1073, {Text(language, "1.0秒", "1.0s"), Text(language, "1.5秒", "1.5s"),
                                      Text(language, "2.0秒", "2.0s")});
    // Pump waits range from 7 to 200, ratios from 1 to 16, and toolface values from 0 to 180;
    // QSpinBox::setValue clamps anything outside these ranges.
    m_spinPumpOn = UpDown(1075, 7, 200);
    m_spinPumpOff = UpDown(1081, 7, 200);
    m_spinRatioA = UpDown(1100, 1, 16);
    m_spinRatioB = UpDown(1099, 1, 16);
    const QStringList sequences = SequenceChoices(1, kSequenceChoices, language);
    m_comboSequenceA = Choice(1082, sequences);
    m_comboSequenceB = Choice(1083, sequences);
    m_comboSequenceOff = Choice(1090, sequences);
    m_spinThreshold = UpDown(1088, 0, 180);
    m_spinHysteresis = UpDown(1089, 0, 180);
    m_checkFlowSwitch = WithControlId(new QCheckBox(Text(language, "流量开关", "Flow switch")), 1057);
    m_checkGyro = WithControlId(new QCheckBox(Text(language, "旋转陀螺", "Rotating gyro")), 1058);
    connect(m_checkFlowSwitch, &QCheckBox::clicked, this, &CDialog_DX::OnFlowSwitch);
    connect(m_checkGyro, &QCheckBox::clicked, this, &CDialog_DX::OnGyro);

    auto* grid = new QGridLayout(this);
    int row = 0;
    // A label and its control over the three columns, or two controls with a sign between.
    const auto single = [&](const char* zh, const char* en, QWidget* control) {
        grid->addWidget(label(zh, en), row, 0);
        grid->addWidget(control, row++, 1, 1, 3);
    };
    const auto pair = [&](const char* zh, const char* en, QWidget* first, const char* sign, QWidget* second) {
        grid->addWidget(label(zh, en), row, 0);
        grid->addWidget(first, row, 1);
        grid->addWidget(new QLabel(QString::fromUtf8(sign)), row, 2, Qt::AlignCenter);
        grid->addWidget(second, row++, 3);
    };
    single("性能", "Performance", m_comboPerformance);
    single("脉宽", "Pulse width", m_comboPulseWidth);
    single("开泵等待", "Pump-on wait", m_spinPumpOn);
    single("关泵等待", "Pump-off wait", m_spinPumpOff);
    // The sign between the two ratio boxes is 比 in Chinese and a colon otherwise.
    pair("序列A/B次数", "Sequence A/B count", m_spinRatioA, language == 0 ? "比" : ":", m_spinRatioB);
    single("开泵序列A", "Pump-on sequence A", m_comboSequenceA);
    single("开泵序列B", "Pump-on sequence B", m_comboSequenceB);
    single("关泵序列", "Pump-off sequence", m_comboSequenceOff);
    pair("工具面阈值(度)：", "Toolface threshold (deg):", m_spinThreshold, "±", m_spinHysteresis);
    grid->addWidget(m_checkFlowSwitch, row, 0);
    grid->addWidget(m_checkGyro, row++, 1, 1, 3);
    // The stretch row below the last controls keeps the filled rows together at the top.
    grid->setRowStretch(row, 1);
}

void CDialog_DX::OpenPage(const DecodeSettings& settings)
{
    // SetDefaults shows the defaults first, so Values reads them back before the switches from the
    // settings are laid over them.
    SetDefaults();
    DirectionalPage values = Values();
    values.FlowSwitchChecked = settings.FlowSwitch != 0;
    values.GyroChecked = settings.RotatingGyro != 0;
    // The gyro box is enabled only when the flow switch is on.
    values.GyroEnabled = values.FlowSwitchChecked;
    // The raw bytes are kept as they came, beside their checked states.
    values.FlowSwitchState = settings.FlowSwitch;
    values.GyroState = settings.RotatingGyro;
    Show(values);
}

void CDialog_DX::SetDefaults()
{
    // Starting from the current values lets any field that SetDefaults does not set keep what the
    // page shows.
    DirectionalPage values = Values();
    values.SetDefaults();
    Show(values);
}

void CDialog_DX::Show(const DirectionalPage& v)
{
    Select(m_comboPerformance, v.Performance);
    Select(m_comboPulseWidth, v.PulseWidth);
    m_spinPumpOn->setValue(v.PumpOnWait);
    m_spinPumpOff->setValue(v.PumpOffWait);
    m_spinRatioA->setValue(v.RatioA);
    m_spinRatioB->setValue(v.RatioB);
    Select(m_comboSequenceA, v.SequenceA);
    Select(m_comboSequenceB, v.SequenceB);
    Select(m_comboSequenceOff, v.SequenceOff);
    m_spinThreshold->setValue(ToolfaceDegreesShown(v.ToolfaceThreshold));
    m_spinHysteresis->setValue(ToolfaceDegreesShown(v.ToolfaceHysteresis));
    // value() is read after setValue, so the degree recorded is the one clamped to 0..180 that the
    // box really shows.
    m_threshold = {v.ToolfaceThreshold, m_spinThreshold->value()};
    m_hysteresis = {v.ToolfaceHysteresis, m_spinHysteresis->value()};
    m_checkFlowSwitch->setChecked(v.FlowSwitchChecked);
    m_checkGyro->setChecked(v.GyroChecked);
    m_checkGyro->setEnabled(v.GyroEnabled);
    m_flowSwitchState = v.FlowSwitchState;
    m_gyroState = v.GyroState;
}

DirectionalPage CDialog_DX::Values() const
{
    DirectionalPage v;
    v.Performance = m_comboPerformance->currentIndex();
    v.PulseWidth = m_comboPulseWidth->currentIndex();
    v.PumpOnWait = m_spinPumpOn->value();
    v.PumpOffWait = m_spinPumpOff->value();
    v.RatioA = m_spinRatioA->value();
    v.RatioB = m_spinRatioB->value();
    v.SequenceA = m_comboSequenceA->currentIndex();
    v.SequenceB = m_comboSequenceB->currentIndex();
    v.SequenceOff = m_comboSequenceOff->currentIndex();
    // Each toolface value is rebuilt by ToolfaceValueOf from the recorded float, the degrees last
    // shown for it and the degrees now in the box.
    v.ToolfaceThreshold = ToolfaceValueOf(m_threshold.from, m_threshold.shown, m_spinThreshold->value());
    v.ToolfaceHysteresis = ToolfaceValueOf(m_hysteresis.from, m_hysteresis.shown, m_spinHysteresis->value());
    v.FlowSwitchChecked = m_checkFlowSwitch->isChecked();
    v.GyroChecked = m_checkGyro->isChecked();
    // isEnabledTo(this) reads the box's own enabled flag, whether or not the page or its parents
    // are disabled.
    v.GyroEnabled = m_checkGyro->isEnabledTo(this);
    v.FlowSwitchState = m_flowSwitchState;
    v.GyroState = m_gyroState;
    return v;
}

void CDialog_DX::OnFlowSwitch()
{
    DirectionalPage values = Values();
    // The click's new checked state goes through DirectionalPage and the result is shown back, so
    // the rule for the other box takes effect at once.
    values.ClickFlowSwitch(m_checkFlowSwitch->isChecked());
    Show(values);
}

void CDialog_DX::OnGyro()
{
    DirectionalPage values = Values();
    values.ClickGyro(m_checkGyro->isChecked());
    Show(values);
}
