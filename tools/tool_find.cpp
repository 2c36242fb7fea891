// hxmwd-tool find < BYTES: the answer frames the frame finder recognises in a
// raw byte stream, SOURCE<TAB>COMMAND<TAB>LENGTH<TAB>DATAHEX. History records are
// accepted as during a read-out.
#include "link/framefinder.h"
#include "toolcommand.h"

#include <QFile>

namespace {

int RunFind(const QStringList& args)
{
    if (!args.isEmpty())
        return ToolError(QStringLiteral("usage: hxmwd-tool find < BYTES"));
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly))
        return ToolError(QStringLiteral("cannot read standard input"));
    const QByteArray bytes = in.readAll();
    const std::span<const std::uint8_t> stream(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                               static_cast<std::size_t>(bytes.size()));
    const DownloadGate gate{true, 0, true, 0};
    std::size_t at = 0;
    while (at < stream.size()) {
        // The finder looks no further than its buffer limit, as the link's buffer holds.
        const auto window = stream.subspan(at, std::min(stream.size() - at, FrameFinder::kBufferLimit));
        const auto frame = FrameFinder::FindFrame(window, gate);
        if (!frame) {
            if (window.size() < FrameFinder::kBufferLimit)
                break;
            at += window.size() / 2; // nothing whole in this window: move on, keeping a frame's overlap
            continue;
        }
        const QByteArray data(reinterpret_cast<const char*>(window.data() + frame->DataOffset), frame->Length);
        ToolLine(QStringLiteral("%1\t%2\t%3\t%4")
                     .arg(static_cast<int>(frame->Source), 2, 16, QLatin1Char('0'))
                     .toUpper()
                     .arg(frame->Command)
                     .arg(frame->Length)
                     .arg(QString::fromLatin1(data.toHex(' ').toUpper())));
        at += frame->Consumed;
    }
    return 0;
}

ToolCommandRegistration reg("find", RunFind);

} // namespace
