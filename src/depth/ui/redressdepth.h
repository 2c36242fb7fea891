#pragma once
// Survey at depth (dialog 238): the probe-to-bit distance, the current
// inclination and azimuth and the hole depth of the station the panel is about
// to store, with the export (3) and import (4) of the whole station list as a
// workbook. OK takes the edits only when edit 1235 holds text, and always
// writes section 0x2C00. Modal; the panel stores the station on OK.
#include "depth/depthsheets.h"

#include <QDialog>

class CKoraApp;
class QLineEdit;

class CRedressDepth : public QDialog {
    Q_OBJECT
public:
    static constexpr int kProbeToBit = 1235;
    static constexpr int kInclination = 1236;
    static constexpr int kAzimuth = 1237;
    static constexpr int kDepth = 1238;

    explicit CRedressDepth(CKoraApp& app, QWidget* parent = nullptr);

    void OnOK();
    void OnExport(); // 3
    void OnImport(); // 4

protected:
    void accept() override { OnOK(); }

private:
    QLineEdit* Edit(int id) const;
    // What the import read becomes the station file and list, unless it is refused or
    // the file cannot be written.
    void TakeStations(DepthSheets::Import<CalcVeticalDepth> sheet);

    CKoraApp& m_app;
};
