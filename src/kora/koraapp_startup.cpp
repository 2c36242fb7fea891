// CKoraApp's start-up, settings store, shutdown values and restart.
#include "base/linkpath.h"
#include "base/moveaside.h"
#include "kora/jobfilechoice.h"
#include "kora/koraapp.h"
#include "kora/startup.h"
#include "link/descipher.h"
#include "store/jobfile.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QSettings>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTime>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>

namespace {

// The registry reads each value into 200 bytes: longer values are not taken.
constexpr qsizetype kMaxValueLength = 199;

constexpr char kSettingsOrganization[] = "my Application2";

std::unique_ptr<QSettings> SettingsKey()
{
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                       QLatin1String(kSettingsOrganization), QStringLiteral("Settings"));
}

// The settings file's path, found without opening it: QSettings reads its file
// as it is made, and a pipe there would block it. The organisation's own file
// sits beside the folder that holds the settings.
QString SettingsFileName()
{
    const QString organization = QLatin1String(kSettingsOrganization);
    const QFileInfo own(QSettings(QSettings::IniFormat, QSettings::UserScope, organization).fileName());
    return own.absolutePath() + QLatin1Char('/') + organization + QStringLiteral("/Settings.ini");
}

// Far larger than any settings file the program writes: QSettings reads a file
// whole, and one of gigabytes would take the memory.
constexpr qint64 kMaxSettingsBytes = 1024 * 1024;

// Why the settings file that exists could not be read at start, or nullopt.
// Qt reads such a file as empty and rewrites it at close; the registered job
// would go unsaid.
std::optional<BilingualText>& SettingsReadProblem()
{
    static std::optional<BilingualText> problem;
    return problem;
}

// A settings file refused at start that could not be moved aside: no one reads
// or writes it in this run (a pipe would block the reader).
bool& SettingsLeftUnused()
{
    static bool unused = false;
    return unused;
}

bool KeyExists()
{
    return !SettingsLeftUnused() && QFileInfo::exists(SettingsFileName());
}

// A settings file that no reader may open: not a regular file (a pipe blocks
// the reader, a link to nothing names nothing) or far too large. It is moved
// aside, so that neither the port look-up at connect nor the write at close
// touches it; the next close writes the settings anew.
std::optional<BilingualText> RefusedSettingsFile(const QString& fileName)
{
    const QFileInfo info(fileName);
    BilingualText why;
    // A loop or too long a chain is said as the writers say it, not as a link to nothing.
    if (const auto link = UnfollowableLinkWords(fileName))
        why = *link;
    else if (info.isSymLink() && !info.exists())
        why = {QStringLiteral("是指向不存在文件的链接"),
               QStringLiteral("is a link to a file that does not exist")};
    else if (!info.isFile())
        why = {QStringLiteral("不是普通文件"), QStringLiteral("is not a regular file")};
    else if (info.size() > kMaxSettingsBytes)
        why = {QStringLiteral("过大（%1字节），不是设置文件").arg(info.size()),
               QStringLiteral("is too large (%1 bytes) to be a settings file").arg(info.size())};
    else
        return std::nullopt;
    const QString moved = MoveAside(fileName);
    SettingsLeftUnused() = moved.isEmpty();
    if (moved.isEmpty())
        return BilingualText{why.zh + QStringLiteral("（无法改名，本次不使用）"),
                             why.en + QStringLiteral(" (it cannot be renamed and is left unused)")};
    return BilingualText{why.zh + QStringLiteral("（已改名为%1）").arg(moved),
                         why.en + QStringLiteral(" (renamed to %1)").arg(moved)};
}

std::optional<BilingualText> ReadProblemOf(const QString& fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return BilingualText{QStringLiteral("无法读取"), QStringLiteral("cannot be read")};
    const QByteArray bytes = f.readAll();
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(bytes);
    if (f.error() != QFileDevice::NoError)
        return BilingualText{QStringLiteral("无法读取"), QStringLiteral("cannot be read")};
    if (bytes.isEmpty())
        return BilingualText{QStringLiteral("是空的"), QStringLiteral("is empty")};
    if (utf8.hasError() || bytes.contains('\0'))
        return BilingualText{QStringLiteral("已损坏，不是设置文件"), QStringLiteral("is damaged: it is not a settings file")};
    return std::nullopt;
}

