#pragma once
// Writes pump-pressure samples in kPa as a wave file, the way a recording
// stores them: the settings header, then one line of ten samples per block in
// volts (kPa / 8000, so that a replay's value / 5 * 40000 gives the kPa back to
// the file's three decimals). Feeds generated signals to the replay chain and
// to hxmwd-tool decode in tests, benchmarks and fuzz seeds.
#include "base/defaulttables.h"
#include "base/records.h"

#include <QString>
#include <cstdio>
#include <memory>
#include <span>
#include <vector>

class WaveWriter
{
  public:
    static constexpr float kKpaPerVolt = 8000.0f;

    // Creates (or cuts) the file and writes the header; false when it cannot.
    bool Open(const QString& path, const DecodeSettings& settings, const SequenceTables& tables,
              const WaveScale& scale);
    // Appends whole lines; a trailing part block waits for the next call or Close.
    bool Append(std::span<const float> kPa);
    // Writes a last part block padded with its final sample, then closes; false
    // when any write failed.
    bool Close();
    long LinesWritten() const { return m_nLine; }

  private:
    bool WriteLine(std::span<const float> kPa);

    struct FileCloser {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, FileCloser> m_file;
    std::vector<float> m_pending;
    long m_nLine = 0;
    bool m_bFailed = false;
};

// One call: the whole signal as a wave file.
bool WriteWaveFile(const QString& path, const DecodeSettings& settings, const SequenceTables& tables,
                   const WaveScale& scale, std::span<const float> kPa);
