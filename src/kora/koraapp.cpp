#include "kora/koraapp.h"

CKoraApp theApp;

FixedTable<HistoRecord> g_HistoRecords(kHistoRecordCapacity);
FixedTable<HistoRecord> g_HistoViewRecords(kHistoRecordCapacity);
FixedTable<HistoRecord> g_HistoSelectedPoints(kHistoSelectedCapacity);
FixedTable<GammaData> g_GammaHistTable(kGammaHistCapacity);
