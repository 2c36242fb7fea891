// CKoraApp's start-up, settings store, shutdown values and restart.
#include "store/jobfile.h"
#include "kora/jobfilechoice.h"
#include "kora/koraapp.h"
#include "kora/startup.h"
#include "link/descipher.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTime>

namespace {

// The registry reads each value into 200 bytes: longer values are not taken.
constexpr qsizetype kMaxValueLength = 199;

std::unique_ptr<QSettings> SettingsKey()
{
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("my Application2"),
                                       QStringLiteral("Settings"));
}

bool KeyExists(const QSettings& s) { return QFileInfo::exists(s.fileName()); }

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
    const auto s = SettingsKey();
    if (KeyExists(*s))
        return 1;
    QDir().mkpath(QFileInfo(s->fileName()).absolutePath());
    CreateEmptyFile(s->fileName());
    return 2;
}

int CKoraApp::LoadLastLang(QString* lang)
{
    const auto s = SettingsKey();
    if (!KeyExists(*s))
        return 0;
    ReadValue(*s, "LastLang", lang);
    return 1;
}

int CKoraApp::SaveLastLang(const QString& lang)
{
    const auto s = SettingsKey();
    s->setValue(QStringLiteral("LastLang"), lang);
    s->sync();
    return s->status() == QSettings::NoError ? 1 : 0;
}

int CKoraApp::LoadRegistrySettings(QString* dataFile, QString* iniFile, QString* lastWorkTime)
{
    const auto s = SettingsKey();
    if (!KeyExists(*s))
        return 0;
    ReadValue(*s, "DatFilePathName", dataFile);
    ReadValue(*s, "IniFilePathName", iniFile);
    ReadValue(*s, "LastWorkTime", lastWorkTime);
    return 1;
}

int CKoraApp::SaveRegistrySettings(const QString& dataFile, const QString& iniFile, const QString& lastWorkTime)
{
    const auto s = SettingsKey();
    s->setValue(QStringLiteral("DatFilePathName"), dataFile);
    s->setValue(QStringLiteral("IniFilePathName"), iniFile);
    s->setValue(QStringLiteral("DocumentPath"), DocumentPathOf(dataFile));
    s->setValue(QStringLiteral("LastWorkTime"), lastWorkTime);
    s->sync();
    return s->status() == QSettings::NoError ? 1 : 0;
}

void CKoraApp::LoadLanguageSetting()
{
    m_bFirstRun = OpenSettingsKey() == 2 ? 1 : 0;
    m_nLanguage = 0;
    QString lang;
    if (!m_bFirstRun && LoadLastLang(&lang))
        m_nLanguage = LeadingInt(lang);
    // A site may key its real-time packets otherwise; a missing or malformed value keeps the default.
    m_linkReplies.SetRealTimeKey(RealTimeKeyFromSettings(*SettingsKey()));
}

bool CKoraApp::TakeInstanceLock(int waitMs)
{
    if (m_instanceLock.Acquire(waitMs))
        return true;
    ShowMessage({QStringLiteral("已经有一个程序在运行！"), QStringLiteral("Already have a program running!")},
                MessageKind::Info);
    return false;
}

bool CKoraApp::ChooseDataFile(IFileChooser& chooser, const std::function<void()>& clearData)
{
    bool registeredExists = false;
    if (!m_bFirstRun) {
        LoadRegistrySettings(&m_strDataFilePath, &m_strIniFilePath, &m_strLastWorkTime);
        registeredExists = !m_strDataFilePath.isEmpty() && QFileInfo(m_strDataFilePath).isFile();
    }
    JobFileChoice choice(m_bFirstRun != 0, registeredExists);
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
            const bool created = CreateEmptyFile(choice.NewPath());
            if (!created)
                ShowMessage({QStringLiteral("无法创建数据文件%1，请重新选择！").arg(choice.NewPath()),
                             QStringLiteral("Can not create the data file %1, please choose another!")
                                 .arg(choice.NewPath())},
                            MessageKind::Error);
            choice.OnCreated(created);
            break;
        }
        case JobFileChoice::State::AskClear:
            choice.OnClearAnswer(Ask({QStringLiteral("是否清空先前解码及井深数据"),
                                      QStringLiteral("Do you want to  clear the previous decoded and depth data?")},
                                     MessageKind::YesNo));
            break;
        case JobFileChoice::State::Done:
            if (!choice.NewPath().isEmpty())
                SetDataFilePath(choice.NewPath());
            if (choice.ClearData() && clearData)
                clearData();
            return true;
        case JobFileChoice::State::Exit:
            return false;
        }
    }
}

