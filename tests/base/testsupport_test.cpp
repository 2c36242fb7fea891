// The tests' program runs: one that does not end in time is killed, and what
// it wrote until then stays for the failure message.
#include "testsupport.h"

#include <gtest/gtest.h>

namespace {

TEST(ProgramRun, ARunKilledAtItsTimeKeepsWhatItWrote)
{
    const auto r = testsupport::runProgram(QStringLiteral("sh"),
                                           {QStringLiteral("-c"), QStringLiteral("echo out; echo err >&2; exec sleep 60")},
                                           {}, {}, 1000);
    EXPECT_TRUE(r.timedOut);
    EXPECT_EQ(r.exitCode, -1);
    EXPECT_EQ(r.out, QByteArray("out\n"));
    EXPECT_TRUE(r.err.startsWith("err\n")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("killed after 1000 ms")) << r.err.toStdString();
}

TEST(ProgramRun, AProgramThatDoesNotStartSaysSo)
{
    const auto r = testsupport::runProgram(QStringLiteral("/nonexistent/program"), {});
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, -1);
    EXPECT_TRUE(r.err.contains("/nonexistent/program did not start")) << r.err.toStdString();
}

} // namespace
