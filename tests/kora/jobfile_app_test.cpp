// The application's job-file accessors: members in and out of their sections.
#include "../depth/sidefilecases.h"
#include "base/recordingmessenger.h"
#include "base/sectionjournal.h"
#include "kora/koraapp.h"
#include "kora/startup.h"
#include "print/decodereport.h"
#include "probe/decodedview.h"
#include "probe/historyfile.h"
#include "probe/probemodefile.h"
#include "store/jobfile.h"
#include "testsupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace JobFileLayout;

namespace
{

// A writer of one job file section: where the section lies, and the save.
struct SectionSave {
    // Label used in SCOPED_TRACE and failure output to say which section's writer was running.
    const char* what;
    // Start of the byte range the writer may change; every byte before it must survive the save.
    qint64 offset;
    // Length of that range; bytes from offset + size to the end of the file must also survive.
    qint64 size;
    // Calls the app's writer and passes on its success flag; the tests run it either in-process or
    // inside SaveInChild.
    std::function<bool()> save;
};

// Each test gets its own temporary folder holding job.dat, an application pointed at that path,
// and a recorder that takes every message the application shows.
class JobFileApp : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The messenger is attached first, so any message from the later steps lands in
        // m_messages, where Said() and Entries() read it.
        m_app.SetMessenger(&m_messages);
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("job.dat"));
        m_app.SetDataFilePath(m_path);
        // Language 1 selects the English texts, which the expected strings in the missing-file and
        // read-only tests are written in.
        m_app.m_nLanguage = 1;
    }
    // ASSERT_TRUE inside a void helper ends only this helper on failure, not the calling test, so
    // the test goes on with whatever file is left.
    void WriteFile(const QByteArray& bytes) { ASSERT_TRUE(testsupport::writeAll(m_path, bytes)); }
    QByteArray FileBytes() const { return testsupport::readAll(m_path); }
    // The one message the app showed; none when it showed none or more.
    QString Said() const
    {
        const QStringList shown = m_messages.Texts();
        // An empty result, rather than the first of several messages, makes a reader that shows
        // two messages fail the comparison with its expected single text.
        return shown.size() == 1 ? shown.front() : QString();
    }
    // Defined below the fixture; it also prepares m_app so that every writer has values to save.
    std::vector<SectionSave> SectionSaves();

    QTemporaryDir m_dir;
    QString m_path;
    RecordingMessenger m_messages;
    CKoraApp m_app;
};

// Fills byte i with (i * 131 + 7) & 0xFF, e.g. bytes 0, 1 and 2 are 7, 138 and 13; 131 is odd, so
// every 256 consecutive bytes take all 256 values, and no section of the file starts out all zero.
QByteArray Pattern(qsizetype size)
{
    QByteArray b(size, '\0');
    for (qsizetype i = 0; i < size; ++i)
        b[i] = static_cast<char>((i * 131 + 7) & 0xFF);
    return b;
}

} // namespace

// The Python fixture script builds a full job file; the "job" tool then prints what it reads, and
// that must match the stored expected text exactly.
TEST_F(JobFileApp, ScriptWrittenFileLoadsIntoTheMembers)
{
    const QString script = QStringLiteral(HXMWD_SOURCE_DIR "/tests/store/fixtures/make_jobfile.py");
    const auto made = testsupport::runProgram(QStringLiteral("/usr/bin/python3"), {script, m_path});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    const auto tool = testsupport::runTool({QStringLiteral("job"), m_path});
    EXPECT_EQ(tool.exitCode, 0) << tool.err.toStdString();
    const QByteArray expected =
        testsupport::readAll(QStringLiteral(HXMWD_SOURCE_DIR "/tests/store/fixtures/jobfile_expected.txt"));
    EXPECT_EQ(tool.out.toStdString(), expected.toStdString());
}

