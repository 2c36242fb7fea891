#pragma once
// A scriptable stand-in for the four devices on the far end of a pty: it reads
// the request frames the link writes and answers them as the devices do. Each
// request (address, sub-address, command) has a script that returns the
// answers; the defaults answer the connect pings, real-time data, a probe
// history read-out, sampling pressure blocks and the compensation table.
// Answers are written from the simulator's own thread, as a device would.
#include "decode/compensationblock.h"
#include "kora/bytecodec.h"
#include "instrumentlink_testkit.h"
#include "link/deviceframe.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <tuple>
#include <vector>

namespace linktest {

class ScriptedDevices {
public:
    using Bytes = std::vector<std::uint8_t>;
    struct Request {
        std::uint8_t address = 0, subAddress = 0, command = 0;
        Bytes data;
    };
    using Script = std::function<std::vector<Bytes>(const Request&)>;

    // Answer frames as each device sends them.
    static Bytes InstrumentAnswer(std::uint8_t command, const Bytes& data) { return Wrap(0x01, command, data); }
    static Bytes DisplayAnswer(std::uint8_t command, const Bytes& data) { return Wrap(0x40, command, data); }
    static Bytes DepthUnitAnswer(std::uint8_t command, const Bytes& data) { return Wrap(0x41, command, data); }
    static Bytes ProbeAnswer(std::uint8_t command, const Bytes& data) { return Frame(11, 0xE1, 0x00, command, data); }

    // Opens the pty and maps portName (COMn) onto its slave for the link.
    explicit ScriptedDevices(const char* portName = "COM1") : m_line(portName)
    {
        InstallDefaults();
        m_thread = std::thread([this] { Run(); });
    }
    ~ScriptedDevices()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    ScriptedDevices(const ScriptedDevices&) = delete;
    ScriptedDevices& operator=(const ScriptedDevices&) = delete;

    bool ok() const { return m_line.ok(); }

    void SetScript(std::uint8_t address, std::uint8_t subAddress, std::uint8_t command, Script script)
    {
        std::lock_guard lock(m_lock);
        m_scripts[{address, subAddress, command}] = std::move(script);
    }
    // Requests seen so far, oldest first.
    std::vector<Request> Requests() const
    {
        std::lock_guard lock(m_lock);
        return m_requests;
    }

    // What the default scripts serve.
    void SetCompensation(const CompensationBlock& block) { Locked([&] { m_compensation = block; }); }
    // Data of the (25, N) answer.
    void SetRealTimePacket(const Bytes& data) { Locked([&] { m_realTimePacket = data; }); }
    // Data of the (3,30) or (3,34) answers.
    void SetHistoryRecords(const std::vector<Bytes>& records) { Locked([&] { m_historyRecords = records; }); }
    // Data of the probe's (3,64) answers.
    void SetPressureBlocks(const std::vector<Bytes>& blocks) { Locked([&] { m_pressureBlocks = blocks; }); }

private:
    template <typename F> void Locked(F f)
    {
        std::lock_guard lock(m_lock);
        f();
    }

    static Bytes Wrap(std::uint8_t source, std::uint8_t command, const Bytes& data)
    {
        return Frame(5, 0xC6, source, command, data);
    }
    // FF run, two header bytes, command, N, data, check over the 4 + N bytes from the header on.
    static Bytes Frame(std::size_t run, std::uint8_t header, std::uint8_t source, std::uint8_t command,
                       const Bytes& data)
    {
        Bytes f;
        f.reserve(run + 5 + data.size());
        for (std::size_t i = 0; i < run; ++i)
            f.push_back(0xFF);
        for (std::uint8_t b : {header, source, command, static_cast<std::uint8_t>(data.size())})
            f.push_back(b);
        for (std::uint8_t b : data)
            f.push_back(b);
        f.push_back(FrameChecksum(f.data() + run, 4 + data.size()));
        return f;
    }

