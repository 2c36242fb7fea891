// The pressure calibration dialog: its edits from the stored calibration, OK
// storing and writing it, a refusal changing nothing.
#include "mainframe/ui/pressjz.h"
#include "base/recordingmessenger.h"
#include "kora/koraapp.h"
#include "kora/startup.h"
#include "store/jobfile.h"
#include "testsupport.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class PressJzDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_app.SetMessenger(&m_messages);
        m_app.m_nLanguage = 1;
        const auto bytes = NewJobFileBytes();
        m_path = m_dir.filePath(QStringLiteral("job.dat"));
        ASSERT_TRUE(testsupport::writeAll(m_path, QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                                             static_cast<qsizetype>(bytes.size()))));
        m_app.SetDataFilePath(m_path);
        m_dialog.show();
    }
    void Set(int id, const char* text) { m_dialog.findChild<QLineEdit*>(QString::number(id))->setText(QString::fromLatin1(text)); }
    void Ok() { m_dialog.findChild<QPushButton*>(QStringLiteral("1"))->click(); }
    QByteArray Section() const
    {
        return testsupport::readAll(m_path).mid(JobFileLayout::kPressureOffset, JobFileLayout::kPressureSize);
    }

    QTemporaryDir m_dir;
    QString m_path;
    RecordingMessenger m_messages;
    CKoraApp m_app;
    PressJz m_dialog{m_app};
};

TEST_F(PressJzDialog, OkStoresTheCalibrationAndARefusalChangesNothing)
{
    EXPECT_EQ(m_dialog.findChild<QLineEdit*>(QStringLiteral("1168"))->text(), QStringLiteral("40"));
    const QByteArray before = Section();
    Set(1168, "400"); // beyond the sensor ranges the dialog takes
    Ok();
    ASSERT_EQ(m_messages.Texts().size(), 1);
    EXPECT_TRUE(m_dialog.isVisible());
    EXPECT_EQ(Section(), before);
    EXPECT_EQ(m_app.m_nPressureHigh, 40);

    Set(1168, "60");
    Set(1165, "0.5");
    Ok();
    EXPECT_FALSE(m_dialog.isVisible());
    EXPECT_EQ(m_app.m_nPressureHigh, 60);
    EXPECT_EQ(m_app.m_bPressureCalibrated, 1);
    EXPECT_NE(Section(), before);
}

} // namespace
