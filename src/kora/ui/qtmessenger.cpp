/*
 * Shows one message and turns the button pressed into a yes or a no. The message goes either to a
 * QMessageBox built here, with button labels in the chosen language, or to the program's own
 * myMessageBox. Kinds that are not questions always return true, whatever was pressed.
 */
#include "kora/ui/qtmessenger.h"

#include "kora/ui/mymessagebox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace {

// The Critical kind gets the critical icon and OkCancel the question icon; every other kind gets
// none.
QMessageBox::Icon IconOf(MessageKind kind)
{
    switch (kind) {
    case MessageKind::Critical:
        return QMessageBox::Critical;
    case MessageKind::OkCancel:
        return QMessageBox::Question;
    default:
        return QMessageBox::NoIcon;
    }
}

bool ShowStandardBox(MessageKind kind, int language, const QString& text, const QString& caption)
{
    QMessageBox box(IconOf(kind), caption, text, QMessageBox::NoButton, QApplication::activeWindow());
    // Language 0 is Chinese; any other value gets the English button labels.
    const bool chinese = language == 0;
    QPushButton* yes = nullptr;
    QPushButton* preferred = nullptr;
    switch (kind) {
    case MessageKind::YesNo:
    case MessageKind::YesNoDefaultNo: {
        yes = box.addButton(chinese ? QStringLiteral("是(&Y)") : QStringLiteral("&Yes"), QMessageBox::YesRole);
        QPushButton* no = box.addButton(chinese ? QStringLiteral("否(&N)") : QStringLiteral("&No"), QMessageBox::NoRole);
        // Escape or the close box counts as No, so either one makes the result false.
        box.setEscapeButton(no);
        if (kind == MessageKind::YesNoDefaultNo)
            preferred = no;
        break;
    }
    case MessageKind::OkCancel:
        yes = box.addButton(chinese ? QStringLiteral("确定") : QStringLiteral("OK"), QMessageBox::AcceptRole);
        box.addButton(chinese ? QStringLiteral("取消") : QStringLiteral("Cancel"), QMessageBox::RejectRole);
        break;
    default:
        yes = box.addButton(chinese ? QStringLiteral("确定") : QStringLiteral("OK"), QMessageBox::AcceptRole);
        break;
    }
    // Yes or OK is the default unless the kind defaults to No. The result is true only when the
    // pressed button is that yes button, so No, Cancel and Escape all give false.
    box.setDefaultButton(preferred ? preferred : yes);
    box.exec();
    return box.clickedButton() == yes;
}

} // namespace

bool QtMessenger::Show(MessageKind kind, int language, const QString& text, const QString& caption)
{
    const bool question = IsQuestion(kind);
    // The English box has only OK/Cancel; a question whose default is No keeps Yes/No in both languages.
    // The own-box question is the program's box in either language.
    if ((language == 0 && kind != MessageKind::OwnBoxQuestion) || kind == MessageKind::Notice ||
        kind == MessageKind::YesNoDefaultNo) {
        // Reached for Chinese texts other than the own-box question, for every Notice and for
        // every YesNoDefaultNo. For example, an English Error or a Chinese OwnBoxQuestion goes on
        // to myMessageBox below.
        const bool yes = ShowStandardBox(kind, language, text, caption);
        return question ? yes : true;
    }
    myMessageBox box(QApplication::activeWindow());
    box.SetMessage(text, caption);
    const int result = box.DoModal();
    // DoModal gives 1 only for OK, so OK counts as the yes of a question.
    return question ? result == 1 : true;
}
