// The window's title carries the open job data file.
#include "kora/koraapp.h"
#include "mainframe/ui/provisionalmainwindow.h"

#include <gtest/gtest.h>

namespace {

TEST(ProvisionalMainWindow, TitleIsJobFilePathThenHxmwd)
{
    QString saved;
    theApp.GetDataFilePath(&saved);
    theApp.SetDataFilePath(QStringLiteral("/data/井 7.dat"));
    ProvisionalMainWindow window;
    EXPECT_EQ(window.windowTitle(), QStringLiteral("/data/井 7.dat-HXMWD"));
    theApp.SetDataFilePath(saved);
}

} // namespace
