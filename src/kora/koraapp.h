#pragma once
// The application object and shared data model. Exactly one instance exists,
// `theApp`; every subsystem reads and writes its public members directly.
// Owned by the UI thread; the link thread hands its answers to the UI thread
// before they touch a member (see the link).
//
// Members hold their start values from construction: fixed numbers as the
// program starts with them, and for values that start-up loads from the job
// file, the value a new job file gets. The members that every start sets back
// live in groups (here, in LinkModel and in DecodeModel) whose initialisers are
// those values; ResetRunState assigns default-built groups, so construction and
// start-up take them from one place. Identity, settings paths, the link, the
// databases, files, windows and record lists stay outside the groups.
#include "decode/compensationblock.h"
#include "base/decodedparam.h"
#include "base/bilingualtext.h"
#include "base/binaryfile.h"
#include "store/calibrationrecords.h"
#include "base/dataroot.h"
#include "base/filechooser.h"
#include "base/fixedtable.h"
#include "store/gammadatabase.h"
#include "kora/instancelock.h"
#include "kora/progressstage.h"
#include "store/messagedatabase.h"
#include "base/messages_text.h"
#include "base/messenger.h"
#include "base/records.h"
#include "store/siderecords.h"
#include "store/wavefile.h"
#include "link/commandframes.h"
#include "link/instrumentlink.h"
#include "link/linkmodel.h"
#include "link/replydispatcher.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

// Run state of the application layer: activity flags, pump, decoded values,
// wave recording, gamma printing and depth tracking.
struct KoraRunState {
    // --- Activity flags of open tools ---
    int m_bRealTimeTest = 0;
    int m_bProbeHistoOpen = 0;
    int m_bGammaHistOpen = 0;
    int m_bDepthCtrlOpen = 0;
    int m_bWorkSetEnabled = 1;
    int m_bWorkSetSent = 0;
    int m_bAutoThreshold = 1;

    // --- Pump pressure and pump state ---
    double m_dPumpPressureKPa = 0.0;
    double m_dDialPressure = 0.0;
    int m_nPumpAboveCount = 0;
    int m_nPumpBelowCount = 0;
    int m_bPumpSettledOn = 0;           // debounced pump state that UpdatePumpState reports
    int m_nPumpOnSeconds = 0;
    int m_nPumpOffSeconds = 0;

    // --- Decoded values and dial ---
    int m_nSurveyTableCount = 0;
    int m_bSurveyTableShowAll = 0;
    int m_bValuePulseError = 0;
    int m_bDecodePaneReady = 0;
    int m_bSurveyDataValid = 0;
    int m_nLastDialItem = 0;            // 1 toolface, 2 inclination, 3 azimuth
    QString m_strAzimuthTime;           // start-up sets these to its time of day
    QString m_strInclinationTime;
    QString m_strToolfaceTime;
    std::array<double, 5> m_dToolfaceHistory{}; // newest first
    std::array<int, 5> m_nToolfaceKind{1, 1, 1, 1, 1}; // 1 gravity, 0 magnetic
    double m_dInclination = 0.0;        // degrees
    double m_dAzimuth = 0.0;
    float m_fSurveyInclination = 0.0f;  // degrees
    float m_fSurveyAzimuth = 0.0f;
    float m_fSurveyDepth = 0.0f;        // m
    float m_fProbeToBit = 0.0f;         // m; job file 0x2C00, never the previous job's

    // --- Wave recording and replay ---
    QString m_strWaveRecordPath;
    int m_bWaveReplaying = 0;
    QString m_strWaveReplayPath;

