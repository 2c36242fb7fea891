// Start-up decisions: the job-file choice, the settings values and the state
// the job file gives the model at start.
#include "base/filechooser.h"
#include "store/jobfile.h"
#include "kora/jobfilechoice.h"
#include "kora/koraapp.h"
#include "base/recordingmessenger.h"
#include "kora/startup.h"
#include "link/descipher.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <sys/stat.h>

using State = JobFileChoice::State;
using namespace JobFileLayout;

TEST(JobFileChoice, Transitions)
{
    enum Event { Continue, Cancel, Path, NoPath, Created, CreateFailed, Kept, Yes, No };
    const struct {
        const char* what;
        bool firstRun;
        bool exists;
        std::vector<Event> events;
        std::vector<State> states; // after each event
        bool clear;
    } cases[] = {
        {"first run", true, true, {Path, Created, Yes}, {State::CreateFile, State::AskClear, State::Done}, true},
        {"first run cancelled", true, false, {NoPath}, {State::Exit}, false},
        {"continue", false, true, {Continue}, {State::Done}, false},
        {"declined then cancelled", false, true, {Cancel, NoPath}, {State::ChooseFile, State::Exit}, false},
        {"declined then new file", false, true, {Cancel, Path, Created, No},
         {State::ChooseFile, State::CreateFile, State::AskClear, State::Done}, false},
        {"registered file gone", false, false, {Path, Created, No}, {State::CreateFile, State::AskClear, State::Done},
         false},
        {"an existing job file taken as it is", false, true, {Cancel, Path, Kept, No},
         {State::ChooseFile, State::CreateFile, State::AskClear, State::Done}, false},
        {"create fails, chosen again", true, false, {Path, CreateFailed, Path, Created, Yes},
         {State::CreateFile, State::ChooseFile, State::CreateFile, State::AskClear, State::Done}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        JobFileChoice choice(c.firstRun, c.exists);
        EXPECT_EQ(choice.DialogInDataFolder(), c.firstRun);
        // Every case lists exactly one expected state per event, so the lengths must match before
        // the loop below indexes both lists with the same counter.
        ASSERT_EQ(c.events.size(), c.states.size());
        for (std::size_t i = 0; i < c.events.size(); ++i) {
            switch (c.events[i]) {
            // Each event maps to one call on the choice: Continue and Cancel answer the continue
            // question, Path and NoPath stand for the file dialog, Created and CreateFailed for
            // the creation, Kept for taking an existing job file, and Yes and No for the clearing
            // question.
            case Continue: choice.OnContinueAnswer(true); break;
            case Cancel: choice.OnContinueAnswer(false); break;
            case Path: choice.OnFileChosen(QStringLiteral("/x/new.dat")); break;
            case NoPath: choice.OnFileChosen(std::nullopt); break;
            case Created: choice.OnCreated(true); break;
            case CreateFailed: choice.OnCreated(false); break;
            case Kept: choice.OnExistingKept(); break;
            case Yes: choice.OnClearAnswer(true); break;
            case No: choice.OnClearAnswer(false); break;
            }
            // The event's index goes into the failure message, so a wrong state points to the step
            // in the event list where the machine went astray.
            EXPECT_EQ(choice.GetState(), c.states[i]) << "event " << i;
        }
        // ClearData is read only after the last event. In these cases it is true only when the
        // script ends with a Yes to the clearing question.
        EXPECT_EQ(choice.ClearData(), c.clear);
    }
    // A choice that is continued at once reaches Done with no file chosen, so NewPath stays empty.
    JobFileChoice kept(false, true);
    kept.OnContinueAnswer(true);
    EXPECT_TRUE(kept.NewPath().isEmpty());
    // An exit after a file not taken names it.
    JobFileChoice refused(true, false);
    // Before any file is chosen, there is nothing to name.
    EXPECT_TRUE(refused.NotTaken().isEmpty());
    refused.OnFileChosen(QStringLiteral("/x/note.dat"));
    refused.OnCreated(false);
    refused.OnFileChosen(std::nullopt);
    // The chain is a path chosen, its creation failing, then the dialog cancelled. That ends in
    // Exit, and NotTaken keeps the path whose creation failed.
    EXPECT_EQ(refused.GetState(), State::Exit);
    EXPECT_EQ(refused.NotTaken(), QStringLiteral("/x/note.dat"));
}

TEST(StartupValues, LastWorkTimeAndDocumentPath)
{
    // Month and day are padded to two digits, and the parts are joined with slashes.
    EXPECT_EQ(FormatLastWorkTime(QDate(2011, 10, 12)), QStringLiteral("2011/10/12"));
    EXPECT_EQ(FormatLastWorkTime(QDate(2026, 1, 5)), QStringLiteral("2026/01/05"));
    EXPECT_EQ(FormatLastWorkTime(QDate(2026, 12, 9)), QStringLiteral("2026/12/09"));
    EXPECT_EQ(DocumentPathOf(QStringLiteral("/home/mwd/Data/job1.dat")), QStringLiteral("/home/mwd/Data/"));
    // DocumentPathOf keeps everything up to and including the last slash. A bare name with no
    // folder yields an empty string.
    EXPECT_EQ(DocumentPathOf(QStringLiteral("job1.dat")), QString());
}

namespace {

// Each test gets a fresh temporary data root and an app whose questions and reports go to a
// RecordingMessenger. The messenger lets scripted answers be queued and the messages read back.
// The user-scope settings file is removed at start and end, so no test sees another's values.
class Startup : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The messenger is attached first, so anything the app says during the rest of the setup
        // is recorded rather than shown.
        m_app.SetMessenger(&m_messages);
        ASSERT_TRUE(m_dir.isValid());
        QFile::remove(SettingsFile());
        // The data root points into the temporary folder. EnsureFolders must succeed, because
        // later tests create history files and a database beneath it.
        m_app.m_dataRoot = DataRoot(m_dir.path());
        ASSERT_TRUE(m_app.m_dataRoot.EnsureFolders());
        m_app.m_strDataFilePath.clear();
        // Language 1 gives the English texts that several tests below compare against.
        m_app.m_nLanguage = 1;
    }
    void TearDown() override
    {
        // Some tests turn the settings path into a folder or a pipe. removeRecursively clears a
        // folder and QFile::remove clears a file or pipe, so every kind is gone afterwards.
        QDir(SettingsFile()).removeRecursively();
        QFile::remove(SettingsFile());
    }
    static QString SettingsFile()
    {
        // Found once: QSettings reads the file it is made on, and a test may make a pipe there.
        static const QString name = QSettings(QSettings::IniFormat, QSettings::UserScope,
                                              QStringLiteral("my Application2"), QStringLiteral("Settings"))
                                        .fileName();
        return name;
    }
    QString Path(const char* name) const { return m_dir.filePath(QString::fromUtf8(name)); }
    // This copies the encoder's byte vector into a QByteArray, so it can be compared directly with
    // bytes read from disk.
    static QByteArray AsBytes(const std::vector<std::uint8_t>& v)
    {
        return QByteArray(reinterpret_cast<const char*>(v.data()), static_cast<qsizetype>(v.size()));
    }
    // A job file with distinct values in every section, from its layout tables.
    QByteArray ScriptJobFile()
    {
        const QString out = Path("script.dat");
        // A script builds the job file from the layout tables. If it fails, its stderr is shown
        // and the bytes read are empty, which each caller asserts against.
        const auto made = testsupport::runProgram(
            QStringLiteral("/usr/bin/python3"),
            {QStringLiteral(HXMWD_SOURCE_DIR "/tests/store/fixtures/make_jobfile.py"), out});
        EXPECT_EQ(made.exitCode, 0) << made.err.toStdString();
        return testsupport::readAll(out);
    }
    // Registers `path` as the last job, as a later run finds it.
    void Register(const QString& path)
    {
        // The old settings are removed first, so only this path is registered. OpenSettingsKey
        // must run before the save so that the key exists.
        QFile::remove(SettingsFile());
        m_app.OpenSettingsKey();
        m_app.SaveRegistrySettings(path, QString(), QStringLiteral("2011/10/12"));
        // Clearing the first-run flag makes ChooseDataFile ask the continue question, instead of
        // opening the first-run dialog.
        m_app.m_bFirstRun = 0;
    }
    static QString Registered()
    {
        // A separate QSettings reads the file itself, so this shows what was written to disk, not
        // what the app holds in memory.
        return QSettings(SettingsFile(), QSettings::IniFormat)
            .value(QStringLiteral("DatFilePathName"))
            .toString();
    }

    QTemporaryDir m_dir;
    RecordingMessenger m_messages;
    CKoraApp m_app;
};

} // namespace

