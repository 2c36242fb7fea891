/*
 * A dialog that edits the model's system settings record. Each showing reloads the record from
 * CKoraApp into m_settings and then into the five edits and two boxes. OK or Enter parses and
 * range-checks the texts, stores the result in the model, saves it and accepts; a bad value only
 * shows a message and keeps the dialog open. OK, Cancel, Escape and a window close each call the
 * closed callback. OK is disabled while sampling or a pulse test runs, and the Enter path makes
 * the same check itself.
 */
#include "kora/ui/systemset.h"
#include "base/controlid.h"
#include "base/numbertext.h"
#include "kora/koraapp.h"
#include "kora/systemsettingscheck.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

Systemset::Systemset(CKoraApp& app, QWidget* parent) : QDialog(parent), m_app(app)
{
    setObjectName(QStringLiteral("Systemset"));
    const int lang = m_app.m_nLanguage;
    // The language is read only once, here: 0 picks the Chinese text and any other value the
    // English, so a later language change leaves these texts as they are.
    auto text = [lang](const char* zh, const char* en) { return lang == 0 ? QString::fromUtf8(zh) : QString::fromUtf8(en); };
    setWindowTitle(text("系统设置", "System settings"));

    // One validator, owned by the dialog, serves both whole-number edits and admits digits only,
    // so no sign or decimal point can be typed there; the other three edits take any text and
    // leave checking to ReadSystemSettingsTexts.
    auto* digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);
    m_editThreshold = WithControlId(new QLineEdit, 1083);
    m_editStable = WithControlId(new QLineEdit, 1086);
    m_editThreshold->setValidator(digits);
    m_editStable->setValidator(digits);
    m_editImo = WithControlId(new QLineEdit, 1087);
    m_editDao = WithControlId(new QLineEdit, 1088);
    m_editDeclination = WithControlId(new QLineEdit, 1089);

    auto* pump = WithControlId(new QGroupBox, 1084);
    auto* pumpGrid = new QGridLayout(pump);
    pumpGrid->addWidget(new QLabel(text("开/关泵判断门限", "On/off pump threshold")), 0, 0);
    pumpGrid->addWidget(m_editThreshold, 0, 1);
    pumpGrid->addWidget(new QLabel(QStringLiteral("KPa")), 0, 2);
    pumpGrid->addWidget(new QLabel(text("开/关泵稳定时间", "On/off pump stable time")), 1, 0);
    pumpGrid->addWidget(m_editStable, 1, 1);
    pumpGrid->addWidget(new QLabel(QStringLiteral("Sec")), 1, 2);

    auto* angles = WithControlId(new QGroupBox, 1090);
    auto* angleGrid = new QGridLayout(angles);
    angleGrid->addWidget(new QLabel(text("系统误差(IMO)", "System error (IMO)")), 0, 0);
    angleGrid->addWidget(m_editImo, 0, 1);
    angleGrid->addWidget(new QLabel(text("系统误差(DAO)", "System error (DAO)")), 1, 0);
    angleGrid->addWidget(m_editDao, 1, 1);
    angleGrid->addWidget(new QLabel(text("东磁偏角", "East declination")), 2, 0);
    angleGrid->addWidget(m_editDeclination, 2, 1);

    m_checkAzimuth = WithControlId(new QCheckBox(text("显示时对方位补偿磁偏角", "Compensate declination on azimuth when shown")), 1102);
    m_checkToolface = WithControlId(new QCheckBox(text("显示时补偿工具面系统误差", "Compensate toolface system error when shown")), 1103);

    m_buttonOk = WithControlId(new QPushButton(text("确定", "OK")), 1100);
    auto* cancel = WithControlId(new QPushButton(text("取消", "Cancel")), 1101);
    // Enter and Escape are routed by keyPressEvent, never by a default button.
    m_buttonOk->setAutoDefault(false);
    cancel->setAutoDefault(false);
    // The button goes straight to OnStore; a disabled button cannot be clicked, so only the Enter
    // path needs the flag check in OnOK.
    connect(m_buttonOk, &QPushButton::clicked, this, &Systemset::OnStore);
    connect(cancel, &QPushButton::clicked, this, &Systemset::OnCancel);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_buttonOk);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pump);
    layout->addWidget(angles);
    layout->addWidget(m_checkAzimuth);
    layout->addWidget(m_checkToolface);
    layout->addLayout(buttons);
}

