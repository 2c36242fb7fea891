/*
 * Checks whether a file picked for replay has a wave recording's header by reading only that
 * fixed-size header and trial-decoding each section in it. A missing, empty or unreadable file
 * returns nothing, so the later line count reports it. A dangling link, a short header or any
 * rejected section returns the not-a-wave-file text.
 */
#include "mainframe/wavereplayfile.h"

#include "base/binaryfile.h"
#include "base/messages_files.h"
#include "store/jobfile.h"
#include "store/probemodeblock.h"
#include "store/wavefile.h"

#include <QFileInfo>

std::optional<BilingualText> WaveReplayFileProblem(const QString& path)
{
    const QFileInfo info(path);
    // A link whose target is gone would fail isFile below and be passed over silently, so it is
    // reported here with the reason the read fails.
    if (info.isSymLink() && !info.exists())
        return WithReason({QStringLiteral("文件不能打开!"), QStringLiteral("Can not open this file!")},
                          ReadReason(path));
    if (!info.isFile() || info.size() == 0)
        return std::nullopt; // said by the line count: can not be read, or no data
    BinaryFile file;
    if (!file.Open(path, BinaryFile::Mode::Read))
        return std::nullopt; // said by the line count, with why
    // The read stops at kWaveLinesOffset, so only the header is loaded; fewer bytes mean the file
    // ends before its first line.
    const std::vector<std::uint8_t> header = file.ReadUpTo(0, kWaveLinesOffset);
    // A recording writes its header whole before the first line.
    if (header.size() != static_cast<std::size_t>(kWaveLinesOffset))
        return NotWaveFileText(path);
    const std::span<const std::uint8_t> bytes(header);
    const bool lineBreak = bytes[kWaveLineBreakOffset] == '\r' && bytes[kWaveLineBreakOffset + 1] == '\n';
    ProbeModeBlock block;
    PressureParams pressure{};
    SystemSettings system{};
    WaveScale scale{};
    // The probe block only fails on Rejected, so its other statuses pass; each of the other three
    // decoders must report Ok.
    const bool sections =
        block.Decode(bytes.subspan(kWaveProbeModeOffset, ProbeModeBlock::kSize)).status !=
            ProbeModeBlock::Status::Rejected &&
        DecodePressureParams(bytes.subspan(kWavePressureOffset, JobFileLayout::kPressureSize), pressure).Ok &&
        DecodeSystemSettings(bytes.subspan(kWaveSystemOffset, JobFileLayout::kSystemSettingsSize), system).Ok &&
        DecodeWaveScale(bytes.subspan(kWaveScaleOffset, WaveScaleLayout::kSize), scale).Ok;
    // Both the CR LF pair and every section are required; either alone gives the not-a-wave-file
    // text.
    if (lineBreak && sections)
        return std::nullopt;
    return NotWaveFileText(path);
}
