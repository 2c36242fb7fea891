#pragma once
// The record interval (dialog 226): the hole-depth interval at which the depth
// engine keeps depth records, 0.001 to 0.2 m. OK takes an interval in range
// into m_fDepthSaveInterval and closes; one out of range is refused with the
// dialog left open. Modal; the panel then writes the depth set-up section.
#include <QDialog>

class CKoraApp;
class QLineEdit;

class CInputDepthSaveJiange : public QDialog {
    Q_OBJECT
public:
    static constexpr int kEdit = 1128;

    explicit CInputDepthSaveJiange(CKoraApp& app, QWidget* parent = nullptr);

    void OnOK();

    float m_fInterval = 0.0f; // m, exchanged with edit 1128

protected:
    void accept() override { OnOK(); }

private:
    CKoraApp& m_app;
    QLineEdit* m_edit = nullptr;
};
