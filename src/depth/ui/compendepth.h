#pragma once
// Depth compensation (dialog 237): the parameter-method coefficient of the drum
// model (edit 1232) and the stored-only tape-method coefficient (edit 1233,
// hidden as its template has it). Opening makes the stored coefficients the
// live ones, whichever button then closes the dialog; OK takes 1232 and writes
// both. Modal.
#include <QDialog>

class CKoraApp;
class QLineEdit;

class CCompenDepth : public QDialog {
    Q_OBJECT
public:
    static constexpr int kParamEdit = 1232;
    static constexpr int kTapeEdit = 1233;

    explicit CCompenDepth(CKoraApp& app, QWidget* parent = nullptr);

    void OnOK();

protected:
    void accept() override { OnOK(); }

private:
    CKoraApp& m_app;
    QLineEdit* m_param = nullptr;
};
