#pragma once
// The program's window until the main frame takes its place: titled with the
// open job data file, "%s-HXMWD".
#include <QMainWindow>

class ProvisionalMainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit ProvisionalMainWindow(QWidget* parent = nullptr);
    // Sets the title from the application's job data file path.
    void UpdateTitle();
};