TEST_F(Startup, SettingsKeyAndValues)
{
    EXPECT_TRUE(SettingsFile().endsWith(QStringLiteral("my Application2/Settings.ini")));
    // The first call creates the settings and returns 2. Once they exist, the call returns 1.
    EXPECT_EQ(m_app.OpenSettingsKey(), 2);
    EXPECT_EQ(m_app.OpenSettingsKey(), 1);
    QString data = QStringLiteral("kept"), ini = QStringLiteral("kept"), last = QStringLiteral("kept");
    // Loading succeeds with 1 even though no values are stored yet.
    EXPECT_EQ(m_app.LoadRegistrySettings(&data, &ini, &last), 1);
    EXPECT_EQ(data, QStringLiteral("kept")); // missing values leave the strings alone

    // The length is 200 characters: a slash followed by 199 'a'.
    const QString longPath = QStringLiteral("/") + QString(199, QLatin1Char('a'));
    EXPECT_EQ(m_app.SaveRegistrySettings(QStringLiteral("/d/Data/j.dat"), QStringLiteral("x.ini"),
                                          QStringLiteral("2011/10/12")),
              1);
    EXPECT_EQ(m_app.SaveLastLang(QStringLiteral("1")), 1);
    EXPECT_EQ(m_app.LoadRegistrySettings(&data, &ini, &last), 1);
    EXPECT_EQ(data, QStringLiteral("/d/Data/j.dat"));
    EXPECT_EQ(ini, QStringLiteral("x.ini"));
    EXPECT_EQ(last, QStringLiteral("2011/10/12"));
    QSettings s(SettingsFile(), QSettings::IniFormat);
    // The save also stores DocumentPath, the folder of the data file with its trailing slash, as
    // DocumentPathOf derives it.
    EXPECT_EQ(s.value(QStringLiteral("DocumentPath")).toString(), QStringLiteral("/d/Data/"));
    EXPECT_EQ(s.value(QStringLiteral("LastLang")).toString(), QStringLiteral("1"));

    // A value of 200 characters or more is not taken.
    m_app.SaveRegistrySettings(longPath + QLatin1Char('b'), ini, last);
    // The value saved just before is 201 characters, so it is refused, and the data path loaded
    // before stays.
    m_app.LoadRegistrySettings(&data, &ini, &last);
    EXPECT_EQ(data, QStringLiteral("/d/Data/j.dat"));
    // 199 characters is below the 200-character bound, so this path is taken.
    m_app.SaveRegistrySettings(longPath.left(199), ini, last);
    m_app.LoadRegistrySettings(&data, &ini, &last);
    EXPECT_EQ(data, longPath.left(199));
}

