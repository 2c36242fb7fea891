#pragma once
// The About box: the program's icon, name and version, its maker with postal
// address, telephone numbers and e-mail address, and a link to the maker's web site.
#include <QDialog>
#include <QPixmap>
#include <QUrl>

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kOk = 1;
    static constexpr int kLink = 1041;
    CAboutDlg(int language, QWidget* parent = nullptr);

    // The maker's web site, which the link button opens.
    static QUrl WebSite();
    // The program's icon: a dial with a toolface mark, drawn at the given size.
    static QPixmap ProgramIcon(int size);
};
