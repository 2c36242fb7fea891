#pragma once
// The calibration-record chooser (dialog 229): lists the hook-load (mode 1) or
// drawworks (mode 3) history, makes the chosen record the current calibration
// on OK, and deletes records. The opener sets m_nMode before each DoModal and
// afterwards shows whatever the current calibration then is.
#include "depth/calibrationchooser.h"
#include "depth/ui/calibrationdialog.h"

#include <optional>

class QTableWidget;

class CChooseBiaoDingData : public CalibrationDialog {
    Q_OBJECT
public:
    static constexpr int kList = 1154;

    explicit CChooseBiaoDingData(CKoraApp& app, QWidget* parent = nullptr);

    // Reads the history of m_nMode and runs the dialog modally.
    int DoModal();
    void OnInitDialog();
    void OnOK();
    void OnDelete();
    QTableWidget* List() const { return m_list; }

    int m_nMode = 0;

protected:
    void accept() override { OnOK(); }

private:
    std::optional<int> Selected() const;
    void Fill();

    std::optional<CalibrationChooser> m_chooser;
    QTableWidget* m_list = nullptr;
};
