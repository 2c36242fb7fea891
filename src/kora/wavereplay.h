#pragma once
// Replay start for a headless run: the wave file's header read into the
// application (decode settings and tables, pressure calibration, system
// settings, scale) as the main frame does, the decoder's layouts reloaded from
// them, the first paint's defaults and then the file's scale applied.
#include <QString>

class CKoraApp;
class DiagramDecoder;

void PrepareWaveReplay(CKoraApp& app, DiagramDecoder& decoder, const QString& path);
