// hxmwd-tool: the diagnostic command line over the core library.
#include "toolcommand.h"

#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>

std::map<std::string, ToolCommand>& ToolCommands()
{
    static std::map<std::string, ToolCommand> commands;
    return commands;
}

int ToolError(const QString& message)
{
    std::fprintf(stderr, "%s\n", message.toUtf8().constData());
    return 1;
}

int ToolUsageError(const char* usage)
{
    return ToolError(QString::fromUtf8(usage));
}

void ToolWarning(const QString& message)
{
    std::fprintf(stderr, "%s\n", message.toUtf8().constData());
}

void ToolLine(const QString& line)
{
    const QByteArray b = line.toUtf8();
    std::fwrite(b.constData(), 1, static_cast<std::size_t>(b.size()), stdout);
    std::fputc('\n', stdout);
}

namespace
{

bool IsHelp(const QString& arg)
{
    return arg == QLatin1String("--help") || arg == QLatin1String("-h");
}

QString CommandNames()
{
    QStringList names;
    for (const auto& [name, command] : ToolCommands())
        names += QString::fromStdString(name);
    return names.join(QLatin1Char(' '));
}

// Output that could not be written (a full disk, the file-size limit) fails the
// command, which would otherwise end as if its output were whole.
int OutputChecked(int status)
{
    if (std::fflush(stdout) == 0 && !std::ferror(stdout))
        return status;
    const int error = errno;
    std::fprintf(stderr, "hxmwd-tool: cannot write the output: %s\n", std::strerror(error));
    return status == 0 ? 1 : status;
}

} // namespace

int main(int argc, char** argv)
{
    // Past the file-size limit a write then fails with EFBIG and the command says
    // so, as the program does, instead of the signal ending it without a word.
    std::signal(SIGXFSZ, SIG_IGN);
    // No QCoreApplication: no subcommand runs an event loop, and setting one up
    // costs a short command a good share of its time.
    std::setlocale(LC_NUMERIC, "C");
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args += QString::fromLocal8Bit(argv[i]);
    const QString usage = QStringLiteral("usage: hxmwd-tool COMMAND ...   commands: %1").arg(CommandNames());
    if (!args.isEmpty() && IsHelp(args.first())) {
        ToolLine(usage);
        for (const auto& entry : ToolCommands())
            ToolLine(QString::fromUtf8(entry.second.usage));
        return OutputChecked(0);
    }
    if (args.isEmpty() || !ToolCommands().count(args.first().toStdString()))
        return ToolError(usage);
    const ToolCommand& command = ToolCommands()[args.takeFirst().toStdString()];
    if (std::any_of(args.begin(), args.end(), IsHelp)) {
        ToolLine(QString::fromUtf8(command.usage));
        return OutputChecked(0);
    }
    return OutputChecked(command.run(args));
}
