// hxmwd-tool simulate [OPTIONS]: the simulated devices on a pty until SIGINT or
// SIGTERM. The first line on stdout is the pty's path, for HXMWD_PORT_COM1.
#include "blockfile.h"
#include "link/descipher.h"
#include "sim/devicesimulator.h"
#include "store/wavefile.h"
#include "toolcommand.h"

#include <QCommandLineParser>
#include <QDateTime>
#include <QTimeZone>
#include <QFile>
#include <array>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <tuple>

namespace {

// Printed by ToolUsageError when the parser refuses the arguments or finds a positional one. The
// per-option errors below restate each range in their own words.
const char kUsage[] =
    "usage: hxmwd-tool simulate [--devices instrument,gamma,probe,display,depth] [--dir-variant plain|extended]\n"
    "  [--packet-type 1|2|3|5|6] [--gamma-packet-type N] [--counts GX,GY,GZ,MX,MY,MZ] [--temperature C]\n"
    "  [--toolface DEG] [--gamma COUNT] [--gamma-calibration API] [--compensation BLOCKFILE]\n"
    "  [--samples RAW,RAW,... | --wave FILE.mft] [--block-period MS] [--key KEY] [--log FILE [--log-blocks]] [--seed N]\n"
    "  [--blocks-at-once N]   N pressure blocks back to back each block period: the signal N times faster\n"
    "  [--working-minutes N] [--drop SOURCE,COMMAND,N ...]\n"
    "  [--toolface-threshold T,H]   the probe's work parameters: the defaults with toolface threshold T ± H\n"
    "  [--late SOURCE,COMMAND,MS[,JITTER[,FROM]] ...]   those answers come MS (to MS+JITTER, at random) after\n"
    "                        their request, holding back no others; from the FROM-th such answer on when given\n"
    "  [--late-once SOURCE,COMMAND,N,MS ...]   the N-th such answer alone comes MS after its request\n"
    "  [--silent-display N,MS]   the display hears nothing for MS from its N-th value frame on (unplugged)\n"
    "  [--drop-value INDEX,N ...]   the display leaves its N-th value frame for index INDEX unanswered\n"
    "  [--wrong-echo COMMAND[,SEQUENCE] ...]   a set-up echo (18 sequence 4..6, 20 work parameters, 23 mode) comes back wrong\n"
    "  [--depth-readings FILE]   one depth-unit answer a read: lines COUNT<TAB>RAW, the last one kept\n"
    "  [--gamma-history SECONDS:COUNT,... (seconds since 2010-01-01)] [--gamma-announce N]\n"
    "  [--probe-history N]   N probe memory records of the --counts and --temperature, 10 s apart from\n"
    "                        2012-05-06 08:00:00, pump on for the even ones [--probe-announce N]\n"
    "  [--hang-up-on ADDRESS,SUBADDRESS,COMMAND]   the pty closes when that request comes (hex, hex, decimal)";

// "SOURCE,COMMAND,N": a source address in hex, a command and a number from low to high.
std::optional<std::tuple<std::uint8_t, int, int>> SourceCommandNumber(const QString& rule, int low, int high)
{
    const QStringList parts = rule.split(QLatin1Char(','));
    bool okSource = false, okCommand = false, okNumber = false;
    // Base 16 makes the source hex, so "1A" is 26. The command and the number are decimal. A
    // missing part reads as an empty string, which fails to parse.
    const int source = parts.value(0).toInt(&okSource, 16);
    const int command = parts.value(1).toInt(&okCommand);
    const int number = parts.value(2).toInt(&okNumber);
    // Exactly three parts are needed, and source and command must each lie in 0..255. For example,
    // "1A,20,3" with low 1 gives (26, 20, 3), while "1A,20" or "1A,20,3,4" give nullopt.
    if (parts.size() != 3 || !okSource || !okCommand || !okNumber || source < 0 || source > 255 || command < 0 ||
        command > 255 || number < low || number > high)
        return std::nullopt;
    return std::tuple{static_cast<std::uint8_t>(source), command, number};
}

// Deleter for the log file's unique_ptr: it closes the file when RunSimulate returns, on every
// path after the file opened.
struct Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// Parses comma-separated decimals, each trimmed. A part that fails to parse, or is infinite or
// NaN, rejects the whole list. "1, 2.5" gives {1, 2.5}, and an empty value splits into one empty
// part and fails.
std::optional<std::vector<double>> Numbers(const QString& list)
{
    std::vector<double> out;
    for (const QString& item : list.split(QLatin1Char(','))) {
        bool ok = false;
        const double v = item.trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(v))
            return std::nullopt;
        out.push_back(v);
    }
    return out;
}

