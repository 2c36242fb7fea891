// Frame finder and dispatch table over arbitrary received bytes, fed in reads of
// varying size into the link's receive buffer: every frame taken must lie
// inside the buffer and carry a good check byte, the resumed scan must answer
// as a scan of the whole buffer, and no handler may read past an answer
// whatever its bytes.
#include "kora/koraapp.h"
#include "base/deviceframe.h"
#include "link/framefinder.h"
#include "link/receivebuffer.h"
#include "link/replydispatcher.h"
#include "link/sendstate.h"

#include <QCoreApplication>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

CKoraApp& App()
{
    static int argc = 1;
    static char name[] = "fuzz_framefinder";
    static char* argv[] = {name, nullptr};
    static QCoreApplication qt(argc, argv);
    static CKoraApp app;
    return app;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3)
        return 0;
    CKoraApp& app = App();
    CInstrumentLink& link = app.m_link;
    const std::uint8_t flags = data[0];
    link.m_bProbeDownload = flags & 1;
    link.m_nProbeRecordsLeft = (flags & 2) ? -1 : 3;
    link.m_bGammaDownload = (flags >> 2) & 1;
    link.m_nGammaRecordsLeft = (flags & 8) ? -1 : 3;
    link.m_nDownloadMode = (flags & 16) ? 2 : 1;
    app.m_bPulseTest = (flags >> 5) & 1;
    app.m_bSampling = (flags >> 6) & 1;
    app.m_bDisplayPresent = flags >> 7;
    app.m_nSendState = (data[1] & 1) ? kSendSampling : kSendPulseTest;
    link.m_pCoefficients = app.GetCompensationBlock();

    const std::size_t chunk = 1 + data[2] % 64;
    ReceiveBuffer buffer;
    FrameFinder finder;
    for (std::size_t at = 3; at < size; at += chunk) {
        const std::size_t n = std::min(chunk, size - at);
        // The buffer keeps at most its newest 1280 bytes; what it trims, the finder drops.
        const std::size_t before = buffer.Fill();
        buffer.Append(std::span(data + at, n));
        finder.Drop(before + n - buffer.Fill());
        for (;;) {
            const DownloadGate gate{link.m_bProbeDownload != 0, link.m_nProbeRecordsLeft,
                                    link.m_bGammaDownload != 0, link.m_nGammaRecordsLeft};
            const auto bytes = buffer.Bytes().first(buffer.Fill());
            const auto f = finder.Next(bytes, gate);
            const auto whole = FrameFinder::FindFrame(bytes, gate);
            if (f.has_value() != whole.has_value() || (f && (f->Consumed != whole->Consumed ||
                                                             f->DataOffset != whole->DataOffset ||
                                                             f->Source != whole->Source)))
                __builtin_trap();
            if (!f)
                break;
            if (f->Consumed > bytes.size() || f->DataOffset + f->Length + 1 != f->Consumed || f->DataOffset < 4)
                __builtin_trap();
            if (FrameChecksum(bytes.data() + f->DataOffset - 4, 4u + f->Length) != bytes[f->Consumed - 1])
                __builtin_trap();
            if (!FrameFinder::IsAcceptedAnswer(f->Source, f->Command, f->Length, gate))
                __builtin_trap();
            // An exact-size copy, so that a handler reading past its answer is caught.
            const std::vector<std::uint8_t> answer(bytes.begin() + static_cast<std::ptrdiff_t>(f->DataOffset),
                                                   bytes.begin() +
                                                       static_cast<std::ptrdiff_t>(f->DataOffset + f->Length));
            app.m_linkReplies.Dispatch(f->Source, f->Command, answer);
            buffer.Consume(f->Consumed);
            finder.Drop(f->Consumed);
        }
    }
    return 0;
}
