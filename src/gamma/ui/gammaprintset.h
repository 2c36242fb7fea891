#pragma once
// Dialog 234 "Gamma打印设置": how the gamma trend curve is printed. The check
// boxes and radios take effect at their click; OK stores the edits that pass
// their tests, or says the one refused and stays, storing none of them;
// "复位并退出" (also Escape and the close box) restores the
// defaults and marks the gamma print set ready for the preview.
#include <QDialog>

class CKoraApp;
class QLineEdit;

class GammaPrintSet : public QDialog
{
    Q_OBJECT
  public:
    explicit GammaPrintSet(CKoraApp& app, QWidget* parent = nullptr);
    void accept() override;
    void reject() override;

  private:
    CKoraApp& m_app;
    QLineEdit* m_editScale = nullptr;    // 1220
    QLineEdit* m_editGridCols = nullptr; // 1221
    QLineEdit* m_editXMin = nullptr;     // 1222
    QLineEdit* m_editXMax = nullptr;     // 1223
    QLineEdit* m_editTeam = nullptr;     // 1225
    QLineEdit* m_editWell = nullptr;     // 1228
    QLineEdit* m_editProbe = nullptr;    // 1229
};