void ReadValue(const QSettings& s, const char* name, QString* out)
{
    const QVariant v = s.value(QLatin1String(name));
    if (v.isValid() && v.toString().size() <= kMaxValueLength)
        *out = v.toString();
}

bool CreateEmptyFile(const QString& path)
{
    BinaryFile f;
    const bool ok = f.Open(path, BinaryFile::Mode::CreateReplace);
    f.Close();
    return ok;
}

enum class NewFileWrite { Written, NotCreated, NotWritten };

// The chosen file becomes a new job file whole, through a temporary file and a
// rename: a file that cannot be written whole (full disk) is left as it was,
// and none is left behind where there was none. Its folder is not created.
NewFileWrite WriteNewJobFile(const QString& path)
{
    // Through a link, its file there or not: the file it names is made, the link stays.
    const QString file = ResolveWritePath(path).file;
    if (file.isEmpty() || !QFileInfo(QFileInfo(file).absolutePath()).isDir())
        return NewFileWrite::NotCreated;
    QSaveFile f(file);
    // Unbuffered, so that a short write shows in the count written.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return NewFileWrite::NotCreated;
    const std::vector<std::uint8_t> bytes = NewJobFileBytes();
    if (f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size())) !=
            static_cast<qint64>(bytes.size()) ||
        f.error() != QFileDevice::NoError) {
        f.cancelWriting();
        return NewFileWrite::NotWritten;
    }
    return f.commit() ? NewFileWrite::Written : NewFileWrite::NotWritten;
}

// True when the file holds none of the section or only zero bytes of it: the
// section of a new job. False also when the file cannot be read.
bool SectionIsEmpty(const QString& path, qint64 offset, std::size_t size)
{
    BinaryFile f;
    if (!f.Open(path, BinaryFile::Mode::Read))
        return false;
    const std::vector<std::uint8_t> bytes = f.ReadUpTo(offset, size);
    return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; });
}

} // namespace

IFileChooser& CKoraApp::FileChooser()
{
    if (m_pFileChooser)
        return *m_pFileChooser;
    static ScriptedFileChooser headless = ScriptedFileChooser::FromEnvironment();
    return headless;
}

int CKoraApp::OpenSettingsKey()
{
    const QString name = SettingsFileName();
    const QFileInfo file(name);
    SettingsLeftUnused() = false;
    // Anything at the path, a link to nothing too, is the settings of a later run.
    if (file.exists() || file.isSymLink()) {
        SettingsReadProblem() = RefusedSettingsFile(name);
        if (!SettingsReadProblem())
            SettingsReadProblem() = ReadProblemOf(name);
        return 1;
    }
    QDir().mkpath(file.absolutePath());
    CreateEmptyFile(name);
    return 2;
}

int CKoraApp::LoadLastLang(QString* lang)
{
    if (!KeyExists())
        return 0;
    const auto s = SettingsKey();
    ReadValue(*s, "LastLang", lang);
    return 1;
}

int CKoraApp::SaveLastLang(const QString& lang)
{
    if (SettingsLeftUnused())
        return 0;
    const auto s = SettingsKey();
    s->setValue(QStringLiteral("LastLang"), lang);
    s->sync();
    return s->status() == QSettings::NoError ? 1 : 0;
}

int CKoraApp::LoadRegistrySettings(QString* dataFile, QString* iniFile, QString* lastWorkTime)
{
    if (!KeyExists())
        return 0;
    const auto s = SettingsKey();
    ReadValue(*s, "DatFilePathName", dataFile);
    ReadValue(*s, "IniFilePathName", iniFile);
    ReadValue(*s, "LastWorkTime", lastWorkTime);
    return 1;
}