TEST_F(Startup, LanguageComesFromTheSettingsExceptOnTheFirstRun)
{
    const struct {
        const char* what;
        bool keyExists;
        const char* lastLang; // nullptr: missing
        int language;
    } cases[] = {
        {"first run", false, nullptr, 0},      {"English", true, "1", 1}, {"Chinese", true, "0", 0},
        {"missing value", true, nullptr, 0},   {"not a number", true, "en", 0},
        {"leading number", true, " 1x", 1},   {"no language of ours", true, "5", 0},
        {"negative", true, "-1", 0},
    };
    // Each case starts with no settings, then creates the key and the LastLang value only as the
    // case says.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(SettingsFile());
        if (c.keyExists)
            m_app.OpenSettingsKey();
        if (c.lastLang)
            m_app.SaveLastLang(QString::fromUtf8(c.lastLang));
        // A language outside the expected range is set beforehand, so a passing case proves
        // LoadLanguageSetting wrote the language rather than leaving it.
        m_app.m_nLanguage = 7;
        m_app.LoadLanguageSetting();
        // The value is read by its leading number after spaces, so " 1x" gives 1. A missing value,
        // a non-number, 5 or -1 all fall back to 0.
        EXPECT_EQ(m_app.m_nLanguage, c.language);
        // LoadLanguageSetting also settles the first-run flag: 1 only when no settings key
        // existed.
        EXPECT_EQ(m_app.m_bFirstRun, c.keyExists ? 0 : 1);
    }
}