// Each writer runs on a fresh patterned file: the file keeps its size, bytes outside [offset,
// offset + size) are untouched, and the section itself must differ somewhere from the pattern.
TEST_F(JobFileApp, SectionSaveLeavesEveryOtherByte)
{
    const struct {
        const char* what;
        qint64 offset;
        std::size_t size;
        std::function<bool()> save;
    } cases[] = {
        {"probe mode", kProbeModeOffset, kProbeModeSize, [this] { return m_app.SaveDecodeSettings(); }},
        {"system", kSystemSettingsOffset, kSystemSettingsSize, [this] { return m_app.SaveSystemSettings(); }},
        {"pressure", kPressureOffset, kPressureSize, [this] { return m_app.SavePressureParams(); }},
        {"gamma", kGammaParamsOffset, kGammaParamsSize, [this] { return m_app.SaveGammaParams(); }},
        {"depth", kDepthInitOffset, kDepthInitSize, [this] { return m_app.SaveDepthInitParams(); }},
        {"compensation", kCompensationOffset, kCompensationSize,
         [this] { return m_app.SaveCompensationDepth(1.5f, 2.5f); }},
        {"gamma fit", kGammaFitOffset, kGammaFitSize,
         [this] { return m_app.SaveGammaFitCoefficients(1, 2, 3, 4); }},
    };
    // The size check below requires every listed section to end within these 0xD000 bytes, so no
    // writer may grow the file.
    const QByteArray before = Pattern(0xD000);
    for (const auto& c : cases) {
        WriteFile(before);
        ASSERT_TRUE(c.save()) << c.what;
        const QByteArray after = FileBytes();
        ASSERT_EQ(after.size(), before.size()) << c.what;
        // left(offset) covers bytes 0 to offset - 1, the part in front of the section.
        EXPECT_EQ(after.left(c.offset), before.left(c.offset)) << c.what;
        EXPECT_EQ(after.mid(c.offset + static_cast<qint64>(c.size)),
                  before.mid(c.offset + static_cast<qint64>(c.size)))
            << c.what;
        // Shows the writer really wrote into its own range, not only that it stayed out of the
        // others.
        EXPECT_NE(after.mid(c.offset, static_cast<qint64>(c.size)),
                  before.mid(c.offset, static_cast<qint64>(c.size)))
            << c.what;
    }
    // Successful saves show no message at all.
    EXPECT_TRUE(m_messages.Entries().empty());
}

// Values saved by three writers, wiped, then read back by the matching loaders.
TEST_F(JobFileApp, SavesRoundTripThroughTheLoaders)
{
    // The file starts empty, so each writer must grow it up to and through its own section.
    WriteFile({});
    m_app.m_strGammaProbeNumber = QStringLiteral("12ab");
    m_app.m_fProbeToBit = 7.5f;
    m_app.m_nWinchCalibMethod = 2;
    m_app.m_fKellyLength = 11.0f;
    m_app.m_systemSettings = {100.0, 3.0, 1.0, 2.0, -4.0, 1, 0};
    ASSERT_TRUE(m_app.SaveGammaParams());
    ASSERT_TRUE(m_app.SaveDepthInitParams());
    ASSERT_TRUE(m_app.SaveSystemSettings());
    // Every member is set to something other than what was saved, so only the loaders can bring
    // the saved values back.
    m_app.m_strGammaProbeNumber.clear();
    m_app.m_fProbeToBit = 0.0f;
    m_app.m_nWinchCalibMethod = 1;
    m_app.m_fKellyLength = 0.0f;
    m_app.m_systemSettings = {};
    ASSERT_TRUE(m_app.LoadGammaParams());
    ASSERT_TRUE(m_app.LoadDepthInitParams());
    ASSERT_TRUE(m_app.LoadSystemSettings());
    // The probe number does not survive unchanged: "12ab" comes back as "12".
    EXPECT_EQ(m_app.m_strGammaProbeNumber, QStringLiteral("12"));
    EXPECT_EQ(m_app.m_fProbeToBit, 7.5f);
    EXPECT_EQ(m_app.m_nWinchCalibMethod, 2);
    EXPECT_EQ(m_app.m_fKellyLength, 11.0f);
    // Declination is the fifth value in the initializer at the top of this test.
    EXPECT_EQ(m_app.m_systemSettings.Declination, -4.0);
}

