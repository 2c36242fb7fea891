#include "kora/ui/mymessagebox.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <algorithm>

namespace {
// The template's 186 x 59 dialog units at the usual 1.5 x 1.625 pixels a unit.
constexpr int kWidth = 279;
constexpr int kHeight = 96;
constexpr int kTextLeft = 33;
constexpr int kTextTop = 20;
constexpr int kTextWidth = 215;
constexpr int kTextHeight = 32;
constexpr int kButtonGap = 13; // from the text's bottom to the buttons
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;
// A long path widens the box up to here rather than being cut.
constexpr int kMaxTextWidth = 700;
} // namespace

myMessageBox::myMessageBox(QWidget* parent) : QDialog(parent), m_label(new QLabel(this))
{
    setWindowTitle(QStringLiteral("Dialog"));
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setWordWrap(true);

    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setDefault(true);
    m_ok->setAutoDefault(true);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setAutoDefault(false);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    FitText();
}

void myMessageBox::FitText()
{
    // The template's box holds two short lines; a longer text grows it, so that
    // no message is cut: wider for a word (a path) that does not fit a line, taller
    // for more lines.
    const QFontMetrics fm(m_label->font());
    int width = kTextWidth;
    for (const QString& word : m_strMessage.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
        width = std::max(width, fm.horizontalAdvance(word) + 4);
    width = std::min(width, kMaxTextWidth);
    const QRect needed =
        fm.boundingRect(QRect(0, 0, width, 100000), Qt::AlignCenter | Qt::TextWordWrap, m_strMessage);
    const int height = std::max(kTextHeight, needed.height() + 4);
    const int boxWidth = width + (kWidth - kTextWidth);
    const int buttonsTop = kTextTop + height + kButtonGap;
    m_label->setGeometry(kTextLeft, kTextTop, width, height);
    m_ok->setGeometry(boxWidth / 2 - 88, buttonsTop, kButtonWidth, kButtonHeight);
    m_cancel->setGeometry(boxWidth / 2 + 13, buttonsTop, kButtonWidth, kButtonHeight);
    setFixedSize(boxWidth, buttonsTop + kButtonHeight + (kHeight - 65 - kButtonHeight));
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
    if (m_label->text() != m_strMessage) {
        m_label->setText(m_strMessage);
        FitText();
    }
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
