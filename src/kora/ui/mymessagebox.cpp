#include "kora/ui/mymessagebox.h"

#include <QLabel>
#include <QPushButton>

namespace {
// The template's 186 x 59 dialog units at the usual 1.5 x 1.625 pixels a unit.
constexpr int kWidth = 279;
constexpr int kHeight = 96;
} // namespace

myMessageBox::myMessageBox(QWidget* parent) : QDialog(parent), m_label(new QLabel(this))
{
    setWindowTitle(QStringLiteral("Dialog"));
    setFixedSize(kWidth, kHeight);
    m_label->setGeometry(33, 20, 215, 32);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setWordWrap(true);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setGeometry(51, 65, 75, 23);
    ok->setDefault(true);
    ok->setAutoDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setGeometry(152, 65, 75, 23);
    cancel->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void myMessageBox::SetMessage(const QString& text, const QString& caption)
{
    m_strMessage = text;
    if (!caption.isEmpty())
        m_strCaption = caption;
}

int myMessageBox::DoModal()
{
    return exec() == QDialog::Accepted ? 1 : 2;
}

void myMessageBox::ApplyTexts()
{
    // Only when changed, so setting them does not schedule another paint.
    if (m_label->text() != m_strMessage)
        m_label->setText(m_strMessage);
    if (windowTitle() != m_strCaption)
        setWindowTitle(m_strCaption);
}

void myMessageBox::showEvent(QShowEvent* event)
{
    ApplyTexts();
    QDialog::showEvent(event);
}

void myMessageBox::paintEvent(QPaintEvent* event)
{
    ApplyTexts();
    QDialog::paintEvent(event);
}