void CKoraApp::InitJobDefaults()
{
    InitSequenceTables();
    InitDecodeSettings();
}

void CKoraApp::LoadJobFileAtStart()
{
    LoadDecodeSettings(&m_decodeSettings, &m_seqTables);

    m_bWaveRecording = 0;
    m_strWaveRecordPath.clear();
    m_bWorkSetEnabled = 1;
    m_bGammaHistOpen = 0;
    m_bWaveReplaying = 0;
    m_strWaveReplayPath.clear();
    m_strPortName = QStringLiteral("COM1");
    m_nDisplayFrameCounter = 0;
    m_nDisplaySamplesCounter = 0;
    m_nGammaStoreInterval = 12;
    m_bLinkTestAnswered = 0;
    m_bLinkTestRetried = 0;
    m_bDepthCtrlOpen = 0;
    m_bWorkSetSent = 0;
    m_nConnectStep = -1;

    // Pressure calibration: an empty section gets the sensor defaults and is
    // written back; a stored one also sets the working range.
    m_fPressureOffset = 0.0f;
    m_bPressureCalibrated = 0;
    m_nPressureHigh = m_nPressureLow = m_nVoltageHigh = m_nVoltageLow = 0;
    const bool pressureRead = LoadPressureParams();
    if (m_nPressureHigh == 0 && m_nPressureLow == 0 && m_nVoltageHigh == 0 && m_nVoltageLow == 0) {
        m_fPressureOffset = 0.0f;
        m_nPressureHigh = 40;
        m_nPressureLow = 0;
        m_nVoltageHigh = 5;
        m_nVoltageLow = 1;
        m_bPressureCalibrated = 1;
        if (pressureRead)
            SavePressureParams();
    }
    m_fPressureHigh = static_cast<float>(m_nPressureHigh);
    m_fPressureLow = static_cast<float>(m_nPressureLow);
    m_fVoltageHigh = static_cast<float>(m_nVoltageHigh);
    m_fVoltageLow = static_cast<float>(m_nVoltageLow);

    m_nDepthTravel = 0;
    m_bDecodePaneReady = 0;
    m_bGammaImportKept = 1;
    m_nGammaExportedCount = 0;
    m_fBhaLength = 0.0f;
    m_fCallTolerance = 0.0f;
    m_bCompensationLoaded = 0;
    m_bGammaCalibRead = 0;
    m_strProbeCalibDate.clear();
    m_strProbeNumber.clear();
    m_fDepthSaveInterval = 0.01f;
    m_nLastDialItem = 0;
    const QString now = QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
    m_strAzimuthTime = m_strInclinationTime = m_strToolfaceTime = now;

    m_nRealTimeType = -1;
    m_bRealTimeTest = 0;
    m_bSampling = 0;
    m_bPulseTest = 0;
    m_bProbeHistoOpen = 0;
    m_nPumpAboveCount = 0;
    m_nPumpBelowCount = 0;
    m_dPumpPressureKPa = 0.0;
    m_nPumpOnSeconds = 0;
    m_nPumpOffSeconds = 0;
    m_nWinchCalibMethod = 1;
    m_bPulseError = 0;
    m_bValuePulseError = 0;
    m_bAutoThreshold = 1;

    ClearDecodedParams();
    m_nSurveyTableCount = 0;
    m_bSurveyTableShowAll = 0;

    LoadSystemSettings();
    m_fDisplaySamples.fill(0.0f);
    ClearSurveyDataValid();

    m_waveScale = {400.0f, -20.0f, 181.0f};
    m_nResendParamId = 0;
    m_fResendValue = 0.0f;
    m_nAckWaitMs = 300;
    m_nGammaSampleInterval = 16;
    m_nGammaDelayMinutes = 60;
    m_strDisplayMessage.clear();
    m_nSendState = kSendIdle;
    m_bStickSlipDecode = 0;
    m_bStickSlipArmed = 0;
    m_hDisplayModeAckWnd = nullptr;
    m_hDisplayMessageAckWnd = nullptr;
    m_hDisplayClockAckWnd = nullptr;
    m_hDisplayWorkSetAckWnd = nullptr;
    m_hDisplayValueAckWnd = nullptr;
    m_dToolfaceHistory.fill(0.0);
    m_dInclination = m_dAzimuth = m_dDialPressure = 0.0;
    m_nToolfaceKind.fill(1);
    // The drawworks numbers start empty; the record's texts and date stay.
    m_winchCalib.RopeDiameter = m_winchCalib.FirstLayerTurns = m_winchCalib.TurnsPerLayer = 0.0f;
    m_winchCalib.Circumference = m_winchCalib.Lines = 0.0f;
    m_winchCalib.LayerCircumference.fill(0.0f);

    // A new job file is told by its empty depth section: the members start
    // empty here, as the file's sections do.
    m_fKellyLength = 0.0f;
    m_fWobThreshold = 0.0f;
    // The probe-to-bit distance is the job's own: 0 unless this job file holds one,
    // never the value of the job opened before.
    m_fProbeToBit = 0.0f;
    const bool gammaRead = LoadGammaParams();
    const bool depthRead = LoadDepthInitParams();
    LoadCompensationDepth(&m_fDepthCompParam, &m_fDepthCompTape);
    if (m_fKellyLength == 0.0f && m_fWobThreshold == 0.0f) {
        m_nGammaBase = 0;
        m_fGammaSensorOffset = 0.0f;
        m_nDrillStateOverride = 0;
        m_nDepthInitSpare = 1;
        m_fInitHookLoadA = 0.0f;
        m_fInitHookLoadB = 0.0f;
        m_fKellyLength = 10.0f;
        m_fHookLoadPerMeter = 0.26f;
        m_fDepthInitSpareA = 0.0f;
        m_fDepthInitSpareB = 0.0f;
        m_fWobThreshold = 20.0f;
        m_fSlipsThreshold = 160.0f;
        m_nGammaSampleInterval = 16;
        m_nGammaDelayMinutes = 60;
        InitGammaCoefficients();
        if (depthRead)
            SaveDepthInitParams();
        if (gammaRead)
            SaveGammaParams();
    }

    m_nGammaPrintScale = 500;
    m_fGammaPrintScaleInv = 1.0f / 500.0f;
    m_nGammaPrintGridCols = 10;
    m_fGammaPrintXMin = 0.0f;
    m_fGammaPrintXMax = 300.0f;
    m_bGammaPrintApi = 1;
    m_bGammaPrintCps = 0;
    m_bGammaPrintByMd = 1;
    m_strTeamNumber.clear();
    m_strWellNumber.clear();
    m_bGammaPrintReady = 0;
    m_nGammaPlotXMin = 0;
    m_nGammaPlotXMax = 300;

    // The depth compensation restarts at 1.0; the probe-to-bit distance stays as loaded.
    m_fDepthCompParam = 1.0f;
    m_fDepthCompTape = 1.0f;
    m_fSurveyDepth = m_fSurveyInclination = m_fSurveyAzimuth = 0.0f;
    m_bGammaSmoothed = 0;

    m_bDisplayValueBusy = 0;
    m_bDepthRequestBusy = 0;
    m_nDrillState = 1;
}

void CKoraApp::SaveSettingsAtClose()
{
    SaveRegistrySettings(m_strDataFilePath, m_strIniFilePath, FormatLastWorkTime(QDate::currentDate()));
    SaveLastLang(QString::number(m_nLanguage));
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
