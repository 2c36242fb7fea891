/*
 * Lets the user pick the port the next connection opens. Each time the dialog is shown, the list
 * is refilled with COM1 to COM8 and then USB. OK turns the chosen row back into a port name and
 * stores it on the application. Only the row position carries the choice, so the fill order and
 * kUsbPosition must agree.
 */
#include "link/ui/portselect.h"
#include "kora/koraapp.h"
#include "link/serialtransport.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// This is the row of the USB entry, which comes after the eight COM rows at positions 0 to 7.
constexpr int kUsbPosition = 8;
}

PortSelect::PortSelect(CKoraApp& app, QWidget* parent) : QDialog(parent), m_app(app)
{
    setObjectName(QStringLiteral("PortSelect"));
    const bool zh = m_app.m_nLanguage == 0;
    setWindowTitle(zh ? QStringLiteral("设备端口选择") : QStringLiteral("Device port selection"));
    m_list = new QComboBox;
    m_list->setObjectName(QStringLiteral("1134"));
    auto* ok = new QPushButton(zh ? QStringLiteral("确定") : QStringLiteral("OK"));
    ok->setObjectName(QStringLiteral("1"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(zh ? QStringLiteral("取消") : QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("2"));
    connect(ok, &QPushButton::clicked, this, &PortSelect::OnOK);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QDialogButtonBox;
    buttons->addButton(ok, QDialogButtonBox::AcceptRole);
    buttons->addButton(cancel, QDialogButtonBox::RejectRole);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addWidget(buttons);
    setMinimumWidth(260);
}

void PortSelect::OnInitDialog()
{
    const bool zh = m_app.m_nLanguage == 0;
    m_list->clear();
    // Row n-1 holds COMn, so OnOK can rebuild the name from the index alone.
    for (int n = 1; n <= 8; ++n) {
        const QString name = QStringLiteral("COM%1").arg(n);
        m_list->addItem(name);
        // Which device the name opens on this machine.
        m_list->setItemData(n - 1, SerialDeviceForPort(name), Qt::ToolTipRole);
    }
    m_list->addItem(QStringLiteral("USB"));
    m_list->setItemData(kUsbPosition, zh ? QStringLiteral("USB 适配器") : QStringLiteral("The USB adapter"),
                        Qt::ToolTipRole);
    m_list->setCurrentIndex(0);
}

void PortSelect::OnOK()
{
    const int at = m_list->currentIndex();
    // Row 8 gives "USB"; any other row r gives COM(r+1), so row 2 gives COM3.
    m_app.m_strPortName = at == kUsbPosition ? QStringLiteral("USB") : QStringLiteral("COM%1").arg(at + 1);
    accept();
}

void PortSelect::showEvent(QShowEvent* event)
{
    // Refilling here puts the selection back on COM1 at every opening, whatever was chosen before.
    OnInitDialog();
    QDialog::showEvent(event);
}