TEST_F(Startup, AMalformedRealTimeKeyIsReportedOnceInTheChosenLanguage)
{
    const struct {
        const char* what;
        const char* key; // nullptr: missing
        const char* lastLang;
        int notices;
        std::optional<int> given; // the language given at start
    } cases[] = {
        {"missing: the shipped default, quietly", nullptr, "1", 0, {}},
        {"a key of our form", "24681357zz", "1", 0, {}},
        {"malformed, English", "short", "1", 1, {}},
        {"malformed, Chinese", "12345678AB", "0", 1, {}},
        {"malformed, English given over Chinese", "short", "0", 1, 1},
        {"malformed, Chinese given over English", "short", "1", 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(SettingsFile());
        m_app.OpenSettingsKey();
        m_app.SaveLastLang(QString::fromUtf8(c.lastLang));
        // The key is written straight into the file beside the app, as an edited settings file
        // would hold it.
        if (c.key) {
            QSettings s(SettingsFile(), QSettings::IniFormat);
            s.setValue(QLatin1String(kRealTimeKeySetting), QString::fromLatin1(c.key));
        }
        m_messages.Clear();
        m_app.LoadLanguageSetting(c.given);
        // The expected language is the one given at start when present, and otherwise the one
        // derived from LastLang.
        EXPECT_EQ(m_app.m_nLanguage, c.given.value_or(LanguageFromSetting(QLatin1String(c.lastLang))));
        // A missing key stays silent, and a well-formed one does too. A malformed key gives
        // exactly one notice.
        ASSERT_EQ(static_cast<int>(m_messages.Entries().size()), c.notices);
        if (c.notices) {
            const auto& e = m_messages.Entries()[0];
            // The notice appears in the language finally chosen, so it follows a given language
            // over the stored one.
            EXPECT_EQ(e.language, m_app.m_nLanguage);
            EXPECT_TRUE(e.text.contains(QLatin1String(kRealTimeKeySetting)));
        }
    }
}

// A settings file no reader may open that cannot be moved aside is left alone
// for the run: nothing reads it (a pipe would block) and nothing writes it.
TEST_F(Startup, ARefusedSettingsFileThatCannotBeMovedIsLeftUnused)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(SettingsFile()).path()));
    // A pipe at the settings path is a file that no reader may open, because reading it would
    // block.
    ASSERT_EQ(::mkfifo(QFile::encodeName(SettingsFile()).constData(), 0600), 0);
    // Every name it could go to is taken.
    QStringList taken{SettingsFile() + QStringLiteral(".damaged")};
    // The names are .damaged and .damaged2 through .damaged100, 100 in all. Each is filled, so no
    // name is free for moving the pipe aside.
    for (int n = 2; n <= 100; ++n)
        taken << SettingsFile() + QStringLiteral(".damaged%1").arg(n);
    for (const QString& name : taken)
        ASSERT_TRUE(testsupport::writeAll(name, "kept"));
    // With the file left unused, the key counts as existing: 1, not the 2 of a fresh creation.
    EXPECT_EQ(m_app.OpenSettingsKey(), 1);
    QString lang = QStringLiteral("kept");
    // Reading reports 0 and leaves the caller's string as it was.
    EXPECT_EQ(m_app.LoadLastLang(&lang), 0);
    EXPECT_EQ(lang, QStringLiteral("kept"));
    // Both saves report 0, which means nothing was written to the pipe.
    EXPECT_EQ(m_app.SaveRegistrySettings(Path("a.dat"), QString(), QStringLiteral("2011/10/12")), 0);
    EXPECT_EQ(m_app.SaveLastLang(QStringLiteral("1")), 0);
    // The pipe still stands at its path, neither moved nor replaced by a regular file.
    EXPECT_TRUE(QFileInfo(SettingsFile()).exists() && !QFileInfo(SettingsFile()).isFile());
    // The choice says so and goes on as for damaged settings.
    m_app.m_bFirstRun = 0;
    ScriptedFileChooser chooser({QStringLiteral("cancel")});
    // With the dialog cancelled, no job file is chosen, and the single message is the notice about
    // the settings file.
    EXPECT_FALSE(m_app.ChooseDataFile(chooser, [] {}));
    ASSERT_EQ(m_messages.Entries().size(), 1u);
    EXPECT_TRUE(
        m_messages.Entries()[0].text.contains(QStringLiteral("it cannot be renamed and is left unused")))
        << m_messages.Entries()[0].text.toStdString();
    // None of the names that blocked the move was overwritten.
    for (const QString& name : taken)
        EXPECT_EQ(testsupport::readAll(name), QByteArray("kept"));
    for (const QString& name : taken)
        QFile::remove(name);
    QFile::remove(SettingsFile());
    EXPECT_EQ(m_app.OpenSettingsKey(), 2); // a later start uses the settings again
}

TEST_F(Startup, SecondInstanceIsRefused)
{
    // A second lock object on the same path holds the lock as another running instance would. A
    // wait of 0 means the attempt does not block.
    QLockFile other(InstanceLock::LockPath());
    ASSERT_TRUE(other.tryLock(0));
    m_app.m_nLanguage = 1;
    // With no wait allowed, the attempt fails at once and reports in English, because language 1
    // was set.
    EXPECT_FALSE(m_app.TakeInstanceLock(0));
    EXPECT_EQ(m_messages.Texts(), QStringList{QStringLiteral("Already have a program running!")});
    other.unlock();
    // Once the other holder unlocks, the lock is taken. It is released so that it does not outlive
    // the test.
    EXPECT_TRUE(m_app.TakeInstanceLock(0));
    m_app.m_instanceLock.Release();
}

