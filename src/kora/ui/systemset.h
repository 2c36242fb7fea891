#pragma once
// The system settings dialog: pump threshold and stable time, the two system
// errors, the declination and the two display switches. OK checks the ranges,
// stores the record in the model and writes it to the job file; while the
// probe stream runs OK is disabled and Enter does nothing.
#include "base/records.h"

#include <QDialog>
#include <functional>

class CKoraApp;
class QCheckBox;
class QLineEdit;
class QPushButton;

class Systemset : public QDialog {
    Q_OBJECT
public:
    explicit Systemset(CKoraApp& app, QWidget* parent = nullptr);

    // Called whenever the dialog closes, however it closes (the frame's flag).
    void SetOnClosed(std::function<void()> onClosed) { m_onClosed = std::move(onClosed); }

    // Each run starts from the model's settings.
    void OnInitDialog();
    // Enter: the OK button's work unless the probe stream runs.
    void OnOK();
    void OnCancel();
    // Writes the dialog's record to the job file; false after its message.
    bool SaveSystemSettings();

    SystemSettings m_settings;
    QCheckBox* m_checkToolface = nullptr; // 1103
    QCheckBox* m_checkAzimuth = nullptr;  // 1102

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void OnStore();
    void Closed();

    CKoraApp& m_app;
    std::function<void()> m_onClosed;
    QLineEdit* m_editThreshold = nullptr; // 1083
    QLineEdit* m_editStable = nullptr;    // 1086
    QLineEdit* m_editImo = nullptr;       // 1087
    QLineEdit* m_editDao = nullptr;       // 1088
    QLineEdit* m_editDeclination = nullptr; // 1089
    QPushButton* m_buttonOk = nullptr;    // 1100
};