    void InstallDefaults()
    {
        // Connect pings.
        SetScript(0xE0, 0x00, 0x04, [](const Request&) { return std::vector<Bytes>{ProbeAnswer(4, {})}; });
        SetScript(0x01, 0x46, 0x00, [](const Request& r) {
            return std::vector<Bytes>{r.data.empty() ? InstrumentAnswer(0, Bytes(12, 0)) : InstrumentAnswer(0, {})};
        });
        SetScript(0x01, 0x47, 0x00, [](const Request&) { return std::vector<Bytes>{InstrumentAnswer(0, {})}; });
        SetScript(0x41, 0x46, 0x00, [](const Request&) { return std::vector<Bytes>{DepthUnitAnswer(0, {})}; });
        SetScript(0x40, 0x46, 0x00, [](const Request&) { return std::vector<Bytes>{DisplayAnswer(0, Bytes(25, 0))}; });
        // Real-time data.
        SetScript(0x01, 0x46, 0x19, [this](const Request&) {
            std::lock_guard lock(m_lock);
            return std::vector<Bytes>{InstrumentAnswer(25, m_realTimePacket)};
        });
        // Probe memory: the count, then every record.
        SetScript(0x01, 0x46, 0x03, [this](const Request&) {
            std::lock_guard lock(m_lock);
            ByteWriter count;
            count.i32(static_cast<std::int32_t>(m_historyRecords.size()));
            std::vector<Bytes> out{InstrumentAnswer(3, count.take())};
            for (const Bytes& r : m_historyRecords)
                out.push_back(InstrumentAnswer(3, r));
            return out;
        });
        // Compensation table: blocks 0..31, then the end mark 32.
        SetScript(0x01, 0x46, 0x31, [this](const Request&) {
            std::lock_guard lock(m_lock);
            std::vector<Bytes> out;
            for (std::uint16_t k = 0; k <= CompensationBlock::kChunks; ++k) {
                ByteWriter w;
                w.u16(k);
                if (k < CompensationBlock::kChunks)
                    w.bytes(m_compensation.Bytes().subspan(k * CompensationBlock::kChunkSize,
                                                           CompensationBlock::kChunkSize));
                else
                    w.zeros(CompensationBlock::kChunkSize);
                out.push_back(InstrumentAnswer(49, w.take()));
            }
            return out;
        });
        // Sampling: the acknowledgement, then the pressure blocks.
        SetScript(0xE0, 0x00, 0x02, [this](const Request&) {
            std::lock_guard lock(m_lock);
            std::vector<Bytes> out{ProbeAnswer(2, {})};
            for (const Bytes& b : m_pressureBlocks)
                out.push_back(ProbeAnswer(3, b));
            return out;
        });
    }

    void Run()
    {
        Bytes pending;
        while (!m_stop) {
            const Bytes got = m_line.ReceiveNow();
            if (got.empty()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                continue;
            }
            pending.insert(pending.end(), got.begin(), got.end());
            TakeRequests(pending);
        }
    }

    // Request frames: FF x6, address, sub-address, command, N, data, check.
    void TakeRequests(Bytes& pending)
    {
        std::size_t q = 0;
        while (pending.size() - q >= 11) {
            if (!std::all_of(pending.begin() + q, pending.begin() + q + 6, [](std::uint8_t b) { return b == 0xFF; }) ||
                pending[q + 6] == 0xFF) {
                ++q;
                continue;
            }
            const std::size_t n = pending[q + 9];
            if (pending.size() - q < 11 + n)
                break;
            Request r{pending[q + 6], pending[q + 7], pending[q + 8],
                      Bytes(pending.begin() + q + 10, pending.begin() + q + 10 + n)};
            // The start frames carry 00 for a check byte; everything else must check.
            const bool checks = FrameChecksum(pending.data() + q + 6, 4 + n) == pending[q + 10 + n];
            q += 11 + n;
            if (!checks)
                continue;
            Answer(r);
        }
        pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(q));
    }

    void Answer(const Request& r)
    {
        Script script;
        {
            std::lock_guard lock(m_lock);
            m_requests.push_back(r);
            const auto it = m_scripts.find({r.address, r.subAddress, r.command});
            if (it != m_scripts.end())
                script = it->second;
        }
        if (!script)
            return;
        for (const Bytes& answer : script(r)) {
            m_line.Send(answer);
            // A device answers frame by frame, not in one burst.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    FakeDevice m_line; // the simulator's thread alone uses it once constructed
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_lock;
    std::map<std::tuple<std::uint8_t, std::uint8_t, std::uint8_t>, Script> m_scripts;
    std::vector<Request> m_requests;
    CompensationBlock m_compensation;
    Bytes m_realTimePacket;
    std::vector<Bytes> m_historyRecords;
    std::vector<Bytes> m_pressureBlocks;
    std::thread m_thread;
};

} // namespace linktest
