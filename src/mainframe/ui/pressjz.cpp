/*
 * Builds the pressure calibration dialog's five fields and its two buttons, and leaves the data to
 * PressJzLogic. Each time the dialog is shown, the fields are filled from the logic. OK passes the
 * five field texts back to the logic; if it returns a problem, the message is shown and the dialog
 * stays open, otherwise it is accepted.
 */
#include "mainframe/ui/pressjz.h"

#include "base/controlid.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

PressJz::PressJz(CKoraApp& app, QWidget* parent) : QDialog(parent), m_app(app), m_logic(app)
{
    setObjectName(QStringLiteral("PressJz"));
    const bool zh = m_app.m_nLanguage == 0;
    auto text = [zh](const char* c, const char* e) { return QString::fromUtf8(zh ? c : e); };
    setWindowTitle(text("标定压力传感器", "Calibrate pressure sensor"));
    // Digits only, and the pattern also accepts empty text.
    auto* digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);
    m_correction = WithControlId(new QLineEdit, 1165);
    m_pressureHigh = WithControlId(new QLineEdit, 1168);
    m_pressureLow = WithControlId(new QLineEdit, 1171);
    m_voltageHigh = WithControlId(new QLineEdit, 1170);
    m_voltageLow = WithControlId(new QLineEdit, 1172);
    // Only the range and voltage fields get the digit validator; the correction field takes any
    // text and is checked only by the logic.
    for (QLineEdit* e : {m_pressureHigh, m_pressureLow, m_voltageHigh, m_voltageLow})
        e->setValidator(digits);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(text("泵压校正值:", "Pump pressure correction:")), 0, 0);
    // The correction spans columns 1 to 3; the rows below put low, "~" and high in columns 1 to 3.
    grid->addWidget(m_correction, 0, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("MPa")), 0, 4);
    grid->addWidget(new QLabel(text("传感器量程:", "Sensor range:")), 1, 0);
    grid->addWidget(m_pressureLow, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("~")), 1, 2);
    grid->addWidget(m_pressureHigh, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("MPa")), 1, 4);
    grid->addWidget(new QLabel(text("输出电压:", "Output voltage:")), 2, 0);
    grid->addWidget(m_voltageLow, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("~")), 2, 2);
    grid->addWidget(m_voltageHigh, 2, 3);
    grid->addWidget(new QLabel(QStringLiteral("VDC")), 2, 4);

    auto* ok = WithControlId(new QPushButton(text("校正泵压", "Correct pressure")), 1);
    // As the default button, OK runs OnOK when Enter is pressed.
    ok->setDefault(true);
    auto* cancel = WithControlId(new QPushButton(text("退出", "Exit")), 2);
    connect(ok, &QPushButton::clicked, this, &PressJz::OnOK);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
}

void PressJz::OnInitDialog()
{
    const PressJzFields f = m_logic.OnInitDialog();
    m_correction->setText(f.correction);
    m_pressureHigh->setText(f.pressureHigh);
    m_pressureLow->setText(f.pressureLow);
    m_voltageHigh->setText(f.voltageHigh);
    m_voltageLow->setText(f.voltageLow);
}

PressJzFields PressJz::Fields() const
{
    return {m_correction->text(), m_pressureHigh->text(), m_pressureLow->text(), m_voltageHigh->text(),
            m_voltageLow->text()};
}

void PressJz::OnOK()
{
    // The logic returns a message only when the fields fail its checks.
    if (const auto problem = m_logic.OnOK(Fields())) {
        m_app.ShowMessage(*problem);
        return;
    }
    accept();
}

void PressJz::showEvent(QShowEvent* event)
{
    // The fields are refilled before each show, so edits from an earlier cancelled opening are
    // discarded.
    OnInitDialog();
    QDialog::showEvent(event);
}
