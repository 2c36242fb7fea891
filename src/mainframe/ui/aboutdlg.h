#pragma once
// The About box: the program's name, its version and its maker.
#include <QDialog>

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kOk = 1;
    CAboutDlg(int language, QWidget* parent = nullptr);
};
