#pragma once
// The depth initialisation dialog: the four rig constants of the depth engine
// (kelly length, hook load per metre, weight-on-bit and slips thresholds) in a
// grid whose value column alone is editable. OK stores them in the model and in
// the job file's depth section; Cancel stores nothing. Modeless, owned by the
// depth panel, one window at a time; it deletes itself when it closes.
#include <QDialog>

class CKoraApp;
class QTableWidget;

class CDepthInit : public QDialog {
    Q_OBJECT
public:
    static constexpr int kGrid = 1201;

    explicit CDepthInit(CKoraApp& app, QWidget* parent = nullptr);

    void OnInitDialog();
    void OnOK();
    void OnCancel();
    QTableWidget* Grid() const { return m_grid; }

protected:
    void reject() override { OnCancel(); }

private:
    CKoraApp& m_app;
    QTableWidget* m_grid = nullptr;
};
