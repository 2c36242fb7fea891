/*
 * Edits the app's winch calibration m_winchCalib through five numeric drum parameters and the team
 * and well numbers. Opening loads the calibration and shows it through WinchCalibration::Shown.
 * Apply and Save both go through Exchange, which parses the seven edits with
 * WinchCalibration::Typed and shows the refusal when that yields nothing. Otherwise they pass the
 * parameters and the current time to WinchCalibration::Apply, Save with true as its last argument.
 * Load runs a chooser modally and shows whatever calibration is current afterwards.
 */
#include "depth/ui/jcbdcsf.h"

#include "depth/ui/choosebiaodingdata.h"
#include "base/numbertext.h"
#include "kora/koraapp.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Whole numbers as "%.0f"; a fraction with its digits, so Apply gives it back unchanged.
QString Whole(float v)
{
    return RoundTripNumber(v, 0);
}

// Edits 1128 to 1132: d, N1, N, L1 and K.
constexpr int kNumberEdits[] = {1128, 1129, 1130, 1131, 1132};

KoraDateTime Now()
{
    return KoraDateTime::FromQDateTime(QDateTime::currentDateTime());
}
} // namespace

CJCBDCSF::CJCBDCSF(CKoraApp& app, QWidget* parent) : CalibrationDialog(app, "CJCBDCSF", parent)
{
    setWindowTitle(Text("标定深度传感器", "Calibrate depth sensor"));
    auto* form = new QGridLayout;
    AddEditRows(form, {{1128, "钢丝绳直径d:", "Rope diameter d:", true, "毫米", "mm"},
                       {1129, "外层匝数N1:", "Outer layer turns N1:", true},
                       {1130, "每层总匝数N:", "Turns per layer N:", true},
                       {1131, "外层周长L1:", "Outer layer circumference L1:", true, "毫米", "mm"},
                       {1132, "有效绳数K:", "Effective lines K:", true},
                       {1133, "井队号：", "Team No.:", false},
                       {1134, "井号：", "Well No.:", false}});
    auto* buttons = new QHBoxLayout;
    const struct {
        int id;
        const char* zh;
        const char* en;
        void (CJCBDCSF::*slot)();
    } actions[] = {{1, "应用", "Apply", &CJCBDCSF::OnApply},
                   {1064, "保存", "Save", &CJCBDCSF::OnSave},
                   {1063, "载入", "Load", &CJCBDCSF::OnLoad},
                   {2, "关闭", "Close", &CJCBDCSF::OnClose}};
    for (const auto& a : actions) {
        auto* b = Button(a.id, a.zh, a.en);
        connect(b, &QPushButton::clicked, this, a.slot);
        buttons->addWidget(b);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    // Runs last in the constructor because ShowCalibration writes into the edits by id, and they
    // must exist by then.
    OnInitDialog();
}

void CJCBDCSF::OnInitDialog()
{
    m_app.LoadWinchCalibration();
    ShowCalibration(false);
}

void CJCBDCSF::ShowCalibration(bool linesWhole)
{
    m_fields = WinchCalibration::Shown(m_app.m_winchCalib);
    SetControlText(1128, Whole(m_fields.RopeDiameter));
    SetControlText(1129, Whole(m_fields.OuterTurns));
    SetControlText(1130, Whole(m_fields.TurnsPerLayer));
    SetControlText(1131, Whole(m_fields.Circumference));
    // K has one decimal on the first show and none after Load; the other four numbers always go
    // through Whole.
    SetControlText(1132, linesWhole ? Whole(m_fields.Lines)
                                    : RoundTripNumber(m_fields.Lines, 1));
    SetControlText(1133, m_fields.TeamNo);
    SetControlText(1134, m_fields.WellNo);
}

std::optional<WinchCalibration::Parameters> CJCBDCSF::Exchange()
{
    std::array<QString, 5> numbers;
    for (std::size_t i = 0; i < numbers.size(); ++i)
        numbers[i] = ControlText(kNumberEdits[i]);
    BilingualText refusal;
    // refusal is filled only when Typed yields nothing, and m_fields is assigned only after that
    // check, so a refused entry keeps the previous fields.
    const auto typed = WinchCalibration::Typed(numbers, ControlText(1133), ControlText(1134), &refusal);
    if (!typed) {
        m_app.ShowMessage(refusal);
        return std::nullopt;
    }
    m_fields = *typed;
    return m_fields;
}

void CJCBDCSF::OnApply()
{
    if (const auto p = Exchange())
        WinchCalibration::Apply(m_app, *p, Now(), false);
}

void CJCBDCSF::OnSave()
{
    if (const auto p = Exchange())
        WinchCalibration::Apply(m_app, *p, Now(), true);
}

void CJCBDCSF::OnLoad()
{
    // The chooser is a local object, and its mode is set before DoModal runs.
    CChooseBiaoDingData chooser(m_app, this);
    chooser.m_nMode = CalibrationChooser::kWinch;
    chooser.DoModal();
    // ShowCalibration reads m_app.m_winchCalib again, so whatever the chooser left there replaces
    // the edits, including any typing that was not applied.
    ShowCalibration(true);
}

void CJCBDCSF::OnClose()
{
    // What the edits hold is not taken: the calibration goes back as it stands.
    m_app.SaveWinchCalibration();
    // done(Rejected) is used instead of reject because reject is overridden to call OnClose.
    done(QDialog::Rejected);
}