// Raw 24-bit samples from the wave file's lines (the lines hold raw / 2^24 x 10).
std::optional<std::vector<std::int32_t>> WaveSamples(const QString& path)
{
    WaveLineStream stream;
    // A file that cannot be opened gives nullopt. One that yields no lines gives an empty vector,
    // which the caller refuses.
    if (!stream.Open(path))
        return std::nullopt;
    std::vector<std::int32_t> raw;
    std::array<float, kWaveSamplesPerLine> values{};
    long line = 0;
    // Next is called until it returns false, and every value of each line is appended in order.
    while (stream.Next(line, values))
        for (float v : values)
            raw.push_back(static_cast<std::int32_t>(std::lround(std::clamp(v, -128.0f, 128.0f) / 10.0 * 16777216.0)));
    return raw;
}

// Tab-separated fields: address and sub-address as two hex digits each, the command in decimal,
// then the data bytes as space-separated hex pairs. Address 0x0a, sub 1, command 20 and data
// {0xff} give "0A\t01\t20\tFF". With no data the line ends in a tab.
QString RequestLine(const DeviceSimulator::Request& r)
{
    QString line = QStringLiteral("%1\t%2\t%3\t").arg(r.Address, 2, 16, QLatin1Char('0')).arg(r.SubAddress, 2, 16, QLatin1Char('0')).arg(r.Command);
    for (std::size_t i = 0; i < r.Data.size(); ++i)
        line += QStringLiteral("%1%2").arg(i ? QStringLiteral(" ") : QString()).arg(r.Data[i], 2, 16, QLatin1Char('0'));
    return line.toUpper();
}