int CKoraApp::SaveRegistrySettings(const QString& dataFile, const QString& iniFile, const QString& lastWorkTime)
{
    if (SettingsLeftUnused())
        return 0;
    const auto s = SettingsKey();
    s->setValue(QStringLiteral("DatFilePathName"), dataFile);
    s->setValue(QStringLiteral("IniFilePathName"), iniFile);
    s->setValue(QStringLiteral("DocumentPath"), DocumentPathOf(dataFile));
    s->setValue(QStringLiteral("LastWorkTime"), lastWorkTime);
    s->sync();
    return s->status() == QSettings::NoError ? 1 : 0;
}

void CKoraApp::LoadLanguageSetting(std::optional<int> languageOverride)
{
    m_bFirstRun = OpenSettingsKey() == 2 ? 1 : 0;
    m_nLanguage = 0;
    QString lang;
    if (!m_bFirstRun && LoadLastLang(&lang))
        m_nLanguage = LanguageFromSetting(lang);
    // Every message from here on speaks the language of the run.
    if (languageOverride)
        m_nLanguage = *languageOverride;
    // A site may key its real-time packets otherwise. A missing value is the
    // shipped set-up and passes quietly; a malformed one is a site's mistake
    // that would turn every enciphered gamma field into noise, so say so.
    const RealTimeKeySetting key =
        SettingsLeftUnused()
            ? RealTimeKeySetting{QByteArray(kDefaultRealTimeKey), RealTimeKeySetting::Source::Missing}
            : RealTimeKeyFromSettings(*SettingsKey());
    m_linkReplies.SetRealTimeKey(key.Key);
    if (key.From == RealTimeKeySetting::Source::Malformed)
        ShowMessage({QStringLiteral("设置中的实时数据密钥（%1）格式不正确，使用默认密钥！").arg(QLatin1String(kRealTimeKeySetting)),
                     QStringLiteral("The real-time key in the settings (%1) is not in its form; the default key is "
                                    "used!")
                         .arg(QLatin1String(kRealTimeKeySetting))},
                    MessageKind::Error);
}

bool CKoraApp::TakeInstanceLock(int waitMs)
{
    const QLockFile::LockError error = m_instanceLock.Acquire(waitMs);
    if (error == QLockFile::NoError)
        return true;
    if (error == QLockFile::LockFailedError) {
        ShowMessage({QStringLiteral("已经有一个程序在运行！"), QStringLiteral("Already have a program running!")},
                    MessageKind::Info);
        return false;
    }
    // Qt gives UnknownError when the lock file could not be written whole.
    const BilingualText why =
        error == QLockFile::PermissionError
            ? BilingualText{QStringLiteral("没有在该文件夹中写文件的权限"),
                            QStringLiteral("there is no permission to write in its folder")}
            : BilingualText{QStringLiteral("磁盘已满或该文件夹无法写入"),
                            QStringLiteral("the disk is full or its folder can not be written")};
    const QString path = QDir::toNativeSeparators(InstanceLock::LockPath());
    ShowMessage({QStringLiteral("无法创建锁文件%1：%2，程序不能启动！").arg(path, why.zh),
                 QStringLiteral("Can not make the lock file %1: %2; the program can not start!").arg(path, why.en)},
                MessageKind::Error);
    return false;
}