void Systemset::OnInitDialog()
{
    // m_settings is overwritten on every showing, so values typed before a cancel are lost.
    m_app.GetSystemSettings(&m_settings);
    // A value with more digits than the usual format shows them, so OK stores it back unchanged.
    m_editThreshold->setText(RoundTripNumber(m_settings.PumpThreshold, 0));
    m_editStable->setText(RoundTripNumber(m_settings.PumpStableTime, 0));
    m_editImo->setText(RoundTripNumber(m_settings.ProbeOffset, 1));
    m_editDao->setText(RoundTripNumber(m_settings.ToolOffset, 1));
    m_editDeclination->setText(RoundTripNumber(m_settings.Declination, 2));
    // A flag other than 0 or 1 leaves its box as it is.
    if (m_settings.CompensateAzimuth == 0 || m_settings.CompensateAzimuth == 1)
        m_checkAzimuth->setChecked(m_settings.CompensateAzimuth == 1);
    if (m_settings.CompensateToolface == 0 || m_settings.CompensateToolface == 1)
        m_checkToolface->setChecked(m_settings.CompensateToolface == 1);
    m_buttonOk->setEnabled(m_app.m_bSampling == 0 && m_app.m_bPulseTest == 0);
}

void Systemset::OnOK()
{
    // Enter reaches here even when the OK button is disabled, so the same two flags are tested
    // again.
    if (m_app.m_bSampling != 0 || m_app.m_bPulseTest != 0)
        return;
    OnStore();
}

void Systemset::OnStore()
{
    // Parsing works on a copy, so fields the dialog does not show keep their loaded values and a
    // rejected entry leaves m_settings untouched.
    SystemSettings s = m_settings;
    auto problem = ReadSystemSettingsTexts({m_editThreshold->text(), m_editStable->text(), m_editImo->text(),
                                            m_editDao->text(), m_editDeclination->text()},
                                           s);
    // The range check runs only once all five texts have parsed; whichever step reports a problem
    // first supplies the message, and the dialog stays open.
    if (!problem)
        problem = SystemSettingsRangeProblem(s);
    if (problem) {
        m_app.ShowMessage(*problem);
        return;
    }
    // The boxes are read only after validation and always store 0 or 1, so a loaded flag of any
    // other value is replaced here.
    s.CompensateToolface = m_checkToolface->isChecked() ? 1 : 0;
    s.CompensateAzimuth = m_checkAzimuth->isChecked() ? 1 : 0;
    m_settings = s;
    m_app.SetSystemSettings(m_settings);
    SaveSystemSettings(); // a failure is shown; the model keeps the new record
    Closed();
    accept();
}

void Systemset::OnCancel()
{
    Closed();
    reject();
}

bool Systemset::SaveSystemSettings()
{
    return m_app.SaveSystemSettings();
}

void Systemset::Closed()
{
    if (m_onClosed)
        m_onClosed();
}

void Systemset::showEvent(QShowEvent* event)
{
    OnInitDialog();
    QDialog::showEvent(event);
}

void Systemset::keyPressEvent(QKeyEvent* event)
{
    // Return and keypad Enter both go to OnOK, and none of these three keys reaches QDialog, so
    // its own default-button and Escape handling never runs.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        OnOK();
        return;
    case Qt::Key_Escape:
        OnCancel();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void Systemset::closeEvent(QCloseEvent* event)
{
    // A close from the title bar also reaches the callback, before the base handler runs.
    Closed();
    QDialog::closeEvent(event);
}
