#pragma once
// The choice of the job data file at start-up, as a state machine the
// start-up driver feeds with the engineer's answers:
//
//   first run ──────────────────────────┐
//   later run, no job file at the path ─┼──> ChooseFile ──cancel──> Exit (code 0)
//   later run, a job file at the path ──> AskContinue ──OK──> Done (keep the file)
//                                           └──Cancel──> ChooseFile
//   ChooseFile ──path──> CreateFile ──not created or not written whole
//                           │          (reported once), or an existing file
//                           │          the engineer would not empty──> ChooseFile
//                           ├──written──> AskClear ──yes/no──> Done (new file)
//                           └──an existing job file kept──> AskClear ──> Done (that file)
#include <QString>
#include <optional>

class JobFileChoice {
public:
    enum class State { AskContinue, ChooseFile, CreateFile, AskClear, Done, Exit };

    // firstRun: the settings did not exist; registeredFileExists: a job file is
    // at the path the settings name (a file that is not one counts as none).
    JobFileChoice(bool firstRun, bool registeredFileExists);

    State GetState() const { return m_state; }
    // The first-run dialog opens in the Data folder; later ones in the dialog's own.
    bool DialogInDataFolder() const { return m_firstRun; }

    void OnContinueAnswer(bool ok);
    void OnFileChosen(const std::optional<QString>& path);
    void OnCreated(bool ok);
    // The chosen path holds a job file that the engineer takes as it is.
    void OnExistingKept();
    void OnClearAnswer(bool yes);

    // Once Done: the new file's path, or empty when the registered file is kept.
    const QString& NewPath() const { return m_path; }
    bool ClearData() const { return m_clear; }
    // The new path is an existing job file taken as it is, not a new one.
    bool KeepsExistingFile() const { return m_keepExisting; }
    // The last path chosen and then not taken (not made, or not emptied), or empty.
    const QString& NotTaken() const { return m_notTaken; }

private:
    State m_state;
    bool m_firstRun;
    QString m_path;
    QString m_notTaken;
    bool m_clear = false;
    bool m_keepExisting = false;
};