namespace {

// A chosen path that already holds something is emptied only when the engineer,
// told what it holds, says so; a job file there may be taken as it is.
enum class ExistingFileAnswer { None, Keep, ChooseAgain };

ExistingFileAnswer AskAboutExistingFile(CKoraApp& app, const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return ExistingFileAnswer::None;
    // A link that cannot be followed is never replaced; a link to nothing names the new file.
    if (const auto link = UnfollowableLinkText(path)) {
        app.ShowMessage(*link, MessageKind::Error);
        return ExistingFileAnswer::ChooseAgain;
    }
    if (!info.exists())
        return ExistingFileAnswer::None;
    // A folder, pipe or device is never opened as a job file.
    if (!info.isFile()) {
        app.ShowMessage({QStringLiteral("%1不是普通文件，不能作为数据文件，请重新选择！").arg(path),
                     QStringLiteral("%1 is not a regular file and cannot be a data file, please choose another!")
                         .arg(path)},
                    MessageKind::Error);
        return ExistingFileAnswer::ChooseAgain;
    }
    // An empty file holds nothing to lose: it becomes the new job file.
    if (info.size() == 0)
        return ExistingFileAnswer::None;
    const QString size = QString::number(info.size());
    const QString written = info.lastModified().toString(QStringLiteral("yyyy/MM/dd HH:mm"));
    if (const auto problem = JobFileProblem(path)) {
        const bool empty = app.Ask(
            {QStringLiteral("文件%1已存在（%2字节，%3修改），但不能作为数据文件：%4是否清空该文件，作为新的数据文件？"
                            "文件中的内容将全部丢失。")
                 .arg(path, size, written, problem->zh),
             QStringLiteral("The file %1 exists (%2 bytes, changed %3) but cannot be used as a data file: %4 Empty it "
                            "and start a new job in it? Everything it holds is lost.")
                 .arg(path, size, written, problem->en)},
            MessageKind::YesNoDefaultNo);
        return empty ? ExistingFileAnswer::None : ExistingFileAnswer::ChooseAgain;
    }
    if (app.Ask({QStringLiteral("文件%1已存在，是一个数据文件（%2字节，%3修改）。是否继续该文件的工作？").arg(path, size, written),
             QStringLiteral("The file %1 exists and holds a job (%2 bytes, changed %3). Whether to continue its work?")
                 .arg(path, size, written)},
            MessageKind::OkCancel))
        return ExistingFileAnswer::Keep;
    const bool empty =
        app.Ask({QStringLiteral("是否清空文件%1，作为新的数据文件？该文件中的数据将全部丢失。").arg(path),
             QStringLiteral("Empty the file %1 and start a new job in it? Every value of its job is lost.").arg(path)},
            MessageKind::YesNoDefaultNo);
    return empty ? ExistingFileAnswer::None : ExistingFileAnswer::ChooseAgain;
}

} // namespace

namespace {

struct SavedSettings {
    QString dataFile;
    QString language;
};

// What the settings file holds on disk, read from a copy: a QSettings on the file
// itself would show the values this run could not save. Nothing when it holds no job.
std::optional<SavedSettings> SettingsOnDisk(const QString& file)
{
    const QFileInfo info(file);
    if (!info.isFile() || info.size() > kMaxSettingsBytes)
        return std::nullopt;
    QFile original(file);
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("Settings.ini"));
    if (!dir.isValid() || !original.copy(copy))
        return std::nullopt;
    const QSettings s(copy, QSettings::IniFormat);
    SavedSettings saved;
    ReadValue(s, "DatFilePathName", &saved.dataFile);
    ReadValue(s, "LastLang", &saved.language);
    if (s.status() != QSettings::NoError || saved.dataFile.isEmpty())
        return std::nullopt;
    return saved;
}

} // namespace