TEST_F(Startup, ChoiceOfTheJobFile)
{
    const QString existing = Path("old.dat");
    const struct {
        const char* what;
        bool firstRun;
        bool registered;               // the settings name `existing`
        QStringList dialogAnswers;
        std::vector<bool> answers;     // continue, clear
        bool chosen;
        const char* path;              // nullptr: `existing`
        bool cleared;
        int questions;
    } cases[] = {
        {"first run", true, false, {QStringLiteral("new")}, {true}, true, "new.dat", true, 1},
        {"first run cancelled", true, false, {QStringLiteral("cancel")}, {}, false, "", false, 0},
        {"continue", false, true, {}, {true}, true, nullptr, false, 1},
        {"declined, new file, keep data", false, true, {QStringLiteral("other.dat")}, {false, false}, true,
         "other.dat", false, 2},
        {"declined then cancelled", false, true, {QStringLiteral("cancel")}, {false}, false, "", false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(SettingsFile());
        // The registered file is recreated empty in every case. An empty file counts as a new job
        // file, so continuing with it is accepted.
        ASSERT_TRUE(testsupport::writeAll(existing, QByteArray())); // an empty file is a new job file
        if (!c.firstRun) {
            m_app.OpenSettingsKey();
            // A run that is not the first registers either the existing file or an empty path, as
            // the case says.
            m_app.SaveRegistrySettings(c.registered ? existing : QString(), QString(), QStringLiteral("2011/10/12"));
        }
        m_app.m_bFirstRun = c.firstRun ? 1 : 0;
        m_app.m_strDataFilePath.clear();
        m_messages.Clear();
        for (bool a : c.answers)
            m_messages.AddAnswer(a);
        QStringList dialog;
        for (const QString& a : c.dialogAnswers)
            dialog << (a == QLatin1String("cancel") ? a : m_dir.filePath(a));
        ScriptedFileChooser chooser(dialog);
        bool cleared = false;
        EXPECT_EQ(m_app.ChooseDataFile(chooser, [&] { cleared = true; }), c.chosen);
        EXPECT_EQ(cleared, c.cleared);
        EXPECT_EQ(static_cast<int>(m_messages.Entries().size()), c.questions);
        if (c.chosen) {
            const QString expected = c.path ? Path(c.path) : existing;
            EXPECT_EQ(m_app.m_strDataFilePath, expected);
            EXPECT_TRUE(QFile::exists(expected));
            if (c.path) {
                // A newly chosen file is written whole with the same bytes NewJobFileBytes gives.
                EXPECT_EQ(testsupport::readAll(expected), AsBytes(NewJobFileBytes()));
            }
        }
        if (!chooser.Requests().empty()) {
            // Only on a first run does the dialog start in the data folder. Otherwise it gets no
            // start folder.
            EXPECT_EQ(chooser.Requests()[0].StartFolder, c.firstRun ? m_app.m_dataRoot.Data() : QString());
        }
    }
}

TEST_F(Startup, ContinueQuestionShowsTheLastWorkDate)
{
    const QString existing = Path("old.dat");
    ASSERT_TRUE(testsupport::writeAll(existing, QByteArray()));
    m_app.OpenSettingsKey();
    m_app.SaveRegistrySettings(existing, QString(), QStringLiteral("2011/10/12"));
    m_app.m_bFirstRun = 0;
    m_app.m_nLanguage = 0;
    ScriptedFileChooser chooser({});
    ASSERT_TRUE(m_app.ChooseDataFile(chooser, {}));
    ASSERT_EQ(m_messages.Entries().size(), 1u);
    EXPECT_EQ(m_messages.Entries()[0].kind, MessageKind::OkCancel);
    // Language 0 gives the Chinese question, with the stored last-work value set into it.
    EXPECT_EQ(m_messages.Entries()[0].text, QStringLiteral("是否继续2011/10/12的工作"));
}

TEST_F(Startup, FileThatCannotBeCreatedIsReportedOnceAndChosenAgain)
{
    m_app.m_bFirstRun = 1;
    // The first path lies in a folder that does not exist, so its creation fails. The second path
    // is then created.
    ScriptedFileChooser chooser({m_dir.filePath(QStringLiteral("no/such/folder/a.dat")), Path("b.dat")});
    ASSERT_TRUE(m_app.ChooseDataFile(chooser, {}));
    EXPECT_EQ(m_app.m_strDataFilePath, Path("b.dat"));
    ASSERT_EQ(m_messages.Entries().size(), 2u); // the report, then the clearing question
    EXPECT_EQ(m_messages.Entries()[0].kind, MessageKind::Error);
    // Two dialogs are requested: the one whose file failed, then the one asked again after the
    // report.
    EXPECT_EQ(chooser.Requests().size(), 2u);
}

TEST_F(Startup, NewJobFileGetsItsDefaultSections)
{
    ASSERT_TRUE(testsupport::writeAll(Path("new.dat"), QByteArray()));
    m_app.SetDataFilePath(Path("new.dat"));
    // Defaults are set before the load, and loading an empty file writes them out as its sections.
    m_app.InitJobDefaults();
    m_app.LoadJobFileAtStart();
    // An empty job file is not an error, so nothing is reported.
    EXPECT_TRUE(m_messages.Entries().empty());

    const QByteArray bytes = testsupport::readAll(Path("new.dat"));
    // The file ends right after the depth-init section, which is the last one written.
    ASSERT_EQ(bytes.size(), kDepthInitOffset + static_cast<qint64>(kDepthInitSize));
    const auto section = [&](qint64 offset, std::size_t size) {
        return std::vector<std::uint8_t>(bytes.begin() + offset, bytes.begin() + offset + static_cast<qint64>(size));
    };
    EXPECT_EQ(section(kPressureOffset, kPressureSize), EncodePressureParams({0.0f, 1, 40, 0, 5, 1}));
    EXPECT_EQ(section(kGammaParamsOffset, kGammaParamsSize),
              EncodeGammaParams({1.0f, 0.5f, 1.0f, 0, 0.0f, 0, 0.0f, 16, 60}));
    EXPECT_EQ(section(kDepthInitOffset, kDepthInitSize),
              EncodeDepthInitParams({0.01f, 1, 0, 0, 10.0f, 0.26f, 0, 0, 20.0f, 160.0f, 1}));
    EXPECT_EQ(section(0, 0x1C00), std::vector<std::uint8_t>(0x1C00, 0)); // nothing before the pressure section
    // The job-file choice writes a new file whole with the same bytes.
    EXPECT_EQ(bytes, AsBytes(NewJobFileBytes()));
    EXPECT_EQ(m_app.m_fPressureHigh, 40.0f);
    EXPECT_EQ(m_app.m_fVoltageLow, 1.0f);
    EXPECT_EQ(m_app.m_decodeSettings.SequenceOff, 5);
    EXPECT_EQ(m_app.m_nSendState, 42);
    EXPECT_EQ(m_app.m_nDrillState, 1);
}

TEST_F(Startup, StoredJobFileKeepsProbeToBitAndItsPressureRange)
{
    // 0x7000 zero bytes are enough to hold every section written below.
    ASSERT_TRUE(testsupport::writeAll(Path("job.dat"), QByteArray(0x7000, '\0')));
    m_app.SetDataFilePath(Path("job.dat"));
    WriteSection(Path("job.dat"), kPressureOffset, EncodePressureParams({0.25f, 1, 25, 2, 5, 1}));
    WriteSection(Path("job.dat"), kGammaParamsOffset, EncodeGammaParams({1.5f, 0.5f, 1.0f, 7, 0, 0, 12.5f, 20, 30}));
    WriteSection(Path("job.dat"), kDepthInitOffset,
                 EncodeDepthInitParams({0.05f, 1, 0, 0, 12.0f, 0.3f, 0, 0, 25.0f, 150.0f, 2}));
    WriteSection(Path("job.dat"), kCompensationOffset, EncodeCompensationDepth({1.1f, 0.9f}));
    const QByteArray before = testsupport::readAll(Path("job.dat"));
    m_app.InitJobDefaults();
    m_app.LoadJobFileAtStart();
    // Loading a stored file, even one with values unlike the defaults, writes nothing back.
    EXPECT_EQ(testsupport::readAll(Path("job.dat")), before); // nothing written back
    // The probe-to-bit distance is taken from the gamma section's seventh field, 12.5.
    EXPECT_EQ(m_app.m_fProbeToBit, 12.5f);
    EXPECT_EQ(m_app.m_fPressureHigh, 25.0f);
    EXPECT_EQ(m_app.m_fPressureLow, 2.0f);
    EXPECT_EQ(m_app.m_fPressureOffset, 0.25f);
    EXPECT_EQ(m_app.m_fDepthCompParam, 1.0f);
    EXPECT_EQ(m_app.m_fDepthCompTape, 1.0f);
    EXPECT_EQ(m_app.m_fKellyLength, 12.0f);
    EXPECT_EQ(m_app.m_nWinchCalibMethod, 2);
    EXPECT_EQ(m_app.m_nGammaSampleInterval, 20);
    EXPECT_EQ(m_app.m_strGammaProbeNumber, QStringLiteral("7"));
    // The window title is the job file's path followed by a fixed suffix.
    EXPECT_EQ(m_app.MainWindowTitle(), Path("job.dat") + QStringLiteral("-HXMWD"));
}

namespace
{
void PutInt(QByteArray& b, qint64 offset, std::int32_t v)
{
    // The value's four bytes are written in host order at offset, so offset + 4 must lie within b.
    std::memcpy(b.data() + offset, &v, sizeof v);
}
void PutFloat(QByteArray& b, qint64 offset, float v)
{
    std::memcpy(b.data() + offset, &v, sizeof v);
}
qsizetype FirstDifference(const QByteArray& a, const QByteArray& b)
{
    // The result is the index of the first byte that differs. When one array is a prefix of the
    // other, it is the shorter length: "abc" against "abd" gives 2, and "ab" against "abc" also
    // gives 2.
    for (qsizetype i = 0; i < std::min(a.size(), b.size()); ++i)
        if (a[i] != b[i])
            return i;
    return std::min(a.size(), b.size());
}
// A quiet NaN makes a float field not finite, which the section checks refuse.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
} // namespace

// Each case spoils one field of a complete job file. After choosing, loading and saving at close,
// the file must be unchanged byte for byte. One refused section holds back the rewrite of every
// section, not only its own.
TEST_F(Startup, ARefusedSectionMakesNoSectionBeRewritten)
{
    const QByteArray script = ScriptJobFile();
    ASSERT_FALSE(script.isEmpty());
    const struct {
        const char* what;
        std::function<void(QByteArray&)> change;
        bool refused;
        int gammaSampleInterval; // 20 as the file holds it
    } cases[] = {
        {"drawworks method 3", [](QByteArray& b) { PutInt(b, kDepthInitOffset + 40, 3); }, true, 20},
        {"kelly length not finite", [](QByteArray& b) { PutFloat(b, kDepthInitOffset + 16, kNaN); }, true,
         20},
        {"kelly length and threshold zero, the rest held",
         [](QByteArray& b) {
             // Zero for both the kelly length and the threshold is accepted: no error, and the
             // gamma sample interval of 20 is read as the file holds it.
             PutFloat(b, kDepthInitOffset + 16, 0.0f);
             PutFloat(b, kDepthInitOffset + 32, 0.0f);
         },
         false, 20},
        {"gamma calibration not finite", [](QByteArray& b) { PutFloat(b, kGammaParamsOffset, kNaN); }, true,
         16},
        {"pressure switch 7", [](QByteArray& b) { PutInt(b, kPressureOffset + 4, 7); }, true, 20},
    };
    const QString path = Path("job.dat");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray before = script;
        // Only the copy is changed, so every case starts from the same unspoiled script bytes.
        c.change(before);
        ASSERT_TRUE(testsupport::writeAll(path, before));
        Register(path);
        m_messages.Clear();
        m_messages.AddAnswer(true); // continue the job
        ScriptedFileChooser chooser({});
        ASSERT_TRUE(m_app.ChooseDataFile(chooser, {}));
        m_app.InitJobDefaults();
        m_app.LoadJobFileAtStart();
        m_app.SaveSettingsAtClose();
        const QByteArray after = testsupport::readAll(path);
        // On a mismatch, the offset of the first changed byte is printed in hex, so it can be
        // matched to a section offset.
        EXPECT_TRUE(after == before) << "first changed byte: 0x" << std::hex
                                     << FirstDifference(after, before);
        // Only error reports are counted. The continue question is OkCancel, so it is not counted.
        const auto errors = std::count_if(m_messages.Entries().begin(), m_messages.Entries().end(),
                                          [](const auto& e) { return e.kind == MessageKind::Error; });
        EXPECT_EQ(errors, c.refused ? 1 : 0) << m_messages.Texts().join(QLatin1Char('\n')).toStdString();
        // When the gamma section is refused, its interval stays at the default of 16, not the 20
        // in the file.
        EXPECT_EQ(m_app.m_nGammaSampleInterval, c.gammaSampleInterval);
    }
}

