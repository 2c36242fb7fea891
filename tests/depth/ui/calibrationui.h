#pragma once
// What the calibration dialogs' tests do to a dialog: click a button, type into
// an edit, and act on the record chooser once it shows modally.
#include "depth/ui/choosebiaodingdata.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace calibrationtest {

inline void Click(QWidget& dialog, int id)
{
    auto* button = dialog.findChild<QPushButton*>(QString::number(id));
    ASSERT_TRUE(button) << id;
    ASSERT_TRUE(button->isEnabled()) << id;
    button->click();
}

inline void Type(QWidget& dialog, int id, const QString& text)
{
    auto* edit = dialog.findChild<QLineEdit*>(QString::number(id));
    ASSERT_TRUE(edit) << id;
    edit->setText(text);
}

// Runs `act` on the chooser once it shows modally (set up before the click that opens it).
inline void OnChooser(const std::function<void(CChooseBiaoDingData&)>& act)
{
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* chooser = qobject_cast<CChooseBiaoDingData*>(w); chooser && chooser->isVisible()) {
                poll->stop();
                poll->deleteLater();
                act(*chooser);
                return;
            }
        }
    });
    poll->start(10);
}

} // namespace calibrationtest
