#pragma once
// Tones on the default audio output: each tone is generated into a buffer that
// the sink plays on its own, so Play returns at once. Without an output device
// (or one that takes no 16-bit or float samples) it stays silent.
#include "probe/toneplayer.h"

#include <QBuffer>
#include <QByteArray>
#include <QObject>
#include <memory>

class QAudioSink;

class QtTonePlayer final : public QObject, public ITonePlayer {
    Q_OBJECT
public:
    explicit QtTonePlayer(QObject* parent = nullptr);
    ~QtTonePlayer() override;
    void Play(int hz, int ms) override;

private:
    std::unique_ptr<QAudioSink> m_sink; // null: silent
    QByteArray m_samples;
    QBuffer m_buffer;
};
