// The system settings dialog: what OK stores and writes, what it refuses, and
// Enter and OK while the probe stream runs.
#include "kora/ui/systemset.h"
#include "base/recordingmessenger.h"
#include "kora/koraapp.h"
#include "store/jobfile.h"
#include "testsupport.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Each test gets a fresh temporary directory, app and dialog: SetUp wires the recording messenger,
// makes a job file, seeds the model's settings and counts every close through the dialog's
// callback.
class SystemsetDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_app.SetMessenger(&m_messages);
        m_path = m_dir.filePath(QStringLiteral("job.dat"));
        // A job file of 0xD000 zero bytes gives OK an existing file to write, and gives Section()
        // a fixed region to compare before and after.
        ASSERT_TRUE(testsupport::writeAll(m_path, QByteArray(0xD000, '\0')));
        m_app.SetDataFilePath(m_path);
        // The tests compare English message texts, which they get with language 1.
        m_app.m_nLanguage = 1;
        // Seeds threshold 500, stable time 3, the decimal fields 1.5, -2.5 and 4.25 (declination
        // last), toolface 1 and azimuth 0, as the first test reads them back from controls 1083 to
        // 1089, 1103 and 1102.
        m_app.SetSystemSettings({500, 3, 1.5, -2.5, 4.25, 1, 0});
        m_dialog.SetOnClosed([this] { ++m_closed; });
    }
    void Show()
    {
        m_dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_dialog));
    }
    // Controls are looked up by an object name equal to their numeric id.
    template <typename W> W* Control(int id) { return m_dialog.findChild<W*>(QString::number(id)); }
    void Set(int id, const QString& text) { Control<QLineEdit>(id)->setText(text); }
    // Reads the file afresh on each call, so comparing two calls shows whether OK wrote the
    // settings section.
    QByteArray Section() const
    {
        return testsupport::readAll(m_path).mid(JobFileLayout::kSystemSettingsOffset,
                                                JobFileLayout::kSystemSettingsSize);
    }

    QTemporaryDir m_dir;
    QString m_path;
    RecordingMessenger m_messages;
    CKoraApp m_app;
    // Declared after m_app, so the app it is given is already constructed.
    Systemset m_dialog{m_app};
    int m_closed = 0;
};

TEST_F(SystemsetDialog, ShowsTheModelsSettingsInTheirFormats)
{
    Show();
    EXPECT_EQ(Control<QLineEdit>(1083)->text(), QStringLiteral("500"));
    EXPECT_EQ(Control<QLineEdit>(1086)->text(), QStringLiteral("3"));
    EXPECT_EQ(Control<QLineEdit>(1087)->text(), QStringLiteral("1.5"));
    EXPECT_EQ(Control<QLineEdit>(1088)->text(), QStringLiteral("-2.5"));
    EXPECT_EQ(Control<QLineEdit>(1089)->text(), QStringLiteral("4.25"));
    EXPECT_FALSE(Control<QCheckBox>(1102)->isChecked()); // azimuth 0
    EXPECT_TRUE(Control<QCheckBox>(1103)->isChecked());  // toolface 1
    // The pump fields take digits only: no minus sign.
    QLineEdit* threshold = Control<QLineEdit>(1083);
    threshold->clear();
    // keyClicks goes through the field's input check, which setText does not, so the refused minus
    // sign is dropped and only 12 remains.
    QTest::keyClicks(threshold, QStringLiteral("-12"));
    EXPECT_EQ(threshold->text(), QStringLiteral("12"));
}

TEST_F(SystemsetDialog, OkStoresWritesAndCloses)
{
    Show();
    // 40000 and -180 are accepted; the next test shows 40001 refused.
    Set(1083, QStringLiteral("40000"));
    Set(1089, QStringLiteral("-180"));
    Control<QCheckBox>(1102)->setChecked(true);
    Control<QPushButton>(1100)->click();
    EXPECT_TRUE(m_messages.Entries().empty());
    EXPECT_EQ(m_dialog.result(), QDialog::Accepted);
    EXPECT_EQ(m_closed, 1);
    SystemSettings stored;
    m_app.GetSystemSettings(&stored);
    EXPECT_EQ(stored.PumpThreshold, 40000);
    EXPECT_EQ(stored.Declination, -180);
    EXPECT_EQ(stored.CompensateAzimuth, 1);
    // A second app loading the same file shows OK wrote the settings to disk, not only to the
    // model.
    CKoraApp reader;
    reader.SetDataFilePath(m_path);
    ASSERT_TRUE(reader.LoadSystemSettings());
    EXPECT_EQ(reader.m_systemSettings.PumpThreshold, 40000);
    EXPECT_EQ(reader.m_systemSettings.CompensateAzimuth, 1);
}

