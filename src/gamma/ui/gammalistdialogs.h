#pragma once
// The two small dialogs of the gamma list's commands: the depth offset of the
// depth synthesis (CInputDistance, 233) and the scale coefficient K (CBLXIK, 235).
#include <QDialog>

class CKoraApp;
class QLineEdit;

class CInputDistance : public QDialog
{
    Q_OBJECT
  public:
    explicit CInputDistance(CKoraApp& app, QWidget* parent = nullptr);
    // Closes with OK only for a number of 0 or more; anything else is said and the dialog stays.
    void accept() override;

    float m_fDistance = 0.0f; // m

  private:
    CKoraApp& m_app;
    QLineEdit* m_edit = nullptr;
};

class CBLXIK : public QDialog
{
    Q_OBJECT
  public:
    // Reloads the gamma section of the job file and shows K.
    explicit CBLXIK(CKoraApp& app, QWidget* parent = nullptr);
    // K as typed, saved with the gamma section; text that is no number is said
    // and the dialog stays open with K unchanged.
    void accept() override;

  private:
    CKoraApp& m_app;
    QLineEdit* m_edit = nullptr;
};
