#pragma once
// How the program asks for a file name. The program shows Qt's file dialogs;
// headless runs and tests answer them in order from HXMWD_FILE_DIALOG
// (comma-separated paths, "cancel" for a cancelled dialog; none left: cancel).
#include <QString>
#include <QStringList>
#include <deque>
#include <optional>
#include <vector>

struct FileDialogRequest {
    bool Save = true;      // a save dialog asks before it replaces a file
    QString StartFolder;   // empty: the dialog's own start folder
    QString Filter;        // Qt form, e.g. "Data files (*.dat)"
    QString DefaultSuffix; // added to a name without a suffix, e.g. "dat"
};

class IFileChooser {
public:
    virtual ~IFileChooser() = default;
    // The chosen path, or nullopt when the dialog was cancelled.
    virtual std::optional<QString> Choose(const FileDialogRequest& request) = 0;
};

class ScriptedFileChooser final : public IFileChooser {
public:
    explicit ScriptedFileChooser(const QStringList& answers);
    // Answers from HXMWD_FILE_DIALOG.
    static ScriptedFileChooser FromEnvironment();
    static bool EnvironmentIsSet() { return qEnvironmentVariableIsSet("HXMWD_FILE_DIALOG"); }

    std::optional<QString> Choose(const FileDialogRequest& request) override;
    // Requests seen so far, for tests.
    const std::vector<FileDialogRequest>& Requests() const { return m_requests; }

private:
    std::deque<QString> m_answers;
    std::vector<FileDialogRequest> m_requests;
};

// The name with the default suffix added when it has none, as the dialogs do.
QString WithDefaultSuffix(const QString& path, const QString& suffix);
