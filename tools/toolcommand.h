#pragma once
// Subcommands of hxmwd-tool register themselves by name from their own file.
#include <QStringList>
#include <functional>
#include <map>
#include <string>

using ToolCommandFn = std::function<int(const QStringList& args)>;

std::map<std::string, ToolCommandFn>& ToolCommands();

struct ToolCommandRegistration {
    ToolCommandRegistration(const char* name, ToolCommandFn fn) { ToolCommands()[name] = std::move(fn); }
};

// Prints an error on stderr and returns the tool's error status.
int ToolError(const QString& message);
// Prints a warning on stderr; the command goes on.
void ToolWarning(const QString& message);
// Writes one line (a newline is added) to stdout.
void ToolLine(const QString& line);
