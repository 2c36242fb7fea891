#pragma once
// Wave files (*.mft): a header of settings sections, then one text line per
// block of ten samples: "%ld\t\t" + ten "%.3f\t" + CR LF.
//
// Lines are addressed through an index of line starts and split on tabs, so a
// full-scale or negative sample, or a line past 100,000, reads right; the
// writer keeps the fixed format that other readers of these files expect. A
// line longer than 4 KiB is read only so far, so that the readers' memory stays
// bounded whatever the file holds.
#include "base/records.h"
#include "store/readprogress.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

constexpr qint64 kWaveProbeModeOffset = 0x0000;
constexpr qint64 kWavePressureOffset = 0x0C00;
constexpr qint64 kWaveSystemOffset = 0x1400;
constexpr qint64 kWaveScaleOffset = 0x1800;
constexpr qint64 kWaveLineBreakOffset = 0x1C00;
constexpr qint64 kWaveLinesOffset = 0x1C02;
constexpr int kWaveSamplesPerLine = 10;
// The line number that asks the line reader for the count of lines.
constexpr long kWaveCountLine = -110;

struct ProbeModeBlock;
struct PressureParams;
struct SystemSettings;
struct SectionLoad;

// The waveform scale at 0x1800: upper, lower, threshold (kPa).
struct WaveScaleLayout {
    using Record = WaveScale;
    static constexpr std::size_t kSize = 12;
    template <class V, class R> static void Visit(V& v, R& s)
    {
        v("Upper", s.Upper);
        v("Lower", s.Lower);
        v("Threshold", s.Threshold);
    }
};

// The scale from what the file holds at 0x1800: a float the file does not hold
// whole keeps its value; a scale with a value that is not finite is refused
// whole and `scale` is unchanged.
SectionLoad DecodeWaveScale(std::span<const std::uint8_t> bytes, WaveScale& scale);

// The header up to the first sample line (0x1C02 bytes): probe set-up,
// pressure calibration, system settings, waveform scale, then CR LF.
std::vector<std::uint8_t> EncodeWaveHeader(const ProbeModeBlock& probeMode, const PressureParams& pressure,
                                           const SystemSettings& system, const WaveScale& scale);

// One sample line, CR LF included; values are the scaled samples (0..10 V).
QByteArray FormatWaveLine(long line, std::span<const float> scaled);

// Where line n (1-based) starts while every line has the fixed width
// (values of five characters, n up to 100,000).
qint64 FixedWaveLineOffset(long line);

// Parses the samples of one line (without its line end): up to ten values
// after the line number and the empty field; values beyond those parsed keep
// what the caller put there. Returns how many were parsed.
int ParseWaveLine(std::string_view line, std::span<float> values);
// ParseWaveLine for the readers: true when every value of the line was a
// finite number. A value that is not (text, NaN, infinity) reads as 0.
bool ParseSoundWaveLine(std::string_view line, std::span<float> values);

// The most lines a wave file is read to: the replay counts lines in an int.
// Lines past it (more than 68 years of recording at one line a second) are
// left unread.
constexpr long kWaveMostLines = 2147483647L;

// Reads the sample lines of a wave file by a sparse index of their starts: one
// mark every few thousand lines, and one after every stretch of bytes without
// one, so that the index stays small whatever the file holds, and a line is
// found by scanning at most that stretch from the mark before it. The index is
// built once per file (one pass); the file stays open with a read-ahead and
// the line after the one read is remembered, so that lines read one after the
// other cost no system call for most lines.
class WaveLineIndex {
public:
    WaveLineIndex() = default;
    WaveLineIndex(const WaveLineIndex&) = delete;
    WaveLineIndex& operator=(const WaveLineIndex&) = delete;
    // Moved whole, with its open file: an index built elsewhere is taken over.
    WaveLineIndex(WaveLineIndex&& other) noexcept;
    WaveLineIndex& operator=(WaveLineIndex&& other) noexcept;
    ~WaveLineIndex();

    // Opens and indexes the file, saying how far it got; false when it cannot
    // be opened or the read was cancelled.
    bool Build(const QString& path, const ReadProgress& progress = {});
    const QString& Path() const { return m_path; }
    // Number of sample lines, or -1 when the file ends before the header's line break.
    long Count() const { return m_count; }
    // Line n >= 1 into values; false when the line does not exist or cannot be read.
    bool Read(long line, std::span<float> values);
    // True while the path still names the file indexed, with the same size and
    // modification time.
    bool IsCurrent() const;
    // Lines read since the index was built that held something other than numbers.
    long BadLines() const { return m_badLines; }
    // Marks the index holds (it grows with the file by no more than one per
    // few thousand lines or per 256 KiB).
    std::size_t Marks() const { return m_marks.size(); }

private:
    struct Mark {
        long line;
        qint64 start;
    };
    void Close();
    // Where line n starts, or -1 when the file no longer reaches it.
    qint64 StartOf(long line);
    // Makes the read-ahead hold the byte at pos and, where the file has them,
    // `want` bytes from it; false when the file ends before pos.
    bool Load(qint64 pos, qint64 want);

    long m_badLines = 0;
    QString m_path;
    int m_fd = -1;
    long m_count = -1;
    std::uint64_t m_device = 0;
    std::uint64_t m_inode = 0;
    qint64 m_size = -1;
    qint64 m_modifiedNs = 0;
    std::vector<Mark> m_marks;    // line starts, by line
    qint64 m_end = 0;             // end of the last line indexed
    long m_nextLine = 0;          // the line after the one last read, when known
    qint64 m_nextStart = -1;      // and where it starts
    std::vector<char> m_ahead;    // file bytes from m_aheadFrom on
    qint64 m_aheadFrom = 0;
    std::size_t m_aheadLength = 0;
};

// Reads the sample lines one after the other in constant memory (a line longer
// than the buffer is parsed from its start and the rest of it skipped).
class WaveLineStream {
public:
    bool Open(const QString& path);
    // Next line's number and values; false at the end of the file.
    bool Next(long& lineNumber, std::span<float> values);
    // Lines so far that held something other than numbers.
    long BadLines() const { return m_badLines; }

private:
    bool Fill();
    long m_badLines = 0;
    bool m_skipping = false; // inside a line longer than the buffer, already returned
    int m_fd = -1;
    std::vector<char> m_buf;
    std::size_t m_pos = 0;
    std::size_t m_end = 0;
    bool m_eof = false;

public:
    WaveLineStream() = default;
    WaveLineStream(const WaveLineStream&) = delete;
    WaveLineStream& operator=(const WaveLineStream&) = delete;
    ~WaveLineStream();
};
