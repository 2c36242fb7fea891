// The toolbar slider button: its shape on either bar, buttons of one id in
// step, the command per move while held and once on release, and its state
// written and read back.
#include "base/bytecodec.h"
#include "mainframe/ui/sliderbutton.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QToolBar>

namespace {

// Gives null when the action has no widget on that bar or the widget is not a CBCGPSliderCtrl.
CBCGPSliderCtrl* SliderOf(QToolBar& bar, QAction* action)
{
    return qobject_cast<CBCGPSliderCtrl*>(bar.widgetForAction(action));
}

// A width argument of 0 yields a slider 150 px long along the bar and 25 px across, and kStyleVert
// follows the bar's orientation when it changes.
TEST(CBCGPSliderButton, TakesItsWidthAlongTheBarAnd25Across)
{
    QToolBar bar;
    bar.setOrientation(Qt::Vertical);
    CBCGPSliderButton button(135, 0, 0);
    bar.addAction(&button);
    CBCGPSliderCtrl* slider = SliderOf(bar, &button);
    ASSERT_TRUE(slider);
    EXPECT_EQ(slider->orientation(), Qt::Vertical);
    EXPECT_EQ(slider->size(), QSize(25, 150));
    EXPECT_EQ(slider->tickPosition(), QSlider::NoTicks);
    EXPECT_EQ(button.m_dwStyle, CBCGPSliderButton::kStyleAlways | CBCGPSliderButton::kStyleVert);

    bar.setOrientation(Qt::Horizontal);
    EXPECT_EQ(slider->orientation(), Qt::Horizontal);
    EXPECT_EQ(slider->size(), QSize(150, 25));
    EXPECT_EQ(button.m_dwStyle, CBCGPSliderButton::kStyleAlways);

    CBCGPSliderButton wide(135, 0, 300);
    EXPECT_EQ(wide.m_iWidth, 300);
}

TEST(CBCGPSliderButton, ButtonsOfOneIdShowOneValue)
{
    QToolBar barA;
    QToolBar barB;
    // Shares id 135 with shown but is never added to a bar, so it has no slider of its own.
    CBCGPSliderButton frameOwn(135, 0, 0); // never placed: no slider of its own
    CBCGPSliderButton shown(135, 0, 0);
    CBCGPSliderButton other(136, 0, 0);
    barA.addAction(&shown);
    barB.addAction(&shown); // a second slider of the same button
    barB.addAction(&other);
    QSignalSpy ownCommands(&frameOwn, &CBCGPSliderButton::Command);
    QSignalSpy shownCommands(&shown, &CBCGPSliderButton::Command);

    frameOwn.SetRange(0, 1000);
    // Passing true here emits no Command from frameOwn, yet every slider of id 135 on both bars
    // takes the value; id 136 is left alone.
    frameOwn.SetValue(420, true); // the frame's object moves the toolbar's sliders, silently
    EXPECT_EQ(SliderOf(barA, &shown)->maximum(), 1000);
    EXPECT_EQ(SliderOf(barA, &shown)->value(), 420);
    EXPECT_EQ(SliderOf(barB, &shown)->value(), 420);
    EXPECT_EQ(shown.m_nValue, 420);
    EXPECT_EQ(other.m_nValue, 0);
    EXPECT_EQ(ownCommands.count(), 0);
    // GetPos reads the value by command id, without any button object.
    EXPECT_EQ(CBCGPSliderButton::GetPos(135), 420);
    EXPECT_EQ(CBCGPSliderButton::GetPos(136), 0);

    // The same true flag that was silent on the unplaced button emits exactly one Command,
    // carrying id 135, from the placed one; false emits nothing, and frameOwn follows the new
    // value.
    shown.SetValue(421, false);
    EXPECT_EQ(shownCommands.count(), 0);
    shown.SetValue(422, true);
    ASSERT_EQ(shownCommands.count(), 1);
    EXPECT_EQ(shownCommands.at(0).at(0).toUInt(), 135u);
    EXPECT_EQ(frameOwn.m_nValue, 422);

    barA.removeAction(&shown);
    barB.removeAction(&shown);
    // Once no slider of id 135 remains on any bar, GetPos gives -1, just as it does for an id
    // never used.
    EXPECT_EQ(CBCGPSliderButton::GetPos(135), -1);
    EXPECT_EQ(CBCGPSliderButton::GetPos(999), -1);
}

TEST(CBCGPSliderButton, DragSendsTheCommandPerChangeAndOnRelease)
{
    QToolBar bar;
    CBCGPSliderButton button(135, 0, 0);
    bar.addAction(&button);
    button.SetRange(0, 100);
    bar.show();
    CBCGPSliderCtrl* slider = SliderOf(bar, &button);
    ASSERT_TRUE(slider);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    QSignalSpy commands(&button, &CBCGPSliderButton::Command);

    // The option is built like the slider's own, so the style can report where the handle is
    // drawn.
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = Qt::Horizontal;
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    option.sliderPosition = slider->value();
    option.sliderValue = slider->value();
    const QRect handle =
        slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
    QPoint at = handle.center();
    QTest::mousePress(slider, Qt::LeftButton, {}, at);
    std::vector<int> seen;
    // The 0 px move leaves the value unchanged, so four moves send only three commands.
    for (int dx : {20, 0, 20, 30}) { // one step stays put: no command for it
        at.rx() += dx;
        QTest::mouseMove(slider, at);
        seen.push_back(slider->value());
    }
    EXPECT_EQ(commands.count(), 3);
    EXPECT_GT(seen[0], 0);
    EXPECT_EQ(seen[1], seen[0]);
    EXPECT_GT(seen[3], seen[2]);
    // Releasing sends one more command, and afterwards the button and GetPos both hold the value
    // where the drag ended.
    QTest::mouseRelease(slider, Qt::LeftButton, {}, at);
    EXPECT_EQ(commands.count(), 4);
    EXPECT_EQ(button.m_nValue, seen.back());
    EXPECT_EQ(CBCGPSliderButton::GetPos(135), seen.back());

    // One press of the Left key moves the value down by one step and sends one command.
    QTest::keyClick(slider, Qt::Key_Left);
    EXPECT_EQ(commands.count(), 5);
    EXPECT_EQ(button.m_nValue, seen.back() - 1);
}

TEST(CBCGPSliderButton, StateIsWrittenReadAndCopied)
{
    CBCGPSliderButton source(135, 0, 200);
    source.SetRange(-5, 90);
    source.SetValue(33, false);
    ByteWriter out;
    // Writes 20 bytes, the size that reading back relies on.
    source.Serialize(out);
    ASSERT_EQ(out.size(), 20u);

    QToolBar bar;
    CBCGPSliderButton restored;
    bar.addAction(&restored);
    QSignalSpy commands(&restored, &CBCGPSliderButton::Command);
    ByteReader in(out.data());
    // Reading the state back sets the width, the style, the range and the value on the placed
    // slider without emitting any Command.
    ASSERT_TRUE(restored.Serialize(in));
    EXPECT_EQ(restored.m_iWidth, 200);
    EXPECT_EQ(restored.m_dwStyle, source.m_dwStyle);
    EXPECT_EQ(SliderOf(bar, &restored)->minimum(), -5);
    EXPECT_EQ(SliderOf(bar, &restored)->value(), 33);
    EXPECT_EQ(commands.count(), 0);

    // Cut to 16 of the 20 bytes, the read must fail and leave the default width in place.
    const std::vector<std::uint8_t> shortBytes(out.data().begin(), out.data().begin() + 16);
    ByteReader cut(shortBytes);
    CBCGPSliderButton untouched;
    EXPECT_FALSE(untouched.Serialize(cut));
    EXPECT_EQ(untouched.m_iWidth, CBCGPSliderButton::kDefaultWidth);

    CBCGPSliderButton copy;
    // Copies the command id together with the width, style, range and value.
    copy.CopyFrom(source);
    EXPECT_EQ(copy.CommandId(), 135u);
    EXPECT_EQ(std::tuple(copy.m_iWidth, copy.m_dwStyle, copy.m_nMin, copy.m_nMax, copy.m_nValue),
              std::tuple(source.m_iWidth, source.m_dwStyle, source.m_nMin, source.m_nMax, source.m_nValue));
}

} // namespace
