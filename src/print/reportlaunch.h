#pragma once
// What the print command previews: the decoded-data table (DeCode.dat loaded
// afresh) or, once a gamma command prepared a print set, the gamma trend curve.
#include "print/decodereport.h"
#include "print/printjob.h"

class CKoraApp;

struct ReportLaunch {
    enum Kind { None, DecodeData, GammaTrend };
    Kind Report = None;
    PrintJob Job;
};

// Loads and decides; messages are shown through the app. None: nothing to
// preview (an empty gamma print set, which also turns the next print back to
// the decoded-data table).
ReportLaunch PrepareReport(CKoraApp& app, DecodeReportTable& table);