void ReportSettingsWrite(CKoraApp& app, bool ok)
{
    static bool reported = false;
    if (ok || reported)
        return;
    reported = true;
    const QString file = SettingsFileName();
    // Said as it is: the file kept from before may still name this job.
    const std::optional<SavedSettings> saved = SettingsOnDisk(file);
    const QString& job = app.m_strDataFilePath;
    BilingualText text;
    if (saved && saved->dataFile == job && LanguageFromSetting(saved->language) == app.m_nLanguage)
        text = {QStringLiteral("设置无法保存到%1！该文件仍记录本次的数据文件%2和语言，下次启动仍将继续这项工作。")
                    .arg(file, job),
                QStringLiteral("The settings could not be saved to %1! It still names this data file %2 and "
                               "language, so the next start goes on with this job.")
                    .arg(file, job)};
    else if (saved && saved->dataFile == job)
        text = {QStringLiteral("设置无法保存到%1！该文件仍记录本次的数据文件%2，但没有记录本次的语言。").arg(file, job),
                QStringLiteral("The settings could not be saved to %1! It still names this data file %2, but not "
                               "the language of this run.")
                    .arg(file, job)};
    else if (saved)
        text = {QStringLiteral("设置无法保存到%1！该文件记录的是数据文件%2，下次启动时将不知道本次的数据文件%3！")
                    .arg(file, saved->dataFile, job),
                QStringLiteral("The settings could not be saved to %1! It names the data file %2: the next start "
                               "will not know this data file %3!")
                    .arg(file, saved->dataFile, job)};
    else
        text = {QStringLiteral("设置无法保存到%1，下次启动时将不知道本次的数据文件和语言！").arg(file),
                QStringLiteral("The settings could not be saved to %1: the next start will not know this data file "
                               "and language!")
                    .arg(file)};
    app.ShowMessage(text, MessageKind::Error);
}

