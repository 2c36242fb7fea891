/*
 * Shows the gamma probe's calibration date and number in two read-only edits. Read asks the app's
 * link for the calibration info with the dialog as receiver. When WM_GAMMA_CALIBRATION_INFO
 * arrives, both values are copied from the app's fields into the edits, and any message from
 * ReadGammaProbeNumberNotKept is shown. Read never closes the dialog; only Cancel does.
 */
#include "gamma/ui/gammainfo.h"

#include "base/controlid.h"
#include "gamma/gammasetup.h"
#include "kora/koraapp.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CGammaInfo::CGammaInfo(CKoraApp& app, QWidget* parent) : ServiceDialog(app, "CGammaInfo", parent)
{
    setWindowTitle(Text("伽马探管信息", "Gamma Probe Information"));
    m_date = WithControlId(new QLineEdit, 1242);
    m_number = WithControlId(new QLineEdit, 1243);
    // Both edits are read-only; they are filled only from the app when an answer arrives.
    for (QLineEdit* edit : {m_date, m_number}) {
        edit->setReadOnly(true);
        edit->setMinimumWidth(160);
    }
    auto* read = Button(1, "读取", "Read");
    // As the default button, Read runs when Enter is pressed.
    read->setDefault(true);
    auto* cancel = Button(2, "取消", "Cancel");
    connect(read, &QPushButton::clicked, this, &CGammaInfo::OnRead);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* grid = new QGridLayout;
    grid->addWidget(Label("伽马探管标定时间", "Calibration date"), 0, 0);
    grid->addWidget(m_date, 0, 1);
    grid->addWidget(Label("伽马探管编号", "Probe number"), 1, 0);
    grid->addWidget(m_number, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(read);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
}

void CGammaInfo::OnRead()
{
    m_app.m_link.ReadGammaCalibrationInfo(this);
}

qintptr CGammaInfo::OnKoraMessage(unsigned msg, quintptr, qintptr)
{
    // Every other message is ignored.
    if (msg == WM_GAMMA_CALIBRATION_INFO) {
        m_date->setText(m_app.m_strGammaCalibDate);
        m_number->setText(m_app.m_strGammaProbeNumberRead);
        // ReadGammaProbeNumberNotKept gives a message only in some cases; the edits are filled
        // either way.
        if (const auto notKept = ReadGammaProbeNumberNotKept(m_app))
            Show(*notKept);
    }
    return 0;
}
