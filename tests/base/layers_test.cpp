// The layer check that runs before the build: an include pointing up is refused
// with the file, the line and the rule it breaks; the real tree passes.
#include "testsupport.h"

#include <gtest/gtest.h>

namespace {

const QString kScript = QStringLiteral(HXMWD_SOURCE_DIR "/scripts/check-layers.py");

TEST(Layers, UpwardIncludesAreNamedWithTheirRule)
{
    const auto r = testsupport::runProgram(QStringLiteral("/usr/bin/python3"),
                                           {kScript, QStringLiteral(HXMWD_SOURCE_DIR "/tests/layers/upward")});
    EXPECT_EQ(r.exitCode, 1);
    const QStringList lines = QString::fromUtf8(r.err).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_EQ(lines, (QStringList{
                         R"(src/depth/ui/panel.cpp:2: upward include of "mainframe/ui/mainfrm.h": the main frame's windows sit on top: no other window uses them)",
                     R"(src/kora/ui/window.cpp:2: upward include of "sim/devicesimulator.h": windows do not use the simulator)",
                         R"(src/link/mixed.cpp:3: upward include of "kora/ui/window.h": logic never includes a window)",
                         R"(src/store/bad.cpp:2: upward include of "kora/koraapp.h": store uses only base, store)",
                         "check-layers: 4 include(s) break the layering (base, store, decode, link, kora, subsystems, sim)",
                     }));
}

TEST(Layers, TheSourceTreeKeepsTheRule)
{
    const auto r = testsupport::runProgram(QStringLiteral("/usr/bin/python3"), {kScript, QStringLiteral(HXMWD_SOURCE_DIR)});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
}

} // namespace
