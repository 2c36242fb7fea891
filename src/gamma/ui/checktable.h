#pragma once
// Dialog 222 "伽马井眼校正": looks up the borehole correction by collar, hole
// and mud weight; OK takes the coefficient shown as the count-to-API divisor,
// or, opened for another dialog's edit, leaves it to that dialog (Coefficient).
#include "gamma/boreholetable.h"

#include <QDialog>
#include <optional>

class CKoraApp;
class QComboBox;
class QLineEdit;

class CCheckTable : public QDialog
{
    Q_OBJECT
  public:
    enum class OnOk { TakeDivisor, OnlyShow };
    explicit CCheckTable(CKoraApp& app, QWidget* parent = nullptr, OnOk onOk = OnOk::TakeDivisor);
    void accept() override;
    // The coefficient shown; nothing when the edit holds no number.
    std::optional<float> Coefficient() const;

  private:
    void FillHoles();
    void ShowCell();

    CKoraApp& m_app;
    OnOk m_onOk;
    BoreholeLookup m_lookup;
    QComboBox* m_collar = nullptr; // 1134
    QComboBox* m_hole = nullptr;   // 1135
    QComboBox* m_mud = nullptr;    // 1136
    QLineEdit* m_coefficient = nullptr; // 1128
    QLineEdit* m_rop95 = nullptr;       // 1129
    QLineEdit* m_rop67 = nullptr;       // 1130
};