// An empty file is not an error for any loader, but it does not leave every member alone: see the
// Declination and probe-number checks below.
TEST_F(JobFileApp, EmptyFileLeavesMembersAsTheyAre)
{
    WriteFile({});
    m_app.m_nActiveLayout = 1;
    m_app.m_decodeSettings.PumpOnWait = 77;
    m_app.m_systemSettings.Declination = 5.0;
    m_app.m_nPressureHigh = 33;
    m_app.m_fKellyLength = 9.0f;
    m_app.m_fGammaCalibration = 3.0f;
    m_app.m_strGammaProbeNumber = QStringLiteral("55");
    float k1 = 0.5f, k2 = 0.25f;
    EXPECT_TRUE(m_app.LoadDecodeSettings(&m_app.m_decodeSettings, &m_app.m_seqTables));
    EXPECT_TRUE(m_app.LoadSystemSettings());
    EXPECT_TRUE(m_app.LoadPressureParams());
    EXPECT_TRUE(m_app.LoadGammaParams());
    EXPECT_TRUE(m_app.LoadDepthInitParams());
    EXPECT_TRUE(m_app.LoadCompensationDepth(&k1, &k2));
    EXPECT_EQ(m_app.m_nActiveLayout, 1);
    EXPECT_EQ(m_app.m_decodeSettings.PumpOnWait, 77);
    // Declination set to 5.0 comes back as 0.0, so the system-settings loader resets its members
    // on an empty file.
    EXPECT_EQ(m_app.m_systemSettings.Declination, 0.0);
    EXPECT_EQ(m_app.m_nPressureHigh, 33);
    EXPECT_EQ(m_app.m_fKellyLength, 9.0f);
    EXPECT_EQ(m_app.m_fGammaCalibration, 3.0f);
    // The probe number "55" becomes "0", the value the gamma loader puts in when there is nothing
    // to read.
    EXPECT_EQ(m_app.m_strGammaProbeNumber, QStringLiteral("0"));
    EXPECT_EQ(k1, 0.5f);
    EXPECT_EQ(k2, 0.25f);

    // The pressure writer extends the file up to its section.
    ASSERT_TRUE(m_app.SavePressureParams());
    const QByteArray bytes = FileBytes();
    // 7192 is 0x1C00 (7168) bytes in front of the section, all checked to be zero below, plus 24
    // more bytes written by the save.
    ASSERT_EQ(bytes.size(), 7192);
    EXPECT_EQ(bytes.left(0x1C00), QByteArray(0x1C00, '\0'));
    // After the pressure save has grown the file, the system-settings loader still gives
    // Declination 0.0, just as it did for the empty file.
    m_app.m_systemSettings.Declination = 5.0;
    EXPECT_TRUE(m_app.LoadSystemSettings());
    EXPECT_EQ(m_app.m_systemSettings.Declination, 0.0);
    // Neither the empty file nor the zero-filled one produced a message.
    EXPECT_TRUE(m_messages.Entries().empty());
}

// With the path pointing at a file that does not exist, the save fails without creating the file,
// and each loader fails.
TEST_F(JobFileApp, MissingFileIsReportedOnceAndNeverCreated)
{
    m_app.SetDataFilePath(m_dir.filePath(QStringLiteral("gone.dat")));
    // A failed save must not leave a new file behind; the check on the next line depends on this
    // order.
    EXPECT_FALSE(m_app.SaveDepthInitParams());
    EXPECT_FALSE(QFile::exists(m_dir.filePath(QStringLiteral("gone.dat"))));
    EXPECT_FALSE(m_app.LoadGammaParams());
    float k1 = 0, k2 = 0;
    EXPECT_FALSE(m_app.LoadCompensationDepth(&k1, &k2));
    // The probe mode loader is silent about a missing file.
    EXPECT_FALSE(m_app.LoadDecodeSettings(&m_app.m_decodeSettings, &m_app.m_seqTables));
    // Three messages from the save, the gamma loader and the compensation loader, in call order;
    // the last one uses different wording.
    EXPECT_EQ(m_messages.Texts(), (QStringList{QStringLiteral("Can not find the current data file!"),
                                               QStringLiteral("Can not find the current data file!"),
                                               QStringLiteral("Can't find current data files!")}));
}

