#pragma once
// Dialog 222 "伽马井眼校正": looks up the borehole correction by collar, hole
// and mud weight; OK takes the coefficient shown as the count-to-API divisor.
#include "gamma/boreholetable.h"

#include <QDialog>

class CKoraApp;
class QComboBox;
class QLineEdit;

class CCheckTable : public QDialog
{
    Q_OBJECT
  public:
    explicit CCheckTable(CKoraApp& app, QWidget* parent = nullptr);
    void accept() override;

  private:
    void FillHoles();
    void ShowCell();

    CKoraApp& m_app;
    BoreholeLookup m_lookup;
    QComboBox* m_collar = nullptr; // 1134
    QComboBox* m_hole = nullptr;   // 1135
    QComboBox* m_mud = nullptr;    // 1136
    QLineEdit* m_coefficient = nullptr; // 1128
    QLineEdit* m_rop95 = nullptr;       // 1129
    QLineEdit* m_rop67 = nullptr;       // 1130
};