    // --- Gamma logging and printing ---
    int m_nGammaExportedCount = 0;
    int m_bGammaImportKept = 1;
    int m_nGammaDepthCount = 0;
    int m_nGammaPrintScale = 500;       // 1:N
    float m_fGammaPrintScaleInv = 1.0f / static_cast<float>(m_nGammaPrintScale);
    int m_nGammaPrintGridCols = 10;
    float m_fGammaPrintXMin = 0.0f;
    float m_fGammaPrintXMax = 300.0f;
    int m_bGammaPrintApi = 1;
    int m_bGammaPrintCps = 0;
    int m_bGammaPrintReady = 0;
    int m_bGammaPrintByMd = 1;
    QString m_strTeamNumber;
    QString m_strWellNumber;
    int m_nGammaPlotXMin = 0;
    int m_nGammaPlotXMax = 300;
    int m_bGammaSmoothed = 0;

    // --- Depth tracking (held for the depth panel) ---
    int m_nDrillState = 1;              // 1 unknown, 2 drilling, 3 not drilling
    float m_fDepthSaveInterval = 0.01f; // m; job file 0x3C00
    int m_nWinchCalibMethod = 1;        // 1 parameters, 2 tape; job file 0x3C00
    HookLoadBiaoDing m_hookLoadCalib;
    JCCSBDF m_winchCalib;
    float m_fHoleDepthMark = 0.0f;      // m
    int m_nDepthTravel = 0;
    float m_fBhaLength = 0.0f;          // m
    float m_fCallTolerance = 0.0f;      // m
    // Whatever job file 0x6C00 holds, the depth compensation starts at 1.0.
    float m_fDepthCompParam = 1.0f;
    float m_fDepthCompTape = 1.0f;
    int m_bDepthAutoSave = 1;

    friend bool operator==(const KoraRunState&, const KoraRunState&) = default;
};

// Run state whose types have no comparison of their own.
struct KoraRunRecords {
    WaveScale m_waveScale{400.0f, -20.0f, 181.0f}; // kPa
    std::array<SurveyTableEntry, 20> m_surveyTable{}; // 18 used, oldest first
};

// Pressure section 0x1C00 and the working range: the values of an empty section.
struct PressureCalibration {
    float m_fPressureOffset = 0.0f;     // MPa
    int m_bPressureCalibrated = 1;
    int m_nPressureHigh = 40;           // MPa
    int m_nPressureLow = 0;
    int m_nVoltageHigh = 5;             // V
    int m_nVoltageLow = 1;
    float m_fPressureHigh = static_cast<float>(m_nPressureHigh); // MPa, working range
    float m_fPressureLow = static_cast<float>(m_nPressureLow);
    float m_fVoltageHigh = static_cast<float>(m_nVoltageHigh);   // V, working range
    float m_fVoltageLow = static_cast<float>(m_nVoltageLow);

    friend bool operator==(const PressureCalibration&, const PressureCalibration&) = default;
};

// Depth set-up (section 0x3C00) as a new job file has it, with the panel's
// manual drilling state; start-up also gives it to a job file whose depth
// section is empty.
struct NewJobDepth {
    int m_nDrillStateOverride = 0;      // 0 automatic, 1 drilling, 2 not drilling
    int m_nDepthInitSpare = 1;
    float m_fInitHookLoadA = 0.0f;      // kN
    float m_fInitHookLoadB = 0.0f;
    float m_fKellyLength = 10.0f;       // m
    float m_fHookLoadPerMeter = 0.26f;  // kN/m
    float m_fDepthInitSpareA = 0.0f;
    float m_fDepthInitSpareB = 0.0f;
    float m_fWobThreshold = 20.0f;      // kN
    float m_fSlipsThreshold = 160.0f;   // kN

    friend bool operator==(const NewJobDepth&, const NewJobDepth&) = default;
};

