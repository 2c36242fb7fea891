#pragma once
// The port choice: eight serial ports and the USB adapter. It always opens on
// COM1; OK stores the choice as the port the next connect opens.
#include <QDialog>

class CKoraApp;
class QComboBox;

class PortSelect : public QDialog {
    Q_OBJECT
public:
    explicit PortSelect(CKoraApp& app, QWidget* parent = nullptr);

    void OnInitDialog();
    void OnOK();

    QComboBox* m_list = nullptr; // 1134

protected:
    void showEvent(QShowEvent* event) override;

private:
    CKoraApp& m_app;
};
