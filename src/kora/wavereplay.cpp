/*
 * Reads a wave file's header sections into the application, then has the decoder reload its
 * layouts from them and apply the loaded scale.
 */
#include "kora/wavereplay.h"

#include "decode/diagramdecoder.h"
#include "kora/koraapp.h"

void PrepareWaveReplay(CKoraApp& app, DiagramDecoder& decoder, const QString& path)
{
    app.LoadWaveDecodeSettings(path, &app.m_decodeSettings, &app.m_seqTables);
    app.LoadWavePressureParams(path);
    app.LoadWaveSystemSettings(path);
    app.LoadWaveWorkSettings(path);
    decoder.LoadFrameLayouts();
    decoder.OnFirstPaint();
    decoder.OnWaveScale(app.m_waveScale);
}
