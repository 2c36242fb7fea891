// Wave file operations of the application object: the recording's sample
// lines and the header readers and line reader of a replay.
#include "base/binaryfile.h"
#include "base/bytecodec.h"
#include "store/jobfile.h"
#include "kora/koraapp.h"
#include "store/probemodeblock.h"
#include "base/deviceframe.h"

#include <array>

namespace {

const BilingualText kCannotOpen{QStringLiteral("文件不能打开!"), QStringLiteral("Can not open this file!")};
const BilingualText kCannotFind{QStringLiteral("文件不能打开!"), QStringLiteral("Can not find this file!")};

} // namespace

bool CKoraApp::WriteWaveSampleLine(std::span<const float> rawSamples, long line)
{
    std::array<float, kWaveSamplesPerLine> scaled{};
    for (std::size_t i = 0; i < scaled.size() && i < rawSamples.size(); ++i)
        scaled[i] = static_cast<float>(RawToScaled(rawSamples[i]));
    const QByteArray text = FormatWaveLine(line, scaled);
    // Each line goes out at once: a write that fails is reported with its own
    // line, not when the file's buffer fills some minutes later.
    return m_fileWaveRecord.Append(
               {reinterpret_cast<const std::uint8_t*>(text.constData()), static_cast<std::size_t>(text.size())}) &&
           m_fileWaveRecord.Flush();
}

void CKoraApp::LoadWaveDecodeSettings(const QString& path, DecodeSettings* settings,
                                      std::array<SequenceTable, 3>* tables)
{
    if (!m_fileWaveRead.Open(path, BinaryFile::Mode::Read)) {
        ShowMessage(CannotOpenFileText(path, kCannotOpen));
        return;
    }
    const auto bytes = m_fileWaveRead.ReadUpTo(kWaveProbeModeOffset, ProbeModeBlock::kSize);
    m_fileWaveRead.Close();
    ProbeModeBlock block{*settings, *tables};
    const auto decoded = block.Decode(bytes);
    if (decoded.status == ProbeModeBlock::Status::Rejected) {
        ShowMessage(decoded.Message);
        return;
    }
    if (decoded.status != ProbeModeBlock::Status::Loaded)
        return;
    *settings = block.Settings;
    *tables = block.Tables;
    m_nActiveLayout = block.ActiveLayout();
}

void CKoraApp::LoadWavePressureParams(const QString& path)
{
    if (!m_fileWaveRead.Open(path, BinaryFile::Mode::Read)) {
        ShowMessage(CannotOpenFileText(path, kCannotFind));
        return;
    }
    const auto bytes = m_fileWaveRead.ReadUpTo(kWavePressureOffset, JobFileLayout::kPressureSize);
    m_fileWaveRead.Close();
    PressureParams p = GetPressureParams();
    const SectionLoad load = DecodePressureParams(bytes, p);
    if (!load.Ok) {
        ShowMessage(load.Message);
        return;
    }
    SetPressureParams(p);
}

void CKoraApp::LoadWaveSystemSettings(const QString& path)
{
    if (!m_fileWaveRead.Open(path, BinaryFile::Mode::Read)) {
        ShowMessage(CannotOpenFileText(path, kCannotFind));
        return;
    }
    const auto bytes = m_fileWaveRead.ReadUpTo(kWaveSystemOffset, JobFileLayout::kSystemSettingsSize);
    m_fileWaveRead.Close();
    SystemSettings s = m_systemSettings;
    const SectionLoad load = DecodeSystemSettings(bytes, s);
    if (!load.Ok) {
        ShowMessage(load.Message);
        return;
    }
    m_systemSettings = s;
}

void CKoraApp::LoadWaveWorkSettings(const QString& path)
{
    if (!m_fileWaveRead.Open(path, BinaryFile::Mode::Read)) {
        ShowMessage(CannotOpenFileText(path, kCannotFind));
        return;
    }
    const auto bytes = m_fileWaveRead.ReadUpTo(kWaveScaleOffset, WaveScaleLayout::kSize);
    m_fileWaveRead.Close();
    const SectionLoad load = DecodeWaveScale(bytes, m_waveScale);
    if (!load.Ok)
        ShowMessage(load.Message);
}

long CKoraApp::ReadWaveSampleLine(const QString& path, long line, float* values)
{
    // The file is indexed once and kept open with its read-ahead, so the
    // replay's line after line costs no system call for most lines. The count
    // at a replay's start indexes the file again when it changed since, and so
    // does a line past the end of a file that has changed (it may have grown).
    const bool indexed = m_waveLineIndex.Path() == path;
    if (line == kWaveCountLine) {
        if ((!indexed || !m_waveLineIndex.IsCurrent()) && !m_waveLineIndex.Build(path))
            return -1;
        return m_waveLineIndex.Count();
    }
    if (line < 1)
        return 0;
    if ((!indexed || (line > m_waveLineIndex.Count() && !m_waveLineIndex.IsCurrent())) &&
        !m_waveLineIndex.Build(path))
        return -1;
    m_waveLineIndex.Read(line, std::span<float>(values, kWaveSamplesPerLine));
    return 1;
}