// A job file (or decoded-value log) that is there but cannot be read is said as what
// is wrong with it by every reader, in the window's language: never "can not find".
TEST_F(JobFileApp, AFileThatIsThereButCannotBeReadIsSaidAsSuchByEveryReader)
{
    // Each reader of the file at m_path, with what it said in `l`.
    using Reader = std::function<QString(int l)>;
    // Wraps an application loader: empty text on success, otherwise the single message it showed;
    // the language argument is ignored because m_nLanguage is already set.
    const auto app = [this](std::function<bool()> load) -> Reader {
        return [this, load](int) { return load() ? QString() : Said(); };
    };
    // Wraps a free reader that returns its own BilingualText; For(l) picks the text for language
    // l.
    const auto status = [](std::function<BilingualText()> load) -> Reader {
        return [load](int l) { return load().For(l); };
    };
    // Every reader must say the same thing for the same spoiled file, whether it reports through
    // the messenger or returns its text.
    const std::vector<std::pair<const char*, Reader>> readers = {
        {"system settings", app([this] { return m_app.LoadSystemSettings(); })},
        {"pressure", app([this] { return m_app.LoadPressureParams(); })},
        {"gamma", app([this] { return m_app.LoadGammaParams(); })},
        {"depth", app([this] { return m_app.LoadDepthInitParams(); })},
        {"compensation", app([this] {
             // Loaded values are thrown away; only the message matters here.
             float k1 = 0, k2 = 0;
             return m_app.LoadCompensationDepth(&k1, &k2);
         })},
        {"hook load", app([this] { return m_app.LoadHookLoadCalibration(); })},
        {"drawworks", app([this] { return m_app.LoadWinchCalibration(); })},
        {"job file check", status([this] { return JobFileProblem(m_path).value_or(BilingualText{}); })},
        {"probe history", status([this] {
             std::vector<HistoRecord> records;
             return LoadHistorySection(m_path, 100, records).message;
         })},
        {"probe mode", status([this] {
             DecodeSettings settings{};
             SequenceTables tables{};
             return LoadProbeModeBlock(m_path, settings, tables).message;
         })},
        {"decoded view", status([this] { return DecodedLogPages().Open(m_path).message; })},
        {"decoded print", status([this] {
             DecodeReportTable table;
             return LoadDecodeReport(m_path, table).message;
         })},
    };
    // Both expected texts embed the full path, so the comparison also checks that each reader
    // names the file.
    const BilingualText notRegular{QStringLiteral("%1不是普通文件！").arg(m_path),
                                   QStringLiteral("%1 is not a regular file!").arg(m_path)};
    const BilingualText noPermission{
        QStringLiteral("%1不能读取（没有读取权限）！").arg(m_path),
        QStringLiteral("%1 can not be read (no permission to read it)!").arg(m_path)};
    // Each kind of spoiled file paired with the text every reader must give for it.
    const struct {
        depthtest::SpoilCase file;
        BilingualText said;
    } cases[] = {
        {{"a folder", depthtest::Spoil::Folder}, notRegular},
        {{"a FIFO", depthtest::Spoil::Fifo}, notRegular},
        {{"a link to a FIFO", depthtest::Spoil::LinkToFifo}, notRegular},
        {{"unreadable", depthtest::Spoil::Unreadable}, noPermission},
    };
    // Runs every spoil kind in both languages against every reader.
    for (const auto& c : cases)
        for (const int language : {0, 1})
            for (const auto& reader : readers) {
                const Reader& read = reader.second;
                SCOPED_TRACE(testing::Message() << c.file.name << ", " << language << ", " << reader.first);
                // The file is spoiled again on each pass, so no reader sees what an earlier reader
                // left behind.
                ASSERT_TRUE(depthtest::SpoilFile(m_path, c.file.spoil, m_dir.path()));
                m_app.m_nLanguage = language;
                // Cleared so that Said() sees only this reader's message.
                m_messages.Clear();
                // Read without the capabilities by which root reads what file modes forbid.
                const QString said = QString::fromUtf8(testsupport::runInChild(
                    testsupport::withoutFileModeOverride, [&] { return read(language).toUtf8(); }));
                // A reader that succeeded returns empty text here and so fails the comparison.
                EXPECT_EQ(said, c.said.For(language));
            }
}

// Two damaged sections: each loader returns false, leaves its members at the values set before the
// call and shows one message saying what was wrong.
TEST_F(JobFileApp, CorruptSectionsKeepTheMembersAndSayWhy)
{
    QByteArray bytes = Pattern(0xD000);
    // Pressure section with calibrated flag 7.
    const auto pressure = EncodePressureParams({1.0f, 7, 30, 1, 5, 1});
    bytes.replace(
        kPressureOffset, static_cast<qsizetype>(pressure.size()),
        QByteArray(reinterpret_cast<const char*>(pressure.data()), static_cast<qsizetype>(pressure.size())));
    WriteFile(bytes); // the pattern makes the probe block's counts out of range too
    // Values set before the load must still be there after the refused load.
    m_app.m_nPressureHigh = 40;
    m_app.m_decodeSettings.PumpOnWait = 40;
    EXPECT_FALSE(m_app.LoadPressureParams());
    EXPECT_FALSE(m_app.LoadDecodeSettings(&m_app.m_decodeSettings, &m_app.m_seqTables));
    EXPECT_EQ(m_app.m_nPressureHigh, 40);
    EXPECT_EQ(m_app.m_decodeSettings.PumpOnWait, 40);
    ASSERT_EQ(m_messages.Entries().size(), 2u);
    // The pressure message names the section's offset, 0x1C00; the probe-mode message names the
    // block.
    EXPECT_TRUE(m_messages.Texts()[0].contains(QStringLiteral("0x1C00")));
    EXPECT_TRUE(m_messages.Texts()[1].contains(QStringLiteral("probe mode")));
}