class CKoraApp final : public LinkModel,
                 public KoraRunState,
                 public KoraRunRecords,
                 public PressureCalibration,
                 public NewJobDepth,
                 public IDecodeHost {
public:
    CKoraApp() = default;
    CKoraApp(const CKoraApp&) = delete;
    CKoraApp& operator=(const CKoraApp&) = delete;

    DecodeModel& DecodeState() override { return *this; }

    // --- Accessors ---
    void SetSystemSettings(SystemSettings settings) { m_systemSettings = settings; }
    void GetSystemSettings(SystemSettings* out) const { *out = m_systemSettings; }
    void SetDataFilePath(const QString& path) { m_strDataFilePath = path; }
    void GetDataFilePath(QString* out) const { *out = m_strDataFilePath; }
    int IsCompensationLoaded() const { return m_bCompensationLoaded ? 1 : 0; }
    void ClearSurveyDataValid() { m_bSurveyDataValid = 0; }
    // The 1024 bytes of m_compensationBlock, handed on to the probe history read.
    std::uint8_t* GetCompensationBlock() { return m_compensationBlock.Data(); }

    // --- Message boxes ---
    // Every message shows in the language of m_nLanguage through the installed
    // messenger: Chinese in the platform box, English in myMessageBox.
    // Shows a notice (Info or Error); returns when it is closed.
    void ShowMessage(const BilingualText& text, MessageKind kind = MessageKind::Info,
                     const QString& caption = DefaultMessageCaption()) override;
    // Asks a question (YesNo or OkCancel); true for Yes (Chinese) or OK (English).
    bool Ask(const BilingualText& question, MessageKind kind = MessageKind::YesNo,
             const QString& caption = DefaultMessageCaption());
    // Shows one of the fixed notice dialogs.
    void ShowNotice(FixedNotice notice);
    // Shows a store's message and notice, if any; returns whether the store step worked.
    bool ReportStoreStatus(const StoreStatus& status);
    // The messenger is not owned and must outlive its use; null restores the
    // headless default, which prints to stderr and answers from HXMWD_ANSWERS.
    void SetMessenger(IMessenger* messenger) { m_pMessenger = messenger; }
    IMessenger* InstalledMessenger() const { return m_pMessenger; }
    IMessenger& Messenger();

    // --- Identity, language and files ---
    void* m_hLangResource = nullptr;    // stays null: both languages are compiled in
    QString m_strDataFilePath;          // the open job data file
    QString m_strIniFilePath;           // "IniFilePathName", written back unchanged
    QString m_strLastWorkTime;          // "LastWorkTime", yyyy/MM/dd
    // The folder that stands in for "beside the program"; the program sets it
    // before anything touches a file.
    DataRoot m_dataRoot{QStringLiteral(".")};

    // --- Job data file sections and telemetry defaults (koraapp_jobfile.cpp) ---
    // Each section accessor opens m_strDataFilePath for its one read or write and
    // closes it; writers never create or cut the file. A loader that finds its
    // section out of range keeps the members and shows why. They return true when
    // the section was read or written (the callers of the original ignore it).
    bool LoadDecodeSettings(DecodeSettings* settings, std::array<SequenceTable, 3>* tables);
    bool SaveDecodeSettings(); // the probe mode block from m_decodeSettings and m_seqTables
    bool LoadSystemSettings();
    bool SaveSystemSettings();
    bool LoadPressureParams();
    bool SavePressureParams();
    // The six stored values of the pressure sensor calibration, as one record.
    PressureParams GetPressureParams() const;
    void SetPressureParams(const PressureParams& p);
    bool LoadGammaParams();
    bool SaveGammaParams();
    bool LoadDepthInitParams();
    bool SaveDepthInitParams();
    bool LoadCompensationDepth(float* k1, float* k2);
    bool SaveCompensationDepth(float k1, float k2);
    bool LoadGammaFitCoefficients(float* c0, float* c1, float* c2, float* c3);
    bool SaveGammaFitCoefficients(float c0, float c1, float c2, float c3);
    void InitSequenceTables();
    void InitDecodeSettings();
    void InitGammaCoefficients();
    int IsPresetDecodeConfig() const;
    static void CopySequenceTables(std::array<SequenceTable, 3>* destination,
                                   const std::array<SequenceTable, 3>* source);
    void ClearDecodedParams();
    // The parameter names and codes are the free functions of base/paramcodes.h.

    // --- Start-up, settings store, shutdown and restart (koraapp_startup.cpp) ---
    // The settings key "Software\my Application2\Settings" is the user's file of
    // QSettings(IniFormat, UserScope, "my Application2", "Settings"); the value
    // functions return 1 when the key opened, else 0.
    int OpenSettingsKey(); // 2 when it had to be created (the first run), else 1
    int LoadLastLang(QString* lang);
    int SaveLastLang(const QString& lang);
    int LoadRegistrySettings(QString* dataFile, QString* iniFile, QString* lastWorkTime);
    int SaveRegistrySettings(const QString& dataFile, const QString& iniFile, const QString& lastWorkTime);
    // The language from the settings: Chinese on the first run, else "LastLang";
    // a language given at start replaces it before anything is said.
    void LoadLanguageSetting(std::optional<int> languageOverride = std::nullopt);
    // The single-instance lock, waiting waitMs for a restarting predecessor;
    // false (shown) when another instance runs or the lock file cannot be made.
    bool TakeInstanceLock(int waitMs);
    // Chooses or confirms the job file; false when the engineer cancelled (the
    // program ends with exit code 0). clearData runs when asked to clear.
    bool ChooseDataFile(IFileChooser& chooser, const std::function<void()>& clearData,
                        const SayingStep& run = {});
    void InitJobDefaults();   // default sequence tables and decode settings
    void LoadJobFileAtStart(); // the run state reset, then the job file's sections
    // Sets every member of the run-state groups back to its start value.
    void ResetRunState();
    QString MainWindowTitle() const { return m_strDataFilePath + QStringLiteral("-HXMWD"); }
    void SaveSettingsAtClose(); // the four values and "LastLang"
    // Starts the program anew after a language change (lock released first);
    // closes m_pMainWnd when asked. A failed start is shown and this one goes on.
    void RestartProgram(int closeMain);
    // Every file dialog goes through the installed chooser: Qt's dialogs in the
    // program, HXMWD_FILE_DIALOG answers headless. Not owned; null restores the
    // headless default that answers from HXMWD_FILE_DIALOG.
    void SetFileChooser(IFileChooser* chooser) { m_pFileChooser = chooser; }
    IFileChooser& FileChooser();
    IFileChooser* m_pFileChooser = nullptr;
    int m_bFirstRun = 0;
    // After a job-file choice that ended without a job: the last path chosen and not taken.
    QString m_strJobFileNotTaken;
    InstanceLock m_instanceLock;
    QPointer<QObject> m_pMainWnd; // the main window, closed by a restart

    // --- Instrument link, devices and the transmit cycle ---
    CInstrumentLink m_link{*this};      // the one link object
    // Reply handlers of every answer the link finds (records handed to windows inside).
    ReplyDispatcher m_linkReplies{m_link, *this};

    // --- Windows of open tools ---
    QPointer<QObject> m_hProbeHistoWnd;
    QPointer<QObject> m_hHistoSettingsParentWnd; // also known as the recording-settings owner
    QPointer<QObject> m_hGammaHistWnd;
    QPointer<QObject> m_hDepthCtrlWnd;

    // --- System settings ---
    SystemSettings m_systemSettings;    // job file 0x1400; all zero for a new job file

    // --- Wave recording and replay ---
    BinaryFile m_fileWaveRecord;        // open while recording
    BinaryFile m_fileWaveRead;
    WaveLineIndex m_waveLineIndex;      // line starts of the file being replayed

    // --- Gamma records ---
    std::vector<GammaData> m_vecGammaData;
    std::vector<GammaData> m_vecGammaPrint;
    std::vector<GammaData> m_vecGammaPrintRaw;
    // A new gamma print set for the trend page: the smoothing of an older set
    // is forgotten, so its raw copy never comes back over this one.
    void SetGammaPrintSet(std::vector<GammaData> set);

    // --- Decoded-value corrections and pump state ---
    // Keeps a value of the pump-off sequence (layout 1..6) in m_surveyTable,
    // corrected by the tool offsets and the declination when the settings ask.
    void ApplyValueCorrections(int layout, int code, float value, float resolution) override;
    // Debounced pump state from m_dPumpPressureKPa: 1 on, 0 off. Called once a second.
    int UpdatePumpState();

    // --- Wave file ---
    // Appends line n of ten raw samples to the open recording; false when it could not be written.
    bool WriteWaveSampleLine(std::span<const float> rawSamples, long line) override;
    void LoadWaveDecodeSettings(const QString& path, DecodeSettings* settings, std::array<SequenceTable, 3>* tables);
    void LoadWavePressureParams(const QString& path);
    void LoadWaveSystemSettings(const QString& path);
    void LoadWaveWorkSettings(const QString& path);
    // kWaveCountLine: the number of lines (-1 when the file is missing or too short);
    // n >= 1: reads line n into values and returns 1 (values stay beyond the last line);
    // -1 when the file cannot be opened.
    long ReadWaveSampleLine(const QString& path, long line, float* values);

    // --- Record stores: calibrations, side files, value log, depth records, databases (koraapp_stores.cpp) ---
    // Each shows its failure through the messenger and returns true when done.
    // Calibrations: job file sections 0x4C00/0x5C00 and the history lists of com_dat.
    bool SaveHookLoadCalibration();
    bool LoadHookLoadCalibration();
    bool SaveWinchCalibration();
    bool LoadWinchCalibration();
    bool CreateHookLoadCalibrationFile(HookLoadBiaoDing calib);
    bool AppendHookLoadCalibration(HookLoadBiaoDing calib);
    bool LoadHookLoadCalibrationList(std::vector<HookLoadBiaoDing>* out);
    bool CreateWinchCalibrationFile(JCCSBDF calib);
    bool AppendWinchCalibration(JCCSBDF calib);
    bool LoadWinchCalibrationList(std::vector<JCCSBDF>* out);
    // The whole history replaced at once; a failed write leaves the old file whole.
    bool RewriteHookLoadCalibrationList(const std::vector<HookLoadBiaoDing>& list);
    bool RewriteWinchCalibrationList(const std::vector<JCCSBDF>& list);
    // Side files: drill-string table, depth snapshot, survey stations, gamma scratch files.
    bool SaveDrillToolTable(std::vector<ZJTableCell> rows, float bhaLength, float callTolerance);
    // ZJDATA.dat replaced by bytes made already (SideRecords::EncodeDrillToolTable).
    bool SaveDrillToolTable(std::span<const std::uint8_t> bytes);
    bool LoadDrillToolTable(std::vector<ZJTableCell>* rows, float* bhaLength, float* callTolerance);
    bool SaveDepthTempData(const DepthSnapshot& snapshot);
    // The same, nothing shown: for a step that says the failure with what it did not do.
    StoreStatus WriteDepthTempData(const DepthSnapshot& snapshot);
    // Each leading value the file holds replaces its place in `snapshot`; the records are replaced.
    bool LoadDepthTempData(DepthSnapshot* snapshot);
    bool CreateVerticalDepthFile();
    bool AppendSurveyStation(); // m_fSurveyDepth, m_fSurveyInclination, m_fSurveyAzimuth
    // ParamOfVeticalDepth.dat replaced by `stations`, whole.
    bool SaveSurveyStations(const std::vector<CalcVeticalDepth>& stations);
    bool LoadSurveyStations();  // appends to m_vecVerticalDepthStations
    bool CreateGammaTempFile();
    bool CreateGammaTempCopyFile();
    bool AppendGammaTempRecord(GammaDecodeData row);
    bool AppendGammaTempCopyRecord(GammaDecodeData row);
    // Vertical-depth increment by minimum curvature (degrees, m).
    static float CalcVerticalDepthStep(float inc1, float inc2, float azi1, float azi2, float dMD);
    // Decoded-value log and depth records. The log writers run in the data path: a
    // failure is shown once, then only kept in m_strStoreStatusText.
    bool AppendDecodeRecord(DecodedParam value) override;
    bool AppendStickSlipRecord(float seconds) override;
    static void FormatCurrentTime(QString* out); // HH:MM:SS
    bool AppendDepthRecord(DepthData record);
    bool LoadDepthRecords(std::vector<DepthData>* out);
    // Time to depth against m_vecDepthData; the lag is in seconds.
    bool FindDepthAtTime(KoraDateTime time, double lagSeconds, float* depth, int* state, int* index) const;
    void FindNearestDepthAtTime(KoraDateTime* time, double lagSeconds, float* depth, int* state, int* index);
    int HasGammaAtDepth(float md) const;
    void ClearHistoryFiles();
    // Makes path the job and registers it, then runs clearData when given. A mark naming
    // the new job is written before the registration and removed after the clear, so a
    // kill anywhere leaves the old job registered with its stores whole, or the new job
    // registered with a clear that the next start finishes. A clear that leaves records
    // keeps the mark, listing them, until they are gone; what they hold is measured
    // through `run` (it may be large: a store that could not be emptied). False when
    // the new job could not be registered (shown; nothing cleared).
    bool RegisterNewJob(const QString& path, const std::function<void()>& clearData,
                        const SayingStep& run = {});
    // At start-up, before the job is chosen: finishes the clear a kill interrupted,
    // or takes away what a clear that failed left of the old job's records.
    void FinishPendingClear();
    // Whether a history file or the gamma table holds records.
    bool StoresHoldRecords() const;
    // Databases: Message.db beside the program, com_dat/GammaDecodeData.db, created when missing.
    bool OpenMessageDatabase();
    bool OpenGammaDatabase();
    void CloseMessageDatabase();
    void CloseGammaDatabase();
    // The new row's rowid, 0 on failure (shown once; the decoded-value road calls it per sample).
    qint64 InsertGammaRecord(QString time, float depth, float cnt, float api, int sample, QString state,
                             int validate);
    // Rows are addressed by rowid (GammaData::RowId); a rowid with no row is an error.
    bool UpdateGammaRecord(qint64 rowId, GammaDecodeData row);
    bool UpdateGammaDepth(qint64 rowId, float depth);
    bool DeleteGammaRecord(qint64 rowId);
    bool DeleteAllGammaRecords();
    bool LoadGammaRecords(std::vector<GammaDecodeData>* out);
    // The number of rows of table Gamma; 0 when it cannot be read (nothing is shown).
    qint64 GammaRecordCount() const;
    // Hands the rows one at a time, as GammaDatabase::Load does.
    bool LoadGammaRecords(const std::function<void(const GammaDecodeData&)>& each);

    // --- Databases ---
    // Empty until opened; a database whose open failed stays as a closed object. The
    // recordsets of the original are not kept: each operation runs its own query.
    std::unique_ptr<MessageDatabase> m_pMessageConn; // table SXMessage
    std::unique_ptr<GammaDatabase> m_pGammaConn;     // table Gamma
    int m_bGammaInsertErrorShown = 0;  // the insert failure was shown once
    int m_bDecodeLogErrorShown = 0;    // the value-log failure was shown once
    QString m_strStoreStatusText;      // latest data-path store failure, for the status bar

    // --- Depth tracking (held for the depth panel) ---
    DepthState m_depthState;
    std::vector<DepthData> m_vecDepthData;
    std::vector<ZJTableCell> m_vecZJTable;
    std::vector<CalcVeticalDepth> m_vecVerticalDepthStations;

private:
    IMessenger* m_pMessenger = nullptr;
};

extern CKoraApp theApp;

// Fixed-capacity record storage that lives for the whole run.
constexpr std::size_t kHistoRecordCapacity = 90000;
constexpr std::size_t kHistoSelectedCapacity = 1000;
constexpr std::size_t kGammaHistCapacity = 900000;
extern FixedTable<HistoRecord> g_HistoRecords;         // downloaded from the probe or read from a file
extern FixedTable<HistoRecord> g_HistoViewRecords;     // working copy behind the history views
extern FixedTable<HistoRecord> g_HistoSelectedPoints;  // records chosen as survey points
extern FixedTable<GammaData> g_GammaHistTable;         // gamma probe history records
