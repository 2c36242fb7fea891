#pragma once
// The gamma history manager's logic, without widgets: the read-out of the gamma
// probe memory with its watchdog, the history file, the record table and what the
// buttons do to it (merge, filter, smoothing, marks), and which buttons are enabled.
// The window (gamma/ui/gammahistodata.h) shows it and passes the link's messages on.
// It lives as long as the main frame, so its members keep their values from one
// opening of the window to the next. UI thread only.
#include "base/records.h"
#include "base/windowtimers.h"
#include "gamma/gammamerge.h"
#include "kora/sheetimport.h"
#include "store/siderecords.h"
#include "store/storestatus.h"

#include <QString>
#include <map>
#include <memory>
#include <span>
#include <vector>

class CKoraApp;

// Buttons of dialog 223.
enum GammaHistButton : int {
    IDC_SAVE_MERGED = 1063,
    IDC_MERGE = 1064,
    IDC_FILTER = 1065,
    IDC_READ_MERGED = 1066,
    IDC_EXPORT_DEPTH = 1067,
    IDC_IMPORT_DEPTH = 1068,
    IDC_READ_MEMORY = 1182,
    IDC_CLOSE = 1183,
    IDC_CLEAR_MEMORY = 1184,
    IDC_SAVE_REPORT = 1185,
    IDC_READ_FILE = 1186,
    IDC_SMOOTH = 1187,
    IDC_MARK_INVALID = 1188,
    IDC_MARK_VALID = 1189,
    IDC_PRINT_GAMMA = 1211,
};

// What changes the buttons, and how.
enum class GammaHistEvent {
    WindowCreated,
    ReadStarted,
    EmptyAnnounced,
    LastRecordStored,
    WatchdogFailure,
    ClearRequested,
    MemoryCleared,
    FileLoadRequested,
    FileLoaded,
    MergeDone,
    FilterDone,
    SmoothDone,
    MergedImportDone,
};

struct GammaHistButtonRule {
    GammaHistEvent event;
    std::vector<int> enabled;
    std::vector<int> disabled;
};
// One row an event; the buttons a row does not name keep their state.
const std::vector<GammaHistButtonRule>& GammaHistButtonRules();
// Every button of the dialog, in the dialog's order, with its state in the resource.
const std::vector<std::pair<int, bool>>& GammaHistButtonsAtStart();

// The link requests the read-out uses; the window sends them with itself as receiver.
class IGammaHistLink {
public:
    virtual ~IGammaHistLink() = default;
    virtual void ReadGammaMemory() = 0;
    virtual void ClearGammaMemory() = 0;
    virtual void ClearReceiveBuffer() = 0;
};

// What the window shows.
class IGammaHistView {
public:
    virtual ~IGammaHistView() = default;
    virtual void SetStatusText(const QString& text) = 0;
    virtual void SetProgress(int position) = 0; // 0 to 200
    // The grid shows the first n records of the table (0: empty).
    virtual void ShowRows(int n) = 0;
    virtual void ButtonsChanged() = 0;
};

class CGammaHistManager {
public:
    static constexpr int kWatchdogTimer = 0;
    static constexpr int kWatchdogMs = 3000;
    static constexpr int kProgressRange = 200;
    static constexpr std::size_t kZeroedSlots = 90000;

    enum class ReadState { Idle, WaitingForCount, Receiving, Complete, Failed };

    CGammaHistManager(CKoraApp& app, IWindowTimerSource& timers);

    // The window attaches itself while it is open.
    void Attach(IGammaHistView* view, IGammaHistLink* link);

    // --- Operations ---
    void OnInitDialog();
    void OnReadMemory();                         // 1182
    void OnHistoryCount(int count);              // WM_HISTORY_COUNT
    void OnGammaHistoryRecord(const GammaData& record); // WM_GAMMA_HISTORY_RECORD
    void OnTimer(int id);                        // the watchdog
    void OnClearMemory();                        // 1184
    void OnMemoryCleared();                      // WM_MEMORY_CLEARED
    void OnReadFile();                           // 1186, the file read in place
    // 1186 in two halves, for a window that reads the file elsewhere: before the
    // read, and with what the read gave (GammaHistFile::Load of HistFilePath()).
    void BeginReadFile();
    void EndReadFile(const StoreStatus& status, std::vector<GammaData> records);
    void OnGridRowSelected(int index);           // WM_GRID_ROW_SELECTED
    void OnMerge();                              // 1064, the files read in place
    // 1064 in two halves, for a window that reads the files elsewhere: the files
    // to read (MergeGammaFiles), and what the read gave.
    GammaMergeFiles BeginMerge();
    void EndMerge(GammaMergeRun run);
    void OnFilter();                             // 1065
    void OnSmooth();                             // 1187
    void OnMarkInvalid(const std::vector<int>& selectedRows); // 1188
    void OnMarkValid(const std::vector<int>& selectedRows);   // 1189
    // Exports, imports and hand-offs (gammahistexchange.cpp).
    void OnExportMerged(); // 1063
    void OnImportMerged(); // 1066, the sheet read in place
    void OnExportDepth();  // 1067
    void OnImportDepth();  // 1068, the sheet read in place
    // 1066 and 1068 in three steps, for a window that reads the sheet elsewhere:
    // the workbook chosen (nullopt on Cancel), the read (a plain function of the
    // file, on any thread), and what it gave. A read that is dropped changes nothing.
    std::optional<QString> ChooseMergedImport();
    static SheetRecords<GammaData> ReadMergedSheet(const QString& path, int language,
                                                   const ReadProgress& progress = {});
    void EndImportMerged(std::optional<SheetRecords<GammaData>> read);
    std::optional<QString> ChooseDepthImport();
    // The depth sheet's records with the bytes of Depth.dat holding them, made
    // with the read: the window only writes them.
    struct DepthSheetRead {
        SheetRecords<DepthData> sheet;
        std::vector<std::uint8_t> file;
    };
    static DepthSheetRead ReadDepthSheet(const QString& path, int language, const ReadProgress& progress = {});
    void EndImportDepth(DepthSheetRead read);
    void OnSaveReport();   // 1185
    void OnPrintGamma();   // 1211
    QString DepthFilePath() const;
    // closeButton: 1183 (also ends the marking); otherwise the close box.
    void OnClose(bool closeButton);

    bool IsButtonEnabled(int id) const;
    ReadState State() const { return m_state; }
    QString HistFilePath() const;

    // --- Members ---
    int m_nTotal = 0;
    int m_nReceived = 0;
    int m_bReadComplete = 0;
    int m_nLastTickCount = -1000;
    int m_nShownRows = 0;
    int m_bMarksEditable = 0;
    int m_bStationsLoaded = 0;
    std::vector<DepthData> m_vecMergeDepth;
    std::vector<GammaData> m_vecMergeGamma;

private:
    void Apply(GammaHistEvent event);
    void ShowRows(int n);
    void SetStatus(const QString& text);
    void SetProgress(int position);
    QString TotalText() const;
    void Message(const char* zh, const char* en);
    // Writes records to the table from its first slot; returns how many it took.
    int StoreInTable(std::span<const GammaData> records);
    void ZeroLeadingSlots();
    void MarkRows(const std::vector<int>& rows, int validity);
    void CompleteReadOut();

    CKoraApp& m_app;
    std::unique_ptr<IWindowTimers> m_timers;
    IGammaHistView* m_view = nullptr;
    IGammaHistLink* m_link = nullptr;
    ReadState m_state = ReadState::Idle;
    std::map<int, bool> m_buttons;
};