TEST_F(Startup, ARegisteredFileThatIsNotAJobFileIsNotWrittenTo)
{
    const QByteArray script = ScriptJobFile();
    ASSERT_FALSE(script.isEmpty());
    QByteArray garbage(6000, '\0'); // ends between sections 0x1400 and 0x1C00
    for (qsizetype i = 0; i < garbage.size(); ++i)
        garbage[i] = static_cast<char>((i * 131 + 7) & 0xFF);
    // The file is cut to end right after depth init. Then one field in each section checked below
    // is set out of range, so every section is refused.
    QByteArray allRefused = script.left(kDepthInitOffset + static_cast<qsizetype>(kDepthInitSize));
    PutInt(allRefused, 56 + 720, 99); // the first sequence table's count
    PutInt(allRefused, kSystemSettingsOffset + 40, 5);
    PutInt(allRefused, kPressureOffset + 4, 7);
    PutFloat(allRefused, kGammaParamsOffset, kNaN);
    PutInt(allRefused, kDepthInitOffset + 40, 3);
    QByteArray oneRefused = script;
    PutInt(oneRefused, kDepthInitOffset + 40, 3);
    const QByteArray text("This is a note, not a job file.\r\n");
    // The size is pinned, so the file surely ends inside the first section.
    ASSERT_EQ(text.size(), 33);
    const struct {
        const char* what;
        QByteArray bytes;
        int language;
        bool usable;
        const char* why; // in the chosen language
    } cases[] = {
        {"a 33-byte text file", text, 1, false, "ends inside section 0x0000"},
        {"a job file cut short", script.left(kGammaParamsOffset + 16), 0, false, "0x2C00"},
        {"garbage", garbage, 1, false, "Every section of the file was refused"},
        {"every section refused", allRefused, 0, false, "数据段全部超出范围"},
        {"one section refused", oneRefused, 1, true, ""},
        {"empty: a new job file", QByteArray(), 1, true, ""},
    };
    const QString path = Path("job.dat");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(testsupport::writeAll(path, c.bytes));
        // new.dat is removed, so each case makes it afresh through the dialog.
        QFile::remove(Path("new.dat"));
        Register(path);
        m_app.m_nLanguage = c.language;
        m_messages.Clear();
        m_messages.AddAnswer(c.usable); // usable: continue; not: keep the earlier data
        ScriptedFileChooser chooser({Path("new.dat")});
        ASSERT_TRUE(m_app.ChooseDataFile(chooser, {}));
        ASSERT_FALSE(m_messages.Entries().empty());
        const auto& first = m_messages.Entries()[0];
        if (c.usable) {
            EXPECT_EQ(first.kind, MessageKind::OkCancel);
            // A usable file is continued without any dialog.
            EXPECT_TRUE(chooser.Requests().empty());
            EXPECT_EQ(m_app.m_strDataFilePath, path);
            continue;
        }
        // An unusable file gets an error report in the chosen language, naming the file and the
        // reason, instead of the continue question.
        EXPECT_EQ(first.kind, MessageKind::Error);
        EXPECT_EQ(first.language, c.language);
        EXPECT_TRUE(first.text.contains(path) && first.text.contains(QString::fromUtf8(c.why)))
            << first.text.toStdString();
        // No continue question: the job-file choice is offered again.
        ASSERT_EQ(m_messages.Entries().size(), 2u);
        // The second message is the clearing question asked after new.dat is chosen.
        EXPECT_EQ(m_messages.Entries()[1].kind, MessageKind::YesNo);
        EXPECT_EQ(chooser.Requests().size(), 1u);
        EXPECT_EQ(m_app.m_strDataFilePath, Path("new.dat"));
        // The settings now name new.dat, so a later start will not return to the refused file.
        EXPECT_EQ(Registered(), Path("new.dat"));
        // The refused file is left exactly as it was.
        EXPECT_EQ(testsupport::readAll(path), c.bytes);
    }
}

