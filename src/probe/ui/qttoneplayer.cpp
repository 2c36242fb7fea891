/*
 * Picks the output format once at construction, 44.1 kHz mono 16-bit when the default device takes
 * it and otherwise the device's preferred format, and keeps a sink only if that format is 16-bit
 * or float. Play then synthesizes the whole tone into m_samples, points m_buffer at it and starts
 * the sink on the buffer.
 */
#include "probe/ui/qttoneplayer.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QMediaDevices>
#include <cmath>
#include <cstring>
#include <numbers>

namespace {

constexpr double kAmplitude = 0.3; // of full scale: audible, not harsh

QAudioFormat ToneFormat(const QAudioDevice& device)
{
    QAudioFormat format;
    format.setSampleRate(44100);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    if (device.isFormatSupported(format))
        return format;
    // The preferred format can have another rate and channel count; Play reads both from the
    // sink's format instead of assuming these.
    return device.preferredFormat();
}

} // namespace

QtTonePlayer::QtTonePlayer(QObject* parent) : QObject(parent)
{
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull())
        return;
    const QAudioFormat format = ToneFormat(device);
    if (format.sampleFormat() != QAudioFormat::Int16 && format.sampleFormat() != QAudioFormat::Float)
        return;
    m_sink = std::make_unique<QAudioSink>(device, format);
}

QtTonePlayer::~QtTonePlayer()
{
    if (m_sink)
        m_sink->stop();
}

void QtTonePlayer::Play(int hz, int ms)
{
    if (!m_sink || hz <= 0 || ms <= 0)
        return;
    // A tone still playing is cut off. The buffer must be closed first, since QBuffer::setData
    // does nothing while the buffer is open.
    m_sink->stop();
    m_buffer.close();
    const QAudioFormat format = m_sink->format();
    // For example, 44100 Hz for 200 ms gives 8820 frames; mono Int16 then needs 8820 × 1 × 2 =
    // 17640 bytes.
    const int frames = format.sampleRate() * ms / 1000;
    const int channels = format.channelCount();
    m_samples.resize(static_cast<qsizetype>(frames) * channels * format.bytesPerSample());
    char* out = m_samples.data();
    for (int i = 0; i < frames; ++i) {
        // Every channel of a frame gets the same sample. Int16 scales by 32767, so the 0.3
        // amplitude peaks near ±9830.
        const double v = kAmplitude * std::sin(2.0 * std::numbers::pi * hz * i / format.sampleRate());
        for (int c = 0; c < channels; ++c) {
            if (format.sampleFormat() == QAudioFormat::Int16) {
                const auto s = static_cast<qint16>(v * 32767.0);
                std::memcpy(out, &s, sizeof s);
                out += sizeof s;
            } else {
                const auto f = static_cast<float>(v);
                std::memcpy(out, &f, sizeof f);
                out += sizeof f;
            }
        }
    }
    m_buffer.setData(m_samples);
    m_buffer.open(QIODevice::ReadOnly);
    m_sink->start(&m_buffer);
}