TEST_F(SystemsetDialog, OutOfRangeShowsItsMessageAndStoresNothing)
{
    Show();
    const QByteArray before = Section();
    Set(1083, QStringLiteral("40001"));
    Set(1089, QStringLiteral("180.5"));
    Control<QPushButton>(1100)->click();
    // Two fields are out of range yet one message comes, the threshold's, so checking stops at the
    // first failure here.
    ASSERT_EQ(m_messages.Texts().size(), 1);
    EXPECT_TRUE(m_messages.Texts()[0].startsWith(QStringLiteral("The threshold of On/off pump")));
    EXPECT_TRUE(m_dialog.isVisible());
    EXPECT_EQ(m_closed, 0);
    EXPECT_EQ(m_app.m_systemSettings.PumpThreshold, 500);
    EXPECT_EQ(Section(), before);
}

TEST_F(SystemsetDialog, ATypoFailsItsFieldInsteadOfStoringZero)
{
    Show();
    const QByteArray before = Section();
    // A trailing letter fails the field rather than being read as 4.2 or as 0.
    Set(1089, QStringLiteral("4.2x"));
    Control<QPushButton>(1100)->click();
    ASSERT_EQ(m_messages.Texts().size(), 1);
    EXPECT_EQ(m_messages.Texts()[0],
              QStringLiteral("East declination: \"4.2x\" is not a number; please re-enter!"));
    EXPECT_EQ(m_app.m_systemSettings.Declination, 4.25);
    EXPECT_EQ(Section(), before);
}

TEST_F(SystemsetDialog, WhileTheProbeStreamRunsOkIsDisabledAndEnterDoesNothing)
{
    // Both flags get the same run; each pass clears them and closes with Escape, so two closes are
    // counted.
    for (const bool pulseTest : {false, true}) {
        SCOPED_TRACE(pulseTest);
        (pulseTest ? m_app.m_bPulseTest : m_app.m_bSampling) = 1;
        Show();
        EXPECT_FALSE(Control<QPushButton>(1100)->isEnabled());
        Set(1083, QStringLiteral("700"));
        // Return, which would otherwise press the default button, leaves the dialog open and 700
        // unstored.
        QTest::keyClick(&m_dialog, Qt::Key_Return);
        EXPECT_TRUE(m_dialog.isVisible());
        EXPECT_EQ(m_app.m_systemSettings.PumpThreshold, 500);
        QTest::keyClick(&m_dialog, Qt::Key_Escape); // Cancel still closes
        EXPECT_FALSE(m_dialog.isVisible());
        m_app.m_bSampling = m_app.m_bPulseTest = 0;
    }
    EXPECT_EQ(m_closed, 2);
    EXPECT_EQ(m_app.m_systemSettings.PumpThreshold, 500);
}

TEST_F(SystemsetDialog, AMissingJobFileIsReportedAfterTheModelTookTheRecord)
{
    // The dialog works on a path to a file that does not exist; OK still stores 7 in the model and
    // accepts, then reports the file and creates none.
    m_app.SetDataFilePath(m_dir.filePath(QStringLiteral("gone.dat")));
    Show();
    Set(1086, QStringLiteral("7"));
    Control<QPushButton>(1100)->click();
    EXPECT_EQ(m_messages.Texts(), QStringList{QStringLiteral("Can not find the current data file!")});
    EXPECT_EQ(m_app.m_systemSettings.PumpStableTime, 7);
    EXPECT_EQ(m_dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(QFile::exists(m_dir.filePath(QStringLiteral("gone.dat"))));
}

} // namespace
