#pragma once
// Dialog 236 "伽马绘图设置": the x-axis range of the gamma curve panes. OK
// stores what passes its test (text that is no number is refused, and the
// dialog stays), cancelling (also Escape and the close box) restores 0..300;
// either way both panes are told to redraw.
#include <QDialog>
#include <QList>
#include <QPointer>

class CKoraApp;
class QLineEdit;

class CGammaDrawSeting : public QDialog
{
    Q_OBJECT
  public:
    // panes: the gamma title and curve panes, sent WM_GAMMA_RANGE_CHANGED.
    CGammaDrawSeting(CKoraApp& app, QList<QPointer<QWidget>> panes, QWidget* parent = nullptr);
    void accept() override;
    void reject() override;

  private:
    void TellPanes();

    CKoraApp& m_app;
    QList<QPointer<QWidget>> m_panes;
    QLineEdit* m_editMin = nullptr; // 1228
    QLineEdit* m_editMax = nullptr; // 1229
};
