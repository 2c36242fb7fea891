#pragma once
// Stands in for the four devices on the link (processing instrument with its
// directional and gamma channels, probe, driller's display, depth unit) at the
// far end of a serial line: it reads the program's request frames and answers
// them as the devices do, from a script of canned values and faults.
//
// Two ways to drive it:
//  - Respond(): bytes in, answer bytes out, on the caller's thread; delays are
//    ignored and streamed pressure blocks come all at once.
//  - Attach()/OpenPty() then Start(): a thread of its own serves the descriptor
//    (a pty master, a socket) with the script's delays and split writes.
// Everything random (faults, chunk sizes, noise) comes from one generator
// seeded by the script, so a run repeats the same bytes.
#include "decode/compensationblock.h"
#include "base/records.h"
#include "link/descipher.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <thread>
#include <vector>

class DeviceSimulator {
public:
    using Bytes = std::vector<std::uint8_t>;

    // What goes wrong with one answer frame.
    enum class Fault {
        Drop,    // never sent
        Corrupt, // one data or check byte changed: the program must reject it
        Noise,   // garbage, an idle marker and a damaged copy go before the true frame
        Delay,   // sent DelayMs later
        Late,    // sent DelayMs after its request, without holding back the answers after it
    };
    // A fault for the answer frames from source (0x01 instrument, 0x40 display,
    // 0x41 depth unit, 0xE1 probe; 0 any) with command (-1 any): the occurrence-th
    // such frame counted from 1, or every one when occurrence is 0.
    struct FaultRule {
        std::uint8_t Source = 0;
        int Command = -1;
        int Occurrence = 0;
        Fault Kind = Fault::Drop;
        int DelayMs = 0;
        int JitterMs = 0;       // Delay, Late: each such frame up to this much later still, at random
        int FromOccurrence = 0; // > 0 with Occurrence 0: the rule holds from this frame on
    };

    // One directional record of the probe memory.
    struct DirectionalRecord {
        std::array<std::uint16_t, 6> Counts{}; // Gx, Gy, Gz, Mx, My, Mz
        std::uint16_t TemperatureCount = 0;    // degrees C x 10
        std::uint8_t VoltageByte = 0;          // volts x 5
        bool PumpOn = false;
        ClockFields Time{};                    // four-digit year
        std::optional<float> NearBitInclination; // set: the 34-byte form
    };
    // One gamma record of the gamma probe memory.
    struct GammaRecord {
        std::int32_t Seconds = 0; // since 2010-01-01 00:00:00
        std::uint16_t Count = 0;
    };
    // The floats of a real-time packet, as the instrument sends them.
    struct RealTimeValues {
        float Inclination = 0, Azimuth = 0, Temperature = 0, GravityToolface = 0, MagneticToolface = 0, Dip = 0,
              Gt = 0, Mt = 0;
        std::array<float, 6> RawCounts{};
        std::array<float, 6> Axes{};
        float Voltage = 0, NearBitInclination = 0;
        float GammaCount = 0;       // types 4, 5, 6 (enciphered in 5 and 6)
        float GammaCalibration = 0; // types 5 and 6, enciphered
        std::int16_t TemperatureCount = 0; // types 3 and 4
    };

    // One request frame as the program wrote it.
    struct Request {
        std::uint8_t Address = 0, SubAddress = 0, Command = 0;
        Bytes Data;
    };

    struct Script {
        // Which devices answer.
        bool DirectionalChannel = true; // the instrument's directional channel (plain ping 01 46 00 00)
        bool ExtendedDirectional = false; // answers the extended ping 01 46 00 01 00 instead
        bool GammaChannel = false;
        bool Probe = true;
        bool Display = false;
        bool DepthUnit = false;

        // Real-time data: packet type 1, 2, 3, 5 or 6 on the directional channel, 4 (or any) on the gamma one.
        int DirectionalPacketType = 2;
        int GammaPacketType = 4;
        RealTimeValues RealTime;
        QByteArray Key = kDefaultRealTimeKey; // enciphers the gamma field

        CompensationBlock Compensation;
        std::vector<DirectionalRecord> ProbeHistory;
        // Set: the count the probe announces, whatever ProbeHistory holds (above the
        // records sent: a read-out that stalls; below: records past the count).
        std::optional<std::int32_t> ProbeAnnouncedCount;
        std::vector<GammaRecord> GammaHistory;
        // Set: the count the gamma probe announces, whatever GammaHistory holds (a count
        // above the records sent is a read-out that stalls).
        std::optional<std::int32_t> GammaAnnouncedCount;
        float GammaCoefficient = 0; // API per count, answer (49,4)
        float GammaNormalization = 1.0f; // count normalisation coefficient, answers (7,4), set by 0x06