int RunSimulate(const QStringList& args)
{
    QCommandLineParser parser;
    // Every option made here takes a value named V and has no description. Returning it lets isSet
    // and value query it below.
    auto value = [&](const char* name) {
        const QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("V"));
        parser.addOption(option);
        return option;
    };
    const auto devices = value("devices"), variant = value("dir-variant"), packet = value("packet-type"),
               gammaPacket = value("gamma-packet-type"), counts = value("counts"), temperature = value("temperature"),
               toolface = value("toolface"), gamma = value("gamma"), gammaCalibration = value("gamma-calibration"),
               compensation = value("compensation"), samples = value("samples"), wave = value("wave"),
               period = value("block-period"), blocksAtOnce = value("blocks-at-once"), key = value("key"), log = value("log"), seed = value("seed"),
               workingMinutes = value("working-minutes"), drop = value("drop"), late = value("late"),
               lateOnce = value("late-once"),
               dropValue = value("drop-value"), toolfaceThreshold = value("toolface-threshold"),
               depthReadings = value("depth-readings"),
               gammaHistory = value("gamma-history"), gammaAnnounce = value("gamma-announce"),
               probeHistory = value("probe-history"), probeAnnounce = value("probe-announce");
    const auto wrongEcho = value("wrong-echo"), hangUp = value("hang-up-on"), silentDisplay = value("silent-display");
    // The only option that takes no value: a flag that is meaningful only with --log.
    const QCommandLineOption logBlocks(QStringLiteral("log-blocks"));
    parser.addOption(logBlocks);
    // QCommandLineParser treats the first element as the program name, so "simulate" is put in
    // front. Any leftover positional argument is a usage error.
    if (!parser.parse(QStringList{QStringLiteral("simulate")} + args) || !parser.positionalArguments().isEmpty())
        return ToolUsageError(kUsage);

    DeviceSimulator::Script script;
    // Defaults that the options below may replace; --block-period overrides the one-second
    // interval.
    script.BlocksPerStart = 0;
    script.BlockIntervalMs = 1000;
    if (parser.isSet(devices)) {
        // A --devices list names the only devices simulated: all five are switched off first, so
        // an unnamed one stays off. Without the option, the script's own device defaults stand.
        script.DirectionalChannel = script.GammaChannel = script.Probe = script.Display = script.DepthUnit = false;
        for (const QString& d : parser.value(devices).split(QLatin1Char(','))) {
            if (d == QLatin1String("instrument"))
                script.DirectionalChannel = true;
            else if (d == QLatin1String("gamma"))
                script.GammaChannel = true;
            else if (d == QLatin1String("probe"))
                script.Probe = true;
            else if (d == QLatin1String("display"))
                script.Display = true;
            else if (d == QLatin1String("depth"))
                script.DepthUnit = true;
            else
                return ToolError(QStringLiteral("unknown device %1").arg(d));
        }
    }
    if (parser.isSet(variant)) {
        const QString v = parser.value(variant);
        if (v != QLatin1String("plain") && v != QLatin1String("extended"))
            return ToolError(QStringLiteral("--dir-variant is plain or extended, not %1").arg(v));
        script.ExtendedDirectional = v == QLatin1String("extended");
    }
    // An unset option leaves out untouched and passes. A set one must parse as an integer in
    // low..high, or the lambda returns false and out is left as it was.
    auto integer = [&](const QCommandLineOption& o, int low, int high, int& out) {
        if (!parser.isSet(o))
            return true;
        bool ok = false;
        const int v = parser.value(o).toInt(&ok);
        if (!ok || v < low || v > high)
            return false;
        out = v;
        return true;
    };
    // 4 lies inside 1..6 but is not an offered type, so it is refused after the range check.
    if (!integer(packet, 1, 6, script.DirectionalPacketType) || script.DirectionalPacketType == 4)
        return ToolError(QStringLiteral("--packet-type is 1, 2, 3, 5 or 6"));
    if (!integer(gammaPacket, 1, 6, script.GammaPacketType))
        return ToolError(QStringLiteral("--gamma-packet-type is 1 to 6"));
    if (!integer(period, 1, 3600000, script.BlockIntervalMs))
        return ToolError(QStringLiteral("--block-period is 1 to 3600000 ms"));
    if (!integer(blocksAtOnce, 1, 1000, script.BlocksAtOnce))
        return ToolError(QStringLiteral("--blocks-at-once is 1 to 1000"));
    // The seed defaults to 1. Values from 0 to INT32_MAX are accepted, then stored unsigned.
    int seedValue = 1;
    if (!integer(seed, 0, INT32_MAX, seedValue))
        return ToolError(QStringLiteral("--seed is a whole number"));
    script.Seed = static_cast<unsigned>(seedValue);

    // Exactly one finite number is taken, so "1,2" or "abc" fail. An unset option keeps the
    // field's current value.
    auto number = [&](const QCommandLineOption& o, float& out) {
        if (!parser.isSet(o))
            return true;
        const auto v = Numbers(parser.value(o));
        if (!v || v->size() != 1)
            return false;
        out = static_cast<float>(v->front());
        return true;
    };
    DeviceSimulator::RealTimeValues& rt = script.RealTime;
    if (parser.isSet(counts)) {
        const auto v = Numbers(parser.value(counts));
        // Six values, each 0..65535, stored as floats in RawCounts in the usage's
        // GX,GY,GZ,MX,MY,MZ order. Fractions pass the check.
        if (!v || v->size() != 6 || std::any_of(v->begin(), v->end(), [](double c) { return c < 0 || c > 65535; }))
            return ToolError(QStringLiteral("--counts takes six counts 0..65535"));
        for (std::size_t i = 0; i < 6; ++i)
            rt.RawCounts[i] = static_cast<float>((*v)[i]);
    }
    if (!number(temperature, rt.Temperature) || !number(toolface, rt.GravityToolface) ||
        !number(gamma, rt.GammaCount) || !number(gammaCalibration, rt.GammaCalibration))
        return ToolError(QStringLiteral("--temperature, --toolface, --gamma and --gamma-calibration take one number"));
    if (parser.isSet(toolfaceThreshold)) {
        const auto v = Numbers(parser.value(toolfaceThreshold));
        if (!v || v->size() != 2)
            return ToolError(QStringLiteral("--toolface-threshold takes two numbers: threshold,hysteresis"));
        // Both numbers are needed: threshold first, hysteresis second.
        script.ToolfaceThreshold = std::pair(static_cast<float>((*v)[0]), static_cast<float>((*v)[1]));
    }
    // The temperature in tenths, rounded and clamped to int16: 25.3 gives 253, and 5000 clamps to
    // 32767. This runs after --temperature is read and before the probe records below copy it.
    rt.TemperatureCount = static_cast<std::int16_t>(std::clamp(std::lround(rt.Temperature * 10.0f), -32768L, 32767L));

    if (parser.isSet(compensation)) {
        // ReadBlockFile yields either an error text, reported as it stands, or the file's bytes.
        const auto bytes = ReadBlockFile(parser.value(compensation));
        if (const QString* error = std::get_if<QString>(&bytes))
            return ToolError(*error);
        script.Compensation.Assign(std::get<std::vector<std::uint8_t>>(bytes));
    }
    if (parser.isSet(gammaHistory)) {
        // Each comma-separated SECONDS:COUNT item becomes one record, kept in order. The count
        // must fit 16 bits, while seconds may be any int. "100:5,160:7" gives two records.
        for (const QString& item : parser.value(gammaHistory).split(QLatin1Char(','))) {
            const QStringList parts = item.split(QLatin1Char(':'));
            bool okSeconds = false, okCount = false;
            const int seconds = parts.value(0).toInt(&okSeconds);
            const uint count = parts.value(1).toUInt(&okCount);
            if (parts.size() != 2 || !okSeconds || !okCount || count > 0xFFFF)
                return ToolError(QStringLiteral("--gamma-history takes SECONDS:COUNT items separated by commas"));
            script.GammaHistory.push_back({seconds, static_cast<std::uint16_t>(count)});
        }
    }
    if (parser.isSet(gammaAnnounce)) {
        int announced = 0;
        if (!integer(gammaAnnounce, 0, INT32_MAX, announced))
            return ToolError(QStringLiteral("--gamma-announce is a whole number"));
        // Set only when the option is given; 0 is accepted.
        script.GammaAnnouncedCount = announced;
    }
    int probeRecords = 0;
    if (!integer(probeHistory, 0, 1000000, probeRecords))
        return ToolError(QStringLiteral("--probe-history is 0 to 1000000 records"));
    const QDateTime probeStart(QDate(2012, 5, 6), QTime(8, 0), QTimeZone::utc());
    // Each record copies the current counts (rounded) and the temperature count, so --counts and
    // --temperature must be parsed before this loop. Records are 10 s apart, so record 3 is at
    // 08:00:30, and the pump is on for even indices.
    for (int i = 0; i < probeRecords; ++i) {
        DeviceSimulator::DirectionalRecord rec;
        for (std::size_t a = 0; a < 6; ++a)
            rec.Counts[a] = static_cast<std::uint16_t>(std::lround(rt.RawCounts[a]));
        rec.TemperatureCount = static_cast<std::uint16_t>(rt.TemperatureCount);
        rec.VoltageByte = 120; // 24 V
        rec.PumpOn = i % 2 == 0;
        const QDateTime t = probeStart.addSecs(10LL * i);
        rec.Time = {t.date().year(), t.date().month(), t.date().day(), t.time().hour(), t.time().minute(),
                    t.time().second()};
        script.ProbeHistory.push_back(rec);
    }
    if (parser.isSet(probeAnnounce)) {
        int announced = 0;
        // Unlike the other counts, any int is accepted here, negatives included.
        if (!integer(probeAnnounce, INT32_MIN, INT32_MAX, announced))
            return ToolError(QStringLiteral("--probe-announce is a whole number"));
        script.ProbeAnnouncedCount = announced;
    }
    // Both options would fill PressureSamples, so giving both is refused rather than letting one
    // win.
    if (parser.isSet(samples) && parser.isSet(wave))
        return ToolError(QStringLiteral("--samples and --wave exclude each other"));
    if (parser.isSet(samples)) {
        const auto v = Numbers(parser.value(samples));
        // Every value must lie within int32; each is then cast to a raw count, in order.
        if (!v || std::any_of(v->begin(), v->end(), [](double c) { return c < INT32_MIN || c > INT32_MAX; }))
            return ToolError(QStringLiteral("--samples takes whole raw counts separated by commas"));
        for (double c : *v)
            script.PressureSamples.push_back(static_cast<std::int32_t>(c));
    }
    if (parser.isSet(wave)) {
        auto raw = WaveSamples(parser.value(wave));
        if (!raw || raw->empty())
            return ToolError(QStringLiteral("%1: no samples in this wave file").arg(parser.value(wave)));
        // The wave's samples replace PressureSamples; an unreadable or empty wave was refused just
        // above.
        script.PressureSamples = std::move(*raw);
    }
    int minutes = 0;
    if (!integer(workingMinutes, 0, INT32_MAX, minutes))
        return ToolError(QStringLiteral("--working-minutes is a whole number"));
    // 0..INT32_MAX, stored unsigned.
    script.WorkingMinutes = static_cast<std::uint32_t>(minutes);
    // The n-th answer frame of a source (hex) and command (decimal) never goes out.
    for (const QString& rule : parser.values(drop)) {
        // The occurrence counts from 1, so "1A,20,2" drops the second answer of source 0x1A to
        // command 20.
        const auto r = SourceCommandNumber(rule, 1, INT32_MAX);
        if (!r)
            return ToolError(QStringLiteral("--drop takes SOURCE,COMMAND,N: hex source, command, the n-th answer from 1"));
        const auto [source, command, occurrence] = *r;
        script.Faults.push_back({source, command, occurrence, DeviceSimulator::Fault::Drop, 0});
    }
    // Every answer of a source and command comes MS after its request, up to
    // JITTER later still; from the FROM-th such answer on when given.
    for (const QString& rule : parser.values(late)) {
        QStringList parts = rule.split(QLatin1Char(','));
        bool okJitter = true, okFrom = true;
        // JITTER and FROM are an optional fourth and fifth part and default to 0. okJitter and
        // okFrom start true, so absent parts pass.
        const int jitterMs = parts.size() > 3 ? parts[3].toInt(&okJitter) : 0;
        const int from = parts.size() > 4 ? parts[4].toInt(&okFrom) : 0;
        // The first three parts go through SourceCommandNumber, with the delay as its number in
        // 0..3600000. "1A,20,500,100" makes those answers 500 to 600 ms late.
        const auto r = SourceCommandNumber(QStringList(parts.mid(0, 3)).join(QLatin1Char(',')), 0, 3600000);
        if (!r || parts.size() > 5 || !okJitter || !okFrom || jitterMs < 0 || jitterMs > 3600000 || from < 0)
            return ToolError(QStringLiteral("--late takes SOURCE,COMMAND,MS[,JITTER[,FROM]]: hex source, command, "
                                            "0 to 3600000 ms, up to JITTER ms more, from the FROM-th answer on"));
        const auto [source, command, delayMs] = *r;
        // The occurrence is 0 here, where --late-once puts its N. The delay, jitter and start go
        // in the later fields.
        script.Faults.push_back({source, command, 0, DeviceSimulator::Fault::Late, delayMs, jitterMs, from});
    }
    // The n-th answer of a source and command alone comes MS after its request.
    for (const QString& rule : parser.values(lateOnce)) {
        const QStringList parts = rule.split(QLatin1Char(','));
        bool okMs = false;
        // An absent MS reads as an empty string and fails to parse. Exactly four parts are
        // required.
        const int delayMs = parts.value(3).toInt(&okMs);
        const auto r = SourceCommandNumber(QStringList(parts.mid(0, 3)).join(QLatin1Char(',')), 1, INT32_MAX);
        if (!r || parts.size() != 4 || !okMs || delayMs < 0 || delayMs > 3600000)
            return ToolError(QStringLiteral("--late-once takes SOURCE,COMMAND,N,MS: hex source, command, the n-th "
                                            "answer from 1, 0 to 3600000 ms"));
        const auto [source, command, occurrence] = *r;
        script.Faults.push_back({source, command, occurrence, DeviceSimulator::Fault::Late, delayMs});
    }
    // The display silent (unplugged) from its N-th value frame on, for MS.
    if (parser.isSet(silentDisplay)) {
        const QStringList parts = parser.value(silentDisplay).split(QLatin1Char(','));
        bool okCount = false, okMs = false;
        const int count = parts.value(0).toInt(&okCount);
        const int ms = parts.value(1).toInt(&okMs);
        // The frame count starts at 1 and the silence lasts 0..3600000 ms. Only one
        // --silent-display is kept, since value is read once.
        if (parts.size() != 2 || !okCount || !okMs || count < 1 || ms < 0 || ms > 3600000)
            return ToolError(QStringLiteral("--silent-display takes N,MS: from the display's N-th value frame, "
                                            "0 to 3600000 ms"));
        script.Silence = DeviceSimulator::Script::DisplaySilence{count, ms};
    }
    // The display leaves its n-th value frame for a display index unanswered.
    for (const QString& rule : parser.values(dropValue)) {
        const QStringList parts = rule.split(QLatin1Char(','));
        bool okIndex = false, okCount = false;
        const int index = parts.value(0).toInt(&okIndex);
        const int occurrence = parts.value(1).toInt(&okCount);
        // The index is decimal 0..255 and the occurrence starts at 1, so "3,2" leaves the second
        // value frame for index 3 unanswered.
        if (parts.size() != 2 || !okIndex || !okCount || index < 0 || index > 255 || occurrence < 1)
            return ToolError(QStringLiteral(
                "--drop-value takes INDEX,N: a display index 0 to 255, the n-th frame from 1"));
        script.UnansweredValues.push_back({static_cast<std::uint8_t>(index), occurrence});
    }
    if (parser.isSet(hangUp)) {
        const QStringList parts = parser.value(hangUp).split(QLatin1Char(','));
        bool okAddress = false, okSub = false, okCommand = false;
        // Address and sub-address are hex and the command is decimal, all 0..255. "0A,01,20" hangs
        // up on command 20 to address 0x0A, sub-address 0x01.
        const int address = parts.value(0).toInt(&okAddress, 16);
        const int sub = parts.value(1).toInt(&okSub, 16);
        const int command = parts.value(2).toInt(&okCommand);
        if (parts.size() != 3 || !okAddress || !okSub || !okCommand || address < 0 || address > 255 || sub < 0 ||
            sub > 255 || command < 0 || command > 255)
            return ToolError(QStringLiteral("--hang-up-on takes ADDRESS,SUBADDRESS,COMMAND: hex, hex, decimal"));
        script.HangUpOn = DeviceSimulator::Script::HangUp{static_cast<std::uint8_t>(address),
                                                          static_cast<std::uint8_t>(sub),
                                                          static_cast<std::uint8_t>(command)};
    }
    for (const QString& rule : parser.values(wrongEcho)) {
        const QStringList parts = rule.split(QLatin1Char(','));
        // A lone COMMAND starts okSequence true and leaves the sequence 0. With a second part,
        // that part must parse.
        bool okCommand = false, okSequence = parts.size() == 1;
        const int command = parts.value(0).toInt(&okCommand);
        const int sequence = parts.size() == 2 ? parts[1].toInt(&okSequence) : 0;
        // A nonzero sequence is allowed only for command 18, in 4..6. "18,5" passes, "20,5" is
        // refused, and "18" gives sequence 0.
        const bool knownSequence = sequence == 0 || (command == 18 && sequence >= 4 && sequence <= 6);
        if (parts.size() > 2 || !okCommand || !okSequence || (command != 18 && command != 20 && command != 23) ||
            !knownSequence)
            return ToolError(QStringLiteral("--wrong-echo takes COMMAND[,SEQUENCE]: 18 (with 4..6 for one sequence), 20 or 23"));
        script.WrongEchoes.push_back({static_cast<std::uint8_t>(command), sequence});
    }
    if (parser.isSet(depthReadings)) {
        QFile file(parser.value(depthReadings));
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            return ToolError(QStringLiteral("cannot read %1").arg(parser.value(depthReadings)));
        int number = 0;
        // Line numbers count blank lines too, so an error names the file's own line.
        for (const QByteArray& raw : file.readAll().split('\n')) {
            ++number;
            const QString line = QString::fromUtf8(raw).trimmed();
            if (line.isEmpty())
                continue;
            const QStringList cells = line.split(QLatin1Char('\t'));
            bool okCount = false;
            bool okLoad = false;
            // A non-blank line must be exactly two tab-separated cells: a signed 32-bit count and
            // a raw value 0..65535. "120\t300" gives (120, 300), and readings are appended in file
            // order.
            const int count = cells.size() == 2 ? cells[0].trimmed().toInt(&okCount) : 0;
            const uint load = cells.size() == 2 ? cells[1].trimmed().toUInt(&okLoad) : 0;
            if (!okCount || !okLoad || load > 0xFFFF)
                return ToolError(QStringLiteral("%1 line %2: a reading is COUNT<TAB>RAW (a 32-bit count, 0..65535)")
                                     .arg(parser.value(depthReadings))
                                     .arg(number));
            script.DepthReadings.emplace_back(count, static_cast<std::uint16_t>(load));
        }
    }
    if (parser.isSet(key)) {
        // The key's form is checked by IsRealTimeKeyForm, then stored as Latin-1 bytes.
        if (!IsRealTimeKeyForm(parser.value(key)))
            return ToolError(QStringLiteral("--key is ten characters: digits, then lower-case letters"));
        script.Key = parser.value(key).toLatin1();
    }
    std::unique_ptr<std::FILE, Closer> logFile;
    // Shared so that the lambdas copied into the script and the exit status at the end all see the
    // same flag.
    const auto logFailed = std::make_shared<std::atomic<bool>>(false);
    if (parser.isSet(log)) {
        logFile.reset(std::fopen(QFile::encodeName(parser.value(log)).constData(), "w"));
        if (!logFile)
            return ToolError(QStringLiteral("cannot write %1").arg(parser.value(log)));
        // A line that could not be written (a full disk, the file-size limit) is said
        // once, and the run ends failed: whoever reads the log would miss requests.
        auto writeLine = [f = logFile.get(), logFailed, name = parser.value(log)](const QByteArray& line) {
            // A failed fprintf or fflush sets the flag. exchange returns the earlier value, so
            // only the first failure warns.
            if ((std::fprintf(f, "%s\n", line.constData()) < 0 || std::fflush(f) != 0) && !logFailed->exchange(true))
                ToolWarning(QStringLiteral("cannot write %1: %2")
                                .arg(name, QString::fromLocal8Bit(std::strerror(errno))));
        };
        // One line per request as RequestLine formats it, written and flushed at once.
        script.OnRequest = [writeLine](const DeviceSimulator::Request& r) { writeLine(RequestLine(r).toLatin1()); };
        // After each display value frame's line: whether the display answers it.
        script.OnValueFrame = [writeLine](const DeviceSimulator::Request& r, bool answered) {
            // The value frame's line is prefixed with whether the display answers it.
            writeLine((answered ? QByteArrayLiteral("answered\t") : QByteArrayLiteral("unanswered\t")) +
                      RequestLine(r).toLatin1());
        };
        // A line as each block period's pressure blocks go out: how many blocks went between two requests.
        if (parser.isSet(logBlocks))
            script.OnBlocks = [writeLine] { writeLine(QByteArrayLiteral("blocks")); };
    } else if (parser.isSet(logBlocks)) {
        // --log-blocks has nowhere to write without --log, so it is refused.
        return ToolError(QStringLiteral("--log-blocks writes into the --log FILE: give both"));
    }

    // The serving thread inherits the mask, so the signals reach sigwait alone.
    sigset_t stopSignals;
    // SIGHUP is blocked and waited on as well, so a closed terminal also stops the run cleanly.
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    // The script is moved in, so nothing above may use it after this.
    DeviceSimulator simulator(std::move(script));
    // Opening the pty and starting the serving thread both must succeed; either failure gives the
    // same message.
    if (!simulator.OpenPty() || !simulator.Start())
        return ToolError(QStringLiteral("cannot open a pty for the simulated devices"));
    // Printed only once serving has started, and flushed so that a reader of a pipe sees the path
    // at once.
    std::printf("%s\n", simulator.SlavePath().c_str());
    std::fflush(stdout);
    int signal = 0;
    // Waits until one of the three blocked signals is pending. sigwait takes the signal instead of
    // its default action ending the process, so Stop runs and the log file is closed on return.
    sigwait(&stopSignals, &signal);
    simulator.Stop();
    // Status 1 if any log line was lost, even though the run stopped as asked.
    return *logFailed ? 1 : 0;
}

// Registers the command under the name "simulate".
ToolCommandRegistration reg("simulate", kUsage, RunSimulate);

} // namespace
