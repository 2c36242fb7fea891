// The link's receive path over arbitrary bytes: the receive buffer, the frame
// finder and the reply dispatcher, stepped as the link thread steps them. The
// input is two state bytes, then steps: a size byte and that many bytes that
// arrive at the port (the port gives at most the buffer's room per read), or
// a clear of the buffer now (00) or while the next answer is handled (01).
//
// Checked: the buffer never holds more than its limit, nor more than a frame
// still arriving needs once nothing whole is left; every answer handed on lies
// in the stream read, after the previous one, with its run of 0xFF, its header
// and a good check byte, and is the answer a scan of the whole buffer gives;
// no handler reads past its answer, whatever its bytes.
#include "kora/koraapp.h"
#include "base/deviceframe.h"
#include "link/framefinder.h"
#include "link/receivepath.h"
#include "link/replydispatcher.h"
#include "link/sendstate.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

CKoraApp& App()
{
    static int argc = 1;
    static char name[] = "fuzz_receivepath";
    static char* argv[] = {name, nullptr};
    static QCoreApplication qt(argc, argv);
    static CKoraApp app;
    return app;
}

void Check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

constexpr std::size_t kUsbRead = 200; // the adapter's read size

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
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
    // The USB thread reads at most 200 bytes and hands on one answer per read.
    const bool usb = (data[1] & 2) != 0;
    const std::size_t most = usb ? kUsbRead : ReceiveBuffer::kMaxChunk;

    ReceivePath path;
    std::vector<std::uint8_t> port; // arrived, not yet read
    std::size_t portAt = 0;
    std::vector<std::uint8_t> stream; // every byte read, as the buffer holds it
    std::uint64_t lastEnd = 0;        // stream position just past the last answer
    bool clearWhileHandled = false;
    std::size_t delivered = 0;

    const ReceivePath::Read read = [&](std::span<std::uint8_t> into) {
        const std::size_t n = std::min(into.size(), port.size() - portAt);
        std::copy_n(port.begin() + static_cast<std::ptrdiff_t>(portAt), n, into.begin());
        stream.insert(stream.end(), into.begin(), into.begin() + static_cast<std::ptrdiff_t>(n));
        portAt += n;
        return static_cast<long>(n);
    };
    auto clear = [&] {
        path.ZeroBytes();
        std::fill(stream.begin() + static_cast<std::ptrdiff_t>(path.Dropped()), stream.end(), 0);
    };
    const ReceivePath::Deliver deliver = [&](ReceivedFrame&& f) {
        ++delivered;
        const DownloadGate gate = link.Gate();
        // The frame is still in the buffer: a scan of the whole buffer gives it.
        const std::vector<std::uint8_t> held = path.Contents();
        const auto whole = FrameFinder::FindFrame(held, gate);
        Check(whole && whole->Consumed == f.consumed && static_cast<std::uint8_t>(whole->Source) == f.source &&
              whole->Command == f.command && whole->Length == f.data.size());
        Check(FrameFinder::IsAcceptedAnswer(whole->Source, f.command, whole->Length, gate));
        // Where it lies in the stream read.
        const std::uint64_t end = path.Dropped() + f.consumed;
        const std::size_t n = f.data.size();
        const bool probe = f.source == kProbeAnswerHeader;
        const std::size_t run = probe ? 11 : 5;
        // After the previous answer: none is handed on twice.
        Check(f.consumed <= held.size() && end <= stream.size() && end >= lastEnd + run + 5 + n);
        const std::uint8_t* h = stream.data() + (end - 5 - n);
        Check(std::all_of(h - run, h, [](std::uint8_t b) { return b == 0xFF; }));
        Check(h[0] == (probe ? kProbeAnswerHeader : kAnswerHeader) && h[1] == (probe ? 0x00 : f.source) &&
              h[2] == f.command && h[3] == n && std::equal(f.data.begin(), f.data.end(), h + 4));
        Check(FrameChecksum(h, 4 + n) == h[4 + n]);
        lastEnd = end;
        if (clearWhileHandled) {
            clearWhileHandled = false;
            clear();
        }
        // The data is a vector of its own size: a handler reading past its answer is caught.
        app.m_linkReplies.Handle(f);
        return true;
    };

    auto receive = [&] {
        delivered = 0;
        const auto r = path.Receive(most, read, usb, [&link] { return link.Gate(); }, deliver);
        Check(r != ReceivePath::Received::Stopped);
        Check(path.Fill() <= ReceiveBuffer::kLimit && path.Dropped() + path.Fill() == stream.size());
        // The dispatch ended for want of a whole answer: only a frame still arriving is kept.
        if (r == ReceivePath::Received::Data && (!usb || delivered == 0)) {
            Check(path.Fill() < ReceiveBuffer::kLongestFrame);
            Check(!FrameFinder::FindFrame(path.Contents(), link.Gate()));
        }
        return r;
    };

    for (std::size_t at = 2; at < size;) {
        const std::uint8_t c = data[at++];
        if (c == 0x00) {
            clear();
            continue;
        }
        if (c == 0x01) {
            clearWhileHandled = true;
            continue;
        }
        const std::size_t n = std::min<std::size_t>((c & 0x80) ? ((c & 0x7F) << 4) + 1 : c, size - at);
        port.insert(port.end(), data + at, data + at + n);
        at += n;
        receive();
    }
    // Whatever still waits in the port is read; each pass reads or frees room.
    for (int i = 0; i < 1000 && portAt < port.size(); ++i)
        receive();
    Check(portAt == port.size());
    return 0;
}
