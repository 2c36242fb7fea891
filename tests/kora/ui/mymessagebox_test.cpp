// The English message box and the Qt messenger, driven by keys.
#include "kora/ui/mymessagebox.h"
#include "kora/ui/qtmessenger.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace {

// Presses key in the modal box once it is up.
void PressInModalBox(Qt::Key key)
{
    // The press is queued until the event loop runs, which first happens inside the box's own
    // modal loop, so this must be called before DoModal or Show.
    QTimer::singleShot(0, [key] {
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        // The event is sent straight to the box, not posted.
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(box, &press);
    });
}

// Return and keypad Enter both end DoModal with 1; Escape ends it with 2.
TEST(MyMessageBox, EnterGivesOneEscapeGivesTwo)
{
    const struct {
        Qt::Key key;
        int result;
    } cases[] = {{Qt::Key_Return, 1}, {Qt::Key_Enter, 1}, {Qt::Key_Escape, 2}};
    for (const auto& c : cases) {
        myMessageBox box;
        box.SetMessage(QStringLiteral("Read data file abnormal!"), QStringLiteral("HXMWD"));
        PressInModalBox(c.key);
        EXPECT_EQ(box.DoModal(), c.result) << c.key;
    }
}

TEST(MyMessageBox, TextsArePutInPlaceWhenShown)
{
    myMessageBox box;
    box.SetMessage(QStringLiteral("first"), QStringLiteral("HXMWD"));
    box.SetMessage(QStringLiteral("second"), QString()); // empty caption keeps the previous one
    // Before the box is shown, the title is still the template's.
    EXPECT_EQ(box.windowTitle(), QStringLiteral("Dialog"));
    box.show();
    // Lets the show be handled, which is when the stored texts are applied.
    QApplication::processEvents();
    EXPECT_EQ(box.windowTitle(), QStringLiteral("HXMWD"));
    // The label holds only the last text set.
    EXPECT_EQ(box.findChild<QLabel*>()->text(), QStringLiteral("second"));
}

