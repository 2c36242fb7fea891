/*
 * Offers the two calibration methods as exclusive radio buttons, preset from m_nMethod when
 * DoModal runs. OK finds which radio is checked and copies 1 or 2 into both m_nMethod and the
 * app's m_nWinchCalibMethod. It saves the depth init params and closes even when neither radio is
 * checked.
 */
#include "depth/ui/jiaochebdmethod.h"

#include "base/controlid.h"
#include "kora/koraapp.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
constexpr int kParameterRadio = 1092;
constexpr int kTapeRadio = 1093;
} // namespace

CJiaocheBDMethod::CJiaocheBDMethod(CKoraApp& app, QWidget* parent)
    : CalibrationDialog(app, "CJiaocheBDMethod", parent)
{
    setWindowTitle(Text("绞车标定方法", "Drawworks calibration method"));
    auto* group = new QButtonGroup(this);
    auto* layout = new QVBoxLayout(this);
    for (const auto& [id, zh, en] : {std::tuple{kParameterRadio, "参数计算法", "Parameter method"},
                                     std::tuple{kTapeRadio, "皮尺测量法", "Tape method"}}) {
        // findChild later looks the radios up by QString::number(id), so the id set here is their
        // lookup name.
        auto* radio = WithControlId(new QRadioButton(Text(zh, en)), id);
        group->addButton(radio);
        layout->addWidget(radio);
    }
    auto* ok = Button(1, "确定", "OK");
    auto* cancel = Button(2, "取消", "Cancel");
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &CJiaocheBDMethod::OnOK);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
}

int CJiaocheBDMethod::DoModal()
{
    // OnInitDialog runs here rather than in the constructor, so that an m_nMethod set by the
    // caller after construction is the one shown.
    OnInitDialog();
    return exec();
}

void CJiaocheBDMethod::OnInitDialog()
{
    // Any value other than 1 or 2 leaves both radios unchecked.
    if (m_nMethod == 1)
        findChild<QRadioButton*>(QString::number(kParameterRadio))->setChecked(true);
    else if (m_nMethod == 2)
        findChild<QRadioButton*>(QString::number(kTapeRadio))->setChecked(true);
}

void CJiaocheBDMethod::OnOK()
{
    const int chosen = findChild<QRadioButton*>(QString::number(kParameterRadio))->isChecked() ? 1
                       : findChild<QRadioButton*>(QString::number(kTapeRadio))->isChecked()    ? 2
                                                                                               : 0;
    if (chosen != 0)
        m_nMethod = m_app.m_nWinchCalibMethod = chosen;
    m_app.SaveDepthInitParams();
    // The base accept is called directly because accept is overridden to call OnOK.
    QDialog::accept();
}
