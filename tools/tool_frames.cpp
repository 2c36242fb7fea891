// hxmwd-tool frames: every ready-made frame of the command-frame table.
#include "link/commandframes.h"
#include "toolcommand.h"

namespace
{

const char kUsage[] = "usage: hxmwd-tool frames";

// Each byte becomes two upper-case hex digits, and the digits are joined by single spaces, so
// {0x0A, 0xFF} gives "0A FF". An empty span gives an empty string.
QString HexPairs(std::span<const std::uint8_t> bytes)
{
    QStringList pairs;
    for (std::uint8_t b : bytes)
        pairs << QString::asprintf("%02X", b);
    return pairs.join(QLatin1Char(' '));
}

static ToolCommandRegistration reg("frames", kUsage, [](const QStringList& args) {
    if (!args.isEmpty())
        return ToolUsageError(kUsage);
    // One line per ready frame: its Latin-1 name, a tab, then its bytes as hex pairs.
    for (const auto& frame : g_commandFrames.ReadyFrames())
        ToolLine(QString::fromLatin1(frame.name) + QLatin1Char('\t') + HexPairs(frame.bytes));
    return 0;
});

} // namespace