TEST_F(Startup, NewJobIsRegisteredBeforeTheOldHistoryIsCleared)
{
    // Whenever the program ends, either the old job is whole or the new one is
    // registered: at the moment the clearing starts, the settings on disk and the
    // new file must already be those of the new job.
    const QString old = Path("old.dat");
    const QByteArray script = ScriptJobFile();
    ASSERT_TRUE(testsupport::writeAll(old, script));
    Register(old);
    m_messages.AddAnswer(false); // do not continue
    m_messages.AddAnswer(true);  // clear the earlier data
    ScriptedFileChooser chooser({Path("new.dat")});
    bool cleared = false;
    QString registeredAtClear;
    QByteArray newFileAtClear;
    // The clearing callback records what is on disk at the moment clearing begins, for the checks
    // below.
    ASSERT_TRUE(m_app.ChooseDataFile(chooser, [&] {
        cleared = true;
        registeredAtClear = Registered();
        newFileAtClear = testsupport::readAll(Path("new.dat"));
    }));
    ASSERT_TRUE(cleared);
    EXPECT_EQ(registeredAtClear, Path("new.dat"));
    EXPECT_EQ(newFileAtClear, AsBytes(NewJobFileBytes()));
    // The old job file itself is never touched by choosing the new one.
    EXPECT_EQ(testsupport::readAll(old), script);
}

