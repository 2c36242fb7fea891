/*
 * Streams kPa samples into a wave file. Open writes the encoded settings header, Append cuts the
 * input into lines of kWaveSamplesPerLine samples in volts and keeps any remainder in m_pending,
 * and Close pads and writes that remainder before closing. Lines are numbered from 1 in the order
 * they are written. m_bFailed stays set once any write fails, so every later call reports failure.
 */
#include "sim/wavewriter.h"

#include "store/jobfile.h"
#include "store/probemodeblock.h"
#include "store/wavefile.h"

#include <QFile>
#include <array>

bool WaveWriter::Open(const QString& path, const DecodeSettings& settings, const SequenceTables& tables,
                      const WaveScale& scale)
{
    // Resetting closes any file left open by an earlier Open.
    m_file.reset(std::fopen(QFile::encodeName(path).constData(), "wb"));
    m_pending.clear();
    m_nLine = 0;
    m_bFailed = !m_file;
    if (m_bFailed)
        return false;
    // The calibration of a new job file: 0..40 MPa over 1..5 V, not applied to replay.
    PressureParams pressure{0.0f, 1, 40, 0, 5, 1};
    SystemSettings system{};
    const auto header = EncodeWaveHeader(ProbeModeBlock{settings, tables}, pressure, system, scale);
    m_bFailed = std::fwrite(header.data(), 1, header.size(), m_file.get()) != header.size();
    return !m_bFailed;
}

bool WaveWriter::WriteLine(std::span<const float> kPa)
{
    // Exactly one line of samples is read, so every caller passes a full line.
    std::array<float, kWaveSamplesPerLine> volts{};
    for (std::size_t i = 0; i < volts.size(); ++i)
        volts[i] = kPa[i] / kKpaPerVolt;
    const QByteArray text = FormatWaveLine(++m_nLine, volts);
    if (std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), m_file.get())
        != static_cast<std::size_t>(text.size()))
        m_bFailed = true;
    return !m_bFailed;
}

bool WaveWriter::Append(std::span<const float> kPa)
{
    if (!m_file)
        return false;
    constexpr std::size_t n = kWaveSamplesPerLine;
    std::size_t i = 0;
    // The held remainder is completed first, so samples keep their order across calls.
    if (!m_pending.empty()) {
        while (m_pending.size() < n && i < kPa.size())
            m_pending.push_back(kPa[i++]);
        // There are still too few samples for a line, so they wait for the next call.
        if (m_pending.size() < n)
            return !m_bFailed;
        WriteLine(m_pending);
        m_pending.clear();
    }
    for (; i + n <= kPa.size(); i += n)
        WriteLine(kPa.subspan(i, n));
    // The rest, shorter than a line, waits in m_pending.
    m_pending.assign(kPa.begin() + static_cast<std::ptrdiff_t>(i), kPa.end());
    return !m_bFailed;
}

bool WaveWriter::Close()
{
    if (!m_file)
        return false;
    if (!m_pending.empty()) {
        // A remainder of 3 samples gets 7 copies of its last sample.
        m_pending.resize(kWaveSamplesPerLine, m_pending.back());
        WriteLine(m_pending);
        m_pending.clear();
    }
    // Releasing first keeps the deleter from closing the file a second time.
    if (std::fclose(m_file.release()) != 0)
        m_bFailed = true;
    return !m_bFailed;
}

bool WriteWaveFile(const QString& path, const DecodeSettings& settings, const SequenceTables& tables,
                   const WaveScale& scale, std::span<const float> kPa)
{
    WaveWriter writer;
    if (!writer.Open(path, settings, tables, scale))
        return false;
    const bool appended = writer.Append(kPa);
    // Close runs even when Append failed, so the file is still closed.
    return writer.Close() && appended;
}
