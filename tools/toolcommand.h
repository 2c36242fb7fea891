#pragma once
// Subcommands of hxmwd-tool register themselves by name, with their usage, from
// their own file.
#include <QStringList>
#include <functional>
#include <map>
#include <string>

using ToolCommandFn = std::function<int(const QStringList& args)>;

struct ToolCommand {
    const char* usage; // "usage: hxmwd-tool NAME ...", printed by --help and on wrong arguments
    ToolCommandFn run;
};

std::map<std::string, ToolCommand>& ToolCommands();

struct ToolCommandRegistration {
    ToolCommandRegistration(const char* name, const char* usage, ToolCommandFn fn)
    {
        ToolCommands()[name] = ToolCommand{usage, std::move(fn)};
    }
};

// Prints an error on stderr and returns the tool's error status.
int ToolError(const QString& message);
// The command's usage on stderr as an error: its arguments were wrong.
int ToolUsageError(const char* usage);
// Prints a warning on stderr; the command goes on.
void ToolWarning(const QString& message);
// Writes one line (a newline is added) to stdout.
void ToolLine(const QString& line);
