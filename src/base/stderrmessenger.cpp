/*
 * Writes each message as one escaped, tab-separated line to the output and flushes it, then
 * answers from a script. The script is built once at construction, from HXMWD_ANSWERS or from a
 * given list.
 */
#include "base/stderrmessenger.h"

#include <QtGlobal>

namespace {

QStringList AnswersFromEnvironment()
{
    const QString value = qEnvironmentVariable("HXMWD_ANSWERS");
    // Empty items are skipped, so "yes,,no" gives two answers.
    return value.isEmpty() ? QStringList{} : value.split(QLatin1Char(','), Qt::SkipEmptyParts);
}

} // namespace

StderrMessenger::StderrMessenger() : StderrMessenger(AnswersFromEnvironment(), stderr) {}

StderrMessenger::StderrMessenger(const QStringList& answers, std::FILE* out) : m_out(out)
{
    for (const QString& a : answers)
        m_answers.Add(IsYes(a));
}

bool StderrMessenger::IsYes(const QString& answer)
{
    const QString a = answer.trimmed().toLower();
    return a == QLatin1String("yes") || a == QLatin1String("ok") || a == QLatin1String("1") ||
           a == QLatin1String("true");
}

QByteArray StderrMessenger::FormatLine(MessageKind kind, int language, const QString& text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        // Backslash is doubled, so a literal backslash followed by t is written \\t while a tab is
        // written \t, and a reader can undo each pair.
        if (c == QLatin1Char('\\'))
            escaped += QLatin1String("\\\\");
        else if (c == QLatin1Char('\t'))
            escaped += QLatin1String("\\t");
        else if (c == QLatin1Char('\n'))
            escaped += QLatin1String("\\n");
        else if (c == QLatin1Char('\r'))
            escaped += QLatin1String("\\r");
        else
            escaped += c;
    }
    QByteArray line = "MSG\t";
    // Language 0 prints zh; any other number prints en.
    line += language == 0 ? "zh" : "en";
    line += '\t';
    line += MessageKindName(kind);
    line += '\t';
    line += escaped.toUtf8();
    return line;
}

bool StderrMessenger::Show(MessageKind kind, int language, const QString& text, const QString& /*caption*/)
{
    const QByteArray line = FormatLine(kind, language, text) + '\n';
    std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), m_out);
    // Flushed after each line, so the line is out even if the process stops right after.
    std::fflush(m_out);
    return m_answers.Answer(kind);
}
