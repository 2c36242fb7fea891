// A job file whose history section is damaged starts with its settings and says
// so, in the language of the run.
#include "base/recordingmessenger.h"
#include "kora/koraapp.h"
#include "store/jobfile.h"
#include "testsupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(HistoryDamageAtStart, TheSettingsLoadAndTheDamageIsSaidInEitherLanguage)
{
    QTemporaryDir dir;
    const QString job = dir.filePath(QStringLiteral("job.dat"));
    const auto made = testsupport::runProgram(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral(HXMWD_SOURCE_DIR "/tests/store/fixtures/make_jobfile.py"), job});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    QByteArray bytes = testsupport::readAll(job);
    // A count of 4000 over two whole records and part of a third, as a cut save left it.
    bytes = bytes.left(JobFileLayout::kHistoryOffset);
    bytes.append(QByteArray("\xA0\x0F\x00\x00", 4));
    bytes.append(QByteArray(2 * 192 + 100, '\x01'));
    ASSERT_TRUE(testsupport::writeAll(job, bytes));

    PressureParams stored{};
    ASSERT_TRUE(DecodePressureParams(
                    std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()) + JobFileLayout::kPressureOffset,
                              JobFileLayout::kPressureSize),
                    stored)
                    .Ok);
    for (int language : {0, 1}) {
        SCOPED_TRACE(language);
        RecordingMessenger messages;
        CKoraApp app;
        app.SetMessenger(&messages);
        app.m_nLanguage = language;
        app.SetDataFilePath(job);
        app.InitJobDefaults();
        app.LoadJobFileAtStart();
        EXPECT_EQ(app.m_nPressureHigh, stored.PressureHigh);
        EXPECT_EQ(app.m_fPressureOffset, stored.Offset);
        ASSERT_EQ(messages.Entries().size(), 1u);
        EXPECT_EQ(messages.Entries()[0].language, language);
        EXPECT_TRUE(messages.Entries()[0].text.contains(language == 0 ? QStringLiteral("只含2条完整记录")
                                                                       : QStringLiteral("only 2 whole records")))
            << messages.Entries()[0].text.toStdString();
        EXPECT_EQ(testsupport::readAll(job), bytes); // nothing written
    }
}
