// hxmwd-tool: the diagnostic command line over the core library.
#include "toolcommand.h"

#include <QStringList>
#include <clocale>
#include <cstdio>

std::map<std::string, ToolCommandFn>& ToolCommands()
{
    static std::map<std::string, ToolCommandFn> commands;
    return commands;
}

int ToolError(const QString& message)
{
    std::fprintf(stderr, "%s\n", message.toUtf8().constData());
    return 1;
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

int main(int argc, char** argv)
{
    // No QCoreApplication: no subcommand runs an event loop, and setting one up
    // costs a short command a good share of its time.
    std::setlocale(LC_NUMERIC, "C");
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args += QString::fromLocal8Bit(argv[i]);
    if (args.isEmpty() || !ToolCommands().count(args.first().toStdString())) {
        QString names;
        for (const auto& [name, fn] : ToolCommands())
            names += QString::fromStdString(name) + QLatin1Char(' ');
        return ToolError(QStringLiteral("usage: hxmwd-tool COMMAND ...   commands: %1").arg(names.trimmed()));
    }
    const std::string name = args.takeFirst().toStdString();
    return ToolCommands()[name](args);
}
