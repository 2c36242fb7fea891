/*
 * Builds the gamma print settings dialog: seven edits prefilled from GammaPrintEntriesOf, two
 * curve check boxes and two depth radio buttons. The check boxes and radio buttons write the app's
 * fields at each click, whatever button later closes the dialog. The edits are applied only on OK
 * through ApplyGammaPrintEntries, which returns an empty refusal when it takes them; otherwise the
 * refusal is shown and the dialog stays. The second button, Reset and Exit, like every other
 * reject path, calls ResetGammaPrintSettings before closing.
 */
#include "gamma/ui/gammaprintset.h"

#include "base/bilingualtext.h"
#include "base/controlid.h"
#include "gamma/gammaplotsettings.h"
#include "kora/koraapp.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
using T = BilingualText;
} // namespace

GammaPrintSet::GammaPrintSet(CKoraApp& app, QWidget* parent) : QDialog(parent), m_app(app)
{
    setObjectName(QStringLiteral("GammaPrintSet"));
    const int language = app.m_nLanguage;
    // Turns a pair of UTF-8 literals into the text of the current language.
    auto text = [language](const char* zh, const char* en) { return T{QString::fromUtf8(zh), QString::fromUtf8(en)}.For(language); };
    setWindowTitle(text("Gamma打印设置", "Gamma Print Settings"));

    // The entries are shown as the texts GammaPrintEntriesOf gives, not formatted here.
    const GammaPrintEntries shown = GammaPrintEntriesOf(app);
    auto edit = [](const QString& value, int id) { return WithControlId(new QLineEdit(value), id); };
    m_editScale = edit(shown.scale, 1220);
    m_editGridCols = edit(shown.gridCols, 1221);
    m_editXMin = edit(shown.xMin, 1222);
    m_editXMax = edit(shown.xMax, 1223);
    m_editTeam = edit(shown.team, 1225);
    m_editWell = edit(shown.well, 1228);
    m_editProbe = edit(shown.probe, 1229);

    // Curves: stored at every click.
    auto* curves = new QGroupBox(text("打印曲线选择", "Curves to Print"));
    auto* api = WithControlId(new QCheckBox(text("选择打印API曲线", "Print the API curve")), 1226);
    auto* cps = WithControlId(new QCheckBox(text("选择打印CPS曲线", "Print the CPS curve")), 1227);
    // A box starts checked only when its field is exactly 1.
    api->setChecked(app.m_bGammaPrintApi == 1);
    cps->setChecked(app.m_bGammaPrintCps == 1);
    // clicked is emitted only for user clicks, not by setChecked above, so setting the initial
    // state writes nothing back.
    connect(api, &QCheckBox::clicked, this, [this](bool on) { m_app.m_bGammaPrintApi = on ? 1 : 0; });
    connect(cps, &QCheckBox::clicked, this, [this](bool on) { m_app.m_bGammaPrintCps = on ? 1 : 0; });
    auto* curveBox = new QVBoxLayout(curves);
    curveBox->addWidget(api);
    curveBox->addWidget(cps);

    auto* axes = new QGroupBox(text("打印坐标设置", "Print Scale and Axes"));
    auto* axisForm = new QFormLayout(axes);
    axisForm->addRow(text("打印比例（实际比例尺）   1  ：", "Print scale (true scale)   1  :"), m_editScale);
    axisForm->addRow(text("列向栅格数", "Grid columns"), m_editGridCols);
    axisForm->addRow(text("最小横坐标", "X-axis minimum"), m_editXMin);
    axisForm->addRow(text("最大横坐标", "X-axis maximum"), m_editXMax);

    // Depth reference: stored at every click.
    auto* depth = new QGroupBox(text("选择打印深度", "Depth to Print By"));
    auto* byMd = WithControlId(new QRadioButton(text("使用测深打印", "Print by measured depth")), 1236);
    auto* byTvd = WithControlId(new QRadioButton(text("使用垂深打印", "Print by vertical depth")), 1237);
    (app.m_bGammaPrintByMd == 1 ? byMd : byTvd)->setChecked(true);
    connect(byMd, &QRadioButton::clicked, this, [this] { m_app.m_bGammaPrintByMd = 1; });
    connect(byTvd, &QRadioButton::clicked, this, [this] { m_app.m_bGammaPrintByMd = 0; });
    auto* depthBox = new QVBoxLayout(depth);
    depthBox->addWidget(byMd);
    depthBox->addWidget(byTvd);

    auto* header = new QFormLayout;
    header->addRow(text("井队编号", "Team number"), m_editTeam);
    header->addRow(text("井号", "Well number"), m_editWell);
    header->addRow(text("探管编号", "Probe number"), m_editProbe);

    auto* ok = WithControlId(new QPushButton(text("确定", "OK")), 1);
    // Reset and Exit is the reject button, so it runs the reject override with its reset.
    auto* reset = WithControlId(new QPushButton(text("复位并退出", "Reset and Exit")), 2);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(reset, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(reset);

    auto* left = new QVBoxLayout;
    left->addWidget(curves);
    left->addWidget(depth);
    left->addLayout(header);
    auto* columns = new QHBoxLayout;
    columns->addLayout(left);
    // The axes group stays at the top of its column instead of stretching with the left one.
    columns->addWidget(axes, 0, Qt::AlignTop);
    auto* all = new QVBoxLayout(this);
    all->addLayout(columns);
    all->addLayout(buttons);
}

void GammaPrintSet::accept()
{
    // A refused entry is said and the dialog stays, nothing stored.
    if (const BilingualText refusal =
            ApplyGammaPrintEntries(m_app, {m_editScale->text(), m_editGridCols->text(), m_editXMin->text(),
                                           m_editXMax->text(), m_editTeam->text(), m_editWell->text(),
                                           m_editProbe->text()});
        !refusal.zh.isEmpty()) {
        // The message comes from ApplyGammaPrintEntries; returning keeps the dialog open with its
        // edits as typed.
        m_app.ShowMessage(refusal);
        return;
    }
    QDialog::accept();
}

void GammaPrintSet::reject()
{
    // Escape and the close box also come here, so they reset the settings too.
    ResetGammaPrintSettings(m_app);
    QDialog::reject();
}