// The probe-mode block written from the app's initialized tables and read back into local copies.
TEST_F(JobFileApp, ProbeModeBlockRoundTripsThroughTheApplication)
{
    WriteFile({});
    m_app.InitSequenceTables();
    m_app.InitDecodeSettings();
    m_app.m_decodeSettings.ConfigSet = 1;
    m_app.m_seqTables[0].Entries[0].Name = QStringLiteral("井斜");
    ASSERT_TRUE(m_app.SaveDecodeSettings());
    // The empty file grows to exactly 2228 bytes, the end of what this save writes.
    EXPECT_EQ(FileBytes().size(), 2228);
    DecodeSettings settings;
    std::array<SequenceTable, 3> tables{};
    // Set to 0 so the next checks can show the loader sets the active layout itself, here to 2,
    // even though settings and tables go into the local copies.
    m_app.m_nActiveLayout = 0;
    ASSERT_TRUE(m_app.LoadDecodeSettings(&settings, &tables));
    EXPECT_EQ(settings.ConfigSet, 1);
    EXPECT_EQ(tables[0].Entries[0].Name, QStringLiteral("井斜"));
    // Count 6 in the third table comes from InitSequenceTables and was carried through the file.
    EXPECT_EQ(tables[2].Count, 6);
    EXPECT_EQ(m_app.m_nActiveLayout, 2);
}

namespace
{
// Index of the first byte where a and b differ, or the shorter length when one is a prefix of the
// other; e.g. "abc" and "abd" give 2.
qsizetype FirstDifference(const QByteArray& a, const QByteArray& b)
{
    qsizetype i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    return i;
}

// What `save` says, run in a child process after `setUp`: "saved", or its messages.
QString SaveInChild(const std::function<void()>& setUp, const std::function<bool()>& save,
                    const RecordingMessenger& messages)
{
    // The child returns "saved", or the messages recorded during the save joined by newlines, as
    // UTF-8 bytes.
    return QString::fromUtf8(testsupport::runInChild(
        setUp, [&] { return save() ? QByteArray("saved") : messages.Texts().join(QLatin1Char('\n')).toUtf8(); }));
}

// Writes past `limit` bytes fail with EFBIG instead of the signal ending the process.
std::function<void()> FileSizeLimit(rlim_t limit)
{
    // Soft and hard limits are both set to limit, so the child cannot raise the limit again.
    return [limit] {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit rl{limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &rl);
    };
}

} // namespace

// Every writer of a job file section, with set-up values it can save.
std::vector<SectionSave> JobFileApp::SectionSaves()
{
    // The probe-mode writer needs initialized tables and settings to have something to write.
    m_app.InitSequenceTables();
    m_app.InitDecodeSettings();
    m_app.m_nWinchCalibMethod = 1;
    // Twenty points make the hook-load section 68 + 8 * 20 = 228 bytes, the size listed for it
    // below.
    m_app.m_hookLoadCalib.Points.assign(20, GouazaiData{1.0f, 2.0f});
    return {
        {"probe mode", kProbeModeOffset, kProbeModeSize, [this] { return m_app.SaveDecodeSettings(); }},
        {"system", kSystemSettingsOffset, kSystemSettingsSize, [this] { return m_app.SaveSystemSettings(); }},
        {"pressure", kPressureOffset, kPressureSize, [this] { return m_app.SavePressureParams(); }},
        {"gamma", kGammaParamsOffset, kGammaParamsSize, [this] { return m_app.SaveGammaParams(); }},
        {"depth", kDepthInitOffset, kDepthInitSize, [this] { return m_app.SaveDepthInitParams(); }},
        {"hook load", kHookLoadOffset, 68 + 8 * 20, [this] { return m_app.SaveHookLoadCalibration(); }},
        {"drawworks", kWinchOffset, 112, [this] { return m_app.SaveWinchCalibration(); }},
        {"compensation", kCompensationOffset, kCompensationSize,
         [this] { return m_app.SaveCompensationDepth(1.5f, 2.5f); }},
        {"gamma fit", kGammaFitOffset, kGammaFitSize, [this] { return m_app.SaveGammaFitCoefficients(1, 2, 3, 4); }},
    };
}

