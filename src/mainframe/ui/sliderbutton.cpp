/*
 * Keeps a registry of live slider buttons, so a range or value set on one button reaches every
 * button of the same command id and each slider a toolbar built for it. The slider control passes
 * keyboard steps, left-drag moves and the left-button release to its button's SetValue with
 * notify. Restoring a saved state goes through SetRange and SetValue, so it also spreads to the
 * other buttons of the id.
 */
#include "mainframe/ui/sliderbutton.h"

#include "base/bytecodec.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QToolBar>
#include <algorithm>
#include <vector>

namespace {

// Every slider button alive, in creation order: GetPos takes the first shown.
std::vector<CBCGPSliderButton*>& Buttons()
{
    // A function-local static is built on first use, so a button constructed at any time finds the
    // registry ready.
    static std::vector<CBCGPSliderButton*> buttons;
    return buttons;
}

} // namespace

CBCGPSliderCtrl::CBCGPSliderCtrl(CBCGPSliderButton* button, QWidget* parent)
    : QSlider(parent), m_pButton(button)
{
    setTickPosition(QSlider::NoTicks);
    setFocusPolicy(Qt::ClickFocus);
}

void CBCGPSliderCtrl::mouseMoveEvent(QMouseEvent* event)
{
    QSlider::mouseMoveEvent(event);
    // The check against the stored value skips moves that land on the position already sent.
    if ((event->buttons() & Qt::LeftButton) && value() != m_pButton->m_nValue)
        m_pButton->SetValue(value(), true);
}

void CBCGPSliderCtrl::keyPressEvent(QKeyEvent* event)
{
    QSlider::keyPressEvent(event);
    if (value() != m_pButton->m_nValue)
        m_pButton->SetValue(value(), true);
}

void CBCGPSliderCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    QSlider::mouseReleaseEvent(event);
    // Once more on release, moved or not: the owner seeks to where the thumb was let go.
    if (event->button() == Qt::LeftButton && isVisible())
        m_pButton->SetValue(value(), true);
}

CBCGPSliderButton::CBCGPSliderButton(QObject* parent) : QWidgetAction(parent)
{
    Buttons().push_back(this);
}

CBCGPSliderButton::CBCGPSliderButton(unsigned id, std::uint32_t style, int width, QObject* parent)
    : QWidgetAction(parent), m_iWidth(width != 0 ? width : kDefaultWidth), m_dwStyle(style | kStyleAlways),
      m_nID(id)
{
    Buttons().push_back(this);
}

CBCGPSliderButton::~CBCGPSliderButton()
{
    // Leaving the registry here keeps SetRange, SetValue and GetPos from reaching a destroyed
    // button.
    std::erase(Buttons(), this);
}

QWidget* CBCGPSliderButton::createWidget(QWidget* parent)
{
    auto* slider = new CBCGPSliderCtrl(this, parent);
    slider->setObjectName(QString::number(m_nID));
    slider->setRange(m_nMin, m_nMax);
    slider->setValue(m_nValue);
    if (auto* bar = qobject_cast<QToolBar*>(parent)) {
        Fit(slider, bar->orientation());
        // The slider is the connection's context object, so the connection ends with the slider;
        // the lambda refits the slider whenever its bar changes direction.
        connect(bar, &QToolBar::orientationChanged, slider,
                [this, slider](Qt::Orientation orientation) { Fit(slider, orientation); });
    } else {
        Fit(slider, Qt::Horizontal);
    }
    return slider;
}

void CBCGPSliderButton::Fit(CBCGPSliderCtrl* slider, Qt::Orientation orientation)
{
    if (orientation == Qt::Vertical) {
        m_dwStyle |= kStyleVert;
        slider->setOrientation(Qt::Vertical);
        // On a vertical bar m_iWidth becomes the slider's height.
        slider->setFixedSize(kThickness, m_iWidth);
    } else {
        m_dwStyle &= ~kStyleVert;
        slider->setOrientation(Qt::Horizontal);
        slider->setFixedSize(m_iWidth, kThickness);
    }
}

void CBCGPSliderButton::ApplyRange()
{
    for (QWidget* w : createdWidgets())
        static_cast<CBCGPSliderCtrl*>(w)->setRange(m_nMin, m_nMax);
}

void CBCGPSliderButton::ApplyValue()
{
    for (QWidget* w : createdWidgets())
        static_cast<CBCGPSliderCtrl*>(w)->setValue(m_nValue);
}

void CBCGPSliderButton::SetRange(int min, int max)
{
    for (CBCGPSliderButton* button : Buttons()) {
        // This button always takes part; others take part only with an equal id. E.g. with A and B
        // of id 135 and C of id 7, A.SetRange(0, 500) changes A and B but not C.
        if (button != this && button->m_nID != m_nID)
            continue;
        button->m_nMin = min;
        button->m_nMax = max;
        button->ApplyRange();
    }
}

void CBCGPSliderButton::SetValue(int value, bool notify)
{
    for (CBCGPSliderButton* button : Buttons()) {
        if (button != this && button->m_nID != m_nID)
            continue;
        button->m_nValue = value;
        button->ApplyValue();
    }
    // Only a button that is shown speaks for the engineer; the frame's own object stays silent.
    if (notify && !createdWidgets().isEmpty())
        emit Command(m_nID);
}

int CBCGPSliderButton::GetPos(unsigned id)
{
    // A matching button without a slider is passed over, so an unshown button object earlier in
    // creation order does not hide a shown one.
    for (const CBCGPSliderButton* button : Buttons()) {
        if (button->m_nID != id)
            continue;
        const QList<QWidget*> sliders = button->createdWidgets();
        if (!sliders.isEmpty())
            return static_cast<const CBCGPSliderCtrl*>(sliders.front())->value();
    }
    return -1;
}

void CBCGPSliderButton::CopyFrom(const CBCGPSliderButton& other)
{
    m_nID = other.m_nID;
    m_dwStyle = other.m_dwStyle;
    m_iWidth = other.m_iWidth;
    m_nMin = other.m_nMin;
    m_nMax = other.m_nMax;
    m_nValue = other.m_nValue;
    // Unlike SetRange and SetValue, this updates only this button's own sliders and sends no
    // command.
    ApplyRange();
    ApplyValue();
}

void CBCGPSliderButton::Serialize(ByteWriter& ar) const
{
    ar.i32(m_iWidth);
    ar.u32(m_dwStyle);
    ar.i32(m_nMin);
    ar.i32(m_nMax);
    ar.i32(m_nValue);
}

bool CBCGPSliderButton::Serialize(ByteReader& ar)
{
    const int width = ar.i32();
    const std::uint32_t style = ar.u32();
    const int min = ar.i32();
    const int max = ar.i32();
    const int value = ar.i32();
    if (ar.failed())
        return false;
    m_iWidth = width;
    m_dwStyle = style;
    // The range is set before the value, since QSlider clamps a value to its current range; notify
    // is false, so restoring sends no command.
    SetRange(min, max);
    SetValue(value, false);
    return true;
}
