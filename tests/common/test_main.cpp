// Test entry: every test program runs with an isolated settings folder,
// the C numeric locale and a Qt application object (offscreen for windows).
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <clocale>
#include <cstdlib>

#ifdef HXMWD_TEST_GUI
#include <QApplication>
using TestApp = QApplication;
#else
#include <QCoreApplication>
using TestApp = QCoreApplication;
#endif

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QTemporaryDir config;
    setenv("XDG_CONFIG_HOME", config.path().toUtf8().constData(), 1);
    setenv("XDG_RUNTIME_DIR", config.path().toUtf8().constData(), 1);
    TestApp app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    return RUN_ALL_TESTS();
}
