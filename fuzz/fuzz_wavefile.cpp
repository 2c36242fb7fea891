// The wave file readers over arbitrary files: the header readers of a replay
// start, the line index and its positioned reads, the application's line reader
// forwards and backwards, the streaming reader and the line parser, then the
// lines through the replay decoder. No read outside the
// file, no allocation from its contents beyond its size, no undefined
// arithmetic on what the lines hold (NaN, infinities, huge values).
#include "decode/diagramdecoder.h"
#include "kora/wavereplay.h"
#include "kora/koraapp.h"
#include "mainframe/wavereplayfile.h"
#include "base/messenger.h"
#include "store/wavefile.h"
#include "fuzzscratch.h"

#include <QFile>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace
{

class SilentMessenger : public IMessenger
{
  public:
    bool Show(MessageKind, int, const QString&, const QString&) override { return true; }
};

const QString& TempPath()
{
    static const QString path = FuzzScratchFile("input.mft");
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString& path = TempPath();
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }

    std::array<float, kWaveSamplesPerLine> values{};
    if (ParseWaveLine(std::string_view(reinterpret_cast<const char*>(data), size), values) > kWaveSamplesPerLine)
        std::abort();

    SilentMessenger messenger;
    CKoraApp app;
    app.SetMessenger(&messenger);
    app.InitSequenceTables();
    app.InitDecodeSettings();
    DiagramDecoder decoder(app);
    // The replay's look at the header before it takes any setting.
    (void)WaveReplayFileProblem(path);
    PrepareWaveReplay(app, decoder, path);

    WaveLineIndex index;
    if (!index.Build(path))
        std::abort();
    const long count = index.Count();
    if (count < -1 || (count > 0 && static_cast<std::size_t>(count) > size))
        std::abort();
    for (long n = 0; n <= count + 1; ++n)
        index.Read(n, values);
    if (app.ReadWaveSampleLine(path, kWaveCountLine, nullptr) != count)
        std::abort();
    for (long n = count + 1; n >= -1; n -= 3)
        if (app.ReadWaveSampleLine(path, n, values.data()) != (n >= 1 ? 1 : 0))
            std::abort();

    WaveLineStream stream;
    if (!stream.Open(path))
        std::abort();
    long line = 0;
    long streamed = 0;
    while (stream.Next(line, values)) {
        if (++streamed > static_cast<long>(size))
            std::abort();
        decoder.OnReplaySamples(values.data(), line);
    }
    return 0;
}