// A text the template cannot hold whole grows the box until all of it shows;
// a short one keeps the template's size.
TEST(MyMessageBox, ALongTextGrowsTheBoxUntilAllOfItShows)
{
    // The long sentence with this path can wrap, while the third case's 60-character run without
    // spaces cannot, so the box must widen for it.
    const QString path = QStringLiteral("/tmp/rig-site/settings/my Application2/Settings.ini");
    const struct {
        QString text;
        bool grows;
    } cases[] = {
        {QStringLiteral("Read data file abnormal!"), false},
        {QStringLiteral(
             "The settings file %1 is not a regular file (renamed to %1.damaged); the last data file is "
             "not known. Please choose a data file!")
             .arg(path),
         true},
        {QStringLiteral("/rig/") + QString(60, QLatin1Char('x')) + QStringLiteral(".dat"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        myMessageBox box;
        box.SetMessage(c.text, QStringLiteral("HXMWD"));
        box.show();
        QApplication::processEvents();
        const QLabel* label = box.findChild<QLabel*>();
        // Only the short text keeps the 279 by 96 template size.
        EXPECT_EQ(box.size() != QSize(279, 96), c.grows);
        // The wrapped text's height fits the label's height.
        EXPECT_LE(label->heightForWidth(label->width()), label->height());
        // The widest unbreakable piece fits the label's width.
        EXPECT_LE(label->minimumSizeHint().width(), label->width());
        // The buttons stay below the text, inside the box.
        for (const QPushButton* button : box.findChildren<QPushButton*>()) {
            // Buttons start at or below the label's bottom edge.
            EXPECT_GE(button->y(), label->geometry().bottom());
            EXPECT_TRUE(box.rect().contains(button->geometry())) << button->text().toStdString();
        }
    }
}

TEST(MyMessageBox, EmptyCaptionLeavesTheTitleEmpty)
{
    myMessageBox box;
    box.SetMessage(QStringLiteral("text"), QString());
    box.show();
    QApplication::processEvents();
    // With no earlier caption, the title is empty after showing rather than the template's.
    EXPECT_TRUE(box.windowTitle().isEmpty());
}

// Show returns true for OK or Yes. Info and Notice boxes also give true when closed with Return.
TEST(QtMessenger, QuestionsTakeOkOrYesAsYesInBothLanguages)
{
    const struct {
        int language;
        MessageKind kind;
        Qt::Key key;
        bool yes;
    } cases[] = {
        {1, MessageKind::YesNo, Qt::Key_Return, true}, // English box: OK
        {1, MessageKind::YesNo, Qt::Key_Escape, false},
        {0, MessageKind::YesNo, Qt::Key_Return, true}, // Chinese box: Yes is the default
        {0, MessageKind::OkCancel, Qt::Key_Escape, false},
        // a question before something that cannot be undone: Enter is No in both languages
        {0, MessageKind::YesNoDefaultNo, Qt::Key_Return, false},
        {1, MessageKind::YesNoDefaultNo, Qt::Key_Return, false},
        {1, MessageKind::YesNoDefaultNo, Qt::Key_Y, true},
        {0, MessageKind::Info, Qt::Key_Return, true},
        {1, MessageKind::Notice, Qt::Key_Return, true},
    };
    // One messenger serves every case, so no state from one box may leak into the next.
    QtMessenger messenger;
    for (const auto& c : cases) {
        PressInModalBox(c.key);
        EXPECT_EQ(messenger.Show(c.kind, c.language, QStringLiteral("?"), QStringLiteral("HXMWD")), c.yes)
            << c.language << " " << int(c.kind);
    }
}

// The language question is the program's own box in Chinese too, captioned HXMWD.
TEST(QtMessenger, TheOwnBoxQuestionIsTheProgramsBoxInBothLanguages)
{
    QtMessenger messenger;
    for (int language : {0, 1}) {
        QString shown;
        QTimer::singleShot(0, [&shown] {
            // The cast yields null for any box other than the program's own, so the assert fails
            // if a standard box is shown instead.
            auto* box = qobject_cast<myMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            shown = box->windowTitle();
            // Accepting closes the box as if it were confirmed, which Show must report as true.
            box->accept();
        });
        EXPECT_TRUE(messenger.Show(MessageKind::OwnBoxQuestion, language, QStringLiteral("?"), QStringLiteral("HXMWD")));
        EXPECT_EQ(shown, QStringLiteral("HXMWD")) << language;
    }
}

TEST(QtMessenger, OnlyTheCriticalReportAndOkCancelQuestionsCarryAnIcon)
{
    const struct {
        MessageKind kind;
        QMessageBox::Icon icon;
    } cases[] = {
        {MessageKind::Info, QMessageBox::NoIcon},      {MessageKind::Error, QMessageBox::NoIcon},
        {MessageKind::Notice, QMessageBox::NoIcon},    {MessageKind::YesNo, QMessageBox::NoIcon},
        {MessageKind::OkCancel, QMessageBox::Question}, {MessageKind::Critical, QMessageBox::Critical},
        {MessageKind::YesNoDefaultNo, QMessageBox::NoIcon},
    };
    QtMessenger messenger;
    for (const auto& c : cases) {
        QMessageBox::Icon shown = QMessageBox::Information; // no box at all reads as wrong
        QTimer::singleShot(0, [&shown] {
            // These kinds are expected to be standard message boxes in Chinese, or the cast fails.
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            shown = box->icon();
            box->accept();
        });
        // The answer is not checked here, only the icon the box carried.
        messenger.Show(c.kind, 0, QStringLiteral("写文件异常！"), QStringLiteral("HXMWD"));
        EXPECT_EQ(shown, c.icon) << MessageKindName(c.kind);
    }
}

} // namespace
