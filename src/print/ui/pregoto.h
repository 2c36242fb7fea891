#pragma once
// "转到页": a page number from 1 to the page count.
#include <QDialog>

class QSpinBox;

class CPreGoto : public QDialog
{
    Q_OBJECT
  public:
    CPreGoto(int language, int pageCount, int curPage, QWidget* parent = nullptr);
    // A typed page above the count becomes the last page, 0 or below the first.
    void accept() override;

    int m_nPageCount = 1;
    int m_nCurPage = 1;
    int m_nChosen = 1;

  private:
    QSpinBox* m_spin = nullptr;
};
