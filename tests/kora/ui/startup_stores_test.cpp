// The last job's stores across starts without a display: damaged or missing
// settings, a registered job that is gone, and a clear at File>New that could
// not empty every store.
#include "nodisplay.h"
#include "store/gammadatabase.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSettings>
#include <QTemporaryDir>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// Names of the five history files under com_dat; SetUp fills each with distinct bytes and Stores()
// snapshots them together with the gamma database.
const char* const kHistoryFiles[] = {"DeCode.dat", "GammaHistData.dat", "Depth.dat",
                                     "ParamOfVeticalDepth.dat", "DepthTempdata.dat"};

// A root whose job A is registered and whose stores are full: five history
// files of distinct bytes and 20,000 gamma rows.
class LastJobStores : public ::testing::Test
{
  protected:
    // Runs one headless start to register job A, captures the settings and job file bytes, fills
    // the stores, and snapshots them last so Restore can put every byte back exactly.
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        // The file dialog is answered with Data/a.dat and every question with no, so this first
        // start must exit 0 and leave DatFilePathName pointing at a.dat.
        const auto first = nodisplay::Run(
            Root(), m_home.path(), {},
            {QStringLiteral("HXMWD_FILE_DIALOG=") + Data("a.dat"), QStringLiteral("HXMWD_ANSWERS=no")});
        ASSERT_EQ(first.exitCode, 0) << first.err.constData();
        m_settings = testsupport::readAll(Settings());
        ASSERT_TRUE(m_settings.contains("DatFilePathName=" + Data("a.dat").toUtf8()))
            << m_settings.constData();
        m_job = testsupport::readAll(Data("a.dat"));
        for (std::size_t i = 0; i < std::size(kHistoryFiles); ++i) {
            // File i gets 96*(i+1) bytes, from 96 for DeCode.dat to 480 for DepthTempdata.dat,
            // each byte being k*7+i cut to a char. Every file and offset therefore differs, so a
            // swapped, truncated or emptied file fails the comparison.
            QByteArray bytes(96 * static_cast<int>(i + 1), 'a');
            for (qsizetype k = 0; k < bytes.size(); ++k)
                bytes[k] = static_cast<char>(k * 7 + static_cast<qsizetype>(i));
            ASSERT_TRUE(testsupport::writeAll(ComDat(kHistoryFiles[i]), bytes));
        }
        GammaDatabase db;
        ASSERT_TRUE(db.Open(ComDat("GammaDecodeData.db")).ok);
        ASSERT_TRUE(db.Begin().ok);
        // All 20,000 inserts share one transaction. The time is built from i/60%60 and i%60
        // without zero padding, so i=125 gives "10:2:5", with depth 1012.5 and 40+125%50 = 65.
        for (int i = 0; i < 20000; ++i)
            ASSERT_TRUE(db.Insert(QStringLiteral("2024-03-01 10:%1:%2").arg(i / 60 % 60).arg(i % 60),
                                  1000.0f + i * 0.1f, 40.0f + i % 50, 60.0f, 16, QStringLiteral("钻进"), 1)
                            .ok);
        ASSERT_TRUE(db.Commit().ok);
        db.Close();
        // Taken after Close so the database file holds its final bytes.
        m_stores = Stores();
    }

    QString Root() const { return m_home.filePath(QStringLiteral("root")); }
    QString Data(const char* name) const { return Root() + QStringLiteral("/Data/") + QLatin1String(name); }
    QString ComDat(const char* name) const
    {
        return Root() + QStringLiteral("/com_dat/") + QLatin1String(name);
    }
    QString Settings() const { return Root() + QStringLiteral("/settings/my Application2/Settings.ini"); }
    QString Registered() const
    {
        // Reads DatFilePathName through QSettings; a missing key or unreadable file yields an
        // empty string, which then fails the comparison with the expected path.
        return QSettings(Settings(), QSettings::IniFormat)
            .value(QStringLiteral("DatFilePathName"))
            .toString();
    }
    // Every byte of every store.
    QMap<QString, QByteArray> Stores() const
    {
        // Keyed by bare file name, so Restore can rebuild each path under com_dat.
        QMap<QString, QByteArray> stores;
        for (const char* name : kHistoryFiles)
            stores[QLatin1String(name)] = testsupport::readAll(ComDat(name));
        stores[QStringLiteral("GammaDecodeData.db")] = testsupport::readAll(ComDat("GammaDecodeData.db"));
        return stores;
    }
    std::vector<GammaDecodeData> GammaRows() const
    {
        GammaDatabase db;
        std::vector<GammaDecodeData> rows;
        // EXPECT rather than ASSERT, because gtest's ASSERT macros only compile in functions
        // returning void.
        EXPECT_TRUE(db.Open(ComDat("GammaDecodeData.db")).ok);
        EXPECT_TRUE(db.Load(rows).ok);
        return rows;
    }
    // The root as SetUp left it, the job's settings and file in place.
    void Restore()
    {
        QFile::remove(Settings());
        // Removes every leftover named Settings.ini*, such as the .damaged copy or the .loop link.
        // System and Hidden are included so FIFOs and dangling links are listed too.
        for (const QString& name : QDir(QFileInfo(Settings()).path())
                                       .entryList({QStringLiteral("Settings.ini*")},
                                                  QDir::AllEntries | QDir::System | QDir::Hidden))
            QFile::remove(QFileInfo(Settings()).path() + QLatin1Char('/') + name);
        ASSERT_TRUE(testsupport::writeAll(Settings(), m_settings));
        // job.dat and b.dat are files earlier runs may have created; they are removed so a case
        // starts with only job A present.
        QFile::remove(Data("a.dat"));
        QFile::remove(Data("job.dat"));
        QFile::remove(Data("b.dat"));
        ASSERT_TRUE(testsupport::writeAll(Data("a.dat"), m_job));
        // Writes every store back from the SetUp snapshot, undoing whatever the previous run
        // emptied or changed.
        for (auto it = m_stores.cbegin(); it != m_stores.cend(); ++it)
            ASSERT_TRUE(testsupport::writeAll(Root() + QStringLiteral("/com_dat/") + it.key(), it.value()));
    }

    QTemporaryDir m_home;
    QByteArray m_settings;
    QByteArray m_job;
    QMap<QString, QByteArray> m_stores;
};

} // namespace

