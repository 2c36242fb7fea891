/*
 * Asks for the separator of the multi-point export as two radio buttons, with comma checked at the
 * start. Only accept() turns the choice into m_nSeparator, which Separator() casts to
 * PointSeparator; Cancel keeps the previous value.
 */
#include "probe/ui/multipointdataexport.h"

#include "base/controlid.h"
#include "kora/koraapp.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

CMultiPointDataExport::CMultiPointDataExport(CKoraApp& app, QWidget* parent) : QDialog(parent)
{
    const bool zh = app.m_nLanguage == 0;
    auto text = [zh](const char* cn, const char* en) { return QString::fromUtf8(zh ? cn : en); };
    setObjectName(QStringLiteral("CMultiPointDataExport"));
    setWindowTitle(text("设置导出文件格式", "Export file format"));

    auto* group = new QGroupBox(text("数据之间用什么分隔?", "What separates the data?"));
    m_comma = WithControlId(new QRadioButton(text("用逗号分隔", "Separated by commas")), 1092);
    m_space = WithControlId(new QRadioButton(text("用空格分隔", "Separated by spaces")), 1093);
    m_comma->setChecked(true);
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(m_comma);
    groupLayout->addWidget(m_space);

    auto* buttons = new QDialogButtonBox;
    auto* ok = WithControlId(buttons->addButton(text("确定", "OK"), QDialogButtonBox::AcceptRole), 1);
    WithControlId(buttons->addButton(text("取消", "Cancel"), QDialogButtonBox::RejectRole), 2);
    ok->setDefault(true);
    // The button box turns the roles of its buttons into accept() or reject().
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(buttons);
}

void CMultiPointDataExport::accept()
{
    // Space gives 1 and anything else gives 0.
    m_nSeparator = m_space->isChecked() ? 1 : 0;
    QDialog::accept();
}
