/*
 * Answers file dialogs from a queue of scripted paths and records each request; each Choose
 * consumes one answer and adds the default suffix where a name has none.
 */
#include "base/filechooser.h"

#include <QFileInfo>

ScriptedFileChooser::ScriptedFileChooser(const QStringList& answers) : m_answers(answers.begin(), answers.end()) {}

ScriptedFileChooser ScriptedFileChooser::FromEnvironment()
{
    const QString env = qEnvironmentVariable("HXMWD_FILE_DIALOG");
    return ScriptedFileChooser(env.isEmpty() ? QStringList{} : env.split(QLatin1Char(',')));
}

std::optional<QString> ScriptedFileChooser::Choose(const FileDialogRequest& request)
{
    // The request is recorded before the answer is checked, so a cancelled or unanswered request
    // still shows in Requests.
    m_requests.push_back(request);
    if (m_answers.empty())
        return std::nullopt;
    const QString answer = m_answers.front().trimmed();
    m_answers.pop_front();
    if (answer.isEmpty() || answer.compare(QLatin1String("cancel"), Qt::CaseInsensitive) == 0)
        return std::nullopt;
    return WithDefaultSuffix(answer, request.DefaultSuffix);
}

QString WithDefaultSuffix(const QString& path, const QString& suffix)
{
    // For example, "log" with suffix "dat" gives "log.dat", while "log.txt" stays as it is.
    if (suffix.isEmpty() || !QFileInfo(path).suffix().isEmpty())
        return path;
    return path + QLatin1Char('.') + suffix;
}