// A write that fails says why, in the window's language, and leaves the file as it was.
TEST_F(JobFileApp, AFailedSectionWriteSaysWhyAndLeavesEveryByteOfTheFile)
{
    // Replaces the section write with one that always fails with ENOSPC; it is passed as
    // SaveInChild's set-up.
    const auto fullDisk = [] {
        SetSectionPwriteForTests([](int, const void*, std::size_t, off_t) -> ssize_t {
            errno = ENOSPC;
            return -1;
        });
    };
    const struct {
        const char* what;
        int language;
        bool sizeLimit; // else a full disk
        QString cause;
    } cases[] = {
        {"file-size limit", 1, true, QStringLiteral(" (the file size limit is reached)")},
        {"file-size limit, Chinese", 0, true, QStringLiteral("（超出文件大小限制）")},
        {"full disk", 1, false, QStringLiteral(" (the disk is full)")},
        {"full disk, Chinese", 0, false, QStringLiteral("（磁盘已满）")},
    };
    for (const auto& k : cases)
        for (const SectionSave& c : SectionSaves()) {
            SCOPED_TRACE(testing::Message() << k.what << ", " << c.what);
            m_app.m_nLanguage = k.language;
            // The file ends inside the section and the limit falls inside it too, so the
            // write is cut after overwriting part of the old bytes and extending the file.
            const QByteArray before = Pattern(c.offset + c.size / 2);
            WriteFile(before);
            const QString said = SaveInChild(
                k.sizeLimit ? FileSizeLimit(static_cast<rlim_t>(c.offset + c.size * 3 / 4)) : fullDisk,
                c.save, m_messages);
            // The section's own failure text, then why.
            const QString failed = k.language == 1 ? QStringLiteral("Save data file abnormal!")
                                   : c.offset == kProbeModeOffset || c.offset == kSystemSettingsOffset ||
                                           c.offset == kPressureOffset
                                       ? QStringLiteral("写入文件异常!")
                                       : QStringLiteral("写文件异常！");
            // The whole message must be the failure text followed by the cause, with nothing else.
            EXPECT_EQ(said, failed + k.cause);
            const QByteArray after = FileBytes();
            EXPECT_EQ(after.size(), before.size());
            // The failed save must have put back the old bytes it overwrote and cut away the part
            // it added; the first differing index locates any leftover.
            EXPECT_TRUE(after == before) << "first changed byte: " << FirstDifference(after, before);
        }
}

// A job file there that may not be written is said to be so, by name, never to
// be missing; it keeps every byte.
TEST_F(JobFileApp, ASectionSaveIntoAReadOnlyFileSaysItCannotBeWritten)
{
    // The message names the file and says it cannot be written, never that it is missing.
    const QString cannotWrite =
        QStringLiteral("%1 can not be written (the file is read-only or may not be written)!").arg(m_path);
    for (const SectionSave& c : SectionSaves()) {
        SCOPED_TRACE(c.what);
        const QByteArray before = Pattern(0x8000);
        WriteFile(before);
        // Owner read only; the child drops the override by which root writes regardless of file
        // modes.
        ASSERT_TRUE(QFile::setPermissions(m_path, QFileDevice::ReadOwner));
        EXPECT_EQ(SaveInChild(testsupport::withoutFileModeOverride, c.save, m_messages), cannotWrite);
        EXPECT_EQ(FileBytes(), before);
        // Write permission is restored so that the next pass's WriteFile can replace the file.
        ASSERT_TRUE(QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    }
}

// The tool exits with 1, prints nothing on stdout, says why on stderr and leaves the file's bytes
// unchanged.
TEST_F(JobFileApp, ToolRefusesFilesThatAreNotJobFiles)
{
    const struct {
        const char* what;
        QByteArray bytes;
        const char* why;
    } cases[] = {
        {"six bytes of garbage", QByteArray("\x13\x37\xFE\x00\x41\x42", 6), "ends inside section 0x0000"},
        {"every section refused", Pattern(3000), "every section was refused"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(c.bytes);
        const auto tool = testsupport::runTool({QStringLiteral("job"), m_path});
        EXPECT_EQ(tool.exitCode, 1);
        EXPECT_TRUE(tool.out.isEmpty()) << tool.out.toStdString();
        EXPECT_TRUE(tool.err.contains(c.why)) << tool.err.toStdString();
        EXPECT_EQ(FileBytes(), c.bytes);
    }
}
