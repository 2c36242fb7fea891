// The borehole correction dialog: its lists drive the outputs, OK stores the
// coefficient shown as the count-to-API divisor, Cancel stores nothing.
#include "base/recordingmessenger.h"
#include "gamma/ui/checktable.h"
#include "kora/koraapp.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// Reads the three output edits in the fixed order 1128, 1129, 1130; the first one is the
// coefficient that OK stores.
QStringList Outputs(const CCheckTable& d)
{
    QStringList out;
    for (const char* id : {"1128", "1129", "1130"})
        out << d.findChild<QLineEdit*>(QString::fromLatin1(id))->text();
    return out;
}

// The divisor starts at 3.0, so storing 1.05 shows up as a real change. The first collar list
// holds 8 entries and the hole list 2, and the outputs opened with are those of the first table
// cell.
TEST(CCheckTableDialog, OpensOnTheFirstCellAndOkStoresItsCoefficient)
{
    CKoraApp app;
    app.m_fGammaScaleDiv = 3.0f;
    CCheckTable d(app);
    EXPECT_EQ(d.objectName(), "CCheckTable");
    EXPECT_EQ(d.findChild<QComboBox*>(QStringLiteral("1134"))->count(), 8);
    EXPECT_EQ(d.findChild<QComboBox*>(QStringLiteral("1135"))->count(), 2);
    EXPECT_EQ(Outputs(d), (QStringList{"1.05", "190", "760"}));
    d.show();
    // Button "1" is OK; it accepts the dialog and writes the first output, 1.05, into
    // m_fGammaScaleDiv.
    d.findChild<QPushButton*>(QStringLiteral("1"))->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_FLOAT_EQ(app.m_fGammaScaleDiv, 1.05f);
}

TEST(CCheckTableDialog, SelectionsFollowTheTableAndCancelChangesNothing)
{
    CKoraApp app;
    app.m_fGammaScaleDiv = 3.0f;
    CCheckTable d(app);
    auto* collar = d.findChild<QComboBox*>(QStringLiteral("1134"));
    auto* hole = d.findChild<QComboBox*>(QStringLiteral("1135"));
    auto* mud = d.findChild<QComboBox*>(QStringLiteral("1136"));
    // The mud is changed before the collar, so the next checks show that a collar change keeps the
    // chosen mud ("1.5") while cutting the hole list down to the one hole that collar has.
    mud->setCurrentIndex(1);
    collar->setCurrentIndex(1);
    EXPECT_EQ(Outputs(d), (QStringList{"0.76", "135", "540"}));
    EXPECT_EQ(mud->currentText(), "1.5");
    EXPECT_EQ(hole->count(), 1);
    // Moving the mud away and back makes the outputs be computed again from the current collar and
    // mud; the test expects 0.72/130/520 here.
    mud->setCurrentIndex(2);
    mud->setCurrentIndex(1);
    EXPECT_EQ(Outputs(d), (QStringList{"0.72", "130", "520"}));

    // Choosing a collar by its text also selects its hole, 8.500, before the hole and mud are set
    // by text to reach 0.17/35/140.
    collar->setCurrentText(QStringLiteral("6.750×2.810"));
    EXPECT_EQ(hole->currentText(), "8.500");
    hole->setCurrentText(QStringLiteral("10.625"));
    mud->setCurrentText(QStringLiteral("2.0"));
    EXPECT_EQ(Outputs(d), (QStringList{"0.17", "35", "140"}));

    d.show();
    // Button "2" is Cancel; the dialog is rejected and the divisor keeps its 3.0.
    d.findChild<QPushButton*>(QStringLiteral("2"))->click();
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_FLOAT_EQ(app.m_fGammaScaleDiv, 3.0f);
}

} // namespace

namespace
{

// The coefficient edit is filled from the table; were it ever to hold no
// number, OK says so and takes nothing rather than a divisor of 0.
TEST(CCheckTableDialog, ACoefficientThatIsNoNumberIsNotTaken)
{
    CKoraApp app;
    RecordingMessenger messages;
    app.SetMessenger(&messages);
    // Language 0 makes the refusal start with the field's Chinese label checked below.
    app.m_nLanguage = 0;
    app.m_fGammaScaleDiv = 3.0f;
    CCheckTable d(app);
    d.show();
    // Empty text, letters and a comma decimal are each refused in turn. The dialog stays open and
    // the divisor stays 3.0. The message list is cleared every round, so each click must add
    // exactly one message.
    for (const char* shown : {"", "abc", "0,5"}) {
        SCOPED_TRACE(shown);
        d.findChild<QLineEdit*>(QStringLiteral("1128"))->setText(QString::fromLatin1(shown));
        d.findChild<QPushButton*>(QStringLiteral("1"))->click();
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(app.m_fGammaScaleDiv, 3.0f);
        ASSERT_EQ(messages.Texts().size(), 1);
        EXPECT_TRUE(messages.Texts()[0].startsWith(QStringLiteral("补偿系数(CPS/API)")))
            << messages.Texts()[0].toStdString();
        messages.Clear();
    }
    // The edit still holds "0,5" from the last round, and Coefficient() yields nothing for it.
    EXPECT_FALSE(d.Coefficient());
}

} // namespace