        // Pressure blocks after a pulse-test or sampling start; 0: blocks keep
        // coming, one every BlockIntervalMs, until the stop request (served
        // thread only: Respond() gives none).
        int BlocksPerStart = 5;
        int BlockIntervalMs = 20;
        // Endless-stream blocks come this many back to back each BlockIntervalMs:
        // the probe's signal played faster while the line, and the display on it,
        // keep the interval's pace (the program writes the display frames of the
        // first block of each burst only; the line is still busy at the others).
        int BlocksAtOnce = 1;
        std::vector<std::int32_t> PressureSamples; // cycled; empty: a ramp

        bool LongProbeInfo = false; // (50,23) instead of (50,9)
        QString ProbeNumber = QStringLiteral("1234");
        QDate ProbeCalibDate{2020, 5, 17};
        QString GammaProbeNumber = QStringLiteral("G0815");
        QDate GammaCalibDate{2021, 11, 3};
        std::uint32_t WorkingMinutes = 0; // the probe's working time, answered as it stands
        ClockFields ProbeClock{2026, 12, 13, 20, 15, 30};
        ClockFields GammaClock{2026, 12, 13, 20, 15, 30};
        std::uint8_t FlowSwitchState = 1;
        // Set: the probe holds the default decode settings as its work parameters,
        // with this toolface threshold and hysteresis (else 25 zero bytes).
        std::optional<std::pair<float, float>> ToolfaceThreshold;
        int RecordDelayMinutes = 0, RecordInterval = 0;
        int GammaDelayMinutes = 0, GammaStoreInterval = 0;
        std::uint8_t GammaSampleSeconds = 12;
        std::int32_t EncoderCount = 0;
        std::uint16_t HookLoad = 0;
        // Depth-unit readings taken one per read, in order; each taken one becomes
        // EncoderCount and HookLoad, so the last keeps answering once the queue is empty.
        std::deque<std::pair<std::int32_t, std::uint16_t>> DepthReadings;

        // Faults and timing.
        unsigned Seed = 1;
        int AnswerDelayMs = 0;      // before every answer
        double DropRate = 0, CorruptRate = 0, NoiseRate = 0; // per answer frame, 0..1
        std::size_t MaxChunk = 0;   // > 0: answers go out in random pieces of 1..MaxChunk bytes
        int ChunkPauseMs = 1;       // between the pieces
        std::vector<FaultRule> Faults;
        // Set-up echoes that come back with their last data byte changed (a
        // well-formed frame the program must find unequal): request command
        // 0x12 sequence set-up (Sequence 4..6, 0 every one), 0x14 work
        // parameters, 0x17 probe mode.
        struct WrongEcho {
            std::uint8_t Command = 0;
            int Sequence = 0;
        };
        std::vector<WrongEcho> WrongEchoes;

        // Display value frames the display leaves unanswered: the Occurrence-th
        // frame (from 1, resends included) for the display parameter Index.
        struct UnansweredValue {
            std::uint8_t Index = 0;
            int Occurrence = 0;
        };
        std::vector<UnansweredValue> UnansweredValues;
        // Set: the display goes silent (unplugged) at its AfterValueFrames-th value
        // frame, that one included: nothing it gets for Ms milliseconds is answered.
        struct DisplaySilence {
            int AfterValueFrames = 0;
            int Ms = 0;
        };
        std::optional<DisplaySilence> Silence;
        // Called for every display value frame, under the simulator's lock: whether
        // the display answers it (the answer may still come late).
        std::function<void(const Request&, bool answered)> OnValueFrame;

        // Set: the line hangs up (the pty closed, as a pulled cable) when a request
        // with this address, sub-address and command arrives; nothing is answered after it.
        struct HangUp {
            std::uint8_t Address = 0, SubAddress = 0, Command = 0;
        };
        std::optional<HangUp> HangUpOn;

        // Called for every request frame as it arrives, under the simulator's lock.
        std::function<void(const Request&)> OnRequest;
        // Called as each block period's blocks start going out, under the simulator's lock.
        std::function<void()> OnBlocks;
    };