TEST_F(Startup, HistoryStaysWhenTheNewJobCannotBeRegistered)
{
    // Settings that cannot be written: the path of their file is a folder.
    ASSERT_TRUE(QDir().mkpath(SettingsFile()));
    // This is not a first run, but the settings cannot be read, so they name no job, and the
    // dialog is offered directly.
    m_app.m_bFirstRun = 0;
    m_messages.AddAnswer(true); // clear the earlier data
    ScriptedFileChooser chooser({Path("new.dat")});
    bool cleared = false;
    ASSERT_TRUE(m_app.ChooseDataFile(chooser, [&] { cleared = true; }));
    // Registration failed, so the history is not cleared, even though the user said yes.
    EXPECT_FALSE(cleared);
    // The settings that name no job, the clearing question, then the report.
    ASSERT_EQ(m_messages.Entries().size(), 3u);
    EXPECT_TRUE(m_messages.Entries()[0].text.startsWith(QStringLiteral("The settings file ")));
    EXPECT_EQ(m_messages.Entries()[2].kind, MessageKind::Error);
    EXPECT_TRUE(m_messages.Entries()[2].text.contains(QStringLiteral("were not cleared")));
    // The new file is still used for this run.
    EXPECT_EQ(m_app.m_strDataFilePath, Path("new.dat"));
}

TEST_F(Startup, AHistoryFileThatCannotBeClearedIsReported)
{
    // A folder where a history file belongs cannot be emptied, whoever runs the test.
    ASSERT_TRUE(
        QDir().mkpath(m_app.m_dataRoot.ComDat(QStringLiteral("DeCode.dat")) + QStringLiteral("/held")));
    const QString depth = m_app.m_dataRoot.ComDat(QStringLiteral("Depth.dat"));
    ASSERT_TRUE(testsupport::writeAll(depth, QByteArray(64, 'd')));
    // The gamma database is opened, because ClearHistoryFiles clears it along with the files.
    ASSERT_TRUE(m_app.OpenGammaDatabase());
    m_app.m_bFirstRun = 1;
    m_messages.AddAnswer(true); // clear the earlier data
    ScriptedFileChooser chooser({Path("new.dat")});
    // The clearing callback runs the app's own ClearHistoryFiles, as a real start does.
    ASSERT_TRUE(m_app.ChooseDataFile(chooser, [this] { m_app.ClearHistoryFiles(); }));
    EXPECT_EQ(QFileInfo(depth).size(), 0); // the others are cleared all the same
    ASSERT_EQ(m_messages.Entries().size(), 2u);
    const auto& report = m_messages.Entries()[1];
    EXPECT_EQ(report.kind, MessageKind::Error);
    EXPECT_TRUE(report.text.startsWith(QStringLiteral("Can not clear the history data files: ")));
    EXPECT_TRUE(report.text.contains(QStringLiteral("DeCode.dat")));
    // The report names only the files that could not be cleared.
    EXPECT_FALSE(report.text.contains(QStringLiteral("Depth.dat")));
    // The database is closed, so it does not outlive the fixture's temporary folder.
    m_app.CloseGammaDatabase();
}

TEST(StartupValues, OnlyARestartedProcessWaitsForTheLock)
{
    // The variable is set as a restarted process would find it.
    qputenv("HXMWD_RESTARTED", "1");
    // A restarted process waits some positive time for the lock.
    EXPECT_GT(InstanceLockWaitMs(), 0);
    EXPECT_FALSE(qEnvironmentVariableIsSet("HXMWD_RESTARTED")); // not handed on to children
    // The first call removed the variable, so a second call no longer waits at all.
    EXPECT_EQ(InstanceLockWaitMs(), 0);
}