bool CKoraApp::ChooseDataFile(IFileChooser& chooser, const std::function<void()>& clearData, const SayingStep& run)
{
    bool registeredUsable = false;
    m_strJobFileNotTaken.clear();
    if (!m_bFirstRun) {
        LoadRegistrySettings(&m_strDataFilePath, &m_strIniFilePath, &m_strLastWorkTime);
        // Settings that cannot be read, or name no job, leave the job unknown: the
        // engineer is told why the choice comes.
        std::optional<BilingualText> problem = SettingsReadProblem();
        if (!problem && m_strDataFilePath.isEmpty())
            problem =
                BilingualText{QStringLiteral("中没有记录数据文件"), QStringLiteral("names no data file")};
        if (problem) {
            const QString file = SettingsFileName();
            ShowMessage({QStringLiteral("设置文件%1%2，上次的数据文件未知，请重新选择数据文件！").arg(file, problem->zh),
                         QStringLiteral("The settings file %1 %2; the last data file is not known. Please choose a "
                                        "data file!")
                             .arg(file, problem->en)},
                        MessageKind::Error);
        }
        const QFileInfo registered(m_strDataFilePath);
        registeredUsable = !m_strDataFilePath.isEmpty() && registered.isFile();
        // Gone, or a link to nothing: the job is named, so that the engineer can look for it.
        const std::optional<BilingualText> loop =
            m_strDataFilePath.isEmpty() ? std::nullopt : UnfollowableLinkWords(m_strDataFilePath);
        if (loop)
            ShowMessage({QStringLiteral("上次的数据文件%1%2，请重新选择数据文件！").arg(m_strDataFilePath, loop->zh),
                         QStringLiteral("The data file %1 of the last job %2. Please choose a data file!")
                             .arg(m_strDataFilePath, loop->en)},
                        MessageKind::Error);
        else if (!m_strDataFilePath.isEmpty() && !registered.exists())
            ShowMessage(
                {QStringLiteral("找不到上次的数据文件%1，请重新选择数据文件！").arg(m_strDataFilePath),
                 QStringLiteral("The data file %1 of the last job is not found. Please choose a data file!")
                     .arg(m_strDataFilePath)},
                MessageKind::Error);
        // A folder, pipe or device is never opened: it could block start-up for ever.
        if (!m_strDataFilePath.isEmpty() && registered.exists() && !registered.isFile())
            ShowMessage({QStringLiteral("数据文件%1不是普通文件（文件夹、管道或设备），请重新选择数据文件！")
                             .arg(m_strDataFilePath),
                         QStringLiteral("The data file %1 is not a regular file (a folder, a pipe or a device). Please "
                                        "choose a data file!")
                             .arg(m_strDataFilePath)},
                        MessageKind::Error);
        // A file that is not a job file is not written to: the engineer chooses another.
        if (registeredUsable) {
            if (const auto problem = JobFileProblem(m_strDataFilePath)) {
                ShowMessage({QStringLiteral("数据文件%1不能使用：%2请重新选择数据文件！")
                                 .arg(m_strDataFilePath, problem->zh),
                             QStringLiteral("The data file %1 cannot be used: %2 Please choose a data file!")
                                 .arg(m_strDataFilePath, problem->en)},
                            MessageKind::Error);
                registeredUsable = false;
            }
        }
    }
    JobFileChoice choice(m_bFirstRun != 0, registeredUsable);
    for (;;) {
        switch (choice.GetState()) {
        case JobFileChoice::State::AskContinue:
            choice.OnContinueAnswer(Ask({QStringLiteral("是否继续%1的工作").arg(m_strLastWorkTime),
                                         QStringLiteral("Whether to continue the %1's work?").arg(m_strLastWorkTime)},
                                        MessageKind::OkCancel));
            break;
        case JobFileChoice::State::ChooseFile: {
            FileDialogRequest request;
            request.Save = true;
            request.StartFolder = choice.DialogInDataFolder() ? m_dataRoot.Data() : QString();
            request.Filter = m_nLanguage == 0 ? QStringLiteral("数据文件 (*.dat)") : QStringLiteral("Data files (*.dat)");
            request.DefaultSuffix = QStringLiteral("dat");
            choice.OnFileChosen(chooser.Choose(request));
            break;
        }
        case JobFileChoice::State::CreateFile: {
            const QString& path = choice.NewPath();
            switch (AskAboutExistingFile(*this, path)) {
            case ExistingFileAnswer::None:
                break;
            case ExistingFileAnswer::Keep:
                choice.OnExistingKept();
                continue;
            case ExistingFileAnswer::ChooseAgain:
                choice.OnCreated(false);
                continue;
            }
            const NewFileWrite written = WriteNewJobFile(path);
            if (written == NewFileWrite::NotCreated)
                ShowMessage(
                    {QStringLiteral("无法创建数据文件%1，请重新选择！").arg(path),
                     QStringLiteral("Can not create the data file %1, please choose another!").arg(path)},
                    MessageKind::Error);
            else if (written == NewFileWrite::NotWritten)
                ShowMessage(
                    {QStringLiteral("无法写入数据文件%1，请重新选择！").arg(path),
                     QStringLiteral("Can not write the data file %1, please choose another!").arg(path)},
                    MessageKind::Error);
            choice.OnCreated(written == NewFileWrite::Written);
            break;
        }
        case JobFileChoice::State::AskClear:
            // Records, and a job taken as it is, stay unless the engineer says otherwise.
            choice.OnClearAnswer(
                Ask({QStringLiteral("是否清空先前解码及井深数据"),
                     QStringLiteral("Do you want to  clear the previous decoded and depth data?")},
                    choice.KeepsExistingFile() || StoresHoldRecords() ? MessageKind::YesNoDefaultNo
                                                                      : MessageKind::YesNo));
            break;
        case JobFileChoice::State::Done:
            if (choice.NewPath().isEmpty())
                return true;
            RegisterNewJob(choice.NewPath(), choice.ClearData() ? clearData : std::function<void()>{}, run);
            return true;
        case JobFileChoice::State::Exit:
            m_strJobFileNotTaken = choice.NotTaken();
            return false;
        }
    }
}

void CKoraApp::InitJobDefaults()
{
    InitSequenceTables();
    InitDecodeSettings();
}

void CKoraApp::ResetRunState()
{
    static_cast<DecodeRunState&>(*this) = DecodeRunState{};
    static_cast<LinkRunState&>(*this) = LinkRunState{};
    static_cast<NewJobGamma&>(*this) = NewJobGamma{};
    static_cast<KoraRunState&>(*this) = KoraRunState{};
    static_cast<KoraRunRecords&>(*this) = KoraRunRecords{};
    static_cast<PressureCalibration&>(*this) = PressureCalibration{};
    static_cast<NewJobDepth&>(*this) = NewJobDepth{};
}

