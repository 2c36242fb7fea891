// hxmwd: the surface program.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>
#include <clocale>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QMainWindow w;
    w.setWindowTitle(QStringLiteral("HXMWD"));
    w.setCentralWidget(new QLabel(QStringLiteral("HXMWD")));
    w.show();
    if (app.arguments().contains(QStringLiteral("--quit-after-start")))
        QTimer::singleShot(0, &app, &QApplication::quit);
    return app.exec();
}
