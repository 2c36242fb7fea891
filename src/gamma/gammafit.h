#pragma once
// The gamma calibration fit: API = A·X³ + B·X² + C·X + D by least squares over
// (count, API) points read from the sheet "Sheet1" of a workbook.
#include "base/bilingualtext.h"
#include "store/readprogress.h"

#include <QString>
#include <array>
#include <vector>

// One calibration point.
struct GammaBiaoding {
    float count;
    float api;
};

struct GammaFitResult {
    bool ok = false;
    std::array<double, 4> c{}; // constant term first: D, C, B, A
    BilingualText message;     // why there is no fit; empty when ok
};

// Needs four different counts and a normal matrix that is not singular to
// working precision; otherwise no coefficients, only the message.
GammaFitResult FitGammaCubic(const std::vector<GammaBiaoding>& points);

// "API=%fX^3+%fX^2+%fX+%f (...)" with c[3], c[2], c[1], c[0].
QString GammaFitEquation(const std::array<double, 4>& c, int language);

struct GammaPointsRead {
    bool ok = false;
    std::vector<GammaBiaoding> points;
    BilingualText message; // why the sheet could not be read; empty when ok
    int skipped = 0;       // rows that are no point
    GammaFitResult fit;    // the points' fit, made with the read (on its worker); when ok
};

// Rows 1 to the last of sheet "Sheet1": each row whose first two cells are
// both numbers a float holds, as the workbook imports read them, is a point; a
// first row with no number in either cell is the heading, neither point nor
// skipped; others (notes, "1,5", "0x10", empty rows) are skipped and counted.
// `progress` hears how far the read got; a read it stops ends not ok. A read
// that is ok is fitted too, so that a window reading aside gets the fit made.
GammaPointsRead ReadGammaCalibrationSheet(const QString& file, const ReadProgress& progress = {});

// "The parameters were calculated" with the rows skipped, as the imports say
// them (ImportDoneText, which a refused fit's message takes as well); empty
// when none were.
BilingualText GammaFitDoneText(int skipped);

class CKoraApp;

struct GammaFitRun {
    bool stored = false;
    QString equation;      // in the application's language, when fitted
    // Why nothing was stored; when stored, the rows the sheet skipped, or empty.
    BilingualText message;
};

// The calibration's "计算参数" once the sheet is read and fitted: stores the four
// coefficients, constant term first, in the job file. Nothing is stored when
// the sheet, the fit or the job file fails.
GammaFitRun RunGammaFit(CKoraApp& app, const GammaPointsRead& read);
