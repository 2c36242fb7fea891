// The application's job-file accessors: members in and out of their sections.
#include "kora/jobfile.h"
#include "kora/koraapp.h"
#include "kora/recordingmessenger.h"
#include "testsupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

using namespace JobFileLayout;

namespace {

class JobFileApp : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("job.dat"));
        theApp.SetDataFilePath(m_path);
        theApp.m_nLanguage = 1;
    }
    void WriteFile(const QByteArray& bytes) { ASSERT_TRUE(testsupport::writeAll(m_path, bytes)); }
    QByteArray FileBytes() const { return testsupport::readAll(m_path); }

    QTemporaryDir m_dir;
    QString m_path;
    RecordingMessenger m_messages;
};

QByteArray Pattern(qsizetype size)
{
    QByteArray b(size, '\0');
    for (qsizetype i = 0; i < size; ++i)
        b[i] = static_cast<char>((i * 131 + 7) & 0xFF);
    return b;
}

} // namespace

TEST_F(JobFileApp, ScriptWrittenFileLoadsIntoTheMembers)
{
    const QString script = QStringLiteral(HXMWD_SOURCE_DIR "/tests/kora/fixtures/make_jobfile.py");
    const auto made = testsupport::runProgram(QStringLiteral("/usr/bin/python3"), {script, m_path});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    const auto tool = testsupport::runTool({QStringLiteral("job"), m_path});
    EXPECT_EQ(tool.exitCode, 0) << tool.err.toStdString();
    const QByteArray expected =
        testsupport::readAll(QStringLiteral(HXMWD_SOURCE_DIR "/tests/kora/fixtures/jobfile_expected.txt"));
    EXPECT_EQ(tool.out.toStdString(), expected.toStdString());
}

TEST_F(JobFileApp, SectionSaveLeavesEveryOtherByte)
{
    const struct {
        const char* what;
        qint64 offset;
        std::size_t size;
        std::function<bool()> save;
    } cases[] = {
        {"probe mode", kProbeModeOffset, kProbeModeSize, [] { return theApp.SaveDecodeSettings(); }},
        {"system", kSystemSettingsOffset, kSystemSettingsSize, [] { return theApp.SaveSystemSettings(); }},
        {"pressure", kPressureOffset, kPressureSize, [] { return theApp.SavePressureParams(); }},
        {"gamma", kGammaParamsOffset, kGammaParamsSize, [] { return theApp.SaveGammaParams(); }},
        {"depth", kDepthInitOffset, kDepthInitSize, [] { return theApp.SaveDepthInitParams(); }},
        {"compensation", kCompensationOffset, kCompensationSize,
         [] { return theApp.SaveCompensationDepth(1.5f, 2.5f); }},
        {"gamma fit", kGammaFitOffset, kGammaFitSize,
         [] { return theApp.SaveGammaFitCoefficients(1, 2, 3, 4); }},
    };
    const QByteArray before = Pattern(0xD000);
    for (const auto& c : cases) {
        WriteFile(before);
        ASSERT_TRUE(c.save()) << c.what;
        const QByteArray after = FileBytes();
        ASSERT_EQ(after.size(), before.size()) << c.what;
        EXPECT_EQ(after.left(c.offset), before.left(c.offset)) << c.what;
        EXPECT_EQ(after.mid(c.offset + static_cast<qint64>(c.size)), before.mid(c.offset + static_cast<qint64>(c.size)))
            << c.what;
        EXPECT_NE(after.mid(c.offset, static_cast<qint64>(c.size)), before.mid(c.offset, static_cast<qint64>(c.size)))
            << c.what;
    }
    EXPECT_TRUE(m_messages.Entries().empty());
}

TEST_F(JobFileApp, SavesRoundTripThroughTheLoaders)
{
    WriteFile({});
    theApp.m_strGammaProbeNumber = QStringLiteral("12ab");
    theApp.m_fProbeToBit = 7.5f;
    theApp.m_nWinchCalibMethod = 2;
    theApp.m_fKellyLength = 11.0f;
    theApp.m_systemSettings = {100.0, 3.0, 1.0, 2.0, -4.0, 1, 0};
    ASSERT_TRUE(theApp.SaveGammaParams());
    ASSERT_TRUE(theApp.SaveDepthInitParams());
    ASSERT_TRUE(theApp.SaveSystemSettings());
    theApp.m_strGammaProbeNumber.clear();
    theApp.m_fProbeToBit = 0.0f;
    theApp.m_nWinchCalibMethod = 1;
    theApp.m_fKellyLength = 0.0f;
    theApp.m_systemSettings = {};
    ASSERT_TRUE(theApp.LoadGammaParams());
    ASSERT_TRUE(theApp.LoadDepthInitParams());
    ASSERT_TRUE(theApp.LoadSystemSettings());
    EXPECT_EQ(theApp.m_strGammaProbeNumber, QStringLiteral("12"));
    EXPECT_EQ(theApp.m_fProbeToBit, 7.5f);
    EXPECT_EQ(theApp.m_nWinchCalibMethod, 2);
    EXPECT_EQ(theApp.m_fKellyLength, 11.0f);
    EXPECT_EQ(theApp.m_systemSettings.Declination, -4.0);
}