void CKoraApp::LoadJobFileAtStart()
{
    // Every start begins from the start values; the job file's sections then replace theirs.
    ResetRunState();
    LoadDecodeSettings(&m_decodeSettings, &m_seqTables);

    // Pressure calibration: an empty section (its four range numbers zero) gets
    // the sensor defaults and is written back; a stored one also sets the working range.
    SetPressureParams(PressureParams{});
    const bool pressureRead = LoadPressureParams();
    if (m_nPressureHigh == 0 && m_nPressureLow == 0 && m_nVoltageHigh == 0 && m_nVoltageLow == 0) {
        static_cast<PressureCalibration&>(*this) = PressureCalibration{};
        if (pressureRead)
            SavePressureParams();
    }
    m_fPressureHigh = static_cast<float>(m_nPressureHigh);
    m_fPressureLow = static_cast<float>(m_nPressureLow);
    m_fVoltageHigh = static_cast<float>(m_nVoltageHigh);
    m_fVoltageLow = static_cast<float>(m_nVoltageLow);

    const QString now = QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
    m_strAzimuthTime = m_strInclinationTime = m_strToolfaceTime = now;

    LoadSystemSettings();

    // Only an absent or all-zero depth section makes a new job: a section its
    // loader refused keeps its bytes, and so does every other section. A new
    // job's gamma section is written only where the file holds none either.
    using namespace JobFileLayout;
    const bool depthNew = SectionIsEmpty(m_strDataFilePath, kDepthInitOffset, kDepthInitSize);
    const bool gammaNew = depthNew && SectionIsEmpty(m_strDataFilePath, kGammaParamsOffset, kGammaParamsSize);
    const bool gammaRead = LoadGammaParams();
    const bool depthRead = LoadDepthInitParams();
    // Read for its checks only: the compensation keeps its start value whatever the section holds.
    float compParam = m_fDepthCompParam;
    float compTape = m_fDepthCompTape;
    LoadCompensationDepth(&compParam, &compTape);
    // An all-zero section was read as zeros: the new job's values are the start values.
    const KoraRunState start;
    if (depthNew && depthRead) {
        static_cast<NewJobDepth&>(*this) = NewJobDepth{};
        m_fDepthSaveInterval = start.m_fDepthSaveInterval;
        m_nWinchCalibMethod = start.m_nWinchCalibMethod;
        SaveDepthInitParams();
    }
    if (gammaNew && gammaRead) {
        static_cast<NewJobGamma&>(*this) = NewJobGamma{};
        m_fProbeToBit = start.m_fProbeToBit;
        SaveGammaParams();
    }
    // The settings above stand; a damaged history after them is only said.
    if (const auto damage = JobFileHistoryDamage(m_strDataFilePath, kHistoRecordCapacity))
        ShowMessage(damage->text, MessageKind::Error);
}

void CKoraApp::SaveSettingsAtClose()
{
    const bool saved =
        SaveRegistrySettings(m_strDataFilePath, m_strIniFilePath, FormatLastWorkTime(QDate::currentDate())) != 0;
    ReportSettingsWrite(*this, SaveLastLang(QString::number(m_nLanguage)) != 0 && saved);
}

void CKoraApp::RestartProgram(int closeMain)
{
    // The new process takes the lock as soon as this one lets it go.
    m_instanceLock.Release();
    QProcess process;
    process.setProgram(QCoreApplication::applicationFilePath());
    process.setArguments(QCoreApplication::arguments().mid(1));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HXMWD_RESTARTED"), QStringLiteral("1"));
    process.setProcessEnvironment(env);
    if (!process.startDetached()) {
        m_instanceLock.Acquire();
        ShowMessage({QStringLiteral("无法重新启动程序，请手动重新启动！"),
                     QStringLiteral("Can not restart the program; please start it again yourself!")},
                    MessageKind::Error);
        return;
    }
    if (closeMain && m_pMainWnd)
        QMetaObject::invokeMethod(m_pMainWnd.data(), "close", Qt::QueuedConnection);
    else
        QCoreApplication::exit(-1);
}
