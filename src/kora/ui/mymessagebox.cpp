#include "kora/ui/mymessagebox.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <algorithm>

namespace {
// The template's 186 x 59 dialog units at the usual 1.5 x 1.625 pixels a unit.
constexpr int kWidth = 279;
constexpr int kHeight = 96;
const QRect kText(33, 20, 215, 32);
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;
// A grown box stays on a screen and keeps its text to a few lines.
constexpr int kMaxTextWidth = 860;
constexpr int kWidthStep = 60;
constexpr int kFewLines = 5;
} // namespace

myMessageBox::myMessageBox(QWidget* parent)
    : QDialog(parent), m_label(new QLabel(this)), m_ok(new QPushButton(QStringLiteral("OK"), this)),
      m_cancel(new QPushButton(QStringLiteral("Cancel"), this))
{
    setWindowTitle(QStringLiteral("Dialog"));
    setFixedSize(kWidth, kHeight);
    m_label->setGeometry(kText);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setWordWrap(true);

    m_ok->setGeometry(51, 65, kButtonWidth, kButtonHeight);
    m_ok->setDefault(true);
    m_ok->setAutoDefault(true);
    m_cancel->setGeometry(152, 65, kButtonWidth, kButtonHeight);
    m_cancel->setAutoDefault(false);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void myMessageBox::FitText()
{
    const QFontMetrics metrics(m_label->font());
    const auto needed = [&](int width) {
        return metrics
            .boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap | Qt::AlignCenter, m_strMessage)
            .size();
    };
    // The longest word (a path does not break) sets the least width.
    int width = kText.width();
    for (const QString& word : m_strMessage.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        width = std::max(width, metrics.horizontalAdvance(word) + 4);
    width = std::min(width, kMaxTextWidth);
    while (needed(width).height() > kFewLines * metrics.lineSpacing() && width < kMaxTextWidth)
        width = std::min(width + kWidthStep, kMaxTextWidth);
    const int height = std::max(kText.height(), needed(width).height());
    if (width == kText.width() && height == kText.height()) {
        setFixedSize(kWidth, kHeight);
        m_label->setGeometry(kText);
        m_ok->move(51, 65);
        m_cancel->move(152, 65);
        return;
    }
    // The template's margins around the text and under the buttons.
    const int boxWidth = width + kWidth - kText.width();
    const int buttonsAt = kText.top() + height + 13;
    setFixedSize(boxWidth, buttonsAt + kButtonHeight + 8);
    m_label->setGeometry(kText.left(), kText.top(), width, height);
    m_ok->move(boxWidth / 2 - 88, buttonsAt);
    m_cancel->move(boxWidth / 2 + 13, buttonsAt);
}

void myMessageBox::SetMessage(const QString& text, const QString& caption)
{
    m_strMessage = text;
    if (!caption.isEmpty())
        m_strCaption = caption;
    // Sized before it shows, so that it opens centred.
    FitText();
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