// Whatever is wrong with the settings or the registered job (a link loop or a
// chain longer than the system follows too), a start on the default answers
// says what and leaves every store as it was.
TEST_F(LastJobStores, DamagedSettingsOrAMissingJobNeverEmptyTheStores)
{
    const QString settings = Settings();
    const QString registered = Data("a.dat");
    // Offset just past the 16 characters of "DatFilePathName=", that is, where the registered path
    // begins.
    const qsizetype pathAt = m_settings.indexOf("DatFilePathName=") + 16;
    // A loop, or more links than the system follows, said as the writers say it.
    const BilingualText kUnfollowable{
        QStringLiteral("是无法跟随的符号链接（链接构成循环或链接层数过多）"),
        QStringLiteral("is a symbolic link that cannot be followed (its links form a loop or too long a chain)")};
    // name feeds the trace and arrange damages the root after Restore. en and zh are prefixes that
    // the first message must start with in each language.
    struct Case {
        const char* name;
        std::function<void()> arrange;
        QString en; // the start of the first message
        QString zh;
    };
    const Case cases[] = {
        {"emptied", [&] { ASSERT_TRUE(testsupport::writeAll(settings, {})); },
         QStringLiteral("The settings file %1 is empty; the last data file is not known.").arg(settings),
         QStringLiteral("设置文件%1是空的，上次的数据文件未知").arg(settings)},
        {"cut in the value's name",
         [&] { ASSERT_TRUE(testsupport::writeAll(settings, m_settings.left(pathAt - 8))); },
         QStringLiteral("The settings file %1 names no data file; the last data file is not known.")
             .arg(settings),
         QStringLiteral("设置文件%1中没有记录数据文件，上次的数据文件未知").arg(settings)},
        {"cut in the path",
         [&] {
             // Drops the last four characters of the path, registering ".../Data/a" instead of
             // ".../Data/a.dat", hence the chopped(4) in the expected message.
             ASSERT_TRUE(testsupport::writeAll(settings, m_settings.left(pathAt + registered.size() - 4)));
         },
         QStringLiteral("The data file %1 of the last job is not found.").arg(registered.chopped(4)),
         QStringLiteral("找不到上次的数据文件%1").arg(registered.chopped(4))},
        {"a link to nothing",
         [&] {
             QFile::remove(settings);
             // A dangling link: the settings name exists as a link but its target does not.
             ASSERT_EQ(::symlink(QFile::encodeName(Root() + QStringLiteral("/nowhere.ini")).constData(),
                                 QFile::encodeName(settings).constData()),
                       0);
         },
         QStringLiteral(
             "The settings file %1 is a link to a file that does not exist (renamed to %1.damaged);")
             .arg(settings),
         QStringLiteral("设置文件%1是指向不存在文件的链接（已改名为%1.damaged）").arg(settings)},
        {"a link loop",
         [&] {
             // The settings link and a .loop link point at each other, so resolving either never
             // ends.
             QFile::remove(settings);
             const QByteArray other = QFile::encodeName(settings + QStringLiteral(".loop"));
             ASSERT_EQ(::symlink(other.constData(), QFile::encodeName(settings).constData()), 0);
             ASSERT_EQ(::symlink(QFile::encodeName(settings).constData(), other.constData()), 0);
         },
         QStringLiteral("The settings file %1 %2 (renamed to %1.damaged);").arg(settings, kUnfollowable.en),
         QStringLiteral("设置文件%1%2（已改名为%1.damaged）").arg(settings, kUnfollowable.zh)},
        {"a chain of 50 links to the settings",
         [&] {
             // Builds settings -> chain/1 -> ... -> chain/50, where chain/50 is a real copy of
             // good settings. Only the length of the chain makes it unfollowable.
             QDir chain(Root() + QStringLiteral("/chain"));
             chain.removeRecursively();
             ASSERT_TRUE(chain.mkpath(QStringLiteral(".")));
             ASSERT_TRUE(testsupport::writeAll(chain.filePath(QStringLiteral("50")), m_settings));
             for (int i = 49; i >= 0; --i) {
                 const QString link = i == 0 ? settings : chain.filePath(QString::number(i));
                 QFile::remove(link);
                 ASSERT_EQ(::symlink(QFile::encodeName(chain.filePath(QString::number(i + 1))).constData(),
                                     QFile::encodeName(link).constData()),
                           0);
             }
         },
         QStringLiteral("The settings file %1 %2 (renamed to %1.damaged);").arg(settings, kUnfollowable.en),
         QStringLiteral("设置文件%1%2（已改名为%1.damaged）").arg(settings, kUnfollowable.zh)},
        {"a FIFO",
         [&] {
             QFile::remove(settings);
             // A FIFO at the settings path, which the start must refuse as not a regular file.
             ASSERT_EQ(::mkfifo(QFile::encodeName(settings).constData(), 0600), 0);
         },
         QStringLiteral("The settings file %1 is not a regular file (renamed to %1.damaged);").arg(settings),
         QStringLiteral("设置文件%1不是普通文件（已改名为%1.damaged）").arg(settings)},
        {"2 GiB, sparse",
         [&] {
             QFile f(settings);
             // 2 << 30 = 2147483648 bytes, the size the expected messages quote. It is extended by
             // resize, so no data is written.
             ASSERT_TRUE(f.open(QIODevice::ReadWrite) && f.resize(qint64{2} << 30));
         },
         QStringLiteral(
             "The settings file %1 is too large (2147483648 bytes) to be a settings file (renamed to "
             "%1.damaged);")
             .arg(settings),
         QStringLiteral("设置文件%1过大（2147483648字节），不是设置文件（已改名为%1.damaged）")
             .arg(settings)},
        {"the registered job a link to nothing",
         [&] {
             // The settings stay intact, but the job they register becomes a link to the missing
             // gone.dat.
             QFile::remove(registered);
             ASSERT_EQ(::symlink(QFile::encodeName(Data("gone.dat")).constData(),
                                 QFile::encodeName(registered).constData()),
                       0);
         },
         QStringLiteral("The data file %1 of the last job is not found.").arg(registered),
         QStringLiteral("找不到上次的数据文件%1").arg(registered)},
        {"the registered job a link loop",
         [&] {
             // Both links are removed first so symlink does not fail on an existing name.
             const QByteArray other = QFile::encodeName(Data("loop.dat"));
             QFile::remove(registered);
             QFile::remove(Data("loop.dat"));
             ASSERT_EQ(::symlink(other.constData(), QFile::encodeName(registered).constData()), 0);
             ASSERT_EQ(::symlink(QFile::encodeName(registered).constData(), other.constData()), 0);
         },
         QStringLiteral("The data file %1 of the last job %2. Please choose a data file!")
             .arg(registered, kUnfollowable.en),
         QStringLiteral("上次的数据文件%1%2，请重新选择数据文件！").arg(registered, kUnfollowable.zh)},
    };
    // Every case runs in both languages; "1" selects English and "0" Chinese, as the check below
    // reads it.
    for (const Case& c : cases) {
        for (const char* language : {"1", "0"}) {
            SCOPED_TRACE(std::string(c.name) + ", --lang " + language);
            // Restore runs before arrange so no case inherits the damage or the renamed file of
            // the one before.
            Restore();
            c.arrange();
            const auto r =
                nodisplay::Run(Root(), m_home.path(), {QStringLiteral("--lang"), QLatin1String(language)});
            ASSERT_EQ(r.exitCode, 0) << r.err.constData();
            const QStringList messages = nodisplay::Messages(r.err);
            // Exactly two messages: the complaint about the settings or job, then the clear
            // question.
            ASSERT_EQ(messages.size(), 2) << r.err.constData();
            const bool english = QLatin1String(language) == QLatin1String("1");
            EXPECT_TRUE(messages[0].startsWith(english ? QStringLiteral("MSG\ten\terror\t") + c.en
                                                       : QStringLiteral("MSG\tzh\terror\t") + c.zh))
                << messages[0].toStdString();
            // Data/job.dat becomes the job; the stores hold records, so the clear takes No.
            EXPECT_TRUE(messages[1].startsWith(
                english ? QStringLiteral("MSG\ten\tyesno-default-no\tDo you want to  clear")
                        : QStringLiteral("MSG\tzh\tyesno-default-no\t是否清空")))
                << messages[1].toStdString();
            // stderr names Data/job.dat as the job file, the fallback the close then registers.
            EXPECT_TRUE(r.err.contains("hxmwd: job file " + Data("job.dat").toUtf8())) << r.err.constData();
            // Byte-for-byte comparison with the SetUp snapshot: refusing a damaged start must not
            // empty any store.
            EXPECT_TRUE(Stores() == m_stores);
            // A file refused at start is kept aside; the close wrote the settings anew.
            const QFileInfo aside(settings + QStringLiteral(".damaged"));
            // isSymLink is needed because QFileInfo::exists follows links, and returns false for a
            // renamed dangling link.
            EXPECT_EQ(aside.exists() || aside.isSymLink(), c.en.contains(QLatin1String("renamed to")));
            // The close rewrote the settings, so they now register job.dat whatever damage came
            // before.
            EXPECT_EQ(Registered(), Data("job.dat"));
        }
    }
}