    DeviceSimulator();
    explicit DeviceSimulator(Script script);
    ~DeviceSimulator();
    DeviceSimulator(const DeviceSimulator&) = delete;
    DeviceSimulator& operator=(const DeviceSimulator&) = delete;

    // Changes the script; also while the thread runs (the generator keeps its state).
    void Update(const std::function<void(Script&)>& change);

    // Takes the bytes the program wrote and returns everything the devices answer.
    Bytes Respond(std::span<const std::uint8_t> written);

    // Serves fd (not owned) from Start() on.
    void Attach(int fd);
    // Opens a pty pair and serves its master; the program opens SlavePath().
    // The slave stays open here too, so that the line never hangs up.
    bool OpenPty();
    const std::string& SlavePath() const { return m_slavePath; }
    bool Start();
    // Stops the thread; answers not yet written are dropped.
    void Stop();

    // Requests received so far, in order; and how many matched.
    std::vector<Request> Requests() const;
    int RequestCount(std::uint8_t address, std::uint8_t subAddress, std::uint8_t command) const;
    // Answer frames built so far (dropped ones included).
    int AnswerCount() const;
    // Bytes the serving thread has written to its descriptor so far.
    std::size_t BytesWritten() const;

    // The answer frames a device sends, whole; for tests and tools.
    static Bytes AnswerFrame(std::uint8_t source, std::uint8_t command, std::span<const std::uint8_t> data = {});
    // The data of a real-time packet of the given type from the values.
    static Bytes RealTimePacketData(int type, const RealTimeValues& values, const QByteArray& key);

private:
    struct Emission {
        Bytes bytes;
        int delayMs = 0;       // after the previous emission; a late one: after now
        bool streamed = false; // a pressure block, cancelled by a stop request
        bool late = false;     // holds back none of the emissions after it
        bool blocks = false;   // the first of a block period's blocks
    };
    struct Pending {
        std::chrono::steady_clock::time_point due;
        Bytes bytes;
        bool streamed = false;
        bool late = false;
        bool start = true; // the first piece of its frame
        bool blocks = false; // the first piece of a block period's first block
    };

    // Under m_lock.
    std::vector<Emission> Take(std::span<const std::uint8_t> written, bool& stopStream);
    void Handle(const Request& r, std::vector<Emission>& out, bool& stopStream);
    // False when a fault dropped the frame.
    bool Emit(std::vector<Emission>& out, std::uint8_t source, std::uint8_t command, const Bytes& data,
              int delayMs = 0, bool streamed = false);
    void AnswerInstrument(const Request& r, std::vector<Emission>& out);
    void AnswerGamma(const Request& r, std::vector<Emission>& out);
    void AnswerProbe(const Request& r, std::vector<Emission>& out, bool& stopStream);
    void AnswerDisplay(const Request& r, std::vector<Emission>& out);
    void AnswerDepthUnit(const Request& r, std::vector<Emission>& out);
    Bytes Echo(const Request& r, std::size_t length) const;
    Bytes PressureBlock();
    Bytes Damaged(const Bytes& frame);
    std::size_t ChunkSize(std::size_t left);

    void Run();
    void Schedule(std::vector<Emission> emissions, bool stopStream);
    bool WriteDue();

    mutable std::mutex m_lock;
    Script m_script;
    std::mt19937 m_random;
    Bytes m_inbox;
    std::vector<Request> m_requests;
    int m_answers = 0;
    std::size_t m_bytesWritten = 0;
    std::vector<int> m_ruleHits;
    std::int32_t m_blockNumber = 0;
    std::array<Bytes, 3> m_sequences; // the 37 data bytes last written for sequences 4, 5, 6
    Bytes m_workParameters;           // the 25 data bytes last written
    std::array<int, 256> m_valueFrames{}; // display value frames received, by display index
    int m_allValueFrames = 0;             // of every index
    std::chrono::steady_clock::time_point m_silentUntil{}; // the display hears nothing before then

    int m_fd = -1;
    int m_master = -1, m_slave = -1;
    std::string m_slavePath;
    int m_wakeFd = -1;
    std::thread m_thread;
    bool m_stop = false; // under m_lock
    bool m_streaming = false; // an endless pressure stream runs; under m_lock
    bool m_hangUp = false;    // the hang-up request came; under m_lock
    std::deque<Pending> m_pending; // under m_lock
};