TEST_F(JobFileApp, EmptyFileLeavesMembersAsTheyAre)
{
    WriteFile({});
    theApp.m_nActiveLayout = 1;
    theApp.m_decodeSettings.PumpOnWait = 77;
    theApp.m_systemSettings.Declination = 5.0;
    theApp.m_nPressureHigh = 33;
    theApp.m_fKellyLength = 9.0f;
    theApp.m_fGammaCalibration = 3.0f;
    theApp.m_strGammaProbeNumber = QStringLiteral("55");
    float k1 = 0.5f, k2 = 0.25f;
    EXPECT_TRUE(theApp.LoadDecodeSettings(&theApp.m_decodeSettings, &theApp.m_seqTables));
    EXPECT_TRUE(theApp.LoadSystemSettings());
    EXPECT_TRUE(theApp.LoadPressureParams());
    EXPECT_TRUE(theApp.LoadGammaParams());
    EXPECT_TRUE(theApp.LoadDepthInitParams());
    EXPECT_TRUE(theApp.LoadCompensationDepth(&k1, &k2));
    EXPECT_EQ(theApp.m_nActiveLayout, 1);
    EXPECT_EQ(theApp.m_decodeSettings.PumpOnWait, 77);
    EXPECT_EQ(theApp.m_systemSettings.Declination, 0.0);
    EXPECT_EQ(theApp.m_nPressureHigh, 33);
    EXPECT_EQ(theApp.m_fKellyLength, 9.0f);
    EXPECT_EQ(theApp.m_fGammaCalibration, 3.0f);
    EXPECT_EQ(theApp.m_strGammaProbeNumber, QStringLiteral("0"));
    EXPECT_EQ(k1, 0.5f);
    EXPECT_EQ(k2, 0.25f);

    // The pressure writer extends the file up to its section.
    ASSERT_TRUE(theApp.SavePressureParams());
    const QByteArray bytes = FileBytes();
    ASSERT_EQ(bytes.size(), 7192);
    EXPECT_EQ(bytes.left(0x1C00), QByteArray(0x1C00, '\0'));
    theApp.m_systemSettings.Declination = 5.0;
    EXPECT_TRUE(theApp.LoadSystemSettings());
    EXPECT_EQ(theApp.m_systemSettings.Declination, 0.0);
    EXPECT_TRUE(m_messages.Entries().empty());
}

TEST_F(JobFileApp, MissingFileIsReportedOnceAndNeverCreated)
{
    theApp.SetDataFilePath(m_dir.filePath(QStringLiteral("gone.dat")));
    EXPECT_FALSE(theApp.SaveDepthInitParams());
    EXPECT_FALSE(QFile::exists(m_dir.filePath(QStringLiteral("gone.dat"))));
    EXPECT_FALSE(theApp.LoadGammaParams());
    float k1 = 0, k2 = 0;
    EXPECT_FALSE(theApp.LoadCompensationDepth(&k1, &k2));
    // The probe mode loader is silent about a missing file.
    EXPECT_FALSE(theApp.LoadDecodeSettings(&theApp.m_decodeSettings, &theApp.m_seqTables));
    EXPECT_EQ(m_messages.Texts(),
              (QStringList{QStringLiteral("Can not find the current data file!"),
                           QStringLiteral("Can not find the current data file!"),
                           QStringLiteral("Can't find current data files!")}));
}

TEST_F(JobFileApp, CorruptSectionsKeepTheMembersAndSayWhy)
{
    QByteArray bytes = Pattern(0xD000);
    // Pressure section with calibrated flag 7.
    const auto pressure = EncodePressureParams({1.0f, 7, 30, 1, 5, 1});
    bytes.replace(kPressureOffset, static_cast<qsizetype>(pressure.size()),
                  QByteArray(reinterpret_cast<const char*>(pressure.data()), static_cast<qsizetype>(pressure.size())));
    WriteFile(bytes); // the pattern makes the probe block's counts out of range too
    theApp.m_nPressureHigh = 40;
    theApp.m_decodeSettings.PumpOnWait = 40;
    EXPECT_FALSE(theApp.LoadPressureParams());
    EXPECT_FALSE(theApp.LoadDecodeSettings(&theApp.m_decodeSettings, &theApp.m_seqTables));
    EXPECT_EQ(theApp.m_nPressureHigh, 40);
    EXPECT_EQ(theApp.m_decodeSettings.PumpOnWait, 40);
    ASSERT_EQ(m_messages.Entries().size(), 2u);
    EXPECT_TRUE(m_messages.Texts()[0].contains(QStringLiteral("0x1C00")));
    EXPECT_TRUE(m_messages.Texts()[1].contains(QStringLiteral("probe mode")));
}

TEST_F(JobFileApp, ProbeModeBlockRoundTripsThroughTheApplication)
{
    WriteFile({});
    theApp.InitSequenceTables();
    theApp.InitDecodeSettings();
    theApp.m_decodeSettings.ConfigSet = 1;
    theApp.m_seqTables[0].Entries[0].Name = QStringLiteral("井斜");
    ASSERT_TRUE(theApp.SaveDecodeSettings());
    EXPECT_EQ(FileBytes().size(), 2228);
    DecodeSettings settings;
    std::array<SequenceTable, 3> tables{};
    theApp.m_nActiveLayout = 0;
    ASSERT_TRUE(theApp.LoadDecodeSettings(&settings, &tables));
    EXPECT_EQ(settings.ConfigSet, 1);
    EXPECT_EQ(tables[0].Entries[0].Name, QStringLiteral("井斜"));
    EXPECT_EQ(tables[2].Count, 6);
    EXPECT_EQ(theApp.m_nActiveLayout, 2);
}
