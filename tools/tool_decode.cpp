// hxmwd-tool decode FILE.mft: a wave file through the replay chain, the
// settings taken from its header, one line per decoded value:
// LINE<TAB>CODE<TAB>VALUE<TAB>RESOLUTION<TAB>PULSEERROR.
#include "decode/decodemath.h"
#include "decode/diagramdecoder.h"
#include "kora/wavereplay.h"
#include "kora/koraapp.h"
#include "store/wavefile.h"
#include "base/messages.h"
#include "toolcommand.h"

#include <QFileInfo>
#include <array>
#include <cstdio>

namespace
{

const char kUsage[] = "usage: hxmwd-tool decode FILE.mft";

// Stands in for the decoded-data pane: takes each value with its pulse-error
// mark and clears the mark, as the pane does.
class ValuePrinter : public QObject, public KoraMessageTarget
{
  public:
    explicit ValuePrinter(CKoraApp& app) : m_app(app) {}
    long m_nLine = 0;

    qintptr OnKoraMessage(unsigned msg, quintptr wParam, qintptr /*lParam*/) override
    {
        if (msg != WM_DECODED_VALUE || wParam == 0)
            return 0;
        const DecodedParam* v = KoraWParam<WM_DECODED_VALUE>(wParam);
        const int error = m_app.m_bPulseError == 1 ? 1 : 0;
        m_app.m_bPulseError = 0;
        std::printf("%ld\t%d\t%.4f\t%.4f\t%d\n", m_nLine, static_cast<int>(v->ParamId),
                    static_cast<double>(v->Value), static_cast<double>(v->Resolution), error);
        return 0;
    }

  private:
    CKoraApp& m_app;
};

int Decode(const QStringList& args)
{
    if (args.size() != 1)
        return ToolUsageError(kUsage);
    const QString path = args.first();
    if (!QFileInfo(path).isFile())
        return ToolError(QStringLiteral("cannot open %1").arg(path));
    if (QFileInfo(path).size() < kWaveLinesOffset)
        return ToolError(QStringLiteral("%1 is not a wave file: it ends inside the header").arg(path));

    // Replay start: the defaults, then what the file's header holds.
    CKoraApp app;
    app.m_nLanguage = 1;
    app.InitSequenceTables();
    app.InitDecodeSettings();
    DiagramDecoder decoder(app);
    PrepareWaveReplay(app, decoder, path);
    if (PulseWidthSamples(app.m_decodeSettings.PulseWidth) == 0)
        return ToolError(QStringLiteral("invalid pulse width mode %1").arg(app.m_decodeSettings.PulseWidth));
    ValuePrinter printer(app);
    decoder.SetPaneTarget(DiagramDecoder::kDecodedPaneColumn, &printer);

    WaveLineStream lines;
    if (!lines.Open(path))
        return ToolError(QStringLiteral("cannot open %1").arg(path));
    std::array<float, kWaveSamplesPerLine> values{}; // a short line keeps the previous values, as in replay
    while (lines.Next(printer.m_nLine, values))
        decoder.OnReplaySamples(values.data(), printer.m_nLine);
    std::fflush(stdout);
    if (lines.BadLines() > 0)
        std::fprintf(stderr, "%ld lines held values that are no numbers; they were read as 0\n", lines.BadLines());
    return 0;
}

ToolCommandRegistration reg("decode", kUsage, Decode);

} // namespace