// A clear at File>New that cannot empty the gamma table (a file-size limit
// stops its journal) says so with the file and why, and keeps the mark; the next start takes the old job's rows
// away and keeps what the new job stored meanwhile.
TEST_F(LastJobStores, AFailedClearIsFinishedByTheNextStartWhichKeepsTheNewJobsRecords)
{
    // Mark file whose presence means a File>New clear is still unfinished.
    const QString mark = ComDat("NewJobClear.pending");
    const QString script = m_home.filePath(QStringLiteral("new.txt"));
    // Script handed to the start through --script.
    ASSERT_TRUE(testsupport::writeAll(script, "command 57600\nquit\n"));
    // Passed to nodisplay::Run. Ignoring SIGXFSZ makes a write past the 40000-byte RLIMIT_FSIZE
    // fail with an error instead of killing the process.
    const auto fileSizeLimit = [] {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{40000, 40000};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    };
    // cantEmpty carries %1 for the database path; left is the notice that the remainder is cleared
    // at the next start.
    const struct {
        const char* language;
        const char* cantEmpty;
        const char* left;
    } cases[] = {
        {"1", "MSG\ten\terror\tCan not clear the history data files: %1: the file size limit is reached!",
         "MSG\ten\terror\tThe previous decoded and depth data could not all be cleared (GammaDecodeData.db); "
         "what is "
         "left of them is cleared at the next start!"},
        {"0", "MSG\tzh\terror\t无法清空历史数据文件：%1：超出文件大小限制！",
         "MSG\tzh\terror\t先前解码及井深数据未能全部清空（GammaDecodeData."
         "db），剩余部分将在下次启动时清除！"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        Restore();
        const QStringList language{QStringLiteral("--lang"), QLatin1String(c.language)};

        // File>New with the clear, under the limit: job B registered, the files
        // emptied, job A's rows still there and the mark kept.
        auto r = nodisplay::Run(
            Root(), m_home.path(), language + QStringList{QStringLiteral("--script"), script},
            {QStringLiteral("HXMWD_FILE_DIALOG=") + Data("b.dat"), QStringLiteral("HXMWD_ANSWERS=yes,yes")},
            fileSizeLimit);
        ASSERT_EQ(r.exitCode, 0) << r.err.constData();
        const QStringList messages = nodisplay::Messages(r.err);
        // Said with the file and why, among the history files' words, not as a word of its own.
        EXPECT_TRUE(messages.contains(QString::fromUtf8(c.cantEmpty).arg(ComDat("GammaDecodeData.db"))))
            << r.err.constData();
        // The database must be reported among the history files' words, with no separate phrase
        // for it.
        EXPECT_FALSE(r.err.contains(c.language[0] == '1' ? "gamma decode database" : "伽马解码数据库"))
            << r.err.constData();
        EXPECT_TRUE(messages.contains(QString::fromUtf8(c.left))) << r.err.constData();
        // Qt's own warnings still reach stderr; only the offscreen platform's noise goes.
        EXPECT_TRUE(r.err.contains("database: ")) << r.err.constData();
        EXPECT_FALSE(r.err.contains("propagateSizeHints")) << r.err.constData();
        EXPECT_EQ(Registered(), Data("b.dat"));
        // The history files are emptied to zero bytes even though the gamma table could not be
        // cleared.
        for (const char* name : kHistoryFiles)
            EXPECT_EQ(QFileInfo(ComDat(name)).size(), 0) << name;
        ASSERT_EQ(GammaRows().size(), 20000u);
        // The mark survives the failed clear, so the next start knows to finish it.
        ASSERT_TRUE(QFile::exists(mark));

        // Job B runs on and stores its own records behind job A's.
        std::vector<GammaDecodeData> jobB;
        {
            GammaDatabase db;
            ASSERT_TRUE(db.Open(ComDat("GammaDecodeData.db")).ok);
            // Five rows are added outside the application, timed 08:00:00 to 08:00:04, standing
            // for what job B stores.
            for (int i = 0; i < 5; ++i)
                ASSERT_TRUE(db.Insert(QStringLiteral("2024-03-02 08:00:0%1").arg(i), 2000.0f + i, 70.0f,
                                      80.0f, 16, QStringLiteral("钻进"), 1)
                                .ok);
            std::vector<GammaDecodeData> rows;
            ASSERT_TRUE(db.Load(rows).ok);
            // Relies on Load returning the newest rows last, so the final five are job B's.
            jobB.assign(rows.end() - 5, rows.end());
        }
        // DeCode.dat gets job B's 96 bytes of 'B'; the finishing start must leave history files
        // written after the clear untouched.
        const QByteArray decodedB(96, 'B');
        ASSERT_TRUE(testsupport::writeAll(ComDat("DeCode.dat"), decodedB));

        // The next start finishes the clear: only job B's rows stay, the mark goes.
        r = nodisplay::Run(Root(), m_home.path(), language);
        ASSERT_EQ(r.exitCode, 0) << r.err.constData();
        EXPECT_EQ(nodisplay::Messages(r.err).size(), 1) << r.err.constData(); // the continue question
        // Job A's 20,000 rows are gone and exactly job B's five remain, equal field by field.
        EXPECT_TRUE(GammaRows() == jobB);
        EXPECT_EQ(testsupport::readAll(ComDat("DeCode.dat")), decodedB);
        EXPECT_FALSE(QFile::exists(mark));

        // Finished once: a later start changes nothing.
        const QMap<QString, QByteArray> finished = Stores();
        r = nodisplay::Run(Root(), m_home.path(), language);
        ASSERT_EQ(r.exitCode, 0) << r.err.constData();
        EXPECT_TRUE(Stores() == finished);
    }
}
